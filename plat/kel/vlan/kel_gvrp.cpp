// The chip's part in GVRP: trapping its frames while the protocol runs.
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/vlan/kel_vlan_private.h"

namespace {

u32 gvrpEnable; // written under g_vlan_lock

} // namespace

sys_err_t kel_gvrp_init()
{
    return SYS_ERR_OK;
}

sys_err_t kel_gvrp_enable_set(u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);

    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(ACL_RSV_GVRP, enable));
    sys_write_once(gvrpEnable, enable);
    return SYS_ERR_OK;
}

sys_err_t kel_gvrp_enable_get(u32 *enable)
{
    return _kel_vlan_read(enable, gvrpEnable);
}
