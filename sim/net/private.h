// Between the stand-ins of the CPU port, of the network module and of the front ports' cables.
#pragma once

#include <span>

#include "os/task.h"
#include "sim/net/nic.h"
#include "sim/sim_sdk.h"

// Held by the receive thread while it hands a frame to anybody, and so by whoever takes a receiver away.
extern os_mutex *sim_nic_delivery_mutex;

class [[nodiscard]] sim_nic_delivery_guard {
public:
    sim_nic_delivery_guard() { os_mutex_lock(sim_nic_delivery_mutex); }
    sim_nic_delivery_guard(const sim_nic_delivery_guard &) = delete;
    ~sim_nic_delivery_guard() { os_mutex_unlock(sim_nic_delivery_mutex); }
};

// ---- The pool. Any context; these calls are neither counted nor made to fail.

// A packet that holds a copy of the frame, or null.
drv_nic_pkt_t *sim_packet_create(std::span<const u8> frame);
// False, with a complaint, for a packet that is not out of the pool.
bool sim_packet_check(const drv_nic_pkt_t *packet, const char *use);
bool sim_packet_free(drv_nic_pkt_t *packet);

// ---- Frames

inline constexpr u32 SIM_TAG_AT = 2 * SYS_MAC_LEN;
inline constexpr u32 SIM_TAG_SIZE = 4;
inline constexpr u32 SIM_HEADER_SIZE = SIM_TAG_AT + 2;
inline constexpr u32 SIM_TPID_CUSTOMER = 0x8100;
inline constexpr u32 SIM_TPID_SERVICE = 0x88A8;

// The VLAN id of the frame's tag, 0 being the outer one; -1 when it has no such tag.
i32 sim_frame_vid(std::span<const u8> frame, u32 tag = 0);
// Takes the outer tag out, in place, and returns what is left.
std::span<u8> sim_frame_untag(std::span<u8> frame);

// ---- For the receive thread, with the delivery mutex

// Shows the network module a packet that nobody has taken.
void sim_svi_offer(drv_nic_pkt_t *packet);
// Sends a frame of the CPU down the cables. It may be changed, and has room for one more tag before it.
void sim_cables_carry(const drv_nic_tx_tag_t &tag, std::span<u8> frame);

// Any context.
bool sim_cables_plugged();

inline sys_physic_portmask_t sim_tx_ports(const drv_nic_tx_tag_t &tag)
{
    return tag.forward == DRV_NIC_FORWARD_PORTMASK ? sys_physic_portmask_t{tag.portsLow, tag.portsHigh}
                                                   : sys_physic_portmask_t{};
}
