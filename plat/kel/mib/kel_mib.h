// The counters of the ports and of the switch. Everything here may sleep.
#pragma once

#include <tov/error.h>
#include <tov/mib.h>

// Chooses the chip family's hooks. It succeeds on a chip of no known family too, where kel_mib_init then fails.
extern "C" sys_err_t kel_mapper_init();
sys_err_t kel_mib_init();

// A trunk reads, and clears, all its configured members.
#define KEL_MIB_COUNTER(getter, ...) sys_err_t getter(u32 lport, u64 *out);
#include "plat/kel/mib/kel_mib_counter.def"
#undef KEL_MIB_COUNTER
sys_err_t kel_mib_cntr_clr(u32 lport);

sys_err_t kel_mib_dot1dTpLearnedEntryDiscards_get(u64 *out);
sys_err_t kel_mib_cpuStatsPkts_get(u64 *out);
// An index for which the chip has no counter reads 0.
sys_err_t kel_mib_debug_globalCntr_get(u32 index, u64 *out);
