#include "sim/chip/rate.h"

constinit sim_rate_t sim_rate;

qon_err_t qon_rate_igrBandwidthCtrlBypass_set(u32 unit, u32 type, u32 enable)
{
    return sim_rate.igrBypass.set(unit, type, enable);
}

qon_err_t qon_rate_portEgrBwCtrlEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_rate.egrEnable.set(unit, port, enable);
}

qon_err_t qon_rate_portEgrBwCtrlRate_set(u32 unit, u32 port, u32 rate)
{
    return sim_rate.egrRate.set(unit, port, rate);
}

qon_err_t qon_rate_portEgrQueueBwCtrlEnable_set(u32 unit, u32 port, u32 queue, u32 enable)
{
    return sim_rate.queueEnable.set(unit, port, queue, enable);
}

qon_err_t qon_rate_portEgrQueueBwCtrlRate_set(u32 unit, u32 port, u32 queue, u32 rate)
{
    return sim_rate.queueRate.set(unit, port, queue, rate);
}

qon_err_t qon_rate_portEgrQueueBwCtrlBurstSize_set(u32 unit, u32 port, u32 queue, u32 burst)
{
    SIM_SDK_CHK(sim_board.family() != SIM_FAMILY_BRUNA, QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_rate.queueBurst.set(unit, port, queue, burst);
}
