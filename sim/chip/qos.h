// The chip's priorities and queue scheduling.
#pragma once

#include "siblings/qon/qos.h"
#include "sim/sim_sdk.h"

struct sim_qos_t {
    sim_setting<qon_qos_queue_weights_t, sim_port_key> weights;
    sim_setting<u32, sim_port_key> algorithm{{.max = QON_QOS_SCHEDULING_WRR}};
};

extern sim_qos_t sim_qos;
