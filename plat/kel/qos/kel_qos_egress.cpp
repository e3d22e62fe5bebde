// What happens to frames as they leave: remarking, queue scheduling and congestion avoidance.
#include <algorithm>
#include <bit>

#include "plat/kel/qos/kel_qos_private.h"

namespace {

// The DSCP that the frames of each queue get.
u8 g_qos_dscpRemarkGroup[KEL_QOS_GROUP_END][KEL_QOS_QUEUES];
sys_logic_portmask_t g_qos_dscpRemarkPortmask;
sys_logic_portmask_t g_qos_ippRemarkPortmask;
// Ports with CoS remarking on, so that a port that leaves a trunk can have its own back. The chip has no getter.
sys_logic_portmask_t g_qos_cosRemarkPortmask;
kel_qos_queues_t g_qos_portQueues[SYS_MAX_LOGIC_PORTS];
constexpr u32 RESET_REMARK_COS = 0; // what the chip gives the frames of every queue from its reset

sys_logic_portmask_t &_kel_qos_remarkPorts_ret(kel_qos_ipGroup_t group)
{
    return group == KEL_QOS_GROUP_DSCP ? g_qos_dscpRemarkPortmask : g_qos_ippRemarkPortmask;
}

sys_err_t _kel_qos_dscpRemark_apply(kel_qos_ipGroup_t group)
{
    for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++)
        SYS_ERR_XLATE_CHK(
            qon_qos_dscpRemarking_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL, {queue}, g_qos_dscpRemarkGroup[group][queue]));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_dscpRemarkGroup_set(kel_qos_ipGroup_t group, u32 queue, u32 dscp)
{
    SYS_LOCK(g_qos_lock);

    g_qos_dscpRemarkGroup[group][queue] = u8(dscp);
    return _kel_qos_remarkPorts_ret(group).any() ? _kel_qos_dscpRemark_apply(group) : SYS_ERR_OK;
}

// Both kinds of remarking are one switch on the chip's port, which stays on for as long as either wants it.
sys_err_t _kel_qos_portRemarkIp_set(kel_qos_ipGroup_t group, u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_qos_lock);

    sys_logic_portmask_t &ports = _kel_qos_remarkPorts_ret(group);
    kel_qos_ipGroup_t other = group == KEL_QOS_GROUP_DSCP ? KEL_QOS_GROUP_IPP : KEL_QOS_GROUP_DSCP;

    if (enable || !_kel_qos_remarkPorts_ret(other).test(lport))
        SYS_ERR_CHK(_kel_qos_port_write(lport, qon_qos_portDscpRemarkEnable_set, enable));
    if (enable && ports.none())
        SYS_ERR_CHK(_kel_qos_dscpRemark_apply(group));

    // Last, so that after a failure the next port to be switched on still loads the table.
    ports.set(lport, enable);
    return SYS_ERR_OK;
}

// What a refused write does to those that follow it.
enum kel_qos_refusal_t : u32 {
    KEL_QOS_REFUSAL_STOPS,
    KEL_QOS_REFUSAL_PASSED, // the rest are written all the same
};

// The strict flags queue by queue, each over all the chip ports, then the weights. Selko tells a strict queue by its
// weight of 0, the others by a flag; bruna takes no weight of 0 at all. Returns the first failure.
sys_err_t _kel_qos_chipQueues_write(const sys_physic_portmask_t &chipPorts, const kel_qos_queues_t &queues,
                                    kel_qos_refusal_t refusal)
{
    sys_firstErr_t first;
    qon_qos_queue_weights_t weights = queues.weights;
    // Whether to go on.
    auto written = [&](qon_err_t chipCode, sys_site_t site = sys_site_t::here()) {
        first.note(sys_check_xlate(chipCode, site), site);
        return refusal == KEL_QOS_REFUSAL_PASSED || first.code == SYS_ERR_OK;
    };

    if (!kel_chip_is_selko())
        for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++)
            for (u32 port : chipPorts)
                if (!written(qon_qos_portQueueStrictEnable_set(SYS_UNIT, port, queue, queues.strict.test(queue))))
                    return first.code;
    if (kel_chip_is_jut())
        std::ranges::replace(weights.weights, 0u, 1u);
    for (u32 port : chipPorts)
        if (!written(qon_qos_schedulingQueue_set(SYS_UNIT, port, &weights)))
            return first.code;
    return first.code;
}

// Inner tags first, then outer ones.
sys_err_t _kel_qos_portRemarkCos_write(u32 lport, u32 enable)
{
    SYS_ERR_CHK(_kel_qos_port_write(lport, qon_qos_port1pRemarkEnable_set, enable));
    SYS_ERR_CHK(_kel_qos_port_write(lport, qon_qos_portOut1pRemarkEnable_set, enable));
    return SYS_ERR_OK;
}

} // namespace

void _kel_qos_remarks_init()
{
    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;

        if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) != SYS_ERR_OK)
            continue;
        for (auto write :
             {qon_qos_portDscpRemarkEnable_set, qon_qos_port1pRemarkEnable_set, qon_qos_portOut1pRemarkEnable_set})
            SYS_ERR_XLATE(write(phys.unit, phys.port, SYS_DISABLED));
    }
    SYS_ERR_NORET(_kel_qos_dscpRemark_apply(KEL_QOS_GROUP_DSCP));
    for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++) {
        SYS_ERR_XLATE(qon_qos_1pRemarking_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL, {queue}, RESET_REMARK_COS));
        SYS_ERR_XLATE(qon_qos_outer1pRemarking_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL, {queue}, RESET_REMARK_COS));
    }
}

// What the chip ports have at start. The chip starts all its ports alike: a port whose chip port does not tell its
// weights or a strict flag, and a trunk, which has no chip port, hold what the first port that told them holds; with
// none, the zero of load. A refusal is logged, and costs the other ports and settings nothing.
void _kel_qos_portQueues_init()
{
    const u32 strictFlags = kel_chip_is_selko() ? 0 : KEL_QOS_QUEUES;
    sys_logic_portmask_t toldWeights{}, toldStrict[KEL_QOS_QUEUES]{};

    for (u32 lport : front_ports()) {
        kel_qos_queues_t &queues = g_qos_portQueues[lport];
        qon_qos_queue_weights_t weights;
        sys_physic_port_t phys;

        if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) != SYS_ERR_OK)
            continue;
        if (sys_check_told(qon_qos_schedulingQueue_get(phys.unit, phys.port, &weights))) {
            queues.weights = weights;
            toldWeights.set(lport);
        }
        for (u32 queue = 0; queue < strictFlags; queue++) {
            u32 strict = SYS_DISABLED;

            if (sys_check_told(qon_qos_portQueueStrictEnable_get(phys.unit, phys.port, queue, &strict))) {
                queues.strict.set(queue, strict == SYS_ENABLED);
                toldStrict[queue].set(lport);
            }
        }
    }

    if (toldWeights.any())
        for (u32 lport : logic_ports() - toldWeights)
            g_qos_portQueues[lport].weights = g_qos_portQueues[toldWeights.lowest()].weights;
    for (u32 queue = 0; queue < strictFlags; queue++)
        if (toldStrict[queue].any())
            for (u32 lport : logic_ports() - toldStrict[queue])
                g_qos_portQueues[lport].strict.set(queue,
                                                   g_qos_portQueues[toldStrict[queue].lowest()].strict.test(queue));
}

u32 _kel_qos_portPriority_ret(u32 lport)
{
    return g_qos_portQueues[lport].priority;
}

void _kel_qos_portPriority_store(u32 lport, u32 priority)
{
    g_qos_portQueues[lport].priority = priority;
}

sys_err_t _kel_qos_portEgress_copy(u32 lport, u32 from)
{
    const u32 ipRemark = g_qos_dscpRemarkPortmask.test(from) || g_qos_ippRemarkPortmask.test(from);
    const u32 cosRemark = g_qos_cosRemarkPortmask.test(from);
    const struct {
        qon_err_t (*write)(u32 unit, u32 port, u32 enable);
        u32 enable;
    } remarks[] = {
        {qon_qos_portDscpRemarkEnable_set, ipRemark},
        {qon_qos_port1pRemarkEnable_set, cosRemark},
        {qon_qos_portOut1pRemarkEnable_set, cosRemark},
    };
    sys_physic_port_t phys;
    sys_firstErr_t first;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    for (auto [write, enable] : remarks)
        first.note(sys_check_xlate(write(SYS_UNIT, phys.port, enable)));
    first.note(_kel_qos_chipQueues_write(sys_physic_portmask_t::of(phys.port), g_qos_portQueues[from],
                                         KEL_QOS_REFUSAL_PASSED));
    return first.code;
}

sys_err_t kel_qos_queueCos_set(u32 queue, u32 cos)
{
    KEL_QOS_QUEUE_CHK(queue);
    KEL_QOS_COS_CHK(cos);
    SYS_LOCK(g_qos_lock);

    SYS_ERR_XLATE_CHK(qon_qos_1pRemarking_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL, {queue}, cos));
    SYS_ERR_XLATE_CHK(qon_qos_outer1pRemarking_set(SYS_UNIT, QON_QOS_REMARK_INTERNAL, {queue}, cos));
    return SYS_ERR_OK;
}

sys_err_t kel_qos_queueDscp_set(u32 queue, u32 dscp)
{
    KEL_QOS_QUEUE_CHK(queue);
    KEL_QOS_DSCP_CHK(dscp);
    return _kel_qos_dscpRemarkGroup_set(KEL_QOS_GROUP_DSCP, queue, dscp);
}

sys_err_t kel_qos_queueIpp_set(u32 queue, u32 ipp)
{
    KEL_QOS_QUEUE_CHK(queue);
    KEL_QOS_IPP_CHK(ipp);
    return _kel_qos_dscpRemarkGroup_set(KEL_QOS_GROUP_IPP, queue, ipp * KEL_QOS_DSCPS_PER_IPP);
}

sys_err_t kel_qos_portRemarkCos_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_qos_lock);

    if (sys_err_t err = _kel_qos_portRemarkCos_write(lport, enable))
        return err;
    g_qos_cosRemarkPortmask.set(lport, enable);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_portRemarkDscp_set(u32 lport, u32 enable)
{
    return _kel_qos_portRemarkIp_set(KEL_QOS_GROUP_DSCP, lport, enable);
}

sys_err_t kel_qos_portRemarkIpp_set(u32 lport, u32 enable)
{
    return _kel_qos_portRemarkIp_set(KEL_QOS_GROUP_IPP, lport, enable);
}

sys_err_t kel_qos_ipRemarkAbility_check(sys_logic_portmask_t dscpPorts, sys_logic_portmask_t ippPorts)
{
    return logic_ports(dscpPorts).any() && logic_ports(ippPorts).any() ? SYS_ERR_QOS_REMARK_CONFLICT : SYS_ERR_OK;
}

sys_err_t kel_qos_portQueueWeight_set(u32 lport, const kel_qos_weights_t *weights)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(weights);
    SYS_LOCK(g_qos_lock);

    kel_qos_queues_t queues{.weights = std::bit_cast<qon_qos_queue_weights_t>(*weights)};
    for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++)
        queues.strict.set(queue, queues.weights.weights[queue] == 0);

    sys_physic_portmask_t chipPorts;
    if (sys_err_t err = sys_logic_port_to_physic_portmask(lport, &chipPorts))
        return sys_check_err(err);
    // The port keeps the weights it had until the chip has taken the new ones on every chip port.
    SYS_ERR_CHK(_kel_qos_chipQueues_write(chipPorts, queues, KEL_QOS_REFUSAL_STOPS));

    g_qos_portQueues[lport].strict = queues.strict;
    g_qos_portQueues[lport].weights = queues.weights;
    return SYS_ERR_OK;
}

sys_err_t kel_qos_congAvoid_set(u32 mode)
{
    u32 algorithm = mode == KEL_QOS_CONG_AVOID_RANDOM ? QON_QOS_CONG_RANDOM_DROP : QON_QOS_CONG_TAIL_DROP;

    SYS_LOCK(g_qos_lock);
    SYS_ERR_XLATE_CHK(qon_qos_congAvoidAlgo_set(SYS_UNIT, algorithm));
    if (kel_chip_is_jut())
        for (u32 port : chip_front_ports())
            SYS_ERR_XLATE_CHK(qon_qos_portCongAvoidAlgo_set(SYS_UNIT, port, algorithm));
    return SYS_ERR_OK;
}
