#include <tov/ipmcast.h>

#include "plat/kel/mcast/kel_mcast.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_ipMcast_ioctl_t> commands[] = {
    {TOV_IPMCAST_L2MCASTENTRY_GETFIRST, [](auto &a) { return kel_l2McastEntry_getFirst(&a.l2); }},
    {TOV_IPMCAST_L2MCASTENTRY_GETNEXT, [](auto &a) { return kel_l2McastEntry_getNext(&a.l2); }},
    {TOV_IPMCAST_IPMCASTENTRY_GETFIRST, [](auto &a) { return kel_ipMcastEntry_getFirst(&a.ip); }},
    {TOV_IPMCAST_IPMCASTENTRY_GETNEXT, [](auto &a) { return kel_ipMcastEntry_getNext(&a.ip); }},
};

constexpr tov_group<tov_ipMcast_ioctl_t> group = {SYS_COMP_MCAST, commands, SYS_ERR_FAILED};

sys_err_t tov_ipMcast_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_ipMcast_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_IPMCAST, tov_ipMcast_cmd_mux));
    return SYS_ERR_OK;
}
