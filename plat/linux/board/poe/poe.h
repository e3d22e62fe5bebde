// Power over Ethernet, as the rest of the module and the sibling modules see it. Every call may sleep.
//
// Per-port operations take an array of POE_MAX_PORTS elements and touch only those of the mask's PoE ports.
// On a board without a PoE controller, whatever would need one gives SYS_ERR_CHIP_NOT_SUPPORTED.
#pragma once

#include <tov/error.h>
#include <tov/poe.h>

struct seq_file;

// Succeeds without starting anything when the board names no supported controller.
sys_err_t poe_init();

sys_err_t poe_status_get(poe_status_t *status);

inline constexpr u32 POE_RAW_MESSAGE_SIZE = 15;

// Sends one controller message as it is. Both buffers hold POE_RAW_MESSAGE_SIZE bytes, and both are written: a request
// that is two bytes shorter gets its checksum.
sys_err_t poe_dbg_raw_set(u8 *request, u32 *requestLength, u8 *reply, u32 *replyLength);

int poe_proc_dump(seq_file *file);

enum board_lldp_poePriority_t : u32 {
    BOARD_LLDP_POE_PRIORITY_UNKNOWN,
    BOARD_LLDP_POE_PRIORITY_CRITICAL,
    BOARD_LLDP_POE_PRIORITY_HIGH,
    BOARD_LLDP_POE_PRIORITY_LOW,
};

// A port's power request in the terms of LLDP.
struct board_lldp_poeData_t {
    u32 power; // 0.1 W
    u32 priority;
    u32 source;
    u32 type;
    u32 flag;
};

struct board_lldp_poe_ops_t {
    sys_err_t (*get)(u32 lport, board_lldp_poeData_t *data);
    sys_err_t (*set)(u32 lport, u32 power, u32 priority, u32 source, u32 type, u32 flag);
};

extern "C" {
// These three give what was last set, without asking the controller.
sys_err_t poe_limitMode_get(u32 *mode);
sys_err_t poe_portPriority_get(sys_logic_portmask_t ports, u32 *priorities);
sys_err_t poe_portPowerLimit_get(sys_logic_portmask_t ports, u32 *limits);

sys_err_t poe_portPower_get(sys_logic_portmask_t ports, poe_portPower_t *power);
sys_err_t poe_portL2Data_get(sys_logic_portmask_t ports, poe_l2Data_t *data);
// Does nothing outside the class limit mode. A denied request is no failure. The powers may come back rounded up.
sys_err_t poe_portL2Data_set(sys_logic_portmask_t ports, poe_l2Data_t *requests);

// The record must stay in place until another replaces it.
sys_err_t board_lldp_poe_register(const board_lldp_poe_ops_t *ops);
sys_err_t board_lldp_poePortL2Data_get(u32 lport, board_lldp_poeData_t *data);
sys_err_t board_lldp_poePortL2Data_set(u32 lport, u32 power, u32 priority, u32 source, u32 type, u32 flag);

// 1 has the port LEDs show PoE, 0 gives them back their normal display.
sys_err_t board_poe_ledMode_switch(u32 mode);
}
