// Commands of Energy Efficient Ethernet.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

enum : tov_cmd_t {
    TOV_EEE_PORTENABLE_SET = tov_cmd(TOV_GROUP_EEE, 1),      // port
    TOV_EEE_ENABLEPORTMASK_SET = tov_cmd(TOV_GROUP_EEE, 2),  // mask
    TOV_EEE_PORTENABLE_GET = tov_cmd(TOV_GROUP_EEE, 65),     // port
    TOV_EEE_PORTSTATE_GET = tov_cmd(TOV_GROUP_EEE, 66),      // port
    TOV_EEE_ENABLEPORTMASK_GET = tov_cmd(TOV_GROUP_EEE, 67), // mask
};

union tov_eee_ioctl_t {
    struct {
        u32 lport;
        u32 value;
    } port;
    struct {
        u32 enable;
        sys_logic_portmask_t ports;
    } mask;
};
static_assert(sizeof(tov_eee_ioctl_t) == 16);
