// Commands that print the chip's registers and tables to the kernel log. They take no argument.
#pragma once

#include <tov/command.h>

enum : tov_cmd_t {
    TOV_DEBUG_SOCREGISTER_DUMP = tov_cmd(TOV_GROUP_DEBUG, 1),
    TOV_DEBUG_MACREGISTER_DUMP = tov_cmd(TOV_GROUP_DEBUG, 2),
    TOV_DEBUG_MACTABLE_DUMP = tov_cmd(TOV_GROUP_DEBUG, 3),
    TOV_DEBUG_PHYREGISTER_DUMP = tov_cmd(TOV_GROUP_DEBUG, 4),
};
