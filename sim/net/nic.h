// The CPU port: frames that the chip traps, and those that the CPU sends.
#pragma once

#include <span>

#include <tov/portmask.h>

#include "siblings/qoncore/nic.h"

// The longest frame of a packet: the largest that ports accept, and a VLAN tag.
inline constexpr u32 SIM_NIC_PACKET_MAX = 10000 + 4;
// What a control carries of a frame. The rest of a longer one is zero on the way in, and cut off on the way out.
inline constexpr u32 SIM_NIC_FRAME_SIZE = 1600;

// How a frame has come to the CPU. The chip finds the frame's VLAN tags by itself.
struct sim_nic_arrival_t {
    u32 port;     // chip port
    u32 reason;   // DRV_NIC_REASON_*
    u32 aclIndex; // with DRV_NIC_REASON_ACL_HIT
    u32 movePort; // chip port, with DRV_NIC_REASON_PORT_MOVE
    u32 vid;      // the VLAN that the chip forwarded it in, or 0
};

struct sim_nic_rx_t {
    sim_nic_arrival_t arrival;
    u32 length;
    u8 frame[SIM_NIC_FRAME_SIZE];
};

struct sim_nic_tx_t {
    sys_physic_portmask_t ports; // of a frame that is forwarded by port mask
    u32 hasTag;
    drv_nic_tx_tag_t tag;
    u32 length;
    u8 frame[SIM_NIC_FRAME_SIZE];
};

extern "C" {

// Queues a trapped frame for the receive thread. False when it is too long, or the queue is full.
bool sim_nic_inject(const sim_nic_rx_t *rx);
// Takes the oldest frame that the CPU has sent and that has not been read; false when there is none.
bool sim_nic_sent_read(sim_nic_tx_t *tx);
// How many packets are out of the pool.
u32 sim_nic_packets_ret();

// Gives each front port a network device, "swp0" for logical port 0 and so on, as the far end of its cable. What the
// IP stack sends on it is trapped at that port, and the CPU's frames for that port come out of it. False on failure.
bool sim_nic_cables_set(u32 enable);
}

// For the other stand-ins; any context, but not under sim_lock.
bool sim_nic_trap(const sim_nic_arrival_t &arrival, std::span<const u8> frame, u32 length);

bool sim_nic_start();
void sim_nic_stop();
