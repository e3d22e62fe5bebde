// The headers of the frames that the CPU looks into or builds, and bounded access to a packet's bytes.
#pragma once

#include <cstring>
#include <optional>

#include "plat/common/sys_endian.h"
#include "siblings/qoncore/nic.h"

enum : u16 {
    KEL_ETHER_TYPE_MIN = 0x0600, // a lower value is the length of an 802.3 frame
    KEL_ETHER_TYPE_IPV4 = 0x0800,
    KEL_ETHER_TYPE_ARP = 0x0806,
    KEL_ETHER_TYPE_CDP = 0x2000,
    KEL_ETHER_TYPE_VLAN = 0x8100,
    KEL_ETHER_TYPE_IPV6 = 0x86DD,
    KEL_ETHER_TYPE_EAPOL = 0x888E,
    KEL_ETHER_TYPE_ZERF = 0x8899,
};

enum : u8 {
    KEL_IP_PROTO_ICMP = 1,
    KEL_IP_PROTO_IGMP = 2,
    KEL_IP_PROTO_TCP = 6,
    KEL_IP_PROTO_UDP = 17,
    KEL_IP_PROTO_ICMPV6 = 58,
    KEL_IP_PROTO_OSPF = 89,
    KEL_IP_PROTO_PIM = 103,
};

enum : u16 {
    KEL_L4_PORT_SSH = 22,
    KEL_L4_PORT_TELNET = 23,
    KEL_L4_PORT_DHCP_SERVER = 67,
    KEL_L4_PORT_DHCP_CLIENT = 68,
    KEL_L4_PORT_TFTP = 69,
    KEL_L4_PORT_HTTP = 80,
    KEL_L4_PORT_SNMP = 161,
    KEL_L4_PORT_HTTPS = 443,
    KEL_L4_PORT_MDNS = 5353,
};

inline constexpr u8 KEL_TCP_FLAG_SYN = 0x02;

struct kel_ether_header_t {
    sys_mac_t dmac;
    sys_mac_t smac;
    be16 type;
};

// Stands before the type of a tagged frame.
struct kel_vlan_tag_t {
    be16 tpid;
    be16 control; // priority, CFI and VLAN id
};

// An untagged frame with an IPv4 header that has no options.
struct kel_ipv4_frame_t {
    kel_ether_header_t ether;
    u8 versionToTtl[9];
    u8 protocol;
    be16 checksum;
    be32 source;
    be32 destination;
    be16 l4SrcPort;
    be16 l4DstPort;
};
static_assert(offsetof(kel_ipv4_frame_t, protocol) == 23 && offsetof(kel_ipv4_frame_t, l4DstPort) == 36);

struct kel_arp_frame_t {
    kel_ether_header_t ether;
    be16 hardwareType;
    be16 protocolType;
    u8 hardwareLength;
    u8 protocolLength;
    be16 opcode;
    sys_mac_t senderMac;
    be32 senderIp;
    sys_mac_t targetMac;
    be32 targetIp;
};
static_assert(sizeof(kel_arp_frame_t) == 42);

// Nothing for a field that does not lie wholly within the frame.
template <typename Field> std::optional<Field> kel_nic_pktField_ret(const drv_nic_pkt_t *packet, u32 offset)
{
    Field field;

    if (offset > packet->length || sizeof(field) > packet->length - offset)
        return {};
    memcpy(&field, packet->data + offset, sizeof(field));
    return field;
}

// All zero for a frame that is too short to have one.
inline kel_ether_header_t kel_nic_pktHeader_ret(const drv_nic_pkt_t *packet)
{
    return kel_nic_pktField_ret<kel_ether_header_t>(packet, 0).value_or(kel_ether_header_t{});
}

// Adds bytes to the end of the frame. The packet must have been allocated with room for them.
inline void kel_nic_pkt_append(drv_nic_pkt_t *packet, const void *bytes, u32 size)
{
    memcpy(packet->data + packet->length, bytes, size);
    packet->length += size;
    packet->tail = packet->data + packet->length;
}
