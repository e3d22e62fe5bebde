// Chip SDK: priorities, remarking and queue scheduling.
//
// Each source offers an internal priority for a frame, and the port's selection group weighs the sources.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 QON_QOS_PRIORITIES = 8;
inline constexpr u32 QON_QOS_DEI_VALUES = 2;

enum qon_qos_priSource_t : u32 {
    QON_QOS_PRI_INNER_TAG = 2,
    QON_QOS_PRI_OUTER_TAG = 3,
    QON_QOS_PRI_DSCP = 4,
    QON_QOS_PRI_PORT = 5,     // selko and bruna
    QON_QOS_PRI_PORT_COS = 7, // vardo: gives a CoS, which a tag's table then turns into the priority
};

union qon_qos_priKey_t {
    struct {
        u32 dei; // 0 for the inner tag
        u32 cos;
    } tag;
    u32 dscp;
    u32 port;
};

// Of the sources that a frame has, the heaviest wins.
struct qon_qos_priSelWeights_t {
    u32 dscp;
    u32 innerTag;
    u32 outerTag;
    u32 selkoAcl;
    u32 port; // selko and bruna, as are the next two
    u32 macVlan;
    u32 protoVlan;
    u32 vardoPort;
    u32 vardoPortInner;
    u32 brunaAcl;
    u32 reserved[5];
};
static_assert(sizeof(qon_qos_priSelWeights_t) == 15 * 4);

// The table through which a port's priority goes.
enum qon_qos_portRemap_t : u32 {
    QON_QOS_PORT_REMAP_INNER,
    QON_QOS_PORT_REMAP_OUTER,
    QON_QOS_PORT_REMAP_NONE,
};

struct qon_qos_pri2Queue_t {
    u32 queue[QON_QOS_PRIORITIES];
};

// What a remark table is indexed by.
enum qon_qos_remarkSource_t : u32 {
    QON_QOS_REMARK_INTERNAL,
    QON_QOS_REMARK_ORIGINAL,
};

struct qon_qos_remarkKey_t {
    u32 priority;
};

// The three for a frame's own CoS differ only in the family that has them.
enum qon_qos_dfltPriSource_t : u32 {
    QON_QOS_DFLT_PRI_BRUNA_COS = 0,
    QON_QOS_DFLT_PRI_INTERNAL = 1,
    QON_QOS_DFLT_PRI_INNER_TAG = 2,
    QON_QOS_DFLT_PRI_SELKO_COS = 5,
    QON_QOS_DFLT_PRI_VARDO_COS = 7,
};

// Which of a frame's two ports has its default priority used.
enum qon_qos_dfltPriSide_t : u32 {
    QON_QOS_DFLT_CFG_INGRESS_PORT,
    QON_QOS_DFLT_CFG_EGRESS_PORT,
};

// On selko a weight of 0 gives the queue strict priority. Bruna refuses it.
struct qon_qos_queue_weights_t {
    u32 weights[32];
};

enum qon_qos_scheduling_t : u32 {
    QON_QOS_SCHEDULING_WFQ, // the weights share out bytes
    QON_QOS_SCHEDULING_WRR, // the weights share out packets
};

enum qon_qos_congAvoid_t : u32 {
    QON_QOS_CONG_RANDOM_DROP = 1,
    QON_QOS_CONG_TAIL_DROP = 2,
};

extern "C" {
// ---- From frame to queue
qon_err_t qon_qos_priRemap_set(u32 unit, u32 source, qon_qos_priKey_t key, u32 priority);
qon_err_t qon_qos_priRemap_get(u32 unit, u32 source, qon_qos_priKey_t key, u32 *priority);
qon_err_t qon_qos_priSelGroup_set(u32 unit, u32 group, const qon_qos_priSelWeights_t *weights);
qon_err_t qon_qos_portPriSelGroup_set(u32 unit, u32 port, u32 group);
qon_err_t qon_qos_portPriSelGroup_get(u32 unit, u32 port, u32 *group);
// Vardo: which tag's table turns a port's CoS into an internal priority.
qon_err_t qon_qos_portOuterPriRemapEnable_set(u32 unit, u32 enable);
qon_err_t qon_qos_portInnerPriRemapEnable_set(u32 unit, u32 enable);
// Selko and bruna: a qon_qos_portRemap_t.
qon_err_t qon_qos_sysPortPriRemapSel_set(u32 unit, u32 table);
// Vardo and selko: the queue of each internal priority, for a port with so many queues.
qon_err_t qon_qos_priMap_set(u32 unit, u32 queues, const qon_qos_pri2Queue_t *map);
// Bruna.
qon_err_t qon_qos_pri2QidMap_set(u32 unit, u32 priority, u32 queue);
qon_err_t qon_qos_cpuQid2QidMap_set(u32 unit, u32 cpuQueue, u32 queue);

// ---- Remarking. Each source is a qon_qos_remarkSource_t.
qon_err_t qon_qos_1pRemarking_set(u32 unit, u32 source, qon_qos_remarkKey_t key, u32 cos);
qon_err_t qon_qos_outer1pRemarking_set(u32 unit, u32 source, qon_qos_remarkKey_t key, u32 cos);
qon_err_t qon_qos_dscpRemarking_set(u32 unit, u32 source, qon_qos_remarkKey_t key, u32 dscp);
qon_err_t qon_qos_port1pRemarkEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_qos_portOut1pRemarkEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_qos_portDscpRemarkEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_qos_1pRemarkSrcSel_set(u32 unit, u32 source);
qon_err_t qon_qos_dscpRemarkSrcSel_set(u32 unit, u32 source);
// Selko and bruna have it for the whole chip, vardo for each port.
qon_err_t qon_qos_outer1pRemarkSrcSel_set(u32 unit, u32 source);
qon_err_t qon_qos_portOuter1pRemarkSrcSel_set(u32 unit, u32 port, u32 source);

// ---- The priority in a tag that the chip adds. Each source is a qon_qos_dfltPriSource_t.
qon_err_t qon_qos_portOuter1pDfltPriSrcSel_set(u32 unit, u32 port, u32 source);
qon_err_t qon_qos_outer1pDfltPriCfgSrcSel_set(u32 unit, u32 side);
qon_err_t qon_qos_outer1pDfltPri_set(u32 unit, u32 cos);
// Selko and bruna.
qon_err_t qon_qos_1pDfltPriSrcSel_set(u32 unit, u32 source);
qon_err_t qon_qos_1pDfltPri_set(u32 unit, u32 cos);
// Bruna.
qon_err_t qon_qos_portOuter1pDfltPri_set(u32 unit, u32 port, u32 cos);
qon_err_t qon_qos_port1pDfltPri_set(u32 unit, u32 port, u32 cos);

// ---- Scheduling
qon_err_t qon_qos_schedulingAlgorithm_set(u32 unit, u32 port, u32 algorithm);
qon_err_t qon_qos_schedulingQueue_set(u32 unit, u32 port, const qon_qos_queue_weights_t *weights);
qon_err_t qon_qos_schedulingQueue_get(u32 unit, u32 port, qon_qos_queue_weights_t *weights);
// Vardo and bruna.
qon_err_t qon_qos_portQueueStrictEnable_set(u32 unit, u32 port, u32 queue, u32 enable);
qon_err_t qon_qos_portQueueStrictEnable_get(u32 unit, u32 port, u32 queue, u32 *enable);
qon_err_t qon_qos_congAvoidAlgo_set(u32 unit, u32 algorithm);
// Bruna.
qon_err_t qon_qos_portCongAvoidAlgo_set(u32 unit, u32 port, u32 algorithm);
}
