// Chip SDK: the L2 multicast forwarding table, whose entries are port masks that frames are flooded to.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

// The entry for frames to unknown addresses. It always exists and is never handed out.
inline constexpr i32 QON_MCAST_FWD_LOOKUP_MISS = 0;

extern "C" {
// An entry stays allocated until it is freed, also while the driver that took it is unloaded.
qon_err_t qon_l2_mcastFwdIndex_alloc(u32 unit, i32 *index);
qon_err_t qon_l2_mcastFwdIndex_free(u32 unit, i32 index);
qon_err_t qon_l2_mcastFwdIndexFreeCount_get(u32 unit, u32 *count);
qon_err_t qon_l2_mcastFwdPortmaskEntry_set(u32 unit, i32 index, const sys_physic_portmask_t *ports);
qon_err_t qon_l2_mcastFwdPortmaskEntry_get(u32 unit, i32 index, sys_physic_portmask_t *ports);
}
