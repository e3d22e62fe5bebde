// The frame of every command group: copy the argument in, make the command's one call, copy back.
#pragma once

#include <algorithm>
#include <span>

#include "os/user.h"
#include "plat/common/sys_memory.h"
#include "plat/linux/tov/tov_core.h"

template <typename Argument> struct tov_command {
    tov_cmd_t number;
    sys_err_t (*run)(Argument &argument);  // gets the kernel's copy
    bool answers = tov_cmd_is_get(number); // the argument goes back to user space after success
};

template <typename Argument> struct tov_group {
    sys_comp_t component; // whose allocation holds the argument
    std::span<const tov_command<Argument>> commands;
    sys_err_t unknown = SYS_ERR_CMD_UNKNOWN; // the result for a number that is not in the table
};

template <typename T> sys_err_t tov_copy_in(T &to, unsigned long from)
{
    return os_copy_from_user(&to, from, sizeof(T)) ? SYS_ERR_BAD_ADDRESS : SYS_ERR_OK;
}

template <typename T> sys_err_t tov_copy_out(unsigned long to, const T &from)
{
    return os_copy_to_user(to, &from, sizeof(T)) ? SYS_ERR_BAD_ADDRESS : SYS_ERR_OK;
}

template <typename Argument>
sys_err_t tov_group_run(const tov_group<Argument> &group, tov_cmd_t cmd, unsigned long address,
                        sys_site_t site = sys_site_t::here())
{
    sys_buffer<Argument> argument(group.component, 1, site);
    if (!argument)
        return SYS_ERR_NO_MEMORY;
    if (sys_err_t err = tov_copy_in(*argument, address))
        return err;

    auto command = std::ranges::find(group.commands, cmd, &tov_command<Argument>::number);
    if (command == group.commands.end())
        return group.unknown;
    if (sys_err_t err = command->run(*argument))
        return sys_check_hdl(err, site);

    return command->answers ? tov_copy_out(address, *argument) : SYS_ERR_OK;
}
