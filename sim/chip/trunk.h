// The chip's trunks and its distribution algorithms.
#pragma once

#include "siblings/qon/trunk.h"
#include "sim/sim_sdk.h"

inline constexpr u32 SIM_TRUNK_MAX_MEMBERS = 8;

using sim_trunk_key = sim_index_key<SYS_MAX_TRUNKS, QON_ERR_TRUNK_ID>;

struct sim_trunk_algorithm_key {
    static constexpr u32 SIZE = QON_TRUNK_ALGORITHMS_SELKO;
    static qon_err_t check(u32 index)
    {
        return index < (sim_board.family() == SIM_FAMILY_SELKO ? SIZE : QON_TRUNK_ALGORITHMS) ? QON_ERR_OK
                                                                                              : QON_ERR_TRUNK_ALGORITHM;
    }
};

// At reset the keys are the source port alone, and the trunks are bound to algorithm 1.
struct sim_trunk_t {
    sim_setting<sys_physic_portmask_t, sim_trunk_key> members;

    sim_setting<u32, sim_trunk_key> hovBinding{{.reset = 1}};
    sim_setting<u32, sim_trunk_algorithm_key> hovKey{{.max = QON_TRUNK_KEY_ALL, .reset = QON_TRUNK_KEY_SRC_PORT}};

    sim_setting<u32, sim_trunk_key, sim_index_key<QON_TRUNK_BIND_END>> jutBinding{{.reset = 1}};
    sim_setting<u32, sim_index_key<QON_TRUNK_KEY_TYPE_END>, sim_trunk_algorithm_key> jutKey{
        {.max = QON_TRUNK_JUT_KEY_L3_ALL, .reset = QON_TRUNK_KEY_SRC_PORT}};
};

extern sim_trunk_t sim_trunk;
