// Storms on the chip's ports.
#pragma once

#include "siblings/qon/rate.h"
#include "sim/sim_sdk.h"

extern sim_setting<u32, sim_front_port_key, sim_index_key<QON_STORM_TYPES>> sim_storm_exceeded;

// A storm of a type exceeds the rate of a chip port, once.
extern "C" qon_err_t sim_storm_raise(u32 port, u32 type);
