// Link aggregation: the trunks' members, their link, and how traffic is spread over them.
//
// Setters sleep, and raise their events with g_vlan_lock held. Getters take no lock and serve any context.
#pragma once

#include <tov/trunk.h>

#include "plat/common/sys_features.h" // the getters of members, active members, roles and configured trunk ids

struct seq_file;

// The data of the TRUNK events. `portmask` holds, for SYS_NT_TRK_MBR_JOIN and _LEAVE, the ports that came or
// went, and for SYS_NT_TRK_ACT_MBR_JOIN and _LEAVE, the members that the chip has afterwards.
struct kel_trunk_event_t {
    u32 reserved;
    u32 trunkId;
    sys_logic_portmask_t portmask;
};

sys_err_t kel_trunk_init();

// A change that the chip has taken is announced even when the flush of the members' addresses fails; that failure is
// then the result. A retry of the static set flushes the members again where a flush of its own failed, but not the
// ports that the first call removed; a retry of the LACP set flushes the ports that it names, have not joined it and
// whose last flush failed, such as those that it took from other trunks; a retry of the delete flushes no member. The
// LACP join and leave announce alike, and a retry of either finds the change made and returns at once, flushing no
// member.
//
// A change of the members that the chip has in a trunk moves flows to other members, and so the trunk loses the hosts
// that it has learned, which the database and jut chips hold under the trunk, as its members lose theirs: they are
// learned again at their next frame. The addresses that users and other features gave it stay, and a static set given
// the members that it has keeps the hosts too. A flush of those hosts that the chip refuses is made by the same change
// asked again: the static delete or set (also that of the trunk that took members), or the LACP join or leave. An LACP
// trunk's delete leaves that to the leaves that follow.
//
// A port is configured into the last trunk whose set names it, and joins it then. The trunk that listed it before lets
// it go first, as a set without it would: off its list, a static one also out of its chip membership, announced as a
// leave of that trunk. A static set is refused by the chip while another trunk has one of its ports in the chip (an
// LACP candidate that has joined, or a static member); an LACP set takes a static trunk's member out of that trunk's
// chip membership, and one that the chip refuses there changes nothing.
sys_err_t kel_trunk_staticGroup_set(u32 trunkId, const sys_logic_portmask_t *members);
sys_err_t kel_trunk_staticGroup_del(u32 trunkId);

// The members of an LACP trunk are candidates. The protocol puts each into the chip, and takes it out again.
sys_err_t kel_trunk_lacpGroup_set(u32 trunkId, const sys_logic_portmask_t *members);
sys_err_t kel_trunk_lacpGroup_del(u32 trunkId);
extern "C" {
sys_err_t kel_trunk_port_set(u32 trunkId, u32 lport);
sys_err_t kel_trunk_port_del(u32 trunkId, u32 lport);
}

// The trunk that the chip has the port in, or KEL_TRUNK_ID_NONE.
sys_err_t kel_trunk_port2Trunk_get(u32 lport, u32 *trunkId);
// The members that the chip has in the trunk: of an LACP trunk, the ports that have joined.
sys_err_t kel_trunk_actualMember_get(u32 trunkId, sys_logic_portmask_t *members);

sys_err_t kel_trunk_hashAlgo_set(u32 algorithm);
sys_err_t kel_trunk_hashAlgo_get(u32 *algorithm);

// The ports on which a CPU packet leaves: no trunk member in its own right, and one active member for each trunk.
// `in` and `out` may be the same mask.
sys_err_t kel_trunk_txPortmask_get(const sys_logic_portmask_t *in, sys_logic_portmask_t *out);

int kel_trunk_proc_dump(seq_file *file);
