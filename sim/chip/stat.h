// The chip's counters.
#pragma once

#include "siblings/qon/stat.h"

extern "C" {
// The count since the last reset, of which a 32-bit counter shows the low word. The CPU port has counters too.
qon_err_t sim_stat_port_set(u32 port, u32 type, const u64 *count);
qon_err_t sim_stat_global_set(u32 type, const u64 *count);
}
