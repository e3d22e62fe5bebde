// The command groups as management programs know them: written down apart from the driver's own tables.
#pragma once

#include <algorithm>
#include <vector>

#include <tov/command.h>
#include <tov/error.h>

// One command group: its set commands count from 1, its get commands from TOV_FIRST_GET_INDEX.
struct Group {
    tov_group_t id;
    u32 size; // of the argument
    // The highest set index; 0 means that the group has no set commands.
    u32 lastSet;
    u32 lastGet;
    // Rows are filled by position, so a row with gaps has to spell this default out first.
    sys_err_t unknown = SYS_ERR_CMD_UNKNOWN;
    // Indexes inside the two ranges that are no commands: with lastSet 6 and gaps 3, 4 and 5, the
    // L3 row has sets 1, 2 and 6.
    std::vector<u32> gaps;

    // In the RATE row, 25 is a command, 26 lies past the sets, 65 is a gap and 87 is the last get.
    bool has(u32 index) const
    {
        bool in_range = (index >= 1 && index <= lastSet) || (index >= TOV_FIRST_GET_INDEX && index <= lastGet);
        return in_range && std::ranges::count(gaps, index) == 0;
    }

    std::vector<tov_cmd_t> commands() const
    {
        std::vector<tov_cmd_t> numbers;
        for (u32 index = 0; index < TOV_GROUP_COMMANDS; index++)
            if (has(index))
                numbers.push_back(tov_cmd(id, index));
        return numbers;
    }
};

// No row below has a larger argument; one that does must raise this.
inline constexpr u32 LARGEST_ARGUMENT = 3236;

inline const std::vector<Group> GROUPS = {
    {TOV_GROUP_SYS, 1520, 10, 72, SYS_ERR_CMD_UNKNOWN, {1}},
    {TOV_GROUP_BOARD, 1120, 3, 76},
    {TOV_GROUP_ACL, 392, 8, 74},
    {TOV_GROUP_CABLEDIAG, 152, 1, 65},
    {TOV_GROUP_DEBUG, 0, 4, 0},
    {TOV_GROUP_DOS, 864, 9, 65},
    {TOV_GROUP_EEE, 16, 2, 67},
    {TOV_GROUP_GPIO, 4, 1, 65},
    {TOV_GROUP_IPMCAST, 36, 0, 68, SYS_ERR_FAILED},
    {TOV_GROUP_L2, 24, 6, 66, SYS_ERR_FAILED},
    {TOV_GROUP_L3, 52, 6, 0, SYS_ERR_FAILED, {3, 4, 5}},
    {TOV_GROUP_LOG, 716, 7, 69},
    {TOV_GROUP_ACL_MGMT, 160, 6, 70, SYS_ERR_FAILED},
    {TOV_GROUP_MIB, 576, 1, 120},
    {TOV_GROUP_MIRROR, 100, 11, 67, SYS_ERR_FAILED},
    {TOV_GROUP_OPTICAL, 40, 0, 65},
    {TOV_GROUP_POE, 2316, 16, 83},
    {TOV_GROUP_PORT, 288, 20, 90},
    {TOV_GROUP_PSECURE, 44, 5, 65},
    {TOV_GROUP_QOS, 24, 16, 65},
    {TOV_GROUP_QOS_ADV, 276, 15, 71},
    {TOV_GROUP_RATE, 52, 25, 87, SYS_ERR_CMD_UNKNOWN, {65, 66}},
    {TOV_GROUP_SCHED, LARGEST_ARGUMENT, 9, 68},
    {TOV_GROUP_SWITCH, 4, 1, 65},
    {TOV_GROUP_TRUNK, 8, 5, 69, SYS_ERR_CMD_UNKNOWN, {65}},
    {TOV_GROUP_VLAN, 1540, 19, 94, SYS_ERR_FAILED},
};
