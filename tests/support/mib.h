// The counters, from the chip's side and from user space.
#pragma once

#include <tov/mib.h>

#include "sim/chip/stat.h"
#include "tests/support/switch.h"

inline void set_count(u32 chipPort, u32 type, u64 count)
{
    EXPECT_EQ(sim_stat_port_set(chipPort, type, &count), QON_ERR_OK);
}

inline u64 counter(tov_cmd_t cmd, u32 lport = 0)
{
    return ask(cmd, tov_mib_ioctl_t{.lport = lport, .value = ~u64{0}}).value;
}
