// The chip's unicast MAC table, its learning, and its settings for frames to unknown destinations.
//
// Addresses age only when a control says so. Those that differ only in their last two bytes fill the buckets evenly.
#pragma once

#include "siblings/qon/l2.h"
#include "siblings/qoncore/l2ntfy.h"
#include "sim/net/nic.h"
#include "sim/sim_sdk.h"

inline constexpr u32 SIM_L2_BUCKETS = 2048;
inline constexpr u32 SIM_L2_BUCKET_SLOTS = 8;
inline constexpr u32 SIM_L2_ENTRIES = SIM_L2_BUCKETS * SIM_L2_BUCKET_SLOTS;

inline constexpr sim_limits SIM_L2_ACTIONS{.max = QON_L2_ACTION_COPY};

// At reset unknown unicast frames and broadcasts are flooded to every port, the CPU's included.
struct sim_l2_t {
    sim_setting<u32> agingTime{{.min = 10, .max = 1000000, .reset = 300, .code = QON_ERR_OUT_OF_RANGE}};
    sim_setting<u32> linkDownFlush{SIM_ON_OFF};

    sim_setting<u32, sim_port_key> limit{{.reset = QON_L2_NO_LIMIT}};
    sim_setting<u32, sim_port_key> exceedAction{SIM_L2_ACTIONS};
    sim_setting<u32, sim_port_key> moveAction{SIM_L2_ACTIONS};
    sim_setting<u32, sim_port_key> hovStaticMoveAction{SIM_L2_ACTIONS};
    sim_setting<u32> jutStaticMoveAction{SIM_L2_ACTIONS};

    sim_setting<u32, sim_port_key, sim_index_key<QON_L2_MISS_END>> missAction{{.max = QON_L2_ACTION_FLOOD_IN_VLAN}};
    sim_setting<sys_physic_portmask_t, sim_index_key<QON_L2_MISS_END>> missFlood;
};

extern sim_l2_t sim_l2;

extern "C" {
// A frame from that source arrives on a chip port. The chip learns or moves the address if it may, and the result is
// the qon_l2_action_t for the frame: that of the port's limit, or for a move that of the port where the address is
// known.
u32 sim_l2_learn(u32 port, u32 vid, const sys_mac_t *mac);
// The same with a whole frame, which is trapped if the action says so. Of the arrival, only port and VLAN are read.
u32 sim_l2_receive(const sim_nic_rx_t *rx);
// False unless it was a learned address.
bool sim_l2_age_out(u32 vid, const sys_mac_t *mac);
// As qon_l2_addr_get, but neither counted nor made to fail.
bool sim_l2_peek(qon_l2_ucastAddr_t *entry);
}

bool sim_l2_start();
// For the link monitor, which does not hold sim_lock.
void sim_l2_link_lost(u32 port);

// Queues a notification, if those of that event are on. The caller holds sim_lock.
void sim_l2ntfy_post(drv_l2ntfy_event_t event, const drv_l2ntfy_entry_t &notice);
