// What the IGMP and MLD snooping module needs of the chip: lookup modes, the fate of unknown multicast, the traps of
// the control traffic, and group entries.
//
// Every function may sleep. All but those of the L2 entries give SYS_ERR_NOT_INIT until their start step has run.
// There is no lock: callers must not work on one setting or one entry from two contexts at once.
#pragma once

#include <tov/error.h>
#include <tov/ipmcast.h>

#include "siblings/qoncore/nic.h"

enum kel_mcast_ipType_t : u32 {
    KEL_MCAST_IP_V4,
    KEL_MCAST_IP_V6,
    KEL_MCAST_IP_ANY, // acts on IPv6 alone
};

enum kel_mcast_lookupMode_t : u32 {
    KEL_MCAST_LOOKUP_MAC,
    KEL_MCAST_LOOKUP_GROUP_AND_SOURCE,
    KEL_MCAST_LOOKUP_GROUP,
};

// What is to become of frames to groups that have no entry.
enum kel_mcast_unknownAction_t : u32 {
    KEL_MCAST_UNKNOWN_DROP,
    KEL_MCAST_UNKNOWN_FLOOD,
    KEL_MCAST_UNKNOWN_ROUTER_PORT, // the CPU passes them on
};

struct kel_ip6Mcast_entry_t {
    i32 index;
    u32 vid;
    sys_ipv6_t dip;
    sys_ipv6_t sip; // all zero for any source
    sys_logic_portmask_t portmask;
    u32 groupId; // as in kel_ipMcast_entry_t
};

extern "C" {

// ---- Snooping control. A failure undoes nothing.

sys_err_t kel_mcast_init();

// With a `withMissAction` of 1, unknown IPv4 and IPv6 multicast goes to the CPU while enabled and is dropped otherwise.
sys_err_t kel_igmp_enable_set(u32 enable, u32 withMissAction);
sys_err_t kel_mld_enable_set(u32 enable);

sys_err_t kel_igmp_lookupMode_set(u32 mode);
sys_err_t kel_mld_lookupMode_set(u32 mode);
// The mode as it was last given.
sys_err_t kel_mcast_lookupMode_get(u32 ipType, u32 *mode);

// `type` is a qon_l2_missType_t and `action` a qon_l2_action_t. Bruna has the IPv4 and the IPv6 type only. On vardo and
// selko, setting QON_L2_MISS_MCAST sets those two as well, and setting any other type does nothing.
sys_err_t kel_mcast_lookupMissAction_set(u32 type, u32 action);
sys_err_t kel_mcast_lookupMissAction_get(u32 type, u32 *action);
// What is not dropped goes to the CPU.
sys_err_t kel_mcast_unKnown_drop_set(u32 ipType, u32 drop);
// Switched off, `unknownAction` holds again.
sys_err_t kel_mcast_ipMcastPkt2CpuEnable_set(u32 ipType, u32 enable, u32 unknownAction);
// `trapIpv4` and `trapIpv6` let the CPU have an IP version's frames where it needs them, unless the low byte of
// `noTrap` is set. `otherAction` is only checked.
sys_err_t kel_mcast_igmp_unKnownMcast_action_set(u32 action, u32 otherAction, u32 trapIpv4, u32 trapIpv6, u32 noTrap);
sys_err_t kel_igmp_unKnown_routerPortFlood_set(u32 enable);
sys_err_t kel_mld_unKnown_routerPortFlood_set(u32 enable);

// Sends a copy; the packet stays the caller's.
sys_err_t kel_mcast_routerPacket_flood(drv_nic_pkt_t *packet, u32 vid, sys_logic_portmask_t blocked, u32 priority);
sys_err_t kel_mcast_mcastLeakyEnable_set(u32 enable);
sys_err_t kel_mcast_fwdIndexFreeCount_get(u32 *count);

// Bruna: exempts a group from the ACL rules that catch unknown multicast. The low 16 bits of `index` choose one of
// DEFDB_MCAST_GROUP_MAX entries. `dip` is matched unless the IGMP lookup mode is, at this moment, by MAC address.
// On the other chips these two do nothing.
sys_err_t kel_mcast_known_group_acl_entry_set(u32 index, u32 vid, const u8 *mac, sys_ipv4_t dip);
sys_err_t kel_mcast_known_group_acl_entry_reset(u32 index);

// No chip needs anything for these four, and the getters leave their output alone.
sys_err_t kel_mcast_enable_set(u32 enable);
sys_err_t kel_igmp_enable_get(u32 *enable);
sys_err_t kel_mld_enable_get(u32 *enable);
sys_err_t kel_mcast_l2_addressRsv_set();

// ---- Group entries. A trunk in a mask stands for the members that it has now. All but the walks refuse a VLAN id
// above 4095 with SYS_ERR_INPUT. Every kind of entry follows trunks: one that names a trunk holds its members as they
// join and leave, and a port named by itself is left out while it is a member. A mask read back names the ports as the
// entry was given them, trunks and all, so that what is read, changed and given back keeps the trunk's members; an
// entry that the driver did not write reads back as the chip's ports. Writers, getters and walks take g_vlan_lock.

sys_err_t kel_l2McastEntry_add(kel_l2Mcast_entry_t *entry);
sys_err_t kel_l2McastEntry_set(kel_l2Mcast_entry_t *entry);
// A set that makes the CPU a member too.
sys_err_t kel_l2McastEntryIncCPU_set(kel_l2Mcast_entry_t *entry);
sys_err_t kel_l2McastEntry_del(kel_l2Mcast_entry_t *entry);
sys_err_t kel_l2McastEntry_get(kel_l2Mcast_entry_t *entry);
// The end of a walk is a success that changes only `index`, to KEL_MCAST_INDEX_NONE.
sys_err_t kel_l2McastEntry_getFirst(kel_l2Mcast_entry_t *entry);
sys_err_t kel_l2McastEntry_getNext(kel_l2Mcast_entry_t *entry);

sys_err_t kel_ipmcast_init();

// On vardo and selko these work like those of the L2 entries. On bruna the caller keeps the entry's `groupId`:
// - Add and set both make a new entry for KEL_MCAST_GROUP_NONE, and otherwise replace the ports. A failure that leaves
//   the chip without the entry puts the id back to KEL_MCAST_GROUP_NONE.
// - Without ports, add deletes an existing entry, and set leaves it the CPU alone under the id that it had.
// - A delete, and so an add without ports, puts the id back to KEL_MCAST_GROUP_NONE once the address has gone, also
//   when the removal of the group then fails: the chip may hand that id to another group. One that fails at the
//   address keeps the id.
// - A delete, a replacement of the ports or an IncCPU whose record has not the id of the group that the chip's
//   address points at, such as KEL_MCAST_GROUP_NONE for a delete, is refused with SYS_ERR_INPUT before anything
//   changes. A replacement or an IncCPU of an address that the chip does not hold gives SYS_ERR_ENTRY_NOT_FOUND.
// - IncCPU adds to the ports that the group has, and get goes by the id alone.
sys_err_t kel_ipMcastEntry_add(kel_ipMcast_entry_t *entry);
sys_err_t kel_ipMcastEntry_set(kel_ipMcast_entry_t *entry);
sys_err_t kel_ipMcastEntryIncCPU_set(kel_ipMcast_entry_t *entry);
sys_err_t kel_ipMcastEntry_del(kel_ipMcast_entry_t *entry);
sys_err_t kel_ipMcastEntry_get(kel_ipMcast_entry_t *entry);
sys_err_t kel_ipMcastEntry_getFirst(kel_ipMcast_entry_t *entry);
sys_err_t kel_ipMcastEntry_getNext(kel_ipMcast_entry_t *entry);

sys_err_t kel_ip6McastEntry_add(kel_ip6Mcast_entry_t *entry);
sys_err_t kel_ip6McastEntry_set(kel_ip6Mcast_entry_t *entry);
sys_err_t kel_ip6McastEntryIncCPU_set(kel_ip6Mcast_entry_t *entry);
sys_err_t kel_ip6McastEntry_del(kel_ip6Mcast_entry_t *entry);
sys_err_t kel_ip6McastEntry_get(kel_ip6Mcast_entry_t *entry);

// The bytes of the IPv6 addresses that a lookup takes. Bruna takes them all and ignores this.
sys_err_t kel_ip6_careByte_set(u32 sourceBytes, u32 groupBytes);
}
