// Command numbers of the device "tov": group * 128 + index.
//
// Indexes 1 to 63 set or act, 65 to 127 get. Each group has one argument structure, which is
// copied in whole, and copied back whole after a successful get. The ioctl's result is a sys_err_t.
#pragma once

#include <tov/types.h>

using tov_cmd_t = u32;

enum tov_group_t : i32 {
    TOV_GROUP_SYS = 0,
    TOV_GROUP_BOARD = 1,
    TOV_GROUP_ACL = 2,
    TOV_GROUP_CABLEDIAG = 4,
    TOV_GROUP_DEBUG = 7,
    TOV_GROUP_DOS = 9,
    TOV_GROUP_EEE = 10,
    TOV_GROUP_GPIO = 12,
    TOV_GROUP_IPMCAST = 15,
    TOV_GROUP_L2 = 17,
    TOV_GROUP_L3 = 18,
    TOV_GROUP_LOG = 23,
    TOV_GROUP_ACL_MGMT = 24,
    TOV_GROUP_MIB = 25,
    TOV_GROUP_MIRROR = 26,
    TOV_GROUP_OPTICAL = 28,
    TOV_GROUP_POE = 29,
    TOV_GROUP_PORT = 30,
    TOV_GROUP_PSECURE = 31,
    TOV_GROUP_QOS = 32,
    TOV_GROUP_QOS_ADV = 33,
    TOV_GROUP_RATE = 34,
    TOV_GROUP_SCHED = 36,
    TOV_GROUP_SWITCH = 37,
    TOV_GROUP_TRUNK = 39,
    TOV_GROUP_VLAN = 41,
    TOV_GROUP_END = 43,
};

inline constexpr u32 TOV_MAJOR = 201;
inline constexpr u32 TOV_GROUP_COMMANDS = 128;
inline constexpr u32 TOV_FIRST_GET_INDEX = 65;

constexpr tov_cmd_t tov_cmd(tov_group_t group, u32 index)
{
    return group * TOV_GROUP_COMMANDS + index;
}

constexpr u32 tov_cmd_group(tov_cmd_t cmd)
{
    return cmd / TOV_GROUP_COMMANDS;
}

constexpr bool tov_cmd_is_get(tov_cmd_t cmd)
{
    return cmd % TOV_GROUP_COMMANDS >= TOV_FIRST_GET_INDEX;
}
