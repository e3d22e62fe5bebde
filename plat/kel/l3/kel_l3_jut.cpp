// The L3 interface that a jut chip needs for the management VLAN.
#include <tov/vlan.h>

#include "plat/kel/l3/kel_l3_private.h"
#include "plat/kel/sys/kel_sys.h"
#include "siblings/qon/l3.h"

namespace {

constexpr u32 MTU = 1500;
constexpr u32 DESTROY_ATTEMPTS = 10;
constexpr u32 DESTROY_RETRY_US = 100000;

sys_err_t _kel_l3_jut_intf_add(u32 vid)
{
    qon_l3_intf_t intf{.vid = vid, .mtu = MTU};

    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &intf.mac));
    SYS_ERR_XLATE_CHK(qon_l3_intf_create(SYS_UNIT, &intf));
    return SYS_ERR_OK;
}

// An interface that is not there counts as deleted. One that stays in use gives the SDK's own code.
sys_err_t _kel_l3_jut_intf_del(u32 vid)
{
    qon_l3_intf_t intf{.vid = vid};

    qon_err_t result = qon_l3_intf_get(SYS_UNIT, QON_L3_INTF_KEY_VID, &intf);
    if (result == QON_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    SYS_ERR_XLATE_CHK(result);

    for (u32 attempt = 1; (result = qon_l3_intf_destroy(SYS_UNIT, intf.id)) != QON_ERR_OK; attempt++) {
        if (attempt == DESTROY_ATTEMPTS)
            return result == QON_ERR_ENTRY_IN_USE ? result : sys_err_t{SYS_ERR_FAILED};
        osapi_time_usleep(DESTROY_RETRY_US);
    }
    return SYS_ERR_OK;
}

// The chip would refuse the next load a second interface in the same VLAN.
void _kel_l3_jut_intf_stop()
{
    _kel_l3_jut_intf_del(kel_l3_mgmtVid_ret());
}

// An interface whose delete an earlier load of the driver had refused at unload, in whichever VLAN was its management
// VLAN, would have the chip refuse this start its own. A refusal is logged, and the start goes on.
void _kel_l3_jut_leftIntfs_del()
{
    for (u32 vid = KEL_VLAN_DEFAULT_VID; vid < KEL_VLAN_VID_NONE; vid++) {
        qon_l3_intf_t intf{.vid = vid};

        if (qon_err_t result = qon_l3_intf_get(SYS_UNIT, QON_L3_INTF_KEY_VID, &intf); result == QON_ERR_OK)
            SYS_ERR_XLATE(qon_l3_intf_destroy(SYS_UNIT, intf.id));
        else if (result != QON_ERR_ENTRY_NOT_FOUND)
            SYS_ERR_XLATE(result);
    }
}

} // namespace

sys_err_t kel_l3_jut_intf_start(u32 vid)
{
    _kel_l3_jut_leftIntfs_del();
    SYS_ERR_CHK(_kel_l3_jut_intf_add(vid));
    sys_at_stop<_kel_l3_jut_intf_stop>();
    return SYS_ERR_OK;
}

sys_err_t kel_l3_jut_intf_move(u32 oldVid, u32 newVid)
{
    SYS_ERR_CHK(_kel_l3_jut_intf_del(oldVid));

    // After a failure the management interface stays in the old VLAN, and needs the chip's there.
    sys_err_t err = _kel_l3_jut_intf_add(newVid);
    if (err != SYS_ERR_OK)
        SYS_ERR_NORET(_kel_l3_jut_intf_add(oldVid));
    return err;
}
