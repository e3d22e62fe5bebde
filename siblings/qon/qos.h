// Chip SDK: priorities and queue scheduling.
#pragma once

#include "siblings/qon/error.h"

// A weight of 0 gives the queue strict priority.
struct qon_qos_queue_weights_t {
    u32 weights[32];
};

enum qon_qos_scheduling_t : u32 {
    QON_QOS_SCHEDULING_WFQ, // the weights share out bytes
    QON_QOS_SCHEDULING_WRR, // the weights share out packets
};

extern "C" {
qon_err_t qon_qos_schedulingQueue_set(u32 unit, u32 port, const qon_qos_queue_weights_t *weights);
qon_err_t qon_qos_schedulingAlgorithm_set(u32 unit, u32 port, u32 algorithm);
}
