#include <tov/l2.h>

#include "plat/kel/l2/kel_l2.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_l2_ioctl_t> commands[] = {
    {TOV_L2_DB_GEN, [](auto &) { return kel_l2_db_gen(); }},
    {TOV_L2_AGING_SET, [](auto &a) { return kel_l2_aging_set(a.seconds); }},
    {TOV_L2_MAC_ADD, [](auto &a) { return kel_l2_mac_add(&a.entry); }},
    {TOV_L2_MAC_DEL, [](auto &a) { return kel_l2_mac_del(&a.entry); }},
    {TOV_L2_MAC_CLEAR, [](auto &a) { return kel_l2_mac_clear(&a.clear); }},
    {TOV_L2_RMA_SET, [](auto &a) { return kel_l2_rma_set(&a.rma.mac, a.rma.action); }},
    {TOV_L2_AGING_GET, [](auto &a) { return kel_l2_aging_get(&a.seconds); }},
    {TOV_L2_MAC_SEARCH, [](auto &a) { return kel_l2_mac_search(&a.entry); }},
};

constexpr tov_group<tov_l2_ioctl_t> group = {SYS_COMP_L2, commands, SYS_ERR_FAILED};

sys_err_t tov_l2_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_l2_init()
{
    sys_dbg_component_start(SYS_COMP_L2);
    SYS_ERR_CHK(kel_l2_init());
    SYS_ERR_CHK(kel_l2_rma_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_L2, tov_l2_cmd_mux));
    return SYS_ERR_OK;
}
