#include "sim/chip/sec.h"

constinit sim_sec_t sim_sec;

qon_err_t qon_sec_attackPreventAction_set(u32 unit, u32 type, u32 action)
{
    return sim_sec.action.set(unit, type, action);
}

qon_err_t qon_sec_attackPreventAction_get(u32 unit, u32 type, u32 *action)
{
    return sim_sec.action.get(unit, type, action);
}

qon_err_t qon_sec_portAttackPreventEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_sec.portEnable.set(unit, port, enable);
}

qon_err_t qon_sec_portAttackPrevent_set(u32 unit, u32 port, u32 type, u32 enable)
{
    SIM_SDK_CHK(sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(enable > SYS_ENABLED, QON_ERR_INPUT);
    return sim_sec.portCheck.set(unit, port, type, u8(enable));
}

qon_err_t qon_sec_maxPingLen_set(u32 unit, u32 length)
{
    return sim_sec.maxPingLen.set(unit, length);
}

qon_err_t qon_sec_maxPingLen_get(u32 unit, u32 *length)
{
    return sim_sec.maxPingLen.get(unit, length);
}

qon_err_t qon_sec_minIPv6FragLen_set(u32 unit, u32 length)
{
    return sim_sec.minIPv6FragLen.set(unit, length);
}

qon_err_t qon_sec_minIPv6FragLen_get(u32 unit, u32 *length)
{
    return sim_sec.minIPv6FragLen.get(unit, length);
}

qon_err_t qon_sec_smurfNetmaskLen_set(u32 unit, u32 length)
{
    return sim_sec.smurfNetmaskLen.set(unit, length);
}

qon_err_t qon_sec_smurfNetmaskLen_get(u32 unit, u32 *length)
{
    return sim_sec.smurfNetmaskLen.get(unit, length);
}

qon_err_t qon_sec_minTCPHdrLen_set(u32 unit, u32 length)
{
    return sim_sec.minTCPHdrLen.set(unit, length);
}

qon_err_t qon_sec_minTCPHdrLen_get(u32 unit, u32 *length)
{
    return sim_sec.minTCPHdrLen.get(unit, length);
}
