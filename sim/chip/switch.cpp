#include "sim/chip/switch.h"

constinit sim_switch_t sim_switch;

namespace {

qon_err_t only_if(bool supported)
{
    return supported ? QON_ERR_OK : QON_ERR_CHIP_NOT_SUPPORTED;
}

bool is_bruna()
{
    return sim_board.family() == SIM_FAMILY_BRUNA;
}

} // namespace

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

qon_err_t qon_switch_snapMode_set(u32 unit, u32 mode)
{
    return sim_switch.snapMode.set(unit, mode);
}

qon_err_t qon_switch_maxPktLenLinkSpeed_set(u32 unit, u32 speedClass, u32 length)
{
    SIM_SDK_TRY(only_if(!is_bruna()));
    return sim_switch.maxLength.set(unit, speedClass, length);
}

qon_err_t qon_switch_maxPktLenTagLenCntIncEnable_set(u32 unit, u32 enable)
{
    SIM_SDK_TRY(only_if(!is_bruna()));
    return sim_switch.tagCounts.set(unit, enable);
}

qon_err_t qon_switch_portMaxPktLenLinkSpeed_set(u32 unit, u32 port, u32 speedClass, u32 length)
{
    SIM_SDK_TRY(only_if(is_bruna()));
    return sim_switch.portMaxLength.set(unit, port, speedClass, length);
}

qon_err_t qon_switch_portMaxPktLenTagLenCntIncEnable_set(u32 unit, u32 port, u32 enable)
{
    SIM_SDK_TRY(only_if(is_bruna()));
    return sim_switch.portTagCounts.set(unit, port, enable);
}
