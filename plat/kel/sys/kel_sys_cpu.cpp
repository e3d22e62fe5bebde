// The shaping of the traffic that the chip sends to the CPU.
#include <algorithm>

#include "plat/common/sys.h"
#include "plat/kel/rate/kel_rate.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/sys/kel_sys.h"
#include "siblings/qon/qos.h"
#include "siblings/qon/rate.h"
#include "siblings/qon/trap.h"

namespace {

// In packets a second.
constexpr u32 PORT_RATE = 600;
constexpr u32 queueRate[KEL_SYS_CPU_QUEUES] = {600, 600, 600, 300, 100, 200, 100, 100};

constexpr u32 MIN_BURST = 200;

sys_err_t _kel_sys_cpuQueue_start(u32 port, u32 queue)
{
    SYS_ERR_XLATE_CHK(qon_rate_portEgrQueueBwCtrlEnable_set(SYS_UNIT, port, queue, SYS_ENABLED));
    SYS_ERR_XLATE_CHK(qon_rate_portEgrQueueBwCtrlRate_set(SYS_UNIT, port, queue, queueRate[queue]));
    if (kel_chip_is_jut())
        SYS_ERR_XLATE_CHK(
            qon_rate_portEgrQueueBwCtrlBurstSize_set(SYS_UNIT, port, queue, std::max(queueRate[queue], MIN_BURST)));
    return SYS_ERR_OK;
}

// Equal shares for all queues, of which the CPU port of a jut chip has more than it shapes.
sys_err_t _kel_sys_cpuScheduling_start(u32 port)
{
    qon_qos_queue_weights_t weights{};

    std::fill_n(weights.weights, kel_chip_is_jut() ? std::size(weights.weights) : KEL_SYS_CPU_QUEUES, 1);
    SYS_ERR_XLATE_CHK(qon_qos_schedulingQueue_set(SYS_UNIT, port, &weights));
    SYS_ERR_XLATE_CHK(qon_qos_schedulingAlgorithm_set(SYS_UNIT, port, QON_QOS_SCHEDULING_WRR));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_sys_cpuQueueUltz_set()
{
    u32 port = sys_cpu_port_ret(SYS_UNIT);

    SYS_ERR_CHK(kel_rate_cpuEgrBandwidthCtrlRateMode_set(QON_RATE_MODE_PACKETS));
    SYS_ERR_XLATE_CHK(qon_rate_portEgrBwCtrlEnable_set(SYS_UNIT, port, SYS_ENABLED));
    SYS_ERR_XLATE_CHK(qon_rate_portEgrBwCtrlRate_set(SYS_UNIT, port, PORT_RATE));
    if (kel_chip_is_selko())
        SYS_ERR_XLATE_CHK(qon_trap_mgmtFrameAction_set(SYS_UNIT, QON_TRAP_MGMT_UNCLAIMED, QON_TRAP_MGMT_ACTION_DROP));
    SYS_ERR_XLATE_CHK(qon_rate_igrBandwidthCtrlBypass_set(SYS_UNIT, QON_RATE_BYPASS_CONTROL, SYS_ENABLED));

    for (u32 queue = 0; queue < KEL_SYS_CPU_QUEUES; queue++)
        if (sys_err_t err = _kel_sys_cpuQueue_start(port, queue))
            return err;
    return _kel_sys_cpuScheduling_start(port);
}

sys_err_t kel_sys_cpuQueueRate_set(u32 queue, u32 rate)
{
    SYS_PARAM_CHK(queue >= KEL_SYS_CPU_QUEUES, SYS_ERR_QUEUE_ID);

    SYS_ERR_XLATE_CHK(qon_rate_portEgrQueueBwCtrlRate_set(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), queue,
                                                          rate ? rate : queueRate[queue]));
    return SYS_ERR_OK;
}
