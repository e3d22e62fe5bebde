// The chip's storm control.
#pragma once

#include "siblings/qon/rate.h"
#include "sim/sim_sdk.h"

struct sim_storm_t {
    using type_key = sim_index_key<QON_STORM_TYPES>;
    using port_setting = sim_setting<u32, sim_front_port_key, type_key>;

    sim_setting<u32> mode{SIM_ON_OFF};
    sim_setting<u32, sim_index_key<QON_RATE_BYPASS_END>> bypass{SIM_ON_OFF};
    sim_setting<u32, type_key> chipBurst;

    port_setting enable{SIM_ON_OFF};
    port_setting rate{{.max = 0xFFFFF, .code = QON_ERR_RATE_RANGE}};
    port_setting selection{{.max = QON_STORM_SEL_ALL, .reset = QON_STORM_SEL_ALL}};
    port_setting burst;
    port_setting exceeded;
};

extern sim_storm_t sim_storm;

// A storm of a type exceeds the rate of a chip port, once.
extern "C" qon_err_t sim_storm_raise(u32 port, u32 type);
