#include <tov/optical.h>

#include "plat/kel/optical/kel_optical.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_optical_ioctl_t> commands[] = {
    {TOV_OPTICAL_DATA_GET, [](auto &a) { return kel_optical_data_get(a.lport, a.item, a.data); }},
};

constexpr tov_group<tov_optical_ioctl_t> group = {SYS_COMP_FIBER, commands};

sys_err_t tov_optical_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_optical_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_OPTICAL, tov_optical_cmd_mux));
    return SYS_ERR_OK;
}
