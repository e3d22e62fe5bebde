#include <tov/mib.h>

#include "plat/kel/mib/kel_mib.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_mib_ioctl_t> commands[] = {
    {TOV_MIB_CNTR_CLR, [](auto &a) { return kel_mib_cntr_clr(a.lport); }},
    {TOV_MIB_DOT1DTPLEARNEDENTRYDISCARDS_GET,
     [](auto &a) { return kel_mib_dot1dTpLearnedEntryDiscards_get(&a.value); }},
    {TOV_MIB_CPUSTATSPKTS_GET, [](auto &a) { return kel_mib_cpuStatsPkts_get(&a.value); }},
    {TOV_MIB_DEBUG_GLOBALCNTR_GET, [](auto &a) { return kel_mib_debug_globalCntr_get(a.debugIndex, &a.value); }},
#define KEL_MIB_COUNTER(getter, command, ...) {command, [](auto &a) { return getter(a.lport, &a.value); }},
#include "plat/kel/mib/kel_mib_counter.def"
#undef KEL_MIB_COUNTER
};

constexpr tov_group<tov_mib_ioctl_t> group = {SYS_COMP_SNMP, commands};

sys_err_t tov_mib_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_mib_init()
{
    sys_dbg_component_start(SYS_COMP_SNMP);
    SYS_ERR_CHK(kel_mib_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_MIB, tov_mib_cmd_mux));
    return SYS_ERR_OK;
}
