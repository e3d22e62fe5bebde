// Commands of the management-access ACL, which decides who may reach the switch's own management services.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

enum : tov_cmd_t {
    TOV_ACL_MGMT_LIST_ADD = tov_cmd(TOV_GROUP_ACL_MGMT, 1),         // name
    TOV_ACL_MGMT_LIST_DEL = tov_cmd(TOV_GROUP_ACL_MGMT, 2),         // name
    TOV_ACL_MGMT_ACE_ADD = tov_cmd(TOV_GROUP_ACL_MGMT, 3),          // name, ace
    TOV_ACL_MGMT_ACE_DEL = tov_cmd(TOV_GROUP_ACL_MGMT, 4),          // name, ace.sequence
    TOV_ACL_MGMT_CLASS_ADD = tov_cmd(TOV_GROUP_ACL_MGMT, 5),        // className
    TOV_ACL_MGMT_CLASS_DEL = tov_cmd(TOV_GROUP_ACL_MGMT, 6),        // nothing
    TOV_ACL_MGMT_LIST_NUM_GET = tov_cmd(TOV_GROUP_ACL_MGMT, 65),    // gives listCount
    TOV_ACL_MGMT_NAME_GET = tov_cmd(TOV_GROUP_ACL_MGMT, 66),        // listIndex; gives name
    TOV_ACL_MGMT_LIST_ACENUM_GET = tov_cmd(TOV_GROUP_ACL_MGMT, 67), // name; gives aceCount
    TOV_ACL_MGMT_ALL_ACENUM_GET = tov_cmd(TOV_GROUP_ACL_MGMT, 68),  // gives aceCount
    TOV_ACL_MGMT_ACE_GET = tov_cmd(TOV_GROUP_ACL_MGMT, 69),         // name, aceIndex; gives ace
    TOV_ACL_MGMT_CLASS_GET = tov_cmd(TOV_GROUP_ACL_MGMT, 70),       // gives className
};

inline constexpr u32 KEL_ACL_MGMT_LISTS = 256;
inline constexpr u32 KEL_ACL_MGMT_ACES = 256;     // of all lists together
inline constexpr u32 KEL_ACL_MGMT_NAME_SIZE = 33; // terminator included
inline constexpr u32 KEL_ACL_MGMT_SEQUENCE_NEXT = 0;
inline constexpr u32 KEL_ACL_MGMT_SEQUENCE_MAX = 65535;

enum kel_acl_mgmt_action_t : u32 {
    KEL_ACL_MGMT_PERMIT = 1, // and any value that is not the other
    KEL_ACL_MGMT_DENY = 2,
};

enum kel_acl_mgmt_service_t : u32 {
    KEL_ACL_MGMT_SERVICE_ALL, // and any value from KEL_ACL_MGMT_SERVICE_END up
    KEL_ACL_MGMT_SERVICE_HTTP,
    KEL_ACL_MGMT_SERVICE_HTTPS,
    KEL_ACL_MGMT_SERVICE_SNMP,
    KEL_ACL_MGMT_SERVICE_SSH,
    KEL_ACL_MGMT_SERVICE_TELNET,
    KEL_ACL_MGMT_SERVICE_END,
};

// The packets that an ACE is about. Asking for both IP versions matches nothing.
struct kel_acl_mgmt_match_t {
    u8 byIpv4;     // SYS_ENABLED: IPv4 packets from `sip`
    u8 byIpv4Mask; // not 0: `sip` is compared under `sipMask`
    u8 byIpv6;     // SYS_ENABLED: IPv6 packets from `sip6`
    u8 byIntf;     // SYS_ENABLED: packets whose interface value is `intf`
    sys_ipv4_t sip;
    sys_ipv4_t sipMask;
    sys_ipv6_t sip6;
    u32 sip6Prefix;
    sys_logic_portmask_t ports; // empty for any; a trunk member's packets count as its trunk's
    u32 intf;
    u32 service; // kel_acl_mgmt_service_t

    constexpr bool operator==(const kel_acl_mgmt_match_t &) const = default;
};

struct kel_acl_mgmt_ace_t {
    u32 action; // kel_acl_mgmt_action_t
    u32 sequence;
    kel_acl_mgmt_match_t match;
    u32 reserved[3]; // neither read nor written
};
static_assert(sizeof(kel_acl_mgmt_ace_t) == 72 && offsetof(kel_acl_mgmt_ace_t, match.ports) == 40);

struct tov_acl_mgmt_ioctl_t {
    char name[36];
    kel_acl_mgmt_ace_t ace;
    char className[36];
    u32 listIndex;
    u32 aceIndex;
    u32 listCount;
    u32 aceCount;
};
static_assert(sizeof(tov_acl_mgmt_ioctl_t) == 160 && offsetof(tov_acl_mgmt_ioctl_t, listIndex) == 144);
