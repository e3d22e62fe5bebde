#include "plat/kel/sys/kel_sys.h"

#include "plat/common/sys.h"
#include "plat/common/sys_notifier.h"
#include "siblings/qon/port.h"
#include "siblings/qon/switch.h"

namespace {

u32 system_status = KEL_SYS_STATUS_INIT;
i32 tz_difference;

} // namespace

sys_err_t kel_sys_status_set(u32 status)
{
    SYS_PARAM_CHK(status >= KEL_SYS_STATUS_END, SYS_ERR_INPUT);

    if (status == KEL_SYS_STATUS_STOP_LINK_MONITOR) {
        qon_port_linkMon_disable(SYS_UNIT);
    } else if (sys_exchange(system_status, status) != status) {
        sys_nt_sys_data_t data{};

        data.status = status;
        SYS_ERR_CHK(sys_notifier_event_dispatcher(SYS_NT_SYSTEM, SYS_NT_SYS_STATUS_CHG, &data));
    }
    return SYS_ERR_OK;
}

sys_err_t kel_sys_status_get(u32 *status)
{
    SYS_NULL_CHK(status);

    *status = sys_read_once(system_status);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_tz_diff_set(i32 difference)
{
    sys_write_once(tz_difference, difference);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_tz_diff_get(i32 *difference)
{
    SYS_NULL_CHK(difference);

    *difference = sys_read_once(tz_difference);
    return SYS_ERR_OK;
}

sys_err_t kel_sys_devInfo_get(u32 unit, sys_dev_info_t *info)
{
    SYS_PARAM_CHK(unit != SYS_UNIT, SYS_ERR_DEV_ID);
    SYS_NULL_CHK(info);

    SYS_ERR_XLATE_CHK(qon_switch_deviceInfo_get(unit, info));
    return SYS_ERR_OK;
}

sys_err_t kel_sys_macAddr_get(u32 unit, sys_mac_t *mac)
{
    SYS_PARAM_CHK(unit != SYS_UNIT, SYS_ERR_DEV_ID);
    SYS_NULL_CHK(mac);

    SYS_ERR_XLATE_CHK(qon_switch_mgmtMacAddr_get(unit, mac));
    return SYS_ERR_OK;
}
