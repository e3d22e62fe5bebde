// The chip's L2 multicast forwarding table.
#pragma once

#include "siblings/qon/mcast_fwd.h"
#include "sim/sim_sdk.h"

inline constexpr u32 SIM_MCAST_FWD_ENTRIES = 512;

struct sim_mcast_fwd_t {
    // Set from alloc to free; alloc never sets the bit of QON_MCAST_FWD_LOOKUP_MISS.
    sys_bitset<SIM_MCAST_FWD_ENTRIES> allocated;
    // Emptied on free, not on alloc.
    sys_physic_portmask_t ports[SIM_MCAST_FWD_ENTRIES];
};

extern sim_mcast_fwd_t sim_mcast_fwd;
