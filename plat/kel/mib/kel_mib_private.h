// What the sources of the counters share.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/mib/kel_mib.h"
#include "siblings/qon/stat.h"

using kel_mib_cntrType_t = qon_stat_portType_t;

struct kel_mapper_t {
    sys_err_t (*mib_init)();
    sys_err_t (*mib_debug_globalCntr_get)(u32 index, u64 *out);
};

extern const kel_mapper_t kel_vardo_mapper, kel_selko_mapper, kel_bruna_mapper;
// Null on a chip of no known family.
extern const kel_mapper_t *kel_mapper;

// The answer for an operation that the chip lacks.
sys_err_t _kel_mapper_unavail();

// For bringing up a chip; no command leads to these. No family has debug counters for a port.
sys_err_t kel_vardo_mib_cntrDebug_clr();
sys_err_t kel_selko_mib_cntrDebug_clr();
sys_err_t kel_bruna_mib_cntrDebug_clr();
sys_err_t kel_vardo_mib_debug_portCntr_get();
sys_err_t kel_selko_mib_debug_portCntr_get();
sys_err_t kel_bruna_mib_debug_portCntr_get();

// One counter of a front port, as the chip has it.
sys_err_t kel_mib_port_read(u32 lport, kel_mib_cntrType_t type, u64 *value);

// The front ports behind a logical port: a trunk's configured members, or the port itself.
sys_err_t kel_mib_members_get(u32 lport, sys_logic_portmask_t *members);

sys_err_t kel_mib_wrap_start();
// One of the 32-bit packet counters of a front port, extended to 64 bits.
sys_err_t kel_mib_wrap_read(u32 lport, kel_mib_cntrType_t type, u64 *value);
// Clears a front port's counters together with their wraps.
sys_err_t kel_mib_wrap_clear(u32 lport);
