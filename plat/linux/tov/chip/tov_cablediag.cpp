#include <tov/cablediag.h>

#include "plat/kel/cablediag/kel_cablediag.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_cablediag_ioctl_t> commands[] = {
    {TOV_CABLEDIAG_COPPER_SET, [](auto &a) { return kel_cablediag_copper_set(a.lport); }},
    {TOV_CABLEDIAG_COPPER_GET, [](auto &a) { return kel_cablediag_copper_get(a.lport, &a.result); }},
};

constexpr tov_group<tov_cablediag_ioctl_t> group = {SYS_COMP_CDIAG, commands};

sys_err_t tov_cablediag_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_cablediag_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_CABLEDIAG, tov_cablediag_cmd_mux));
    return SYS_ERR_OK;
}
