#include <tov/psecure.h>

#include "plat/kel/psecure/kel_psecure.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_psecure_ioctl_t> commands[] = {
    {TOV_PSECURE_ENABLE_SET, [](auto &a) { return kel_psecure_enable_set(a.enable); }},
    {TOV_PSECURE_RATELIMIT_SET, [](auto &a) { return kel_psecure_rateLimit_set(a.rateLimit); }},
    {TOV_PSECURE_PORT_SET, [](auto &a) { return kel_psecure_port_set(a.port.lport, &a.port.cfg); }},
    {TOV_PSECURE_MAC_ADD, [](auto &a) { return kel_psecure_mac_add(&a.entry); }},
    {TOV_PSECURE_MAC_DEL, [](auto &a) { return kel_psecure_mac_del(&a.entry); }},
    {TOV_PSECURE_PORTINFO_GET, [](auto &a) { return kel_psecure_portInfo_get(a.status.lport, &a.status.info); }},
};

constexpr tov_group<tov_psecure_ioctl_t> group = {SYS_COMP_PSEC, commands};

sys_err_t tov_psecure_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_psecure_init()
{
    sys_dbg_component_start(SYS_COMP_PSEC);
    SYS_ERR_CHK(kel_psecure_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_PSECURE, tov_psecure_cmd_mux));
    return SYS_ERR_OK;
}
