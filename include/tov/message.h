// Ids of the messages that the module sends to user space. The records are in their features' headers.
#pragma once

#include <tov/types.h>

enum tov_msg_id_t : u32 {
    TOV_MSG_LINK_UP = 0x801,            // u32 logical port
    TOV_MSG_LINK_DOWN = 0x802,          // u32 logical port
    TOV_MSG_MEDIA_FIBER = 0x803,        // u32 logical port
    TOV_MSG_MEDIA_COPPER = 0x804,       // u32 logical port
    TOV_MSG_RESET_STATUS = 0xC01,       // u32 status
    TOV_MSG_SCHED_CHANGE = 0xC04,       // name and state of a time range, 34 bytes
    TOV_MSG_DNS_CHANGE = 0xC05,         // no payload
    TOV_MSG_MGMT_VLAN = 0x1005,         // u32 VLAN id
    TOV_MSG_PORT_LINK = 0x1402,         // logical port and link state, 8 bytes
    TOV_MSG_PSECURE_VIOLATION = 0x1403, // logical port and MAC address, 12 bytes
    TOV_MSG_POE_STATUS = 0x1405,        // 20 bytes
    TOV_MSG_ENV_STATUS = 0x1406,        // 28 bytes
};
