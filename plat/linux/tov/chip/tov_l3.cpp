#include <tov/l3.h>

#include "plat/kel/l3/kel_l3.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_l3_ioctl_t> commands[] = {
    {TOV_L3_INTFIP_ADD, [](auto &a) { return kel_l3_intfIp_add(a.type, &a.intf, a.reserved1, &a.ip); }},
    {TOV_L3_INTFIP_DEL, [](auto &a) { return kel_l3_intfIp_del(a.type, &a.intf, a.reserved1, &a.ip); }},
    {TOV_L3_INTFGRATUITOUSARP_SEND, [](auto &a) { return kel_l3_intfGratuitousArp_send(&a.intf); }},
};

constexpr tov_group<tov_l3_ioctl_t> group = {SYS_COMP_L3, commands, SYS_ERR_FAILED};

sys_err_t tov_l3_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_l3_init()
{
    sys_dbg_component_start(SYS_COMP_L3);
    sys_dbg_component_sniff(SYS_COMP_L3);
    SYS_ERR_CHK(kel_l3_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_L3, tov_l3_cmd_mux));
    return SYS_ERR_OK;
}
