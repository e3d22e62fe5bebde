// Commands of the management interface.
#pragma once

#include <tov/command.h>
#include <tov/l3db.h>

enum : tov_cmd_t {
    TOV_L3_INTFIP_ADD = tov_cmd(TOV_GROUP_L3, 1),
    TOV_L3_INTFIP_DEL = tov_cmd(TOV_GROUP_L3, 2),
    TOV_L3_INTFGRATUITOUSARP_SEND = tov_cmd(TOV_GROUP_L3, 6), // intf only
};

struct tov_l3_ioctl_t {
    sys_l3_intfId_t intf;
    u32 type; // sys_l3_ipType_t
    u32 reserved1;
    kel_l3_intfIp_t ip;
    u32 reserved2[4];
};
static_assert(sizeof(tov_l3_ioctl_t) == 52 && offsetof(tov_l3_ioctl_t, ip) == 16);
