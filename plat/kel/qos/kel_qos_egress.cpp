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

sys_err_t _kel_qos_portStrict_set(u32 lport, u32 queue, bool strict)
{
    return sys_port_chip_apply(
        lport, [&](u32 port) { return qon_qos_portQueueStrictEnable_set(SYS_UNIT, port, queue, strict); });
}

// Inner tags first, then outer ones.
sys_err_t _kel_qos_portRemarkCos_write(u32 lport, u32 enable)
{
    SYS_ERR_CHK(_kel_qos_port_write(lport, qon_qos_port1pRemarkEnable_set, enable));
    SYS_ERR_CHK(_kel_qos_port_write(lport, qon_qos_portOut1pRemarkEnable_set, enable));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_qos_portRemarkIp_reapply(u32 lport)
{
    SYS_LOCK(g_qos_lock);
    u32 enable = g_qos_dscpRemarkPortmask.test(lport) || g_qos_ippRemarkPortmask.test(lport);

    return _kel_qos_port_write(lport, qon_qos_portDscpRemarkEnable_set, enable);
}

sys_err_t _kel_qos_portRemarkCos_reapply(u32 lport)
{
    SYS_LOCK(g_qos_lock);
    return _kel_qos_portRemarkCos_write(lport, g_qos_cosRemarkPortmask.test(lport));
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

    // Selko tells a strict queue by its weight, the others by a flag; bruna takes no weight of 0 at all.
    auto table = std::bit_cast<qon_qos_queue_weights_t>(*weights);
    if (!kel_chip_is_selko())
        for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++)
            SYS_ERR_CHK(_kel_qos_portStrict_set(lport, queue, table.weights[queue] == 0));
    if (kel_chip_is_jut())
        std::ranges::replace(table.weights, 0u, 1u);

    return sys_port_chip_apply(lport, [&](u32 port) { return qon_qos_schedulingQueue_set(SYS_UNIT, port, &table); });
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
