// Commands and records of the ports.
#pragma once

#include <tov/board_fiber.h>
#include <tov/command.h>
#include <tov/portmask.h>
#include <tov/sched.h>

// Each takes the view `port`, unless another is named.
enum : tov_cmd_t {
    TOV_PORT_ENABLE_SET = tov_cmd(TOV_GROUP_PORT, 1),
    TOV_PORT_ENABLEFORCE_SET = tov_cmd(TOV_GROUP_PORT, 2),
    TOV_PORT_ADMINENABLE_SET = tov_cmd(TOV_GROUP_PORT, 3),
    TOV_PORT_RXENABLE_SET = tov_cmd(TOV_GROUP_PORT, 4),
    TOV_PORT_COMBOMEDIAPREFER_SET = tov_cmd(TOV_GROUP_PORT, 5),
    TOV_PORT_MEDIA_SET = tov_cmd(TOV_GROUP_PORT, 6),
    TOV_PORT_PROTECTED_SET = tov_cmd(TOV_GROUP_PORT, 7),
    TOV_PORT_AUTONEGOENABLE_SET = tov_cmd(TOV_GROUP_PORT, 8),
    TOV_PORT_AUTONEGOABILITY_SET = tov_cmd(TOV_GROUP_PORT, 9),
    TOV_PORT_FORCEMODEABILITY_SET = tov_cmd(TOV_GROUP_PORT, 10), // forced
    TOV_PORT_10GMEDIA_SET = tov_cmd(TOV_GROUP_PORT, 11),         // media10g
    TOV_PORT_FLOWCTRL_SET = tov_cmd(TOV_GROUP_PORT, 12),
    TOV_PORT_DESCP_SET = tov_cmd(TOV_GROUP_PORT, 13),              // descp
    TOV_PORT_ERRDISABLERECOVERY_SET = tov_cmd(TOV_GROUP_PORT, 14), // recovery
    TOV_PORT_ERRDISABLETIME_SET = tov_cmd(TOV_GROUP_PORT, 15),     // one value for all ports
    TOV_PORT_ERRDISABLECURRTIME_SET = tov_cmd(TOV_GROUP_PORT, 16),
    TOV_PORT_ERRDISABLE_RECOVER = tov_cmd(TOV_GROUP_PORT, 17),
    TOV_PORT_BACKPRESSUREENABLE_SET = tov_cmd(TOV_GROUP_PORT, 18),
    TOV_PORT_FLOWCTRLAUTO_SET = tov_cmd(TOV_GROUP_PORT, 19),
    TOV_PORT_SCHED_SET = tov_cmd(TOV_GROUP_PORT, 20), // sched

    TOV_PORT_ENABLE_GET = tov_cmd(TOV_GROUP_PORT, 65),
    TOV_PORT_LINKSTATUS_GET = tov_cmd(TOV_GROUP_PORT, 66),
    TOV_PORT_ALLLINKSTATUS_GET = tov_cmd(TOV_GROUP_PORT, 67), // links
    TOV_PORT_COMBOMEDIAPREFER_GET = tov_cmd(TOV_GROUP_PORT, 68),
    TOV_PORT_LINKMEDIA_GET = tov_cmd(TOV_GROUP_PORT, 69),
    TOV_PORT_MEDIA_GET = tov_cmd(TOV_GROUP_PORT, 70),
    TOV_PORT_PROTECTED_GET = tov_cmd(TOV_GROUP_PORT, 71),
    TOV_PORT_SPEEDDUPLEX_GET = tov_cmd(TOV_GROUP_PORT, 72), // speed
    TOV_PORT_FLOWCTRL_GET = tov_cmd(TOV_GROUP_PORT, 73),
    TOV_PORT_FLOWCTRLSTATUS_GET = tov_cmd(TOV_GROUP_PORT, 74), // pause
    TOV_PORT_AUTONEGOENABLE_GET = tov_cmd(TOV_GROUP_PORT, 75),
    TOV_PORT_AUTONEGOABILITY_GET = tov_cmd(TOV_GROUP_PORT, 76),
    TOV_PORT_FORCEMODEABILITY_GET = tov_cmd(TOV_GROUP_PORT, 77), // forced
    TOV_PORT_DESCP_GET = tov_cmd(TOV_GROUP_PORT, 78),            // descp
    TOV_PORT_ERRDISABLE_GET = tov_cmd(TOV_GROUP_PORT, 79),
    TOV_PORT_ERRDISABLERECOVERY_GET = tov_cmd(TOV_GROUP_PORT, 80), // recovery
    TOV_PORT_ERRDISABLETIME_GET = tov_cmd(TOV_GROUP_PORT, 81),
    TOV_PORT_ERRDISABLECURRTIME_GET = tov_cmd(TOV_GROUP_PORT, 82),
    TOV_PORT_LINKCHANGETIME_GET = tov_cmd(TOV_GROUP_PORT, 83), // linkChange
    TOV_PORT_STATE_GET = tov_cmd(TOV_GROUP_PORT, 84),          // stp
    TOV_PORT_BACKPRESSUREENABLE_GET = tov_cmd(TOV_GROUP_PORT, 85),
    TOV_PORT_FLOWCTRLAUTO_GET = tov_cmd(TOV_GROUP_PORT, 86),
    TOV_PORT_LOGIC2PHYSIC_GET = tov_cmd(TOV_GROUP_PORT, 87), // map
    TOV_PORT_PHYSIC2LOGIC_GET = tov_cmd(TOV_GROUP_PORT, 88), // map
    TOV_PORT_SCHED_GET = tov_cmd(TOV_GROUP_PORT, 89),        // sched
    TOV_PORT_10GMEDIA_STATE_GET = tov_cmd(TOV_GROUP_PORT, 90),
};

// The payload of TOV_MSG_PORT_LINK.
struct kel_port_linkMsg_t {
    u32 lport;
    u32 link;
};

enum kel_port_mediaPrefer_t : u32 {
    KEL_PORT_PREFER_AUTO,
    KEL_PORT_PREFER_COPPER,
    KEL_PORT_PREFER_FIBER,
    KEL_PORT_PREFER_END,
};

using kel_port_10gMedia_t = board_fiber_10gMediaCfg_t;

enum kel_port_speed_t : u32 {
    KEL_PORT_SPEED_10M,
    KEL_PORT_SPEED_100M,
    KEL_PORT_SPEED_1000M,
    KEL_PORT_SPEED_500M,
    KEL_PORT_SPEED_2G,
    KEL_PORT_SPEED_2_5G,
    KEL_PORT_SPEED_5G,
    KEL_PORT_SPEED_10G,
    KEL_PORT_SPEED_END,
};

enum kel_port_duplex_t : u32 {
    KEL_PORT_DUPLEX_HALF,
    KEL_PORT_DUPLEX_FULL,
    KEL_PORT_DUPLEX_END,
};

struct kel_port_speedDuplex_t {
    u32 speed;
    u32 duplex;

    constexpr bool operator==(const kel_port_speedDuplex_t &) const = default;
};

// What a PHY advertises. The bits that are not named here are the chip SDK's own.
using kel_port_phyAbility_t = u32;

enum : kel_port_phyAbility_t {
    KEL_PORT_ABILITY_10_HALF = 1u << 31,
    KEL_PORT_ABILITY_10_FULL = 1u << 30,
    KEL_PORT_ABILITY_100_HALF = 1u << 29,
    KEL_PORT_ABILITY_100_FULL = 1u << 28,
    KEL_PORT_ABILITY_1000_HALF = 1u << 27,
    KEL_PORT_ABILITY_1000_FULL = 1u << 26,
    KEL_PORT_ABILITY_PAUSE = 1u << 20,
    KEL_PORT_ABILITY_ASYM_PAUSE = 1u << 19,
    KEL_PORT_ABILITY_FLOW_CTRL = KEL_PORT_ABILITY_PAUSE | KEL_PORT_ABILITY_ASYM_PAUSE,
};

enum kel_port_errDisableReason_t : u32 {
    KEL_PORT_ERRDISABLE_NONE,
    KEL_PORT_ERRDISABLE_BPDU_GUARD,
    KEL_PORT_ERRDISABLE_SELF_LOOP,
    KEL_PORT_ERRDISABLE_BCAST_FLOOD,
    KEL_PORT_ERRDISABLE_MCAST_FLOOD,
    KEL_PORT_ERRDISABLE_UCAST_FLOOD,
    KEL_PORT_ERRDISABLE_ACL,
    KEL_PORT_ERRDISABLE_PSECURE,
    KEL_PORT_ERRDISABLE_DHCP_RATE,
    KEL_PORT_ERRDISABLE_ARP_RATE,
    KEL_PORT_ERRDISABLE_POE,
    KEL_PORT_ERRDISABLE_DOT1X,
    KEL_PORT_ERRDISABLE_LOOPBACK,
    KEL_PORT_ERRDISABLE_END,
};

inline constexpr u32 KEL_PORT_DESCP_SIZE = 33;
inline constexpr u32 KEL_PORT_MSTI_NUM = 16;

// A lower state is the more restrictive.
enum kel_port_state_t : u32 {
    KEL_PORT_STATE_DISABLED,
    KEL_PORT_STATE_BLOCKING,
    KEL_PORT_STATE_LEARNING,
    KEL_PORT_STATE_FORWARDING,
    KEL_PORT_STATE_END,
};

// The protocols that have a say in a port's state.
enum kel_port_proto_t : u32 {
    KEL_PORT_PROTO_STP,
    KEL_PORT_PROTO_LACP,
    KEL_PORT_PROTO_ZERF,    // loop detection
    KEL_PORT_PROTO_APPLIED, // for reading only: the state that the chip was last given
    KEL_PORT_PROTO_END,
};

struct kel_port_stpState_t {
    u32 proto;
    u32 lport;
    u32 state;
    u32 msti;
};

union tov_port_ioctl_t {
    u32 links[SYS_MAX_LOGIC_PORTS];
    struct {
        u32 lport;
        u32 value;
    } port;
    struct {
        u32 lport;
        u32 reserved;
        kel_port_speedDuplex_t mode;
        u32 flowCtrl;
    } forced;
    struct {
        u32 lport;
        kel_port_speedDuplex_t mode;
    } speed;
    struct {
        u32 lport;
        u32 tx;
        u32 rx;
    } pause;
    struct {
        u32 lport;
        kel_port_10gMedia_t request;
    } media10g;
    struct {
        u32 lport;
        char text[KEL_PORT_DESCP_SIZE];
    } descp;
    struct {
        u32 enable;
        u32 reason;
    } recovery;
    struct {
        u32 lport;
        kel_port_sched_t range;
    } sched;
    struct {
        u32 lport;
        u32 reserved;
        u32 uptime;
    } linkChange;
    struct {
        u32 lport;
        sys_physic_port_t phys;
    } map;
    kel_port_stpState_t stp;
};
static_assert(sizeof(tov_port_ioctl_t) == 288);
static_assert(offsetof(tov_port_ioctl_t, forced.flowCtrl) == 16);
static_assert(offsetof(tov_port_ioctl_t, sched.range.active) == 37);
static_assert(offsetof(tov_port_ioctl_t, linkChange.uptime) == 8);
