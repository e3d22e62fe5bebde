/*
 * Takes the chip's QoS settings and stores them in `sim_qos`: how a frame gets its priority, which
 * queue that leads to, how queues are served, and what is written back into tags and DSCP. Many
 * calls just hand their arguments to one setting. Where chips differ, the call first tests the
 * model, and related calls often split the same choice between a setting for the whole chip and
 * one per port. The remap calls share `remap_access`, so that set and get agree on table and keys.
 */
#include "sim/chip/qos.h"

constinit sim_qos_t sim_qos;

namespace {

// Calls `access` with the table of a source and the keys into it.
template <typename Access> qon_err_t remap_access(u32 source, const qon_qos_priKey_t &key, Access access)
{
    switch (source) {
    case QON_QOS_PRI_INNER_TAG:
        // The inner tag is remapped by CoS alone: a DEI other than 0 is refused, yet the 0 still
        // goes in as the table's first key.
        SIM_SDK_CHK(key.tag.dei != 0, QON_ERR_INPUT);
        return access(sim_qos.inner.remap, key.tag.dei, key.tag.cos);
    case QON_QOS_PRI_OUTER_TAG:
        return access(sim_qos.outer.remap, key.tag.dei, key.tag.cos);
    case QON_QOS_PRI_DSCP:
        return access(sim_qos.dscpRemap, key.dscp);
    case QON_QOS_PRI_PORT:
    case QON_QOS_PRI_PORT_COS:
        // Vardo takes the source with port and CoS, other chips the plain port. On vardo
        // QON_QOS_PRI_PORT compares true with false and is refused; elsewhere it compares false
        // with false and passes. Both sources lead to the same table, with the port as its key.
        SIM_SDK_ONLY_IF(sim_board.is_vardo() == (source == QON_QOS_PRI_PORT_COS));
        return access(sim_qos.portPriority, key.port);
    default:
        return QON_ERR_INPUT;
    }
}

} // namespace

qon_err_t qon_qos_priRemap_set(u32 unit, u32 source, qon_qos_priKey_t key, u32 priority)
{
    sim_caller caller(unit);
    // The pack lets one lambda serve tables with two keys, DEI and CoS, and those with one, DSCP
    // or port.
    return remap_access(source, key, [&](auto &table, auto... keys) { return table.set(caller, keys..., priority); });
}

qon_err_t qon_qos_priRemap_get(u32 unit, u32 source, qon_qos_priKey_t key, u32 *priority)
{
    sim_caller caller(unit);
    // Refuses the same sources and keys as the set call, since the choice is made in the same
    // place.
    return remap_access(source, key, [&](auto &table, auto... keys) { return table.get(caller, keys..., priority); });
}

qon_err_t qon_qos_priMap_set(u32 unit, u32 queues, const qon_qos_pri2Queue_t *map)
{
    SIM_SDK_ENTER(unit);
    // Jut sets the same table one priority at a time, through `qon_qos_pri2QidMap_set`.
    SIM_SDK_ONLY_IF(!sim_board.is_jut());
    SIM_SDK_CHK(map == nullptr, QON_ERR_NULL_POINTER);
    // The count has to match exactly. Queues are numbered from 0, so an entry equal to `queues` is
    // already one too high.
    SIM_SDK_CHK(queues != sim_qos.QUEUES || std::ranges::max(map->queue) >= queues, QON_ERR_QUEUE_ID);

    // The map has passed its checks by now, so a refused one changes no priority, and the lock
    // keeps others from seeing half of it.
    for (u32 priority = 0; priority < QON_QOS_PRIORITIES; priority++)
        sim_qos.queueOfPriority.at(priority) = map->queue[priority];
    return QON_ERR_OK;
}

qon_err_t qon_qos_schedulingQueue_set(u32 unit, u32 port, const qon_qos_queue_weights_t *weights)
{
    // Tested here because the loop below reads the weights before the setting gets the pointer.
    SIM_SDK_CHK(weights == nullptr, QON_ERR_NULL_POINTER);
    // Jut has its weights checked up to CPU_QUEUES, other chips up to QUEUES. A weight of 0 is an
    // error on jut and accepted elsewhere; MAX_WEIGHT itself is still allowed.
    for (u32 weight : std::span(weights->weights, sim_board.is_jut() ? sim_qos.CPU_QUEUES : sim_qos.QUEUES))
        SIM_SDK_CHK(weight > sim_qos.MAX_WEIGHT || (weight == 0 && sim_board.is_jut()), QON_ERR_OUT_OF_RANGE);
    return sim_qos.weights.set(unit, port, weights);
}

qon_err_t qon_qos_1pRemarking_set(u32 unit, u32 source, qon_qos_remarkKey_t key, u32 cos)
{
    // The table is indexed by internal priority, so no other source is taken, and `priority` is
    // the member of the key that counts.
    SIM_SDK_CHK(source != QON_QOS_REMARK_INTERNAL, QON_ERR_INPUT);
    return sim_qos.inner.remark.set(unit, key.priority, cos);
}

qon_err_t qon_qos_outer1pRemarking_set(u32 unit, u32 source, qon_qos_remarkKey_t key, u32 cos)
{
    SIM_SDK_CHK(source != QON_QOS_REMARK_INTERNAL, QON_ERR_INPUT);
    return sim_qos.outer.remark.set(unit, key.priority, cos);
}

qon_err_t qon_qos_dscpRemarking_set(u32 unit, u32 source, qon_qos_remarkKey_t key, u32 dscp)
{
    // As with the two tag calls: the new DSCP is looked up by internal priority.
    SIM_SDK_CHK(source != QON_QOS_REMARK_INTERNAL, QON_ERR_INPUT);
    return sim_qos.dscpRemark.set(unit, key.priority, dscp);
}

qon_err_t qon_qos_priSelGroup_set(u32 unit, u32 group, const qon_qos_priSelWeights_t *weights)
{
    return sim_qos.selWeights.set(unit, group, weights);
}

qon_err_t qon_qos_portPriSelGroup_set(u32 unit, u32 port, u32 group)
{
    return sim_qos.selGroup.set(unit, port, group);
}

qon_err_t qon_qos_portPriSelGroup_get(u32 unit, u32 port, u32 *group)
{
    return sim_qos.selGroup.get(unit, port, group);
}

qon_err_t qon_qos_portOuterPriRemapEnable_set(u32 unit, u32 enable)
{
    // On vardo the port's remap is switched separately for the outer and the inner tag; other
    // chips select a table through `qon_qos_sysPortPriRemapSel_set`.
    SIM_SDK_ONLY_IF(sim_board.is_vardo());
    return sim_qos.portOuterRemap.set(unit, enable);
}

qon_err_t qon_qos_portInnerPriRemapEnable_set(u32 unit, u32 enable)
{
    SIM_SDK_ONLY_IF(sim_board.is_vardo());
    return sim_qos.portInnerRemap.set(unit, enable);
}

qon_err_t qon_qos_sysPortPriRemapSel_set(u32 unit, u32 table)
{
    SIM_SDK_ONLY_IF(!sim_board.is_vardo());
    return sim_qos.portRemap.set(unit, table);
}

qon_err_t qon_qos_pri2QidMap_set(u32 unit, u32 priority, u32 queue)
{
    // Writes the table that `qon_qos_priMap_set` fills as a whole on the other chips.
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_qos.queueOfPriority.set(unit, priority, queue);
}

qon_err_t qon_qos_cpuQid2QidMap_set(u32 unit, u32 cpuQueue, u32 queue)
{
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_qos.queueOfCpuQueue.set(unit, cpuQueue, queue);
}

qon_err_t qon_qos_port1pRemarkEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_qos.inner.remarkEnable.set(unit, port, enable);
}

qon_err_t qon_qos_portOut1pRemarkEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_qos.outer.remarkEnable.set(unit, port, enable);
}

qon_err_t qon_qos_portDscpRemarkEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_qos.dscpRemarkEnable.set(unit, port, enable);
}

qon_err_t qon_qos_1pRemarkSrcSel_set(u32 unit, u32 source)
{
    return sim_qos.inner.remarkSource.set(unit, source);
}

qon_err_t qon_qos_dscpRemarkSrcSel_set(u32 unit, u32 source)
{
    return sim_qos.dscpRemarkSource.set(unit, source);
}

qon_err_t qon_qos_outer1pRemarkSrcSel_set(u32 unit, u32 source)
{
    // One source for the whole chip. Vardo chooses it per port, through
    // `qon_qos_portOuter1pRemarkSrcSel_set`, which uses a setting of its own.
    SIM_SDK_ONLY_IF(!sim_board.is_vardo());
    return sim_qos.outer.remarkSource.set(unit, source);
}

qon_err_t qon_qos_portOuter1pRemarkSrcSel_set(u32 unit, u32 port, u32 source)
{
    SIM_SDK_ONLY_IF(sim_board.is_vardo());
    return sim_qos.portOuterRemarkSource.set(unit, port, source);
}

qon_err_t qon_qos_portOuter1pDfltPriSrcSel_set(u32 unit, u32 port, u32 source)
{
    return sim_qos.outerDefaultSource.set(unit, port, source);
}

qon_err_t qon_qos_outer1pDfltPriCfgSrcSel_set(u32 unit, u32 side)
{
    return sim_qos.outerDefaultConfig.set(unit, side);
}

qon_err_t qon_qos_outer1pDfltPri_set(u32 unit, u32 cos)
{
    return sim_qos.outer.defaultCos.set(unit, cos);
}

qon_err_t qon_qos_1pDfltPriSrcSel_set(u32 unit, u32 source)
{
    // The inner tag's default, both its source and its CoS below, can be set on any chip but
    // vardo. The outer tag's calls above have no such test.
    SIM_SDK_ONLY_IF(!sim_board.is_vardo());
    return sim_qos.innerDefaultSource.set(unit, source);
}

qon_err_t qon_qos_1pDfltPri_set(u32 unit, u32 cos)
{
    SIM_SDK_ONLY_IF(!sim_board.is_vardo());
    return sim_qos.inner.defaultCos.set(unit, cos);
}

qon_err_t qon_qos_portOuter1pDfltPri_set(u32 unit, u32 port, u32 cos)
{
    // The default per port is kept apart from the one for the whole chip, and setting one does not
    // change the other.
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_qos.outer.portDefaultCos.set(unit, port, cos);
}

qon_err_t qon_qos_port1pDfltPri_set(u32 unit, u32 port, u32 cos)
{
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_qos.inner.portDefaultCos.set(unit, port, cos);
}

qon_err_t qon_qos_schedulingAlgorithm_set(u32 unit, u32 port, u32 algorithm)
{
    return sim_qos.algorithm.set(unit, port, algorithm);
}

qon_err_t qon_qos_schedulingQueue_get(u32 unit, u32 port, qon_qos_queue_weights_t *weights)
{
    return sim_qos.weights.get(unit, port, weights);
}

qon_err_t qon_qos_portQueueStrictEnable_set(u32 unit, u32 port, u32 queue, u32 enable)
{
    // Selko refuses both the set and the get, so strict queues cannot be read there either.
    SIM_SDK_ONLY_IF(!sim_board.is_selko());
    return sim_qos.strict.set(unit, port, queue, enable);
}

qon_err_t qon_qos_portQueueStrictEnable_get(u32 unit, u32 port, u32 queue, u32 *enable)
{
    SIM_SDK_ONLY_IF(!sim_board.is_selko());
    return sim_qos.strict.get(unit, port, queue, enable);
}

qon_err_t qon_qos_congAvoidAlgo_set(u32 unit, u32 algorithm)
{
    return sim_qos.congAvoid.set(unit, algorithm);
}

qon_err_t qon_qos_portCongAvoidAlgo_set(u32 unit, u32 port, u32 algorithm)
{
    // Jut alone has an algorithm per port. It is stored beside the chip-wide one, which this call
    // leaves as it is.
    SIM_SDK_ONLY_IF(sim_board.is_jut());
    return sim_qos.portCongAvoid.set(unit, port, algorithm);
}
