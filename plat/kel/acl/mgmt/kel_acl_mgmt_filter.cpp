// Judges the packets for the management services by the active class. The hooks run in soft-interrupt context.
#include <algorithm>

#include "os/console.h"
#include "os/netfilter.h"
#include "plat/common/sys.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_util.h"
#include "plat/kel/acl/mgmt/kel_acl_mgmt_private.h"
#include "plat/kel/nic/kel_nic_frame.h"
#include "plat/kel/sys/kel_sys.h"

namespace {

// Each hook call finds the packet's protocol and destination port and accepts it at once if they
// belong to no service in the table. For a service, the source address and the marks of the
// incoming port and interface go into a small record, which is held against the active list's ACEs
// under acl_mgmt_lock. A denied packet is logged after the lock is released, and then dropped. A
// packet that is too short to be read is dropped without asking the list.
constexpr u32 IPV4_SOURCE_OFFSET = 12;
constexpr u32 IPV6_SOURCE_OFFSET = 8;
// TCP and UDP both place the destination port 2 bytes into their header, so one read serves the
// two.
constexpr u32 L4_DESTINATION_OFFSET = 2;
constexpr sys_ipv4_t IPV4_LOOPBACK = 0x7F000001;
// A high part of 3 and a low part of 7 make interface 307. The low part must stay below 100 for
// two interfaces not to share a number.
constexpr int INTF_HIGH_WEIGHT = 100;

struct service_t {
    kel_acl_mgmt_service_t id;
    u8 protocol;
    u16 port;
    const sys_log_message_t &denied;
};

// Only the pairs of protocol and port listed here are judged, so a further service needs a row of
// its own.
constexpr service_t services[] = {
    {KEL_ACL_MGMT_SERVICE_HTTP, KEL_IP_PROTO_TCP, KEL_L4_PORT_HTTP, SYS_LOG_ACLMGR_MGMT_HTTP_DENY},
    {KEL_ACL_MGMT_SERVICE_HTTPS, KEL_IP_PROTO_TCP, KEL_L4_PORT_HTTPS, SYS_LOG_ACLMGR_MGMT_HTTPS_DENY},
    {KEL_ACL_MGMT_SERVICE_SNMP, KEL_IP_PROTO_UDP, KEL_L4_PORT_SNMP, SYS_LOG_ACLMGR_MGMT_SNMP_DENY},
    {KEL_ACL_MGMT_SERVICE_SSH, KEL_IP_PROTO_TCP, KEL_L4_PORT_SSH, SYS_LOG_ACLMGR_MGMT_SSH_DENY},
    {KEL_ACL_MGMT_SERVICE_TELNET, KEL_IP_PROTO_TCP, KEL_L4_PORT_TELNET, SYS_LOG_ACLMGR_MGMT_TELNET_DENY},
};

struct kel_acl_mgmt_pkt_t {
    // Tells which of the two addresses below was read from the packet; the other one stays zero.
    bool isIpv6;
    be32 sip;
    sys_ipv6_t sip6;
    u32 lport; // may be no port at all, for a packet that did not come through the chip
    u32 intf;
    const service_t *service;
};

// ---- The decision

bool _kel_acl_mgmt_prefix_equal(const sys_ipv6_t &a, const sys_ipv6_t &b, u32 prefix)
{
    for (u32 i = 0; i < SYS_IPV6_LEN; i++) {
        // A prefix of 20 compares 8, 8 and then the upper 4 bits. After that bits is 0, and the
        // shift by 8 discards the whole difference, so the other octets fit whatever they hold. A
        // prefix of 0 thus fits every address.
        u32 bits = std::min(prefix, 8u);

        if ((a.octet[i] ^ b.octet[i]) >> (8 - bits))
            return false;
        prefix -= bits;
    }
    return true;
}

// An ACE that names an IPv4 source never fits an IPv6 packet, and the reverse. One that names
// neither fits both families.
bool _kel_acl_mgmt_source_fits(const kel_acl_mgmt_match_t &match, const kel_acl_mgmt_pkt_t &packet)
{
    bool byIpv4 = match.byIpv4 == SYS_ENABLED;
    bool byIpv6 = match.byIpv6 == SYS_ENABLED;

    if (packet.isIpv6)
        return !byIpv4 && (!byIpv6 || _kel_acl_mgmt_prefix_equal(packet.sip6, match.sip6, match.sip6Prefix));

    // Without a mask the whole address has to be equal. With one, differences in the bits that the
    // mask leaves at 0 do not count.
    sys_ipv4_t mask = match.byIpv4Mask ? match.sipMask : ~0u;
    return !byIpv6 && (!byIpv4 || ((packet.sip ^ match.sip) & mask) == 0);
}

bool _kel_acl_mgmt_ace_fits(const kel_acl_mgmt_match_t &match, const kel_acl_mgmt_pkt_t &packet)
{
    const sys_logic_portmask_t ports = logic_ports(match.ports);
    // What an ACE leaves open fits every packet: no ports in the mask, no interface, or the
    // service ALL. Service values from END upwards are treated like ALL.
    bool anyService = match.service == KEL_ACL_MGMT_SERVICE_ALL || match.service >= KEL_ACL_MGMT_SERVICE_END;

    return _kel_acl_mgmt_source_fits(match, packet) && (ports.none() || ports.test(packet.lport)) &&
           (match.byIntf != SYS_ENABLED || match.intf == packet.intf) &&
           (anyService || match.service == packet.service->id);
}

bool _kel_acl_mgmt_from_self(const kel_acl_mgmt_pkt_t &packet)
{
    // Starts at zero, so the address counts as missing if the call below does not fill it in.
    sys_l3_ipv4_t own{};

    if (packet.isIpv6)
        return false;

    // A switch that has no address yet must not take the unspecified one for its own.
    kel_sys_mgmtIPv4Addr_get(&own);
    return packet.sip == IPV4_LOOPBACK || (own.address != 0 && packet.sip == own.address);
}

sys_err_t _kel_acl_mgmt_ace_match(const kel_acl_mgmt_pkt_t &packet)
{
    // Held during the whole walk: once another class has been chosen, the former list can be
    // changed or deleted, and its nodes go back to the pool.
    sys_spin_guard guard(acl_mgmt_lock);

    const kel_acl_mgmt_list_t *list = _kel_acl_mgmt_class_ret();
    // A class without ACEs lets everything through. As soon as it has one, packets that fit no ACE
    // are denied, except those from the switch itself.
    if (!list || !list->first || _kel_acl_mgmt_from_self(packet))
        return SYS_ERR_MGMT_ACL_PERMIT;

    // The first ACE that fits decides, so the ascending sequence is also the order of precedence.
    for (const kel_acl_mgmt_node_t *ace = list->first; ace; ace = ace->next)
        if (_kel_acl_mgmt_ace_fits(ace->match, packet))
            return ace->action == KEL_ACL_MGMT_DENY ? SYS_ERR_MGMT_ACL_DENY : SYS_ERR_MGMT_ACL_PERMIT;
    return SYS_ERR_MGMT_ACL_DENY;
}

// ---- The hooks

void _acl_mgmt_log_send(const kel_acl_mgmt_pkt_t &packet, const sys_mac_t &smac)
{
    const sys_log_message_t &message = packet.service->denied;
    char mac[SYS_MAC_STR_SIZE];
    char sip[SYS_IPV6_STR_SIZE];

    sys_util_mac2Str(&smac, mac);
    if (packet.isIpv6) {
        // Reads two octets in network order as one group. The eight groups are written in full,
        // without shortening runs of zeros.
        auto group = [&](u32 index) { return be16::load(&packet.sip6.octet[index * sizeof(be16)]); };
        os_snprintf(sip, sizeof(sip), "%x:%x:%x:%x:%x:%x:%x:%x", group(0), group(1), group(2), group(3), group(4),
                    group(5), group(6), group(7));
    } else {
        sys_util_ip2Str(packet.sip, sip);
    }
    sys_log(message.category, message.number, __func__, __LINE__, sys_port_lPortStr_ret(packet.lport), mac, sip);
}

os_nf_verdict _kel_acl_mgmt_service_filter(const os_nf_packet *raw, const service_t &service)
{
    kel_acl_mgmt_pkt_t packet = {
        .isIpv6 = raw->family == OS_NF_IPV6,
        .lport = sys_trunk_portTrunkInfo_ret(raw->mark.lport, SYS_TRUNK_INFO_LPORT),
        .intf = u32(raw->mark.intf_high * INTF_HIGH_WEIGHT + raw->mark.intf_low),
        .service = &service,
    };

    // The mark comes with the packet, but the source address has to be read from its header. If
    // that fails the packet is dropped, even when no class is active.
    if (!(packet.isIpv6 ? os_nf_read(raw, IPV6_SOURCE_OFFSET, &packet.sip6, sizeof(packet.sip6))
                        : os_nf_read(raw, IPV4_SOURCE_OFFSET, &packet.sip, sizeof(packet.sip))))
        return OS_NF_DROP;
    if (_kel_acl_mgmt_ace_match(packet) == SYS_ERR_MGMT_ACL_PERMIT)
        return OS_NF_ACCEPT;

    sys_mac_t smac;
    std::ranges::copy(raw->source_mac, smac.octet);
    _acl_mgmt_log_send(packet, smac);
    return OS_NF_DROP;
}

os_nf_verdict _kel_acl_mgmt_hook(const os_nf_packet *raw)
{
    size_t transport;
    u8 protocol;
    be16 port;

    // A later fragment is of no use without the first, which is judged.
    if (!os_nf_transport(raw, &transport, &protocol))
        return os_nf_is_later_fragment(raw) ? OS_NF_ACCEPT : OS_NF_DROP;
    // Other protocols have no row in the service table, and the bytes read next would not be a
    // port for them.
    if (protocol != KEL_IP_PROTO_TCP && protocol != KEL_IP_PROTO_UDP)
        return OS_NF_ACCEPT;
    if (!os_nf_read(raw, transport + L4_DESTINATION_OFFSET, &port, sizeof(port)))
        return OS_NF_DROP;

    // Protocol and port must both agree, so a UDP packet to the HTTP port is not judged and
    // passes.
    for (const service_t &service : services)
        if (service.protocol == protocol && service.port == port)
            return _kel_acl_mgmt_service_filter(raw, service);
    return OS_NF_ACCEPT;
}

// Both families share one function, which tells them apart by the packet's family. Unregistering
// uses the same objects as registering.
constexpr os_nf_hook kel_acl_mgmt_IPfilter_ops = {OS_NF_IPV4, _kel_acl_mgmt_hook};
constexpr os_nf_hook kel_acl_mgmt_IPv6filter_ops = {OS_NF_IPV6, _kel_acl_mgmt_hook};

} // namespace

sys_err_t _kel_acl_mgmt_hooks_register()
{
    if (os_nf_register(&kel_acl_mgmt_IPfilter_ops))
        return SYS_ERR_FAILED;
    // If the second registration fails the first is taken back, so the hooks are either both in
    // place or both absent.
    if (os_nf_register(&kel_acl_mgmt_IPv6filter_ops)) {
        os_nf_unregister(&kel_acl_mgmt_IPfilter_ops);
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

void _kel_acl_mgmt_hooks_unregister()
{
    os_nf_unregister(&kel_acl_mgmt_IPfilter_ops);
    os_nf_unregister(&kel_acl_mgmt_IPv6filter_ops);
}
