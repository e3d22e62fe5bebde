// Commands of the MAC address table.
#pragma once

#include <tov/command.h>
#include <tov/l2db.h>

enum : tov_cmd_t {
    TOV_L2_DB_GEN = tov_cmd(TOV_GROUP_L2, 1),      // brings the learned addresses in "l2db" up to date
    TOV_L2_AGING_SET = tov_cmd(TOV_GROUP_L2, 2),   // seconds
    TOV_L2_MAC_ADD = tov_cmd(TOV_GROUP_L2, 3),     // entry
    TOV_L2_MAC_DEL = tov_cmd(TOV_GROUP_L2, 4),     // entry: its VLAN and address
    TOV_L2_MAC_CLEAR = tov_cmd(TOV_GROUP_L2, 5),   // clear
    TOV_L2_RMA_SET = tov_cmd(TOV_GROUP_L2, 6),     // rma
    TOV_L2_AGING_GET = tov_cmd(TOV_GROUP_L2, 65),  // seconds
    TOV_L2_MAC_SEARCH = tov_cmd(TOV_GROUP_L2, 66), // entry
};

enum kel_l2_clearMode_t : u32 {
    KEL_L2_CLEAR_ALL,
    KEL_L2_CLEAR_PORT,
    KEL_L2_CLEAR_VLAN,
};

// In place of a logical port. The CPU port loses its static entries too.
inline constexpr u32 KEL_L2_CLEAR_CPU_PORT = 255;

struct kel_l2_clearCfg_t {
    u32 mode;
    u32 value; // the logical port or the VLAN
};

// What becomes of frames to a reserved multicast address.
enum kel_l2_rmaAction_t : u32 {
    KEL_L2_RMA_FORWARD = 0, // as the chip would anyway
    KEL_L2_RMA_DROP = 1,
    KEL_L2_RMA_BRIDGE = 6, // flooded within their VLAN
};

union tov_l2_ioctl_t {
    kel_l2_macEntry_t entry;
    u32 seconds;
    kel_l2_clearCfg_t clear;
    struct {
        sys_mac_t mac; // only its last byte counts
        u32 action;
    } rma;
};
static_assert(sizeof(tov_l2_ioctl_t) == 24 && offsetof(tov_l2_ioctl_t, rma.action) == 8);
