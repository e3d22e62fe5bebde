#include <tov/eee.h>

#include "plat/kel/eee/kel_eee.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_eee_ioctl_t> commands[] = {
    {TOV_EEE_PORTENABLE_SET, [](auto &a) { return kel_eee_portEnable_set(a.port.lport, a.port.value); }},
    {TOV_EEE_ENABLEPORTMASK_SET, [](auto &a) { return kel_eee_enablePortmask_set(a.mask.enable, &a.mask.ports); }},
    {TOV_EEE_PORTENABLE_GET, [](auto &a) { return kel_eee_portEnable_get(a.port.lport, &a.port.value); }},
    {TOV_EEE_PORTSTATE_GET, [](auto &a) { return kel_eee_portState_get(a.port.lport, &a.port.value); }},
    {TOV_EEE_ENABLEPORTMASK_GET, [](auto &a) { return kel_eee_enablePortmask_get(a.mask.enable, &a.mask.ports); }},
};

constexpr tov_group<tov_eee_ioctl_t> group = {SYS_COMP_EEE, commands};

sys_err_t tov_eee_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_eee_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_EEE, tov_eee_cmd_mux));
    return SYS_ERR_OK;
}
