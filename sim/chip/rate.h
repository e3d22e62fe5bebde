// The chip's bandwidth control.
#pragma once

#include "siblings/qon/rate.h"
#include "sim/sim_sdk.h"

struct sim_rate_t {
    using queue_setting = sim_setting<u32, sim_port_key, sim_index_key<QON_RATE_QUEUES, QON_ERR_QUEUE_ID>>;
    static constexpr sim_limits RATE{.max = 0xFFFFF, .code = QON_ERR_RATE_RANGE};

    sim_setting<u32, sim_index_key<QON_RATE_BYPASS_END>> igrBypass{SIM_ON_OFF};

    sim_setting<u32, sim_port_key> egrEnable{SIM_ON_OFF};
    sim_setting<u32, sim_port_key> egrRate{RATE};

    queue_setting queueEnable{SIM_ON_OFF};
    queue_setting queueRate{RATE};
    queue_setting queueBurst;
};

extern sim_rate_t sim_rate;
