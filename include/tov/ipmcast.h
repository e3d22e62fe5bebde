// Commands that walk the chip's multicast entries.
//
// A walk starts with GETFIRST and hands each answer to GETNEXT, until one comes back with KEL_MCAST_INDEX_NONE. An
// entry's ports read back as they were given, a trunk as the trunk and a trunk's member named by itself as that port,
// which receives the group's frames only once it has left its trunk.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

enum : tov_cmd_t {
    TOV_IPMCAST_L2MCASTENTRY_GETFIRST = tov_cmd(TOV_GROUP_IPMCAST, 65), // l2
    TOV_IPMCAST_L2MCASTENTRY_GETNEXT = tov_cmd(TOV_GROUP_IPMCAST, 66),  // l2
    TOV_IPMCAST_IPMCASTENTRY_GETFIRST = tov_cmd(TOV_GROUP_IPMCAST, 67), // ip
    TOV_IPMCAST_IPMCASTENTRY_GETNEXT = tov_cmd(TOV_GROUP_IPMCAST, 68),  // ip
};

inline constexpr i32 KEL_MCAST_INDEX_NONE = -1; // before the first entry and after the last
inline constexpr u32 KEL_MCAST_GROUP_NONE = 0;

struct kel_l2Mcast_entry_t {
    sys_mac_t mac;
    u8 reserved[2];
    i32 index;
    u32 vid;
    sys_logic_portmask_t portmask;
};
static_assert(sizeof(kel_l2Mcast_entry_t) == 28 && offsetof(kel_l2Mcast_entry_t, index) == 8);

struct kel_ipMcast_entry_t {
    i32 index;
    sys_ipv4_t dip;
    sys_ipv4_t sip; // 0 for any source
    u32 vid;
    sys_logic_portmask_t portmask;
    u32 reserved;
    u32 groupId; // bruna: the chip's group that holds the ports
};
static_assert(offsetof(kel_ipMcast_entry_t, portmask) == 16 && offsetof(kel_ipMcast_entry_t, groupId) == 32);

union tov_ipMcast_ioctl_t {
    kel_ipMcast_entry_t ip;
    kel_l2Mcast_entry_t l2;
};
static_assert(sizeof(tov_ipMcast_ioctl_t) == 36);
