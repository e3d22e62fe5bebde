// The system as a whole: its status, its identity, the CPU port's queues and a few facts of the running kernel.
#pragma once

#include <tov/l3db.h>
#include <tov/system.h>

#include "plat/common/sys_features.h" // the getters of the status, the device information and the system MAC

inline constexpr u32 KEL_SYS_RESET_STATUS_LED = 4;

struct kel_sys_ipv6List_t {
    u32 count;
    sys_ipv6_t addresses[16];
};

sys_err_t kel_sys_init();

// Raises SYS_NT_SYS_STATUS_CHG when the status changes.
sys_err_t kel_sys_status_set(u32 status);

// Raises SYS_NT_SYS_NAME_CHG and SYS_NT_SYS_DESCRIPTION_CHG, changed or not.
sys_err_t kel_sys_info_set(const kel_sys_info_t *info);
// The live block, which a concurrent set may be overwriting.
sys_err_t kel_sys_info_get(const kel_sys_info_t **info);

sys_err_t kel_sys_tz_diff_set(i32 difference);
sys_err_t kel_sys_tz_diff_get(i32 *difference);
sys_err_t kel_sys_ipConnReady_set(u32 ready);
sys_err_t kel_sys_ipConnReady_get(u32 *ready);

// Reports a state of the reset button: KEL_SYS_RESET_STATUS_LED to the system LED, any other to user space.
sys_err_t kel_sys_resetStatus_set(u32 status);
// Reads and clears the stored status.
sys_err_t kel_sys_resetStatus_get(u32 *status);

// Only the first process that asks is made unkillable.
sys_err_t kel_sys_sig_unkillable_set(const char *name);
// Only checks its argument: the board keeps the watchdog.
sys_err_t kel_sys_watchdog_set(u32 enable);

sys_err_t kel_sys_jiffies_get(u32 *ticks);
sys_err_t kel_sys_hz_get(u32 *hz);
sys_err_t kel_sys_cpuFreq_get(u32 *frequency);
sys_err_t kel_sys_firmwareDate_get(char *text, u32 size);

// The system MAC plus lport + 1. A trunk has its own, but only while it has members.
sys_err_t kel_sys_portMacAddr_get(u32 lport, sys_mac_t *mac);
// Any context.
sys_err_t kel_sys_mgmtIPv4Addr_get(sys_l3_ipv4_t *ipv4);
// Appends the addresses that the IP stack has on the management interface, from `count` on, as far as they fit.
extern "C" sys_err_t kel_sys_intfIpv6Addr_get(kel_sys_ipv6List_t *list);

// Enters the system MAC into the MAC table, in the management VLAN.
sys_err_t kel_sys_mgmtMac_set();
// Shapes the traffic from the chip to the CPU.
sys_err_t kel_sys_cpuQueueUltz_set();
// A rate of 0 stands for the queue's default.
sys_err_t kel_sys_cpuQueueRate_set(u32 queue, u32 rate);
