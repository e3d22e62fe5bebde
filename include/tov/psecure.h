// Commands of port security, which limits the source addresses that may send through a front port.
#pragma once

#include <tov/command.h>
#include <tov/l2db.h>

enum : tov_cmd_t {
    TOV_PSECURE_ENABLE_SET = tov_cmd(TOV_GROUP_PSECURE, 1),    // enable
    TOV_PSECURE_RATELIMIT_SET = tov_cmd(TOV_GROUP_PSECURE, 2), // rateLimit
    TOV_PSECURE_PORT_SET = tov_cmd(TOV_GROUP_PSECURE, 3),      // port
    TOV_PSECURE_MAC_ADD = tov_cmd(TOV_GROUP_PSECURE, 4),       // entry
    TOV_PSECURE_MAC_DEL = tov_cmd(TOV_GROUP_PSECURE, 5),       // entry
    TOV_PSECURE_PORTINFO_GET = tov_cmd(TOV_GROUP_PSECURE, 65), // status
};

enum kel_psecure_mode_t : u32 {
    KEL_PSECURE_MODE_DYNAMIC, // the chip learns addresses, and they age
    KEL_PSECURE_MODE_CLASSIC, // the CPU learns them, and they stick
};

// What becomes of a frame from one source too many.
enum kel_psecure_action_t : u32 {
    KEL_PSECURE_ACTION_DISCARD,
    KEL_PSECURE_ACTION_DISCARD_LOG,
    KEL_PSECURE_ACTION_FORWARD,
    KEL_PSECURE_ACTION_SHUTDOWN, // logged, and the port is error-disabled
    KEL_PSECURE_ACTION_END,
};

struct kel_psecure_portCfg_t {
    u32 enable;
    u32 mode;
    u32 max;
    u32 action;
    u32 trapWait; // the seconds after a violation in which further ones are dropped unseen

    constexpr bool operator==(const kel_psecure_portCfg_t &) const = default;
};
static_assert(sizeof(kel_psecure_portCfg_t) == 20);

struct kel_psecure_portInfo_t {
    u32 violations;
    u32 sticky;
    u32 statics;
    u32 total; // the addresses that count against the maximum
    u32 max;
    u32 reserved[3];
    u32 trapActive;
    u32 trapLeft; // seconds
};
static_assert(sizeof(kel_psecure_portInfo_t) == 40);

union tov_psecure_ioctl_t {
    u32 enable;
    u32 rateLimit;
    kel_l2_macEntry_t entry;
    struct {
        u32 lport;
        kel_psecure_portCfg_t cfg;
    } port;
    struct {
        u32 lport;
        kel_psecure_portInfo_t info;
    } status;
};
static_assert(sizeof(tov_psecure_ioctl_t) == 44);

// The payload of TOV_MSG_PSECURE_VIOLATION.
struct kel_psecure_violation_t {
    u32 lport;
    sys_mac_t mac;
    u8 reserved[2];
};
static_assert(sizeof(kel_psecure_violation_t) == 12);
