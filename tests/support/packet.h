// Frames: building them, having the chip trap them, and reading what the CPU has sent.
//
// The driver drops the frames of a port whose link is down.
#pragma once

#include "sim/net/nic.h"
#include "tests/support/switch.h"

inline constexpr sys_mac_t BROADCAST_MAC = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A unicast address that stands for a host.
constexpr sys_mac_t host_mac(u16 host)
{
    return {0x02, 0x00, 0x00, 0xBB, u8(host >> 8), u8(host)};
}

// Bytes bytes = Frame{.smac = host_mac(7), .tags = {20}};
struct Frame {
    sys_mac_t dmac = BROADCAST_MAC;
    sys_mac_t smac = host_mac(1);
    std::vector<u16> tags; // VLAN ids, the outer one first
    u16 type = 0x0800;
    Bytes payload = Bytes(46);

    operator Bytes() const;
};

// The payload of an IPv4 frame: its header, the two L4 ports, and zeros.
Bytes ipv4_payload(u8 protocol, u16 srcPort = 0, u16 dstPort = 0);

// Why, and in which VLAN, the chip traps a frame.
struct Trap {
    u32 reason = 0;   // DRV_NIC_REASON_*
    u32 aclIndex = 0; // with DRV_NIC_REASON_ACL_HIT
    u32 movePort = 0; // logical port, with DRV_NIC_REASON_PORT_MOVE
    u32 vid = 0;      // 0 leaves it to the frame's tag and the port's PVID
};

// Only queues the frame: the receive hook sees it at the next settle(), a handler within HANDLER_LATENCY.
void trap_frame(u32 lport, const Bytes &frame, Trap trap = {});
// The same, and lets the handlers run.
void receive_frame(u32 lport, const Bytes &frame, Trap trap = {});

inline constexpr auto HANDLER_LATENCY = 10ms;

struct SentFrame {
    Bytes frame;
    sys_physic_portmask_t ports; // empty when the chip is to look the frame up
    bool hasTag;
    drv_nic_tx_tag_t tag;
};

// Takes the frames that the CPU has sent since the last call.
std::vector<SentFrame> sent_frames();

// A packet from the pool that holds the frame, for the driver's transmit operations.
drv_nic_pkt_t *packet_of(const Bytes &frame);
Bytes frame_of(const drv_nic_pkt_t *packet);
