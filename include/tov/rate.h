// Commands of storm control, bandwidth control and the VLAN rate limits.
//
// Rates are in kbps and are rounded to the chip's unit of 16 kbps.
#pragma once

#include <tov/command.h>

inline constexpr u32 KEL_RATE_UNIT_KBPS = 16;
// As the rate of a port or a queue: the full speed of the port.
inline constexpr u32 KEL_RATE_FULL_SPEED = 0xFFFFFF;

enum kel_rate_stormType_t : u32 {
    KEL_RATE_STORM_UNKNOWN_MCAST,
    KEL_RATE_STORM_BCAST,
    KEL_RATE_STORM_UNKNOWN_UCAST,
    KEL_RATE_STORM_END,
};

enum kel_rate_stormAction_t : u32 {
    KEL_RATE_STORM_ACTION_DROP,
    KEL_RATE_STORM_ACTION_SHUTDOWN,
};

// What storm rates are given in.
enum kel_rate_stormMode_t : u32 {
    KEL_RATE_STORM_MODE_PPS,
    KEL_RATE_STORM_MODE_KBPS,
};

// What every logical port is given.
struct kel_rate_portDflt_t {
    u32 stormRate;
    u32 stormMode; // 1 applies the storm rate and the type selections too, any other value only the enables
    u32 uucastEnable;
    u32 umcastEnable;    // when stormMode is 1
    u32 umcastEnableAlt; // when it is not
    u32 bcastEnable;
    u32 stormCtrlAction;
    u32 igrRate;
    u32 igrEnable;
    u32 egrRateFe; // of Fast Ethernet ports and their queues
    u32 egrRate;   // of all other ports and their queues
    u32 egrEnable;
    u32 queueEnable;
};

// A limit on what one VLAN may bring into the switch.
struct kel_rate_igrVlanCtrl_t {
    u32 enable;  // 1 adds or changes the limit, any other value deletes it
    u32 perPort; // 1 limits only `lport`, any other value all ports together
    u32 vid;
    u32 lport;
    u32 rate;  // comes back as it was programmed
    u32 burst; // bruna only; 0 for the default
};

enum : tov_cmd_t {
    TOV_RATE_PORTDFLT_INIT = tov_cmd(TOV_GROUP_RATE, 1),                      // defaults
    TOV_RATE_STORMCONTROLRATE_SET = tov_cmd(TOV_GROUP_RATE, 2),               // storm
    TOV_RATE_STORMCONTROLENABLE_SET = tov_cmd(TOV_GROUP_RATE, 3),             // storm
    TOV_RATE_STORMCONTROLACTION_SET = tov_cmd(TOV_GROUP_RATE, 4),             // action
    TOV_RATE_PORTSTORMCTRLTYPESEL_SET = tov_cmd(TOV_GROUP_RATE, 5),           // storm
    TOV_RATE_STORMCTRLINCLUDEIFG_SET = tov_cmd(TOV_GROUP_RATE, 6),            // value
    TOV_RATE_STORMCTRLREFRESHMODE_SET = tov_cmd(TOV_GROUP_RATE, 7),           // value
    TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET = tov_cmd(TOV_GROUP_RATE, 8),         // limit
    TOV_RATE_IGRBANDWIDTHCTRLRATE_SET = tov_cmd(TOV_GROUP_RATE, 9),           // limit
    TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET = tov_cmd(TOV_GROUP_RATE, 10),     // limit
    TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET = tov_cmd(TOV_GROUP_RATE, 11), // limit
    TOV_RATE_IGRVLANCTRL_SET = tov_cmd(TOV_GROUP_RATE, 12),                   // vlan; answers
    TOV_RATE_EGRBANDWIDTHCTRLENABLE_SET = tov_cmd(TOV_GROUP_RATE, 13),        // limit
    TOV_RATE_EGRBANDWIDTHCTRLRATE_SET = tov_cmd(TOV_GROUP_RATE, 14),          // limit
    TOV_RATE_EGRBANDWIDTHCTRLBURSTSIZE_SET = tov_cmd(TOV_GROUP_RATE, 15),     // limit
    TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_SET = tov_cmd(TOV_GROUP_RATE, 16), // limit
    TOV_RATE_EGRQUEUECTRLRATE_SET = tov_cmd(TOV_GROUP_RATE, 17),              // limit
    TOV_RATE_EGRQUEUECTRLENABLE_SET = tov_cmd(TOV_GROUP_RATE, 18),            // limit
    TOV_RATE_EGRSYSQUEUECTRLBURSTSIZE_SET = tov_cmd(TOV_GROUP_RATE, 19),      // limit
    TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_SET = tov_cmd(TOV_GROUP_RATE, 20),     // limit
    TOV_RATE_IGRBANDWIDTHCTRLINCLUDEIFG_SET = tov_cmd(TOV_GROUP_RATE, 21),    // value
    TOV_RATE_EGRBANDWIDTHCTRLINCLUDEIFG_SET = tov_cmd(TOV_GROUP_RATE, 22),    // value
    TOV_RATE_CPUEGRBANDWIDTHCTRL_SET = tov_cmd(TOV_GROUP_RATE, 23),           // cpu
    TOV_RATE_CPUEGRQUEUECTRLENABLE_SET = tov_cmd(TOV_GROUP_RATE, 24),         // cpu
    TOV_RATE_CPUEGRBANDWIDTHCTRLRATEMODE_SET = tov_cmd(TOV_GROUP_RATE, 25),   // cpu
    TOV_RATE_STORMCONTROLRATE_GET = tov_cmd(TOV_GROUP_RATE, 67),              // storm
    TOV_RATE_STORMCONTROLENABLE_GET = tov_cmd(TOV_GROUP_RATE, 68),            // storm
    TOV_RATE_STORMCONTROLACTION_GET = tov_cmd(TOV_GROUP_RATE, 69),            // action
    TOV_RATE_PORTSTORMCTRLTYPESEL_GET = tov_cmd(TOV_GROUP_RATE, 70),          // storm
    TOV_RATE_STORMCTRLINCLUDEIFG_GET = tov_cmd(TOV_GROUP_RATE, 71),           // value
    TOV_RATE_STORMCTRLREFRESHMODE_GET = tov_cmd(TOV_GROUP_RATE, 72),          // value
    TOV_RATE_IGRBANDWIDTHCTRLENABLE_GET = tov_cmd(TOV_GROUP_RATE, 73),        // limit
    TOV_RATE_IGRBANDWIDTHCTRLRATE_GET = tov_cmd(TOV_GROUP_RATE, 74),          // limit
    TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_GET = tov_cmd(TOV_GROUP_RATE, 75),     // limit
    TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_GET = tov_cmd(TOV_GROUP_RATE, 76), // limit
    TOV_RATE_EGRBANDWIDTHCTRLENABLE_GET = tov_cmd(TOV_GROUP_RATE, 77),        // limit
    TOV_RATE_EGRBANDWIDTHCTRLRATE_GET = tov_cmd(TOV_GROUP_RATE, 78),          // limit
    TOV_RATE_EGRBANDWIDTHCTRLBURSTSIZE_GET = tov_cmd(TOV_GROUP_RATE, 79),     // limit
    TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_GET = tov_cmd(TOV_GROUP_RATE, 80), // limit
    TOV_RATE_EGRQUEUECTRLRATE_GET = tov_cmd(TOV_GROUP_RATE, 81),              // limit
    TOV_RATE_EGRQUEUECTRLENABLE_GET = tov_cmd(TOV_GROUP_RATE, 82),            // limit
    TOV_RATE_EGRSYSQUEUECTRLBURSTSIZE_GET = tov_cmd(TOV_GROUP_RATE, 83),      // limit
    TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_GET = tov_cmd(TOV_GROUP_RATE, 84),     // limit
    TOV_RATE_IGRBANDWIDTHCTRLINCLUDEIFG_GET = tov_cmd(TOV_GROUP_RATE, 85),    // value
    TOV_RATE_EGRBANDWIDTHCTRLINCLUDEIFG_GET = tov_cmd(TOV_GROUP_RATE, 86),    // value
    TOV_RATE_CPUEGRBANDWIDTHCTRLRATEMODE_GET = tov_cmd(TOV_GROUP_RATE, 87),   // cpu
};

union tov_rate_ioctl_t {
    u32 value;
    struct {
        u32 lport;
        u32 type;
        u32 selection;
        u32 enable;
        u32 rate;
    } storm;
    struct {
        u32 lport;
        u32 action;
    } action;
    struct {
        u32 lport;
        u32 queue;
        u32 value; // a rate or an enable
        u32 burst;
    } limit;
    struct {
        u32 rate; // in the unit of the mode
        u32 queue;
        u32 enable;
        u32 mode;
    } cpu;
    kel_rate_portDflt_t defaults;
    kel_rate_igrVlanCtrl_t vlan;
};
static_assert(sizeof(tov_rate_ioctl_t) == 52);
