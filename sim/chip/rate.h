// The chip's bandwidth control.
#pragma once

#include "siblings/qon/rate.h"
#include "sim/sim_sdk.h"

struct sim_rate_t {
    using queue_setting = sim_setting<u32, sim_port_key, sim_index_key<QON_RATE_QUEUES, QON_ERR_QUEUE_ID>>;
    static constexpr sim_limits RATE{.max = 0xFFFFF, .code = QON_ERR_RATE_RANGE};
    static constexpr sim_limits BURST{.max = 0xFFFFF, .code = QON_ERR_OUT_OF_RANGE};

    sim_setting<u32, sim_index_key<QON_RATE_BYPASS_END>> igrBypass{SIM_ON_OFF};
    sim_setting<u32, sim_index_key<QON_RATE_MODULE_END>> includeIfg{SIM_ON_OFF};
    sim_setting<u32> cpuMode{{.max = QON_RATE_MODE_PACKETS}};
    sim_setting<u32> chipIgrBurst{BURST}, chipEgrBurst{BURST}, chipQueueBurst{BURST};

    sim_setting<u32, sim_front_port_key> igrEnable{SIM_ON_OFF};
    sim_setting<u32, sim_front_port_key> igrRate{RATE};
    sim_setting<qon_rate_igrBurst_t, sim_front_port_key> igrBurst;
    sim_setting<u32, sim_front_port_key> igrExceeded;

    sim_setting<u32, sim_port_key> egrEnable{SIM_ON_OFF};
    sim_setting<u32, sim_port_key> egrRate{RATE};
    sim_setting<u32, sim_port_key> egrBurst{BURST};

    queue_setting queueEnable{SIM_ON_OFF};
    queue_setting queueRate{RATE};
    queue_setting queueBurst{BURST};
};

extern sim_rate_t sim_rate;

// What a chip port receives exceeds its rate.
extern "C" qon_err_t sim_rate_igrExceed_raise(u32 port);
