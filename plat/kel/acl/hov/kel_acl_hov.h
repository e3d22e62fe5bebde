// The ACL engine of vardo and selko. These chips look blocks up by their place, so the engine keeps each
// protocol's blocks together and the protocols in their order of priority, moving whole blocks to do so.
//
// The caller holds g_acl_sem.
#pragma once

#include "plat/kel/acl/kel_acl_private.h"

// ---- Blocks (kel_acl_hov_block.cpp)

// The first block of a group of the protocol that has room; a new group if need be.
sys_err_t _kel_acl_blk_lookup(const kel_acl_protoInfo_t &info, u32 *blk);
// Packs the protocol's entries if they fit in fewer groups, and gives the empty groups back.
sys_err_t _kel_acl_type_integrate(const kel_acl_protoInfo_t &info);

// ---- Actions (kel_acl_hov_action.cpp)

sys_err_t _kel_acl_hov_action_write(kel_acl_entry_t *entry, u32 phase);

// ---- Meters and log counters (kel_acl_hov_meter.cpp)

// No lock; part of the start.
sys_err_t _kel_acl_hov_meters_init();
// An unused meter that the block may take.
sys_err_t _kel_acl_meterBlkFreeEntry_get(u32 aclBlk, u32 *meterIdx);
// Takes the meter that the action of an entry in `aclBlk` asks for, new or shared, and notes its ids in the action.
sys_err_t _kel_acl_meterEntry_take(u32 aclBlk, kel_acl_entryAction_t *action);
void _kel_acl_meterEntry_del(const kel_acl_entry_t *entry);
// Lets two blocks swap the meters that they are charged for, when one's rules have moved to the other.
void _kel_acl_meterCharges_swap(u32 aclBlk, u32 otherBlk);

sys_err_t _kel_acl_logBlkEntry_take(u32 aclBlk, u32 *logIdx);
void _kel_acl_logEntry_del(const kel_acl_entry_t *entry);
