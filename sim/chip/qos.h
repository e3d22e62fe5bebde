// The chip's priorities, remarking and queue scheduling.
#pragma once

#include "siblings/qon/qos.h"
#include "sim/sim_sdk.h"

struct sim_qos_t {
    static constexpr u32 QUEUES = 8, CPU_QUEUES = 32, DSCPS = 64, SEL_GROUPS = 4, MAX_WEIGHT = 127;

    static constexpr sim_limits PRIORITY{.max = QON_QOS_PRIORITIES - 1, .code = QON_ERR_PRIORITY};
    static constexpr sim_limits QUEUE{.max = QUEUES - 1, .code = QON_ERR_QUEUE_ID};
    static constexpr sim_limits CONG_AVOID{QON_QOS_CONG_RANDOM_DROP, QON_QOS_CONG_TAIL_DROP, QON_QOS_CONG_TAIL_DROP};
    // These do not reset to what the driver wants.
    static constexpr sim_limits DEFAULT_COS{.max = PRIORITY.max, .reset = 1, .code = QON_ERR_PRIORITY};
    static constexpr sim_limits REMARK_SOURCE{.max = QON_QOS_REMARK_ORIGINAL, .reset = QON_QOS_REMARK_ORIGINAL};

    using priority_key = sim_index_key<QON_QOS_PRIORITIES, QON_ERR_PRIORITY>;

    struct tag_t {
        sim_setting<u32, sim_index_key<QON_QOS_DEI_VALUES>, priority_key> remap{PRIORITY};
        sim_setting<u32, priority_key> remark{PRIORITY};
        sim_setting<u32, sim_front_port_key> remarkEnable{SIM_ON_OFF};
        sim_setting<u32> remarkSource{REMARK_SOURCE};
        sim_setting<u32> defaultCos{DEFAULT_COS};
        sim_setting<u32, sim_front_port_key> portDefaultCos{DEFAULT_COS};
    } inner, outer;

    sim_setting<u32, sim_index_key<DSCPS>> dscpRemap{PRIORITY};
    sim_setting<u32, sim_port_key> portPriority{DEFAULT_COS};
    sim_setting<qon_qos_priSelWeights_t, sim_index_key<SEL_GROUPS>> selWeights;
    sim_setting<u32, sim_front_port_key> selGroup{{.max = SEL_GROUPS - 1}};
    sim_setting<u32> portOuterRemap{SIM_ON_OFF};
    sim_setting<u32> portInnerRemap{{.max = 1, .reset = 1}};
    sim_setting<u32> portRemap{{.max = QON_QOS_PORT_REMAP_NONE}};
    sim_setting<u32, priority_key> queueOfPriority{QUEUE};
    sim_setting<u32, sim_index_key<CPU_QUEUES, QON_ERR_QUEUE_ID>> queueOfCpuQueue{QUEUE};

    sim_setting<u32, priority_key> dscpRemark{{.max = DSCPS - 1}};
    sim_setting<u32, sim_front_port_key> dscpRemarkEnable{SIM_ON_OFF};
    sim_setting<u32> dscpRemarkSource{REMARK_SOURCE};
    sim_setting<u32, sim_front_port_key> portOuterRemarkSource{REMARK_SOURCE};
    sim_setting<u32, sim_front_port_key> outerDefaultSource{{.max = QON_QOS_DFLT_PRI_VARDO_COS}};
    sim_setting<u32> outerDefaultConfig{{.max = QON_QOS_DFLT_CFG_EGRESS_PORT, .reset = QON_QOS_DFLT_CFG_EGRESS_PORT}};
    sim_setting<u32> innerDefaultSource{{.max = QON_QOS_DFLT_PRI_INTERNAL}};

    sim_setting<qon_qos_queue_weights_t, sim_port_key> weights;
    sim_setting<u32, sim_port_key> algorithm{{.max = QON_QOS_SCHEDULING_WRR}};
    sim_setting<u32, sim_front_port_key, sim_index_key<QUEUES, QON_ERR_QUEUE_ID>> strict{SIM_ON_OFF};
    sim_setting<u32> congAvoid{CONG_AVOID};
    sim_setting<u32, sim_front_port_key> portCongAvoid{CONG_AVOID};
};

extern sim_qos_t sim_qos;
