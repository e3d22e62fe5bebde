#include "sim/chip/storm.h"

constinit sim_storm_t sim_storm;

qon_err_t qon_rate_stormControlRateMode_set(u32 unit, u32 mode)
{
    return sim_storm.mode.set(unit, mode);
}

qon_err_t qon_rate_stormControlRateMode_get(u32 unit, u32 *mode)
{
    return sim_storm.mode.get(unit, mode);
}

qon_err_t qon_rate_stormControlBypass_set(u32 unit, u32 type, u32 enable)
{
    return sim_storm.bypass.set(unit, type, enable);
}

qon_err_t qon_rate_portStormCtrlEnable_set(u32 unit, u32 port, u32 type, u32 enable)
{
    return sim_storm.enable.set(unit, port, type, enable);
}

qon_err_t qon_rate_portStormCtrlEnable_get(u32 unit, u32 port, u32 type, u32 *enable)
{
    return sim_storm.enable.get(unit, port, type, enable);
}

qon_err_t qon_rate_portStormCtrlRate_set(u32 unit, u32 port, u32 type, u32 rate)
{
    return sim_storm.rate.set(unit, port, type, rate);
}

qon_err_t qon_rate_portStormCtrlRate_get(u32 unit, u32 port, u32 type, u32 *rate)
{
    return sim_storm.rate.get(unit, port, type, rate);
}

qon_err_t qon_rate_portStormCtrlTypeSel_set(u32 unit, u32 port, u32 type, u32 selection)
{
    return sim_storm.selection.set(unit, port, type, selection);
}

qon_err_t qon_rate_portStormCtrlTypeSel_get(u32 unit, u32 port, u32 type, u32 *selection)
{
    return sim_storm.selection.get(unit, port, type, selection);
}

qon_err_t qon_rate_stormControlBurstSize_set(u32 unit, u32 type, u32 burst)
{
    SIM_SDK_ONLY_IF(sim_board.chip.chipId == KEL_CHIP_ID_X3A);
    return sim_storm.chipBurst.set(unit, type, burst);
}

qon_err_t qon_rate_portStormCtrlBurstSize_set(u32 unit, u32 port, u32 type, u32 burst)
{
    SIM_SDK_ONLY_IF(sim_board.is_selko());
    return sim_storm.burst.set(unit, port, type, burst);
}

qon_err_t qon_rate_portStormCtrlExceed_get(u32 unit, u32 port, u32 type, u32 *exceeded)
{
    return sim_storm.exceeded.get(unit, port, type, exceeded);
}

qon_err_t qon_rate_portStormCtrlExceed_reset(u32 unit, u32 port, u32 type)
{
    return sim_storm.exceeded.set(unit, port, type, false);
}

qon_err_t sim_storm_raise(u32 port, u32 type)
{
    return sim_storm.exceeded.set(0, port, type, true);
}
