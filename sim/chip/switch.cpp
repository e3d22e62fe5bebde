#include "siblings/qon/switch.h"

#include "sim/sim_sdk.h"

qon_err_t qon_switch_deviceInfo_get(u32 unit, sys_dev_info_t *info)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(info == nullptr, QON_ERR_NULL_POINTER);

    *info = sim_board.device;
    return QON_ERR_OK;
}

qon_err_t qon_switch_mgmtMacAddr_get(u32 unit, sys_mac_t *mac)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(mac == nullptr, QON_ERR_NULL_POINTER);

    *mac = sim_board.mac;
    return QON_ERR_OK;
}
