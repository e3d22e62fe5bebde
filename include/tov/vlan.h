// Commands of VLANs.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>
#include <tov/vlanmask.h>

inline constexpr u32 KEL_VLAN_DEFAULT_VID = 1; // the one VLAN there is at start
inline constexpr u32 KEL_VLAN_VID_NONE = 4095; // as a PVID or as the voice VLAN
inline constexpr u32 KEL_VLAN_VID_UNSET = 0;   // as the guest VLAN or as a port's authorized VLAN
inline constexpr u32 KEL_VLAN_NAME_SIZE = 33;

enum kel_vlan_mode_t : u32 {
    KEL_VLAN_MODE_GENERAL,
    KEL_VLAN_MODE_ACCESS,
    KEL_VLAN_MODE_TRUNK,
    KEL_VLAN_MODE_TUNNEL,
    KEL_VLAN_MODE_END,
};

enum kel_vlan_frameType_t : u32 {
    KEL_VLAN_ACCEPT_ALL,
    KEL_VLAN_ACCEPT_TAGGED,
    KEL_VLAN_ACCEPT_UNTAGGED,
    KEL_VLAN_ACCEPT_END,
};

enum kel_vlan_type_t : u32 {
    KEL_VLAN_TYPE_NONE,
    KEL_VLAN_TYPE_DEFAULT,
    KEL_VLAN_TYPE_STATIC,
    KEL_VLAN_TYPE_DYNAMIC, // only GVRP registers it
    KEL_VLAN_TYPE_END,
};

// A VLAN as it is configured. An untagged port is in both lpmMember and lpmUntag.
struct kel_vlan_adminEntry_t {
    char name[KEL_VLAN_NAME_SIZE];
    u8 reserved[3];
    sys_logic_portmask_t lpmForbidden;
    sys_logic_portmask_t lpmMember;
    sys_logic_portmask_t lpmUntag;
};
static_assert(sizeof(kel_vlan_adminEntry_t) == 72);
static_assert(offsetof(kel_vlan_adminEntry_t, lpmForbidden) == 36);

// A VLAN as it is in force. The masks include trunk members, whose own membership the chip is not given.
struct kel_vlan_operEntry_t {
    u32 type;
    char name[KEL_VLAN_NAME_SIZE];
    u8 reserved[3];
    sys_logic_portmask_t lpmForbidden;
    sys_logic_portmask_t lpmMember;
    sys_logic_portmask_t lpmUntag;
};
static_assert(sizeof(kel_vlan_operEntry_t) == 76);
static_assert(offsetof(kel_vlan_operEntry_t, lpmForbidden) == 40);

// One port's column of all the entries.
struct kel_vlan_portVlans_t {
    sys_vlanmask_t forbidden;
    sys_vlanmask_t member;
    sys_vlanmask_t untag;
};

enum : tov_cmd_t {
    TOV_VLAN_DEFAULTVID_SET = tov_cmd(TOV_GROUP_VLAN, 1),                 // value
    TOV_VLAN_ADMINENTRY_CREATE = tov_cmd(TOV_GROUP_VLAN, 2),              // name
    TOV_VLAN_ADMINENTRY_DESTROY = tov_cmd(TOV_GROUP_VLAN, 3),             // value
    TOV_VLAN_ADMINENTRY_SET = tov_cmd(TOV_GROUP_VLAN, 4),                 // admin
    TOV_VLAN_NAME_SET = tov_cmd(TOV_GROUP_VLAN, 5),                       // name
    TOV_VLAN_PORTADMINMODE_SET = tov_cmd(TOV_GROUP_VLAN, 6),              // port
    TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET = tov_cmd(TOV_GROUP_VLAN, 7),  // port
    TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET = tov_cmd(TOV_GROUP_VLAN, 8),   // port
    TOV_VLAN_PORTADMINIGRFILTERENABLE_SET = tov_cmd(TOV_GROUP_VLAN, 9),   // port
    TOV_VLAN_PORTADMINPVID_SET = tov_cmd(TOV_GROUP_VLAN, 10),             // port
    TOV_VLAN_PORTADMINVLANMASK_ADD = tov_cmd(TOV_GROUP_VLAN, 11),         // mask
    TOV_VLAN_PORTADMINVLANMASK_DEL = tov_cmd(TOV_GROUP_VLAN, 12),         // mask
    TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET = tov_cmd(TOV_GROUP_VLAN, 13),      // allowed
    TOV_VLAN_DOT1QTUNNELTPID_SET = tov_cmd(TOV_GROUP_VLAN, 14),           // tpidEntry
    TOV_VLAN_PORTDOT1QTUNNELTPID_SET = tov_cmd(TOV_GROUP_VLAN, 15),       // portTpid
    TOV_VLAN_MGMTVID_SET = tov_cmd(TOV_GROUP_VLAN, 16),                   // value
    TOV_VLAN_GUESTVID_SET = tov_cmd(TOV_GROUP_VLAN, 17),                  // value
    TOV_VLAN_RSPANVLANMASK_SET = tov_cmd(TOV_GROUP_VLAN, 18),             // vlans
    TOV_VLAN_VOICEVID_SET = tov_cmd(TOV_GROUP_VLAN, 19),                  // value
    TOV_VLAN_DEFAULTVID_GET = tov_cmd(TOV_GROUP_VLAN, 65),                // value
    TOV_VLAN_ADMINENTRYEXIST_GET = tov_cmd(TOV_GROUP_VLAN, 66),           // vlans
    TOV_VLAN_ADMINENTRY_GET = tov_cmd(TOV_GROUP_VLAN, 67),                // admin
    TOV_VLAN_NAME_GET = tov_cmd(TOV_GROUP_VLAN, 68),                      // name
    TOV_VLAN_OPERENTRYNUM_GET = tov_cmd(TOV_GROUP_VLAN, 69),              // value
    TOV_VLAN_OPERENTRYEXIST_GET = tov_cmd(TOV_GROUP_VLAN, 70),            // vlans
    TOV_VLAN_OPERENTRY_GET = tov_cmd(TOV_GROUP_VLAN, 71),                 // oper
    TOV_VLAN_OPERENTRYSORT_GET = tov_cmd(TOV_GROUP_VLAN, 72),             // sorted
    TOV_VLAN_PORTADMINMODE_GET = tov_cmd(TOV_GROUP_VLAN, 73),             // port
    TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET = tov_cmd(TOV_GROUP_VLAN, 74), // port
    TOV_VLAN_PORTADMINACCEPTFRAMETYPE_GET = tov_cmd(TOV_GROUP_VLAN, 75),  // port
    TOV_VLAN_PORTADMINIGRFILTERENABLE_GET = tov_cmd(TOV_GROUP_VLAN, 76),  // port
    TOV_VLAN_PORTADMINPVID_GET = tov_cmd(TOV_GROUP_VLAN, 77),             // port
    TOV_VLAN_PORTADMINVLANMASK_GET = tov_cmd(TOV_GROUP_VLAN, 78),         // mask
    TOV_VLAN_PORTADMINVLANMEMBER_GET = tov_cmd(TOV_GROUP_VLAN, 79),       // portVlans
    TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET = tov_cmd(TOV_GROUP_VLAN, 80),   // membership
    TOV_VLAN_PORTTRUNKALLOWEDVLAN_GET = tov_cmd(TOV_GROUP_VLAN, 81),      // allowed
    TOV_VLAN_PORTOPERPVID_GET = tov_cmd(TOV_GROUP_VLAN, 82),              // port
    TOV_VLAN_PORTOPERVLANMEMBER_GET = tov_cmd(TOV_GROUP_VLAN, 83),        // portVlans
    TOV_VLAN_PORTOPERVLANMEMBERSHIP_GET = tov_cmd(TOV_GROUP_VLAN, 84),    // membership
    TOV_VLAN_DOT1QTUNNELTPID_GET = tov_cmd(TOV_GROUP_VLAN, 85),           // tpidEntry
    TOV_VLAN_PORTDOT1QTUNNELTPID_GET = tov_cmd(TOV_GROUP_VLAN, 86),       // portTpid
    TOV_VLAN_MIBDOT1QVLANNUMDELETES_GET = tov_cmd(TOV_GROUP_VLAN, 87),    // value
    TOV_VLAN_MIBDOT1QVLANCREATIONTIME_GET = tov_cmd(TOV_GROUP_VLAN, 88),  // created
    TOV_VLAN_MGMTVID_GET = tov_cmd(TOV_GROUP_VLAN, 89),                   // value
    TOV_VLAN_GUESTVID_GET = tov_cmd(TOV_GROUP_VLAN, 90),                  // value
    TOV_VLAN_RSPANVLANMASK_GET = tov_cmd(TOV_GROUP_VLAN, 91),             // vlans
    TOV_VLAN_VOICEVID_GET = tov_cmd(TOV_GROUP_VLAN, 92),                  // value
    TOV_VLAN_PORTVOICEVLANACTIVE_GET = tov_cmd(TOV_GROUP_VLAN, 93),       // port
    TOV_VLAN_ADMINVLANMAXENTRYNUM_GET = tov_cmd(TOV_GROUP_VLAN, 94),      // value
};

union tov_vlan_ioctl_t {
    struct {
        u32 lport;
        kel_vlan_portVlans_t vlans;
    } portVlans; // first, so that {} clears every view
    u32 value;   // a VLAN id or a count
    sys_vlanmask_t vlans;
    struct {
        u32 vid;
        char text[KEL_VLAN_NAME_SIZE];
    } name;
    struct {
        u32 vid;
        kel_vlan_adminEntry_t entry;
    } admin;
    struct {
        u32 vid;
        kel_vlan_operEntry_t entry;
    } oper;
    struct {
        u32 position; // 0 is the lowest VLAN in force
        u32 vid;
        kel_vlan_operEntry_t entry;
    } sorted;
    struct {
        u32 vid;
        u32 time; // hundredths of a second since boot
    } created;
    struct {
        u32 lport;
        u32 value;
    } port;
    struct {
        u32 lport;
        u32 membership;
        sys_vlanmask_t vlans;
    } mask;
    struct {
        u32 lport;
        u32 vid;
        u32 value;
    } membership;
    struct {
        u32 lport;
        sys_vlanmask_t vlans;
    } allowed;
    struct {
        u32 index;
        u16 tpid;
    } tpidEntry;
    struct {
        u32 lport;
        u16 tpid;
    } portTpid;
};
static_assert(sizeof(tov_vlan_ioctl_t) == 1540);
static_assert(offsetof(tov_vlan_ioctl_t, mask.vlans) == 8);
static_assert(offsetof(tov_vlan_ioctl_t, sorted.entry) == 8);
static_assert(offsetof(tov_vlan_ioctl_t, portTpid.tpid) == 4);
