// Commands of link aggregation. Trunk ids count from 0.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

enum : tov_cmd_t {
    TOV_TRUNK_STATICGROUP_SET = tov_cmd(TOV_GROUP_TRUNK, 1),        // group
    TOV_TRUNK_STATICGROUP_DEL = tov_cmd(TOV_GROUP_TRUNK, 2),        // group.id
    TOV_TRUNK_LACPGROUP_SET = tov_cmd(TOV_GROUP_TRUNK, 3),          // group
    TOV_TRUNK_LACPGROUP_DEL = tov_cmd(TOV_GROUP_TRUNK, 4),          // group.id
    TOV_TRUNK_HASHALGO_SET = tov_cmd(TOV_GROUP_TRUNK, 5),           // algorithm
    TOV_TRUNK_ACTIVEMEMBER_GET = tov_cmd(TOV_GROUP_TRUNK, 66),      // group
    TOV_TRUNK_PORTROLE_GET = tov_cmd(TOV_GROUP_TRUNK, 67),          // port: a kel_trunk_role_t
    TOV_TRUNK_HASHALGO_GET = tov_cmd(TOV_GROUP_TRUNK, 68),          // algorithm
    TOV_TRUNK_MEMBERPORTTRUNKID_GET = tov_cmd(TOV_GROUP_TRUNK, 69), // port: a trunk id or KEL_TRUNK_ID_NONE
};

inline constexpr u32 KEL_TRUNK_ID_NONE = SYS_PORT_NONE;

// The fields by which traffic is spread over a trunk's members.
enum kel_trunk_hashAlgo_t : u32 {
    KEL_TRUNK_HASH_SRC_MAC,
    KEL_TRUNK_HASH_DST_MAC,
    KEL_TRUNK_HASH_MAC,
    KEL_TRUNK_HASH_MAC_IP,
    KEL_TRUNK_HASH_ALL, // and every higher number
};

union tov_trunk_ioctl_t {
    struct {
        u32 id;
        u32 members; // the user address of a sys_logic_portmask_t
    } group;
    struct {
        u32 lport;
        u32 value;
    } port;
    u32 algorithm;
};
static_assert(sizeof(tov_trunk_ioctl_t) == 8);
