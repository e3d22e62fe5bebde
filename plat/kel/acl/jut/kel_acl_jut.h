// The ACL engine of bruna. These chips look blocks up by the group and the logic id that they were given, so
// a protocol claims any free block and no block ever moves. Each meter block serves one protocol at a time.
//
// The caller holds g_acl_sem.
#pragma once

#include "plat/kel/acl/kel_acl_private.h"

// The phases in which the protocols work.
inline bool _kel_acl_jut_phase_served(u32 phase)
{
    return phase == QON_PHASE_JUT_VLAN || phase == QON_PHASE_JUT_INGRESS;
}

// ---- Blocks (kel_acl_jut_block.cpp)

// The first block of a group of the protocol that has room; a new group if need be.
sys_err_t _kel_acl_jut_blk_lookup(const kel_acl_protoInfo_t &info, u32 *blk);
// Packs the protocol's entries and gives the empty groups back.
sys_err_t _kel_acl_jut_proto_defrag(const kel_acl_protoInfo_t &info);

// ---- Actions (kel_acl_jut_action.cpp)

sys_err_t _kel_acl_jut_action_set(kel_acl_entry_t *entry, u32 phase);

// ---- Meters (kel_acl_jut_meter.cpp)

// Programs a new meter and notes its id in the action, or without `settings` shares the one that the action names.
sys_err_t _kel_acl_jut_meterBlkEntry_take(u32 proto, const qon_pie_meterEntry_t *settings,
                                          kel_acl_entryAction_t *action);
// Drops one use of a meter that was taken.
void _kel_acl_jut_meterBlkEntry_give(u32 proto, u32 meterIdx);
