#include <tov/switch.h>

#include "plat/kel/switch/kel_switch.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_switch_ioctl_t> commands[] = {
    {TOV_SWITCH_MAXFRAMESIZE_SET, [](auto &a) { return kel_switch_maxFrameSize_set(a.maxFrameSize); }},
    {TOV_SWITCH_MAXFRAMESIZE_GET, [](auto &a) { return kel_switch_maxFrameSize_get(&a.maxFrameSize); }},
};

constexpr tov_group<tov_switch_ioctl_t> group = {SYS_COMP_PORT, commands};

sys_err_t tov_switch_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_switch_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_SWITCH, tov_switch_cmd_mux));
    return SYS_ERR_OK;
}
