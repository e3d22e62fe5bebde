// The packets of the management interface, between the network module and the CPU packet path.
#include "plat/kel/l3/kel_l3_private.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/sys/kel_sys.h"
#include "siblings/net.h"

namespace {

enum : u16 {
    ARP_HARDWARE_ETHERNET = 1,
    ARP_REQUEST = 1,
};

constexpr sys_mac_t BROADCAST = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct kel_l3_frameKind_t {
    const char *label; // null for a frame of no interest
    sys_comp_t component;
};

svi_t *gp_svi;

// The frame has no VLAN tag here.
kel_l3_frameKind_t _kel_l3_frameKind_ret(const drv_nic_pkt_t *packet, sys_dbg_direction_t direction)
{
    u16 type = kel_nic_pktHeader_ret(packet).type;
    auto opcode = kel_nic_pktField_ret<be16>(packet, offsetof(kel_arp_frame_t, opcode));
    auto protocol = kel_nic_pktField_ret<u8>(packet, offsetof(kel_ipv4_frame_t, protocol));
    auto port = kel_nic_pktField_ret<be16>(packet, offsetof(kel_ipv4_frame_t, l4DstPort));
    u16 dhcpPort = direction == SYS_DBG_RX ? KEL_L4_PORT_DHCP_CLIENT : KEL_L4_PORT_DHCP_SERVER;

    if (type == KEL_ETHER_TYPE_ARP && opcode)
        return {*opcode == ARP_REQUEST ? "ARP-REQ" : "ARP-REPLY", SYS_COMP_L3};
    if (type != KEL_ETHER_TYPE_IPV4)
        return {};
    if (protocol == KEL_IP_PROTO_ICMP)
        return {"ICMP", SYS_COMP_L3};
    if (protocol == KEL_IP_PROTO_IGMP)
        return {"IGMP", SYS_COMP_MCAST};
    if (protocol == KEL_IP_PROTO_UDP && port && *port == dhcpPort)
        return {"DHCP", SYS_COMP_DHCP4};
    return {};
}

sys_err_t _kel_l3_sniff(const drv_nic_pkt_t *packet, u32 vid, sys_dbg_direction_t direction)
{
    SYS_NULL_CHK(packet->data);

    auto [label, component] = _kel_l3_frameKind_ret(packet, direction);
    return label ? sys_dbg_cache_sniffer(component, packet, SYS_UNIT, vid, label, direction, 0) : SYS_ERR_OK;
}

sys_err_t _kel_l3_sviPkt_tx(drv_nic_pkt_t *packet, const sys_l3_intfId_t *intf, drv_nic_tx_cb_t callback, void *cookie)
{
    SYS_NULL_CHK(packet);
    SYS_NULL_CHK(intf);

    u32 vid = kel_l3_mgmtVid_ret();
    _kel_l3_sniff(packet, vid, SYS_DBG_TX);
    if (intf->type == SYS_L3_INTF_MGMT)
        SYS_ERR_CHK(kel_nic_pktByVlanDmac_txcb(packet, vid, callback, cookie));
    return SYS_ERR_OK;
}

sys_err_t _kel_l3_sviPkt_rx(drv_nic_pkt_t *packet, sys_l3_intfId_t *intf)
{
    SYS_NULL_CHK(packet);
    SYS_NULL_CHK(intf);

    u32 lport, vid;
    SYS_ERR_CHK(sys_physic_to_logic_port(SYS_UNIT, packet->rx.port, &lport));
    packet->rx.port = u8(lport);

    SYS_ERR_CHK(kel_nic_pktVid_get(packet, &vid));
    if (!sys_l3_isVidMgmtVlan_ret(vid))
        return SYS_ERR_FAILED;

    _kel_l3_sniff(packet, vid, SYS_DBG_RX);
    *intf = {SYS_L3_INTF_MGMT, vid};
    return SYS_ERR_OK;
}

void _kel_l3_svi_stop()
{
    svi_destroy(sys_exchange(gp_svi, nullptr));
}

} // namespace

sys_err_t kel_l3_svi_start(const sys_mac_t &mac)
{
    gp_svi = svi_create(&mac);
    if (!gp_svi)
        return SYS_ERR_FAILED;

    sys_at_stop<_kel_l3_svi_stop>();
    sys_publish(gp_svi->transmit, _kel_l3_sviPkt_tx);
    sys_publish(gp_svi->receive, _kel_l3_sviPkt_rx);
    return SYS_ERR_OK;
}

sys_err_t kel_l3_intfGratuitousArp_send(const sys_l3_intfId_t *intf)
{
    SYS_NULL_CHK(intf);

    sys_mac_t mac{};
    sys_l3_adminIntfMgmt_t admin{};
    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &mac));
    if (intf->type == SYS_L3_INTF_MGMT)
        SYS_ERR_CHK(kel_l3_adminIntfMgmt_get(&admin));
    if (admin.ipv4Address == 0)
        return SYS_ERR_OK;

    const kel_arp_frame_t frame = {
        .ether = {BROADCAST, mac, KEL_ETHER_TYPE_ARP},
        .hardwareType = ARP_HARDWARE_ETHERNET,
        .protocolType = KEL_ETHER_TYPE_IPV4,
        .hardwareLength = sizeof(sys_mac_t),
        .protocolLength = sizeof(sys_ipv4_t),
        .opcode = ARP_REQUEST,
        .senderMac = mac,
        .senderIp = admin.ipv4Address,
        .targetIp = admin.ipv4Address,
    };
    drv_nic_pkt_t *packet;
    SYS_ERR_CHK(kel_nic_pkt_alloc(sizeof(frame), &packet));
    kel_nic_pkt_append(packet, &frame, sizeof(frame));
    SYS_ERR_CHK(_kel_l3_sviPkt_tx(packet, intf, nullptr, nullptr));

    KEL_L3_INFO("[L3 INTF] Send Gratuitous ARP to intf %u_%u %u.%u.%u.%u\n", intf->type, intf->id,
                KEL_L3_OCTETS(admin.ipv4Address));
    return SYS_ERR_OK;
}
