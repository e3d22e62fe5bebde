// Chip SDK: the unicast MAC table, the controls over learning, and frames to unknown destinations.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

enum : u32 {
    QON_L2_FLAG_TRUNK = 0x01, // hov chips take it in an add, and keep a member's port instead
    QON_L2_FLAG_SA_BLOCK = 0x02,
    QON_L2_FLAG_DA_BLOCK = 0x04,
    QON_L2_FLAG_STATIC = 0x08,
    QON_L2_FLAG_NEXT_HOP = 0x10,
    QON_L2_FLAG_TAGGED = 0x20,
    QON_L2_FLAG_TUNNEL = 0x40,
};

enum : u32 {
    QON_L2_STATE_SUSPEND = 0x1,
};

struct qon_l2_ucastAddr_t {
    u32 vid;
    sys_mac_t mac;
    u32 port;
    u32 trunkId;
    u32 flags;
    u32 state;
    u32 devId;
    u32 aggVid;
    u32 aggPriority;
    u32 age;
    u32 routeIndex;
    u32 vlanTarget; // of a next hop
    u32 macIndex;   // the same
    u32 ecid;       // of a tunnel entry
    u32 index;
};

inline constexpr i32 QON_L2_SCAN_START = -1;
inline constexpr u32 QON_L2_AGING_NORMAL = 0; // the one kind of ageing time

enum qon_l2_flushAction_t : u32 {
    QON_L2_FLUSH_HOV = 0,         // these chips have no choice
    QON_L2_FLUSH_JUT_DYNAMIC = 4, // remove the learned entries that match
};

// Static entries stay, except those of the CPU port.
struct qon_l2_flushCfg_t {
    u32 action;
    u32 byVid; // else by port or trunk
    u32 vid;
    u32 reserved;
    u32 isPort;
    u32 portOrTrunk;
};

// What the chip does with a frame.
enum qon_l2_action_t : u32 {
    QON_L2_ACTION_FORWARD = 0,
    QON_L2_ACTION_DROP = 1,
    QON_L2_ACTION_TRAP = 2,
    QON_L2_ACTION_COPY = 3,
    QON_L2_ACTION_FLOOD_IN_VLAN = 6, // after a lookup miss only
};

enum qon_l2_scope_t : u32 {
    QON_L2_SCOPE_SYSTEM,
    QON_L2_SCOPE_PORT,
};

enum qon_l2_moveType_t : u32 {
    QON_L2_MOVE_DYNAMIC,    // for each port, of the addresses known on it
    QON_L2_MOVE_JUT_STATIC, // for the whole chip
};

// A count, a limit or an action.
union qon_l2_value_t {
    struct {
        u32 port;
        u32 value;
    } ofPort;
    u32 ofSystem;
};

inline constexpr u32 QON_L2_NO_LIMIT = ~0u;

enum qon_l2_missType_t : u32 {
    QON_L2_MISS_IPV4_MCAST,
    QON_L2_MISS_IPV6_MCAST,
    QON_L2_MISS_UCAST,
    QON_L2_MISS_BCAST,
    QON_L2_MISS_MCAST,
    QON_L2_MISS_END,
};

// All of them serve any context.
extern "C" {
// Overwrites the entry of that VLAN and address.
qon_err_t qon_l2_addr_add(u32 unit, const qon_l2_ucastAddr_t *entry);
qon_err_t qon_l2_addr_del(u32 unit, u32 vid, const sys_mac_t *mac);
qon_err_t qon_l2_addr_get(u32 unit, qon_l2_ucastAddr_t *entry);
// The first entry behind `*index`, which moves to it. The walk ends in QON_ERR_L2_NOT_FOUND or QON_ERR_ENTRY_NOT_FOUND.
qon_err_t qon_l2_nextValidAddr_get(u32 unit, i32 *index, u32 includeStatic, qon_l2_ucastAddr_t *entry);
qon_err_t qon_l2_addr_delAll(u32 unit, u32 includeStatic);
qon_err_t qon_l2_ucastAddr_flush(u32 unit, const qon_l2_flushCfg_t *cfg);
qon_err_t qon_l2_flushLinkDownPortAddrEnable_set(u32 unit, u32 enable);

qon_err_t qon_l2_agingTime_set(u32 unit, u32 type, u32 seconds);
qon_err_t qon_l2_agingTime_get(u32 unit, u32 type, u32 *seconds);

// Static entries neither count nor use up a limit.
qon_err_t qon_l2_macLearningCnt_get(u32 unit, u32 scope, qon_l2_value_t *count);
qon_err_t qon_l2_limitLearningNum_set(u32 unit, u32 scope, const qon_l2_value_t *limit);
qon_err_t qon_l2_limitLearningNum_get(u32 unit, u32 scope, qon_l2_value_t *limit);
qon_err_t qon_l2_limitLearningAction_set(u32 unit, u32 scope, const qon_l2_value_t *action);
qon_err_t qon_l2_limitLearningAction_get(u32 unit, u32 scope, qon_l2_value_t *action);
qon_err_t qon_l2_portMoveAction_set(u32 unit, u32 type, const qon_l2_value_t *action);
qon_err_t qon_l2_portMoveAction_get(u32 unit, u32 type, qon_l2_value_t *action);
// hov
qon_err_t qon_l2_staticPortMoveAction_set(u32 unit, u32 port, u32 action);
qon_err_t qon_l2_staticPortMoveAction_get(u32 unit, u32 port, u32 *action);

qon_err_t qon_l2_portLookupMissAction_set(u32 unit, u32 port, u32 type, u32 action);
qon_err_t qon_l2_portLookupMissAction_get(u32 unit, u32 port, u32 type, u32 *action);
qon_err_t qon_l2_lookupMissFloodPortMask_set(u32 unit, u32 type, const sys_physic_portmask_t *ports);
qon_err_t qon_l2_lookupMissFloodPortMask_get(u32 unit, u32 type, sys_physic_portmask_t *ports);
}
