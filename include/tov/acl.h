// Commands of the user ACLs: named lists of entries (ACEs) that filter what the ports receive.
//
// Create an ACL, take the port range checkers that its ACEs need, add the ACEs, and bind it to ports.
// Its ACEs can change only while it is bound to no port, neither itself nor through a QoS policy.
#pragma once

#include <tov/acl_usage.h>
#include <tov/command.h>
#include <tov/portmask.h>

enum : tov_cmd_t {
    TOV_ACL_ENTRY_CREATE = tov_cmd(TOV_GROUP_ACL, 1),           // name, type
    TOV_ACL_ENTRY_REMOVE = tov_cmd(TOV_GROUP_ACL, 2),           // name, type
    TOV_ACL_ENTRY_BIND = tov_cmd(TOV_GROUP_ACL, 3),             // binding, ports
    TOV_ACL_ENTRY_UNBIND = tov_cmd(TOV_GROUP_ACL, 4),           // type, ports
    TOV_ACL_ACE_ENTRY_CREATE = tov_cmd(TOV_GROUP_ACL, 5),       // name, ace
    TOV_ACL_ACE_ENTRY_MODIFY = tov_cmd(TOV_GROUP_ACL, 6),       // name, ace
    TOV_ACL_ACE_ENTRY_DEL = tov_cmd(TOV_GROUP_ACL, 7),          // name, seq
    TOV_ACL_L4PORT_RANGE_DEL = tov_cmd(TOV_GROUP_ACL, 8),       // rangeIdx
    TOV_ACL_ENTRY_COUNTBYTYPE_GET = tov_cmd(TOV_GROUP_ACL, 65), // type; gives count
    TOV_ACL_ENTRY_NAMEBYIDX_GET = tov_cmd(TOV_GROUP_ACL, 66),   // type, index; gives name
    TOV_ACL_ENTRY_TYPEBYNAME_GET = tov_cmd(TOV_GROUP_ACL, 67),  // name; gives type
    TOV_ACL_ENTRY_PORTBINDING_GET = tov_cmd(TOV_GROUP_ACL, 68), // lport; gives binding
    TOV_ACL_ACE_ENTRY_COUNT_GET = tov_cmd(TOV_GROUP_ACL, 69),   // name, type; gives count
    TOV_ACL_ACE_ENTRY_BYIDX_GET = tov_cmd(TOV_GROUP_ACL, 70),   // name, type, index; gives ace
    TOV_ACL_L4PORT_RANGE_GET = tov_cmd(TOV_GROUP_ACL, 71),      // rangeIdx; gives range
    TOV_ACL_L4PORT_RANGE_SET = tov_cmd(TOV_GROUP_ACL, 72),      // range; gives rangeIdx
    TOV_ACL_PIEUSAGE_GET = tov_cmd(TOV_GROUP_ACL, 73),          // gives usage
    TOV_ACL_ISACLBIND_RET = tov_cmd(TOV_GROUP_ACL, 74),         // name; gives bound
};

inline constexpr u32 KEL_ACL_USR_ACLS = 512;
inline constexpr u32 KEL_ACL_USR_ACL_ACES = 128; // of one ACL, its closing deny included
inline constexpr u32 KEL_ACL_USR_NAME_SIZE = 33; // terminator included
inline constexpr u32 KEL_ACL_USR_SEQ_NEXT = 0;
inline constexpr u32 KEL_ACL_USR_SEQ_MAX = 0x7FFFFFFF;

enum kel_acl_usr_type_t : u32 {
    KEL_ACL_USR_NONE,
    KEL_ACL_USR_MAC,
    KEL_ACL_USR_IPV4,
    KEL_ACL_USR_IPV6,
    KEL_ACL_USR_END,
};

// A port takes any other value for permit; a class map leaves such an ACE out.
enum kel_acl_usr_action_t : u32 {
    KEL_ACL_USR_PERMIT = 0,
    KEL_ACL_USR_DENY = 1,
    KEL_ACL_USR_SHUTDOWN = 29, // deny, and error-disable the port
};

// In both match blocks a member counts only when its care byte is not 0.
struct kel_acl_usr_macField_t {
    sys_mac_t dmac, smac;
    sys_mac_t dmacMask, smacMask;
    u16 vid;
    u16 ethertype;
    u8 dot1p, dot1pMask;
    u8 smacCare, dmacCare, vidCare, ethertypeCare, dot1pCare;
    u8 reserved;
};
static_assert(sizeof(kel_acl_usr_macField_t) == 36 && offsetof(kel_acl_usr_macField_t, smacCare) == 30);

struct kel_acl_usr_ipField_t {
    u8 isIpv4; // which addresses tell two ACEs apart; the ACL's type decides which are matched
    sys_ipv6_t sip6, dip6;
    u8 reserved1[3];
    u32 sip6PrefixLen, dip6PrefixLen;
    sys_ipv4_t sip, dip;
    sys_ipv4_t sipMask, dipMask;
    u16 l4Sport, l4Dport;
    u8 l4SportRangeIdx, l4DportRangeIdx; // the ACE takes over the references that TOV_ACL_L4PORT_RANGE_SET gave
    u8 ipProto;
    u8 dscp;
    u8 precedence;
    u8 tcpFlag, tcpFlagMask;
    u8 icmpType, icmpCode, igmpType;
    u8 sipCare, dipCare, l4SportCare, l4DportCare, l4SportRangeCare, l4DportRangeCare;
    u8 ipProtoCare, dscpCare, precedenceCare, tcpFlagCare, icmpTypeCare, icmpCodeCare, igmpTypeCare;
    u8 reserved2;
};
static_assert(sizeof(kel_acl_usr_ipField_t) == 88 && offsetof(kel_acl_usr_ipField_t, sip6PrefixLen) == 36 &&
              offsetof(kel_acl_usr_ipField_t, sipCare) == 74);

struct kel_acl_ace_t {
    u32 seq; // the lowest is tried first
    u32 action;
    union {
        kel_acl_usr_ipField_t ip;
        kel_acl_usr_macField_t mac;
    } field;
};
static_assert(sizeof(kel_acl_ace_t) == 96);

// By ACL type; an empty name means none.
using kel_acl_names_t = char[KEL_ACL_USR_END][KEL_ACL_USR_NAME_SIZE];

// The ACLs of one port.
struct kel_acl_binding_t {
    u8 aclNum;
    kel_acl_names_t aclName;
    u8 reserved[3];
    u32 aclType; // in a request, the row of `aclName` that is to be bound
};
static_assert(sizeof(kel_acl_binding_t) == 140);

enum kel_acl_l4Direction_t : u32 {
    KEL_ACL_L4_SOURCE,
    KEL_ACL_L4_DESTINATION,
    KEL_ACL_L4_EITHER,
};

struct kel_acl_l4portRange_t {
    u16 reserved1;
    u16 lower;
    u16 upper;
    u16 reserved2;
    u32 direction;
};
static_assert(sizeof(kel_acl_l4portRange_t) == 12);

struct tov_acl_ioctl_t {
    char name[36];
    kel_acl_binding_t binding;
    u32 type;
    kel_acl_ace_t ace;
    kel_acl_l4portRange_t range;
    u32 lport;
    union {
        kel_acl_pieUsage_t usage;
        sys_logic_portmask_t ports;
        i32 seq;
        u32 index; // counted from 0
        u32 count;
        u32 bound;
        u8 rangeIdx;
    };
};
static_assert(sizeof(tov_acl_ioctl_t) == 392 && offsetof(tov_acl_ioctl_t, type) == 176 &&
              offsetof(tov_acl_ioctl_t, usage) == 292);
