// Commands of advanced quality of service.
//
// A class map picks frames by the permit entries of user ACLs. A policy map is a list of class maps, each with its
// action and policer, and is bound to ports. Nothing that a bound policy map uses can change.
#pragma once

#include <tov/acl.h>
#include <tov/qos.h>

enum : tov_cmd_t {
    TOV_QOS_ADV_CLASS_ADD = tov_cmd(TOV_GROUP_QOS_ADV, 1),                 // name, match
    TOV_QOS_ADV_CLASS_DEL = tov_cmd(TOV_GROUP_QOS_ADV, 2),                 // name
    TOV_QOS_ADV_CLASSMATCH_ADD = tov_cmd(TOV_GROUP_QOS_ADV, 3),            // name, the first name of match.aclName
    TOV_QOS_ADV_CLASSMATCH_DEL = tov_cmd(TOV_GROUP_QOS_ADV, 4),            // the same
    TOV_QOS_ADV_POLICY_ADD = tov_cmd(TOV_GROUP_QOS_ADV, 5),                // name
    TOV_QOS_ADV_POLICY_DEL = tov_cmd(TOV_GROUP_QOS_ADV, 6),                // name
    TOV_QOS_ADV_POLICYCLASS_ADD = tov_cmd(TOV_GROUP_QOS_ADV, 7),           // name, className
    TOV_QOS_ADV_POLICYCLASS_DEL = tov_cmd(TOV_GROUP_QOS_ADV, 8),           // name, className
    TOV_QOS_ADV_POLICYCLASSACTION_SET = tov_cmd(TOV_GROUP_QOS_ADV, 9),     // name, className, action
    TOV_QOS_ADV_POLICY_BIND = tov_cmd(TOV_GROUP_QOS_ADV, 10),              // name, ports
    TOV_QOS_ADV_POLICY_UNBIND = tov_cmd(TOV_GROUP_QOS_ADV, 11),            // ports
    TOV_QOS_ADV_AGGPOLICER_ADD = tov_cmd(TOV_GROUP_QOS_ADV, 12),           // name, policer
    TOV_QOS_ADV_AGGPOLICER_DEL = tov_cmd(TOV_GROUP_QOS_ADV, 13),           // name
    TOV_QOS_ADV_ADVTRUSTTYPE_SET = tov_cmd(TOV_GROUP_QOS_ADV, 14),         // value
    TOV_QOS_ADV_ADVTRUSTSTATE_SET = tov_cmd(TOV_GROUP_QOS_ADV, 15),        // value
    TOV_QOS_ADV_ENTRYCOUNT_GET = tov_cmd(TOV_GROUP_QOS_ADV, 65),           // entryType; gives count
    TOV_QOS_ADV_ENTRYNAME_GETBYIDX = tov_cmd(TOV_GROUP_QOS_ADV, 66),       // entryType, index; gives className
    TOV_QOS_ADV_CLASSMATCH_GET = tov_cmd(TOV_GROUP_QOS_ADV, 67),           // name; gives match
    TOV_QOS_ADV_POLICYCLASSACTION_GET = tov_cmd(TOV_GROUP_QOS_ADV, 68),    // name, className; gives action
    TOV_QOS_ADV_POLICYBINDEDPORTMASK_GET = tov_cmd(TOV_GROUP_QOS_ADV, 69), // name; gives ports
    TOV_QOS_ADV_PORTBINDEDPOLICY_GET = tov_cmd(TOV_GROUP_QOS_ADV, 70),     // lport; gives name
    TOV_QOS_ADV_AGGPOLICER_GET = tov_cmd(TOV_GROUP_QOS_ADV, 71),           // name; gives policer
};

inline constexpr u32 KEL_QOS_CLASSES = 512;
inline constexpr u32 KEL_QOS_POLICIES = 512;
inline constexpr u32 KEL_QOS_AGG_POLICERS = 256;
inline constexpr u32 KEL_QOS_NAME_SIZE = KEL_ACL_USR_NAME_SIZE;
inline constexpr u16 KEL_QOS_METER_NONE = 0xFFFF;

enum kel_qos_entryType_t : u32 {
    KEL_QOS_ENTRY_CLASS,
    KEL_QOS_ENTRY_POLICY,
    KEL_QOS_ENTRY_POLICY_CLASS, // the classes of the policy map in `name`
    KEL_QOS_ENTRY_AGG_POLICER,
};

struct kel_qos_classMatch_t {
    kel_acl_names_t aclName;
    u32 order[KEL_ACL_USR_END]; // the ACL types in the order in which they are tried, then zeros
};
static_assert(sizeof(kel_qos_classMatch_t) == 148);

enum kel_qos_action_t : u32 {
    KEL_QOS_ACTION_NONE, // as for frames of no class
    KEL_QOS_ACTION_TRUST,
    KEL_QOS_ACTION_QUEUE,
};

enum kel_qos_policerType_t : u32 {
    KEL_QOS_POLICER_NONE,
    KEL_QOS_POLICER_SINGLE,    // a meter for each port
    KEL_QOS_POLICER_AGGREGATE, // one meter for all ports and classes that name it
};

// An exceed action that turns a policer off.
inline constexpr u32 KEL_QOS_EXCEED_NONE = 0;

struct kel_qos_classAction_t {
    u32 action;
    u32 queue;
    u32 policerType;
    char aggPolicerName[KEL_QOS_NAME_SIZE];
    u8 reserved;
    u16 meterId;                          // of the aggregate policer; kept by the kernel
    u16 portMeterId[SYS_MAX_LOGIC_PORTS]; // of the single policer; kept by the kernel
    u32 rate;                             // of the single policer, in kbps
    u32 burst;
    u32 exceedAction;
};
static_assert(sizeof(kel_qos_classAction_t) == 204 && offsetof(kel_qos_classAction_t, meterId) == 46);

struct kel_qos_policer_t {
    u16 meterId;      // kept by the kernel
    u8 userData[142]; // stored and returned unchanged
    u32 rate;         // in kbps
    u32 burst;
    u32 exceedAction;
};
static_assert(sizeof(kel_qos_policer_t) == 156);

struct tov_qos_adv_ioctl_t {
    u32 entryType;
    char name[KEL_QOS_NAME_SIZE];
    char className[KEL_QOS_NAME_SIZE];
    u8 reserved[2];
    union {
        kel_qos_classAction_t action;
        kel_qos_classMatch_t match;
        kel_qos_policer_t policer;
        sys_logic_portmask_t ports;
        u32 value;
        u32 index; // counted from 0
        u32 lport;
        u32 count;
    };
};
static_assert(sizeof(tov_qos_adv_ioctl_t) == 276 && offsetof(tov_qos_adv_ioctl_t, action) == 72);
