// Mirror sessions and their commands.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

inline constexpr u32 KEL_MIRROR_SESSIONS = 4;
inline constexpr u32 KEL_MIRROR_DST_NONE = ~0u;

enum kel_mirror_type_t : u32 {
    KEL_MIRROR_TYPE_NONE,
    KEL_MIRROR_TYPE_LOCAL,
    KEL_MIRROR_TYPE_RSPAN_SRC, // the copies leave the destination port with the tag of the RSPAN VLAN
    KEL_MIRROR_TYPE_RSPAN_DST, // what arrives in the RSPAN VLAN goes to the destination port
    KEL_MIRROR_TYPE_END,
};

// What the destination port sends.
enum kel_mirror_egrMode_t : u32 {
    KEL_MIRROR_EGR_ALL,
    KEL_MIRROR_EGR_MIRRORED_ONLY,
    KEL_MIRROR_EGR_END,
};

// Where an RSPAN source session takes its traffic from.
enum kel_mirror_srcMode_t : u32 {
    KEL_MIRROR_SRC_PORTS = 1,
    KEL_MIRROR_SRC_VLAN,
    KEL_MIRROR_SRC_VLAN_RANGE,
};

// The two RSPAN modes and the tag are the chip's own.
enum kel_mirror_rspanIgrMode_t : u32 {
    KEL_MIRROR_RSPAN_IGR_IGNORE,
    KEL_MIRROR_RSPAN_IGR_ACCEPT,
};

enum kel_mirror_rspanEgrMode_t : u32 {
    KEL_MIRROR_RSPAN_EGR_UNTAG,
    KEL_MIRROR_RSPAN_EGR_TAG,
    KEL_MIRROR_RSPAN_EGR_KEEP,
};

struct kel_mirror_rspanTag_t {
    u32 tpid;    // vardo and bruna
    u32 egrTpid; // selko: an index into the table of outer TPIDs
    u32 vid;
    u32 reserved[2];

    constexpr bool operator==(const kel_mirror_rspanTag_t &) const = default;
};

struct kel_mirror_group_t {
    u32 type;
    u32 egrMode;
    u32 rspanIgrMode;
    u32 rspanEgrMode;
    kel_mirror_rspanTag_t rspanTag;
    u32 valid;     // out: the session has been written to the chip
    u32 reserved1; // out: 0
    u32 reserved2; // kept for the caller
    u32 dstUnit;   // out
    u32 dstPort;   // out: the chip port that the copies go to
    u32 dstLport;  // a front port, a trunk or KEL_MIRROR_DST_NONE
    sys_logic_portmask_t igrSrcPortmask;
    sys_logic_portmask_t egrSrcPortmask;
    u32 srcFlag; // the sources are VLANs rather than ports

    constexpr bool operator==(const kel_mirror_group_t &) const = default;
};
static_assert(sizeof(kel_mirror_group_t) == 88);
static_assert(offsetof(kel_mirror_group_t, valid) == 36 && offsetof(kel_mirror_group_t, dstLport) == 56);

struct kel_mirror_vlanRange_t {
    u32 unused1;
    u32 low;
    u32 high;
    u32 unused2;
};

enum : tov_cmd_t {
    TOV_MIRROR_GROUP_SET = tov_cmd(TOV_GROUP_MIRROR, 1), // group
    TOV_MIRROR_GROUP_DEL = tov_cmd(TOV_GROUP_MIRROR, 2),
    TOV_MIRROR_EGRMODE_SET = tov_cmd(TOV_GROUP_MIRROR, 3),                       // dstLport, egrMode
    TOV_MIRROR_SRCVLAN_SET = tov_cmd(TOV_GROUP_MIRROR, 4),                       // vlan
    TOV_MIRROR_SRCVLANRANGE_SET = tov_cmd(TOV_GROUP_MIRROR, 5),                  // vlan
    TOV_MIRROR_GROUP_TYPE_SET = tov_cmd(TOV_GROUP_MIRROR, 6),                    // type
    TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET = tov_cmd(TOV_GROUP_MIRROR, 7), // rspanDst
    TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_DEL = tov_cmd(TOV_GROUP_MIRROR, 8),
    TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET = tov_cmd(TOV_GROUP_MIRROR, 9), // rspanSrc
    TOV_MIRROR_GROUP_RSPANSOURCESESSION_DEL = tov_cmd(TOV_GROUP_MIRROR, 10),
    TOV_MIRROR_RSPANTRUNKCHANGE_SET = tov_cmd(TOV_GROUP_MIRROR, 11),
    TOV_MIRROR_GROUP_GET = tov_cmd(TOV_GROUP_MIRROR, 65),      // group
    TOV_MIRROR_EGRMODE_GET = tov_cmd(TOV_GROUP_MIRROR, 66),    // dstLport, egrMode
    TOV_MIRROR_GROUP_TYPE_GET = tov_cmd(TOV_GROUP_MIRROR, 67), // type
};

struct tov_mirror_ioctl_t {
    u32 dstLport;
    u32 egrMode;
    u32 session; // of every command but the two for the egress mode
    union {
        kel_mirror_group_t group;
        u32 type;
        struct {
            u32 vid;
            kel_mirror_vlanRange_t range;
            u32 enable;
        } vlan;
        struct {
            u32 vid;
            sys_logic_portmask_t ports;
            u32 dstLport;
        } rspanDst;
        struct {
            u32 mode;
            sys_logic_portmask_t igrPorts;
            sys_logic_portmask_t egrPorts;
            u32 vid;
            u32 dstLport;
        } rspanSrc;
    };
};
static_assert(sizeof(tov_mirror_ioctl_t) == 100);
static_assert(offsetof(tov_mirror_ioctl_t, vlan.range.low) == 20 && offsetof(tov_mirror_ioctl_t, vlan.enable) == 32);
static_assert(offsetof(tov_mirror_ioctl_t, rspanDst.dstLport) == 28);
static_assert(offsetof(tov_mirror_ioctl_t, rspanSrc.dstLport) == 44);
