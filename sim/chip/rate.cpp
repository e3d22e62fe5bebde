#include "sim/chip/rate.h"

constinit sim_rate_t sim_rate;

namespace {

bool is_x3b()
{
    return sim_board.chip.chipId == KEL_CHIP_ID_X3B;
}

bool has_port_igr_burst()
{
    return sim_board.is_selko() || is_x3b();
}

} // namespace

qon_err_t qon_rate_includeIfg_set(u32 unit, u32 module, u32 enable)
{
    return sim_rate.includeIfg.set(unit, module, enable);
}

qon_err_t qon_rate_includeIfg_get(u32 unit, u32 module, u32 *enable)
{
    return sim_rate.includeIfg.get(unit, module, enable);
}

qon_err_t qon_rate_igrBandwidthCtrlBypass_set(u32 unit, u32 type, u32 enable)
{
    return sim_rate.igrBypass.set(unit, type, enable);
}

qon_err_t qon_rate_cpuEgrBandwidthCtrlRateMode_set(u32 unit, u32 mode)
{
    return sim_rate.cpuMode.set(unit, mode);
}

qon_err_t qon_rate_cpuEgrBandwidthCtrlRateMode_get(u32 unit, u32 *mode)
{
    return sim_rate.cpuMode.get(unit, mode);
}

qon_err_t qon_rate_portIgrBwCtrlEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_rate.igrEnable.set(unit, port, enable);
}

qon_err_t qon_rate_portIgrBwCtrlEnable_get(u32 unit, u32 port, u32 *enable)
{
    return sim_rate.igrEnable.get(unit, port, enable);
}

qon_err_t qon_rate_portIgrBwCtrlRate_set(u32 unit, u32 port, u32 rate)
{
    return sim_rate.igrRate.set(unit, port, rate);
}

qon_err_t qon_rate_portIgrBwCtrlRate_get(u32 unit, u32 port, u32 *rate)
{
    return sim_rate.igrRate.get(unit, port, rate);
}

qon_err_t qon_rate_portIgrBandwidthCtrlExceed_get(u32 unit, u32 port, u32 *exceeded)
{
    return sim_rate.igrExceeded.get(unit, port, exceeded);
}

qon_err_t qon_rate_portEgrBwCtrlEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_rate.egrEnable.set(unit, port, enable);
}

qon_err_t qon_rate_portEgrBwCtrlEnable_get(u32 unit, u32 port, u32 *enable)
{
    return sim_rate.egrEnable.get(unit, port, enable);
}

qon_err_t qon_rate_portEgrBwCtrlRate_set(u32 unit, u32 port, u32 rate)
{
    return sim_rate.egrRate.set(unit, port, rate);
}

qon_err_t qon_rate_portEgrBwCtrlRate_get(u32 unit, u32 port, u32 *rate)
{
    return sim_rate.egrRate.get(unit, port, rate);
}

qon_err_t qon_rate_portEgrQueueBwCtrlEnable_set(u32 unit, u32 port, u32 queue, u32 enable)
{
    return sim_rate.queueEnable.set(unit, port, queue, enable);
}

qon_err_t qon_rate_portEgrQueueBwCtrlEnable_get(u32 unit, u32 port, u32 queue, u32 *enable)
{
    return sim_rate.queueEnable.get(unit, port, queue, enable);
}

qon_err_t qon_rate_portEgrQueueBwCtrlRate_set(u32 unit, u32 port, u32 queue, u32 rate)
{
    return sim_rate.queueRate.set(unit, port, queue, rate);
}

qon_err_t qon_rate_portEgrQueueBwCtrlRate_get(u32 unit, u32 port, u32 queue, u32 *rate)
{
    return sim_rate.queueRate.get(unit, port, queue, rate);
}

qon_err_t qon_rate_egrPortBwCtrlBurstSize_set(u32 unit, u32 burst)
{
    return sim_rate.chipEgrBurst.set(unit, burst);
}

qon_err_t qon_rate_egrPortBwCtrlBurstSize_get(u32 unit, u32 *burst)
{
    return sim_rate.chipEgrBurst.get(unit, burst);
}

qon_err_t qon_rate_igrPortBwCtrlBurstSize_set(u32 unit, u32 burst)
{
    SIM_SDK_ONLY_IF(!has_port_igr_burst());
    return sim_rate.chipIgrBurst.set(unit, burst);
}

qon_err_t qon_rate_igrPortBwCtrlBurstSize_get(u32 unit, u32 *burst)
{
    SIM_SDK_ONLY_IF(!has_port_igr_burst());
    return sim_rate.chipIgrBurst.get(unit, burst);
}

qon_err_t qon_rate_portIgrBwCtrlBurstSize_set(u32 unit, u32 port, const qon_rate_igrBurst_t *burst)
{
    SIM_SDK_ONLY_IF(has_port_igr_burst());
    return sim_rate.igrBurst.set(unit, port, burst);
}

qon_err_t qon_rate_portIgrBwCtrlBurstSize_get(u32 unit, u32 port, qon_rate_igrBurst_t *burst)
{
    SIM_SDK_ONLY_IF(has_port_igr_burst());
    return sim_rate.igrBurst.get(unit, port, burst);
}

qon_err_t qon_rate_egrQueueBwCtrlBurstSize_set(u32 unit, u32 burst)
{
    SIM_SDK_ONLY_IF(!is_x3b());
    return sim_rate.chipQueueBurst.set(unit, burst);
}

qon_err_t qon_rate_egrQueueBwCtrlBurstSize_get(u32 unit, u32 *burst)
{
    SIM_SDK_ONLY_IF(!is_x3b());
    return sim_rate.chipQueueBurst.get(unit, burst);
}

qon_err_t qon_rate_portEgrBwCtrlBurstSize_set(u32 unit, u32 port, u32 burst)
{
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_rate.egrBurst.set(unit, port, burst);
}

qon_err_t qon_rate_portEgrBwCtrlBurstSize_get(u32 unit, u32 port, u32 *burst)
{
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_rate.egrBurst.get(unit, port, burst);
}

qon_err_t qon_rate_portEgrQueueBwCtrlBurstSize_set(u32 unit, u32 port, u32 queue, u32 burst)
{
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_rate.queueBurst.set(unit, port, queue, burst);
}

qon_err_t qon_rate_portEgrQueueBwCtrlBurstSize_get(u32 unit, u32 port, u32 queue, u32 *burst)
{
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_rate.queueBurst.get(unit, port, queue, burst);
}

qon_err_t sim_rate_igrExceed_raise(u32 port)
{
    return sim_rate.igrExceeded.set(0, port, true);
}
