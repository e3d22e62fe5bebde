// The reserved system rules: fixed ACL entries that bring the switch's own control and management traffic to the
// CPU, and that features switch on and off. A rule has an action for each of the two states. Its entry always
// exists, and is disabled while the action of the present state is empty.
//
// Every function may sleep. Before the rules are installed they give SYS_ERR_FAILED.
#pragma once

#include "plat/kel/acl/kel_acl.h"

enum kel_acl_rsv_type_t : u32 {
    ACL_RSV_ARP_MYMAC_DROP,
    ACL_RSV_ARP_MYMAC,
    ACL_RSV_ARP_BCAST,
    ACL_RSV_ARP_DAI,
    ACL_RSV_BPDU,
    ACL_RSV_BONJOUR,
    ACL_RSV_BONJOUR_IPV6,
    ACL_RSV_DHCP_SERVER_BCAST,
    ACL_RSV_DHCP_CLIENT_SNOOPING,
    ACL_RSV_DHCP_SERVER_SNOOPING,
    ACL_RSV_EAPOL,
    ACL_RSV_DOS_TCP_SYN,
    ACL_RSV_GVRP,
    ACL_RSV_HTTP,
    ACL_RSV_HTTPS,
    ACL_RSV_ICMP,
    ACL_RSV_IGMP,
    ACL_RSV_IGMP_FLOOD,
    ACL_RSV_IGMP_MOSPF_04,
    ACL_RSV_IGMP_MOSPF_05,
    ACL_RSV_IGMP_MOSPF_06,
    ACL_RSV_IGMP_PIMV2_13,
    ACL_RSV_IGMP_ALL_IP_224,
    ACL_RSV_UNKNOWN_IPV4_DROP,
    ACL_RSV_LACP,
    ACL_RSV_LLDP,
    ACL_RSV_MYMAC,
    ACL_RSV_MLD_FLOOD_DHCPV6,
    ACL_RSV_UNKNOWN_IPV6_DROP,
    ACL_RSV_MLD_143,
    ACL_RSV_MLD_130,
    ACL_RSV_MLD_131,
    ACL_RSV_MLD_132,
    ACL_RSV_MLD_DVMRP_04,
    ACL_RSV_MLD_MOSPF_05,
    ACL_RSV_MLD_MOSPF_06,
    ACL_RSV_MLD_PIMV2_13,
    ACL_RSV_FF0X_FLOOD,
    ACL_RSV_NBS_MYMAC_CPU_PERMIT,
    ACL_RSV_NBS_MYMAC_DROP,
    ACL_RSV_NBS,
    ACL_RSV_RMA_IPV6_16,
    ACL_RSV_SNMP,
    ACL_RSV_SSH,
    ACL_RSV_TELNET,
    ACL_RSV_TFTP,
    ACL_RSV_ZERF,
    ACL_RSV_CDP,
    ACL_RSV_VLAN_MIR1,
    ACL_RSV_VLAN_MIR2,
    ACL_RSV_VLAN_MIR3,
    ACL_RSV_VLAN_MIR4,
    ACL_RSV_END,
};

// The conditions of a key, with the members that they use.
enum kel_acl_rsv_flag_t : u32 {
    KEL_ACL_RSV_PORTMASK = 1u << 0,    // portmask; without it, every front port
    KEL_ACL_RSV_CARE_CPU = 1u << 1,    // the CPU counts as a source port too
    KEL_ACL_RSV_DMAC = 1u << 2,        // dmac, dmacMask
    KEL_ACL_RSV_DMAC_HIT = 1u << 3,    // dmacHit
    KEL_ACL_RSV_MGMT_VID = 1u << 4,    // the frame is in the management VLAN
    KEL_ACL_RSV_SWITCH_MAC = 1u << 5,  // the frame is addressed to the switch
    KEL_ACL_RSV_SMAC_SYSTEM = 1u << 6, // mac, macMask; the start fills in the system's address
    KEL_ACL_RSV_SMAC_PORT = 1u << 7,   // mac, macMask; the start fills in the first port's address
    KEL_ACL_RSV_IPV4 = 1u << 8,
    KEL_ACL_RSV_IPV6 = 1u << 9,
    KEL_ACL_RSV_ETHERTYPE = 1u << 10,  // etherType
    KEL_ACL_RSV_DIP = 1u << 11,        // ip, ipMask; with KEL_ACL_RSV_IPV6 the address's first 32 bits
    KEL_ACL_RSV_IP_PROTO = 1u << 12,   // ipProto
    KEL_ACL_RSV_L4_DPORT = 1u << 13,   // l4DstPort
    KEL_ACL_RSV_VID = 1u << 14,        // vid
    KEL_ACL_RSV_VLAN_RANGE = 1u << 15, // vlanRangeIdx; bruna refuses it
    KEL_ACL_RSV_TCP_FLAGS = 1u << 16,  // tcpFlags, tcpFlagsMask
    KEL_ACL_RSV_ICMP_TYPE = 1u << 17,  // icmpType
    KEL_ACL_RSV_STP_DROP = 1u << 18,   // stpDrop, stpDropMask
    KEL_ACL_RSV_VLAN_GROUP = 1u << 19, // vlanGroup
    KEL_ACL_RSV_ATTACK_HIT = 1u << 20, // attackHit
    KEL_ACL_RSV_FIELD_45 = 1u << 21,   // field45
};

// What a rule matches.
struct kel_acl_rsv_key_t {
    u32 flags;
    u32 ip, ipMask;
    u16 etherType;
    u16 l4DstPort;
    u16 vid;
    u8 ipProto;
    u8 tcpFlags, tcpFlagsMask;
    u8 icmpType;
    u8 vlanGroup;
    sys_mac_t dmac, dmacMask;
    sys_mac_t mac, macMask;
    u8 stpDrop, stpDropMask;
    u8 dmacHit;
    u8 attackHit;
    u8 field45;
    u32 vlanRangeIdx;
    sys_logic_portmask_t portmask;

    // Whether any of the flags is set.
    constexpr bool has(u32 conditions) const { return flags & conditions; }
};
static_assert(sizeof(kel_acl_rsv_key_t) == 68 && offsetof(kel_acl_rsv_key_t, portmask) == 56);

// The key of a rule's entry in KEL_ACL_PROTO_RSV, for the engine's own operations.
inline kel_acl_entryKey_t kel_acl_rsv_entryKey_ret(u32 type)
{
    return kel_acl_entryKey_t::of(type);
}

// The last step of the engine's start.
sys_err_t kel_acl_rsv_init();

extern "C" {
// Any value but SYS_ENABLED switches the rule off.
sys_err_t kel_acl_rsv_ruleEnable_set(u32 type, u32 enable);

// Null leaves a part as it is. A key replaces that of the last update and is laid over the conditions that the
// rule was installed with: one that names only ports leaves ACL_RSV_EAPOL matching its EtherType.
sys_err_t kel_acl_rsv_rule_update(u32 type, const kel_acl_rsv_key_t *key, const kel_acl_entryAction_t *actionOn,
                                  const kel_acl_entryAction_t *actionOff);
}
