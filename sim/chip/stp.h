// The chip's spanning trees.
#pragma once

#include <tov/port.h>

#include "siblings/qon/stp.h"
#include "sim/sim_sdk.h"

struct sim_stp_t {
    using msti_key = sim_index_key<KEL_PORT_MSTI_NUM>;

    sys_bitset<KEL_PORT_MSTI_NUM> instances = sys_bitset<KEL_PORT_MSTI_NUM>::of(0);
    sim_setting<u32, msti_key, sim_port_key> state{
        {.max = KEL_PORT_STATE_FORWARDING, .reset = KEL_PORT_STATE_FORWARDING}};
};

extern sim_stp_t sim_stp;
