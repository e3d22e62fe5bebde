// Commands of basic quality of service: trust, priority maps, remarking and queue scheduling.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

inline constexpr u32 KEL_QOS_QUEUES = 8;
inline constexpr u32 KEL_QOS_COS_VALUES = 8;
inline constexpr u32 KEL_QOS_IPP_VALUES = 8;
inline constexpr u32 KEL_QOS_DSCP_VALUES = 64;

enum kel_qos_mode_t : u32 {
    KEL_QOS_MODE_OFF,      // no port trusts anything; the ports' trust types are kept
    KEL_QOS_MODE_BASIC,    // each port has its own trust type
    KEL_QOS_MODE_ADVANCED, // policies and the advanced trust settings decide
    KEL_QOS_MODE_UNSET = 4,
};

// What a port takes the priority of a frame from.
enum kel_qos_trustType_t : u32 {
    KEL_QOS_TRUST_NONE,
    KEL_QOS_TRUST_COS,
    KEL_QOS_TRUST_DSCP,
    KEL_QOS_TRUST_COS_DSCP,
    KEL_QOS_TRUST_IPP,
    KEL_QOS_TRUST_END,
};

// Any other value means tail drop.
inline constexpr u32 KEL_QOS_CONG_AVOID_RANDOM = 1;

// By queue, of which the first KEL_QOS_QUEUES exist. A weight of 0 means strict priority.
struct kel_qos_weights_t {
    u32 weights[32];
};

enum : tov_cmd_t {
    TOV_QOS_MODE_SET = tov_cmd(TOV_GROUP_QOS, 1),               // value
    TOV_QOS_TRUSTTYPE_SET = tov_cmd(TOV_GROUP_QOS, 2),          // value
    TOV_QOS_PORTTRUSTTYPE_SET = tov_cmd(TOV_GROUP_QOS, 3),      // port
    TOV_QOS_PORTQUEUEWEIGHT_SET = tov_cmd(TOV_GROUP_QOS, 4),    // weights
    TOV_QOS_PORTCOS_SET = tov_cmd(TOV_GROUP_QOS, 5),            // port
    TOV_QOS_COSQUEUE_SET = tov_cmd(TOV_GROUP_QOS, 6),           // map
    TOV_QOS_DSCPQUEUE_SET = tov_cmd(TOV_GROUP_QOS, 7),          // map
    TOV_QOS_IPPQUEUE_SET = tov_cmd(TOV_GROUP_QOS, 8),           // map
    TOV_QOS_QUEUECOS_SET = tov_cmd(TOV_GROUP_QOS, 9),           // map
    TOV_QOS_QUEUEDSCP_SET = tov_cmd(TOV_GROUP_QOS, 10),         // map
    TOV_QOS_QUEUEIPP_SET = tov_cmd(TOV_GROUP_QOS, 11),          // map
    TOV_QOS_PORTREMARKCOS_SET = tov_cmd(TOV_GROUP_QOS, 12),     // port
    TOV_QOS_PORTREMARKDSCP_SET = tov_cmd(TOV_GROUP_QOS, 13),    // port
    TOV_QOS_PORTREMARKIPP_SET = tov_cmd(TOV_GROUP_QOS, 14),     // port
    TOV_QOS_PORTQUEUE_SET = tov_cmd(TOV_GROUP_QOS, 15),         // port
    TOV_QOS_CONGAVOID_SET = tov_cmd(TOV_GROUP_QOS, 16),         // value
    TOV_QOS_IPREMARKABILITY_CHECK = tov_cmd(TOV_GROUP_QOS, 65), // remark; the result is the answer
};

union tov_qos_ioctl_t {
    u32 value;
    struct {
        u32 lport;
        u32 value;
    } port;
    struct {
        u32 lport;
        u32 table; // the user address of a kel_qos_weights_t
    } weights;
    struct {
        u32 priority; // a CoS, DSCP or IP precedence
        u32 queue;
    } map;
    struct {
        sys_logic_portmask_t dscpPorts;
        sys_logic_portmask_t ippPorts;
    } remark;
};
static_assert(sizeof(tov_qos_ioctl_t) == 24);
