// Commands of the system as a whole.
#pragma once

#include <tov/command.h>

enum : tov_cmd_t {
    TOV_SYS_INFO_SET = tov_cmd(TOV_GROUP_SYS, 2),           // info
    TOV_SYS_WATCHDOG_SET = tov_cmd(TOV_GROUP_SYS, 3),       // value
    TOV_SYS_SIG_UNKILLABLE_SET = tov_cmd(TOV_GROUP_SYS, 4), // process
    TOV_SYS_STATUS_SET = tov_cmd(TOV_GROUP_SYS, 5),         // value
    TOV_SYS_IPCONNREADY_SET = tov_cmd(TOV_GROUP_SYS, 6),    // value
    TOV_SYS_TZ_DIFF_SET = tov_cmd(TOV_GROUP_SYS, 7),        // tzDiff
    TOV_SYS_DNS_ENABLE_SET = tov_cmd(TOV_GROUP_SYS, 8),     // value
    TOV_SYS_DNS_CLEAR_SET = tov_cmd(TOV_GROUP_SYS, 9),
    TOV_SYS_CPUQUEUERATE_SET = tov_cmd(TOV_GROUP_SYS, 10), // cpuQueue
    TOV_SYS_MACADDR_GET = tov_cmd(TOV_GROUP_SYS, 65),      // unit
    TOV_SYS_PORTMACADDR_GET = tov_cmd(TOV_GROUP_SYS, 66),  // port
    TOV_SYS_JIFFIES_GET = tov_cmd(TOV_GROUP_SYS, 67),      // value
    TOV_SYS_HZ_GET = tov_cmd(TOV_GROUP_SYS, 68),           // value
    TOV_SYS_CPUFREQ_GET = tov_cmd(TOV_GROUP_SYS, 69),      // value
    TOV_SYS_RESETSTATUS_GET = tov_cmd(TOV_GROUP_SYS, 70),  // value
    TOV_SYS_STATUS_GET = tov_cmd(TOV_GROUP_SYS, 71),       // value
    TOV_SYS_IPCONNREADY_GET = tov_cmd(TOV_GROUP_SYS, 72),  // value
};

enum kel_sys_status_t : u32 {
    KEL_SYS_STATUS_INIT,
    KEL_SYS_STATUS_READY,
    KEL_SYS_STATUS_STOP_LINK_MONITOR, // a request; never stored
    KEL_SYS_STATUS_END,
};

inline constexpr u32 KEL_SYS_TEXT_SIZE = 257;
inline constexpr u32 KEL_SYS_CPU_QUEUES = 8;

// The module keeps the whole block, and reads only the two texts.
struct alignas(u32) kel_sys_info_t {
    char name[KEL_SYS_TEXT_SIZE];
    u8 user1[547];
    char description[KEL_SYS_TEXT_SIZE];
    u8 user2[459];
};
static_assert(sizeof(kel_sys_info_t) == 1520 && offsetof(kel_sys_info_t, description) == 804);

union tov_sys_ioctl_t {
    kel_sys_info_t info;
    char process[sizeof(kel_sys_info_t)]; // the caller's name, for the log
    u32 value;
    i32 tzDiff;
    struct {
        u32 queue;
        u32 rate; // 0 for the queue's default
    } cpuQueue;
    struct {
        u32 unit;
        sys_mac_t mac;
    } unit;
    struct {
        u32 lport;
        sys_mac_t mac;
    } port;
};
static_assert(sizeof(tov_sys_ioctl_t) == 1520);
