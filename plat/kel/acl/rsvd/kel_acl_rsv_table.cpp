// What each reserved system rule matches, and what it does.
#include "plat/kel/acl/rsvd/kel_acl_rsv_private.h"
#include "plat/kel/nic/kel_nic_frame.h"

namespace {

// A MAC address by its 48 bits.
constexpr sys_mac_t mac_of(u64 bits)
{
    return {u8(bits >> 40), u8(bits >> 32), u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits)};
}

constexpr u64 MAC_EXACT = 0xFFFF'FFFF'FFFF;
constexpr u64 MAC_BROADCAST = 0xFFFF'FFFF'FFFF;
constexpr u64 MAC_IPV4_GROUP = 0x0100'5E00'0000;
constexpr u64 MAC_IPV6_GROUP = 0x3333'0000'0000;
constexpr u64 MAC_BPDU = 0x0180'C200'0000;
constexpr u64 MAC_LACP = 0x0180'C200'0002;
constexpr u64 MAC_LLDP = 0x0180'C200'000E;
constexpr u64 MAC_GVRP = 0x0180'C200'0021;
constexpr u64 MAC_CDP = 0x0100'0CCC'CCCC;

// The first 32 bits of addresses.
constexpr u32 IPV4_GROUPS = 0xE000'0000;
constexpr u32 IPV6_GROUPS = 0xFF00'0000;
constexpr u32 IPV6_LINK_GROUPS = 0xFF02'0000;

// The low bits of well-known groups, which are those of their MAC addresses too.
enum : u32 {
    GROUP_DVMRP = 0x04,
    GROUP_OSPF = 0x05,
    GROUP_OSPF_DESIGNATED = 0x06,
    GROUP_PIM = 0x0D,
    GROUP_MLDV2 = 0x16,
    GROUP_MDNS = 0xFB,
    GROUP_DHCPV6 = 0x0001'0002,
};

enum : u8 {
    MLD_QUERY = 130,
    MLD_REPORT = 131,
    MLD_DONE = 132,
    MLDV2_REPORT = 143,
};

// ---- Keys: each method gives the key with one more condition

struct match : kel_acl_rsv_key_t {
    constexpr match() : kel_acl_rsv_key_t{} {}

    constexpr match with(u32 conditions) const
    {
        match key = *this;
        key.flags |= conditions;
        return key;
    }

    template <typename T> constexpr match set(T kel_acl_rsv_key_t::*member, std::type_identity_t<T> value) const
    {
        match key = *this;
        key.*member = value;
        return key;
    }

    constexpr match to(u64 address, u32 prefix = 48) const
    {
        return with(KEL_ACL_RSV_DMAC)
            .set(&match::dmac, mac_of(address))
            .set(&match::dmacMask, mac_of(MAC_EXACT << (48 - prefix)));
    }

    constexpr match to_ip(u32 address, u32 prefix = 32) const
    {
        return with(KEL_ACL_RSV_DIP).set(&match::ip, address).set(&match::ipMask, ~0u << (32 - prefix));
    }

    constexpr match ether(u16 type) const { return with(KEL_ACL_RSV_ETHERTYPE).set(&match::etherType, type); }
    constexpr match proto(u8 number) const { return with(KEL_ACL_RSV_IP_PROTO).set(&match::ipProto, number); }
    constexpr match port(u16 number) const { return with(KEL_ACL_RSV_L4_DPORT).set(&match::l4DstPort, number); }
    constexpr match tcp(u16 number) const { return proto(KEL_IP_PROTO_TCP).port(number); }
    constexpr match udp(u16 number) const { return proto(KEL_IP_PROTO_UDP).port(number); }

    constexpr match icmpv6(u8 type) const
    {
        return proto(KEL_IP_PROTO_ICMPV6).with(KEL_ACL_RSV_ICMP_TYPE).set(&match::icmpType, type);
    }

    constexpr match tcp_flag(u8 flag) const
    {
        return proto(KEL_IP_PROTO_TCP)
            .with(KEL_ACL_RSV_TCP_FLAGS)
            .set(&match::tcpFlags, flag)
            .set(&match::tcpFlagsMask, flag);
    }

    constexpr match managed() const { return with(KEL_ACL_RSV_MGMT_VID); }
    constexpr match to_switch() const { return with(KEL_ACL_RSV_SWITCH_MAC); }
    constexpr match from_switch() const { return with(KEL_ACL_RSV_SMAC_SYSTEM); }
    constexpr match or_from_cpu() const { return with(KEL_ACL_RSV_CARE_CPU); }
    constexpr match no_attack() const { return with(KEL_ACL_RSV_ATTACK_HIT); }
    constexpr match not_blocked() const { return with(KEL_ACL_RSV_STP_DROP).set(&match::stpDropMask, 1); }
    // Only what the chip's lookup did not find, on bruna; the other families cannot tell.
    constexpr match unknown() const { return with(KEL_ACL_RSV_DMAC_HIT); }
    // No port, until the rule's owner names some.
    constexpr match given_ports() const { return with(KEL_ACL_RSV_PORTMASK); }
};

constexpr match ANY;
constexpr match ARP = ANY.ether(KEL_ETHER_TYPE_ARP);
constexpr match IPV4 = ANY.with(KEL_ACL_RSV_IPV4);
constexpr match IPV6 = ANY.with(KEL_ACL_RSV_IPV6).ether(KEL_ETHER_TYPE_IPV6);
constexpr match MINE = ANY.managed().to_switch();
constexpr match IGMP = ANY.to(MAC_IPV4_GROUP, 24).to_ip(IPV4_GROUPS, 3).proto(KEL_IP_PROTO_IGMP);
constexpr match IPV6_MULTICAST = IPV6.to(MAC_IPV6_GROUP, 16);
constexpr match NEIGHBOUR = IPV6_MULTICAST.managed().proto(KEL_IP_PROTO_ICMPV6);

constexpr match ipv4_group(u32 group)
{
    return ANY.to(MAC_IPV4_GROUP | group).to_ip(IPV4_GROUPS | group);
}

constexpr match ipv6_group(u32 group, u8 protocol)
{
    return IPV6.to(MAC_IPV6_GROUP | group).to_ip(IPV6_LINK_GROUPS, 16).proto(protocol);
}

// ---- Actions

using action_t = kel_acl_entryAction_t;

constexpr action_t NONE{};
constexpr action_t DROP{.actionMask = KEL_ACL_ACTION_DROP};
constexpr action_t FLOOD{.actionMask = KEL_ACL_ACTION_FLOOD};

constexpr u32 PAST_STP = KEL_ACL_ACTION_BYPASS_STP;
constexpr u32 PAST_STP_AND_DROP = PAST_STP | KEL_ACL_ACTION_BYPASS_IGR_DROP;
constexpr u32 PAST_STP_AND_RATE = PAST_STP | KEL_ACL_ACTION_BYPASS_RATE;

constexpr action_t trap(u8 priority, u32 bypass = 0)
{
    return {.actionMask = KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_PRIORITY | bypass, .pri = priority};
}

constexpr action_t copy(u8 priority, u32 also = 0)
{
    return {.actionMask = KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_PRIORITY | also, .pri = priority};
}

constexpr action_t copy_and_flood(u8 priority)
{
    return copy(priority, KEL_ACL_ACTION_FLOOD);
}

constexpr bool ON = true, OFF = false;

} // namespace

#define RULE(type, atStart, key, actionOn, actionOff)  \
    kel_acl_rsv_rule_t                                 \
    {                                                  \
        atStart, type, key, actionOn, actionOff, #type \
    }

// The entries stand in the order of the rows and the first match wins, so a rule comes before every more general
// one that would hide it: the IPv4 traps before the flood of 224.0.0.0/24 and the unknown-group drop; the MLD traps
// and neighbour discovery before the flood of ff00::/12, and that before the unknown-group drop; the switch's own
// services before ACL_RSV_MYMAC, so that switching one off drops it, and all of these before the flood of ff00::/12,
// which looks at no MAC address and would flood a frame to the switch that has a multicast IPv6 destination. They
// match the switch's own MAC alone, so the unknown-group drop, which matches group MACs only, may follow them. The drop
// of solicitations from the switch's own address comes before their flood, which alone also looks at the CPU port:
// looped ones arriving on a front port are dropped and the switch's own are sent on. The VLAN mirrors come last and
// see only the frames that no other rule takes. Rules are found by their type, never by their row.
// clang-format off
constexpr kel_acl_rsv_rule_t g_rsvACLDefaults[] = {
    RULE(ACL_RSV_ARP_MYMAC_DROP,       ON,  ARP.managed().to(MAC_BROADCAST).from_switch(), DROP, NONE),
    RULE(ACL_RSV_ARP_MYMAC,            ON,  ARP.managed().to_switch(), copy(1), NONE),
    RULE(ACL_RSV_ARP_BCAST,            ON,  ARP.managed().to(MAC_BROADCAST), copy(1), NONE),
    RULE(ACL_RSV_ARP_DAI,              OFF, ARP, trap(1), NONE),
    RULE(ACL_RSV_BPDU,                 OFF, ANY.to(MAC_BPDU), trap(7, PAST_STP_AND_DROP), NONE),
    RULE(ACL_RSV_BONJOUR,              ON,  ANY.managed().to(MAC_IPV4_GROUP | GROUP_MDNS).udp(KEL_L4_PORT_MDNS),
                                            copy_and_flood(3), NONE),
    RULE(ACL_RSV_BONJOUR_IPV6,         ON,  ANY.managed().to(MAC_IPV6_GROUP | GROUP_MDNS).udp(KEL_L4_PORT_MDNS),
                                            copy_and_flood(3), NONE),
    RULE(ACL_RSV_DHCP_SERVER_BCAST,    ON,  IPV4.managed().to(MAC_BROADCAST).udp(KEL_L4_PORT_DHCP_CLIENT),
                                            copy(2), NONE),
    RULE(ACL_RSV_DHCP_CLIENT_SNOOPING, OFF, IPV4.udp(KEL_L4_PORT_DHCP_SERVER), trap(2), NONE),
    RULE(ACL_RSV_DHCP_SERVER_SNOOPING, OFF, IPV4.udp(KEL_L4_PORT_DHCP_CLIENT), trap(2), NONE),
    RULE(ACL_RSV_EAPOL,                OFF, ANY.given_ports().ether(KEL_ETHER_TYPE_EAPOL),
                                            action_t{.actionMask = KEL_ACL_ACTION_TRAP | PAST_STP_AND_DROP}, DROP),
    RULE(ACL_RSV_DOS_TCP_SYN,          OFF, ANY.given_ports().to_switch().tcp_flag(KEL_TCP_FLAG_SYN), DROP, NONE),
    RULE(ACL_RSV_GVRP,                 OFF, ANY.to(MAC_GVRP), trap(6), NONE),
    RULE(ACL_RSV_HTTP,                 ON,  MINE.tcp(KEL_L4_PORT_HTTP), trap(3), DROP),
    RULE(ACL_RSV_HTTPS,                ON,  MINE.tcp(KEL_L4_PORT_HTTPS), trap(3), DROP),
    RULE(ACL_RSV_ICMP,                 ON,  MINE.proto(KEL_IP_PROTO_ICMP).no_attack(), trap(4), DROP),
    RULE(ACL_RSV_IGMP,                 OFF, IGMP, trap(5), NONE),
    RULE(ACL_RSV_IGMP_FLOOD,           OFF, IGMP, FLOOD, NONE),
    RULE(ACL_RSV_IGMP_MOSPF_04,        OFF, ipv4_group(GROUP_DVMRP), copy_and_flood(5), NONE),
    RULE(ACL_RSV_IGMP_MOSPF_05,        OFF, ipv4_group(GROUP_OSPF), copy_and_flood(5), NONE),
    RULE(ACL_RSV_IGMP_MOSPF_06,        OFF, ipv4_group(GROUP_OSPF_DESIGNATED), copy_and_flood(5), NONE),
    RULE(ACL_RSV_IGMP_PIMV2_13,        OFF, ipv4_group(GROUP_PIM), copy_and_flood(5), NONE),
    RULE(ACL_RSV_IGMP_ALL_IP_224,      ON,  ANY.to(MAC_IPV4_GROUP, 40).to_ip(IPV4_GROUPS, 24), FLOOD, NONE),
    RULE(ACL_RSV_UNKNOWN_IPV4_DROP,    OFF, ANY.to(MAC_IPV4_GROUP, 25).unknown(), DROP, NONE),
    RULE(ACL_RSV_LACP,                 OFF, ANY.to(MAC_LACP), trap(7, PAST_STP_AND_RATE), NONE),
    RULE(ACL_RSV_LLDP,                 OFF, ANY.to(MAC_LLDP).not_blocked(), trap(6, PAST_STP), NONE),
    RULE(ACL_RSV_MLD_FLOOD_DHCPV6,     ON,  ipv6_group(GROUP_DHCPV6, KEL_IP_PROTO_UDP).or_from_cpu(), FLOOD, NONE),
    RULE(ACL_RSV_MLD_143,              OFF, IPV6_MULTICAST.icmpv6(MLDV2_REPORT), trap(5), NONE),
    RULE(ACL_RSV_MLD_130,              OFF, IPV6_MULTICAST.icmpv6(MLD_QUERY), trap(5), NONE),
    RULE(ACL_RSV_MLD_131,              OFF, IPV6_MULTICAST.icmpv6(MLD_REPORT), trap(5), NONE),
    RULE(ACL_RSV_MLD_132,              OFF, IPV6_MULTICAST.icmpv6(MLD_DONE), trap(5), NONE),
    RULE(ACL_RSV_MLD_DVMRP_04,         OFF, ipv6_group(GROUP_DVMRP, KEL_IP_PROTO_IGMP), copy_and_flood(5), NONE),
    RULE(ACL_RSV_MLD_MOSPF_05,         OFF, ipv6_group(GROUP_OSPF, KEL_IP_PROTO_OSPF), copy_and_flood(5), NONE),
    RULE(ACL_RSV_MLD_MOSPF_06,         OFF, ipv6_group(GROUP_OSPF_DESIGNATED, KEL_IP_PROTO_OSPF),
                                            copy_and_flood(5), NONE),
    RULE(ACL_RSV_MLD_PIMV2_13,         OFF, ipv6_group(GROUP_PIM, KEL_IP_PROTO_PIM), copy_and_flood(5), NONE),
    RULE(ACL_RSV_NBS_MYMAC_DROP,       ON,  NEIGHBOUR.from_switch(), DROP, NONE),
    RULE(ACL_RSV_NBS_MYMAC_CPU_PERMIT, ON,  NEIGHBOUR.from_switch().or_from_cpu(), FLOOD, NONE),
    RULE(ACL_RSV_NBS,                  ON,  NEIGHBOUR, copy_and_flood(4), DROP),
    RULE(ACL_RSV_RMA_IPV6_16,          ON,  ANY.to(MAC_IPV6_GROUP | GROUP_MLDV2), FLOOD, NONE),
    RULE(ACL_RSV_SNMP,                 ON,  MINE.udp(KEL_L4_PORT_SNMP), trap(3), DROP),
    RULE(ACL_RSV_SSH,                  ON,  MINE.tcp(KEL_L4_PORT_SSH), trap(3), DROP),
    RULE(ACL_RSV_TELNET,               ON,  MINE.tcp(KEL_L4_PORT_TELNET), trap(3), DROP),
    RULE(ACL_RSV_TFTP,                 ON,  MINE.udp(KEL_L4_PORT_TFTP), trap(3), DROP),
    RULE(ACL_RSV_MYMAC,                ON,  MINE.no_attack(), trap(3), DROP),
    RULE(ACL_RSV_FF0X_FLOOD,           ON,  IPV6.to_ip(IPV6_GROUPS, 12), FLOOD, NONE),
    RULE(ACL_RSV_UNKNOWN_IPV6_DROP,    OFF, IPV6_MULTICAST.unknown(), DROP, NONE),
    RULE(ACL_RSV_ZERF,                 OFF, ANY.to(MAC_BROADCAST).from_switch().ether(KEL_ETHER_TYPE_ZERF),
                                            trap(7, PAST_STP_AND_DROP), NONE),
    RULE(ACL_RSV_CDP,                  OFF, ANY.to(MAC_CDP).ether(KEL_ETHER_TYPE_CDP), trap(6, PAST_STP), NONE),
    RULE(ACL_RSV_VLAN_MIR1,            OFF, ANY, NONE, NONE),
    RULE(ACL_RSV_VLAN_MIR2,            OFF, ANY, NONE, NONE),
    RULE(ACL_RSV_VLAN_MIR3,            OFF, ANY, NONE, NONE),
    RULE(ACL_RSV_VLAN_MIR4,            OFF, ANY, NONE, NONE),
};
// clang-format on

static_assert(
    [] {
        sys_bitset<ACL_RSV_END> types{};
        for (const kel_acl_rsv_rule_t &rule : g_rsvACLDefaults)
            types.set(rule.type);
        return types.count() == ACL_RSV_END;
    }(),
    "every type has its row");
