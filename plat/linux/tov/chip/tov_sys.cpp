#include <tov/system.h>

#include "plat/kel/dns/kel_dns.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/sys/kel_sys.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

sys_err_t _tov_sys_unkillable_set(tov_sys_ioctl_t &argument)
{
    argument.process[sizeof(argument.process) - 1] = '\0';
    return kel_sys_sig_unkillable_set(argument.process);
}

constexpr tov_command<tov_sys_ioctl_t> commands[] = {
    {TOV_SYS_INFO_SET, [](auto &a) { return kel_sys_info_set(&a.info); }},
    {TOV_SYS_WATCHDOG_SET, [](auto &a) { return kel_sys_watchdog_set(a.value); }},
    {TOV_SYS_SIG_UNKILLABLE_SET, _tov_sys_unkillable_set},
    {TOV_SYS_STATUS_SET, [](auto &a) { return kel_sys_status_set(a.value); }},
    {TOV_SYS_IPCONNREADY_SET, [](auto &a) { return kel_sys_ipConnReady_set(a.value); }},
    {TOV_SYS_TZ_DIFF_SET, [](auto &a) { return kel_sys_tz_diff_set(a.tzDiff); }},
    {TOV_SYS_DNS_ENABLE_SET, [](auto &a) { return kel_dns_enable_set(a.value); }},
    {TOV_SYS_DNS_CLEAR_SET, [](auto &) { return kel_dns_clear_set(); }},
    {TOV_SYS_CPUQUEUERATE_SET, [](auto &a) { return kel_sys_cpuQueueRate_set(a.cpuQueue.queue, a.cpuQueue.rate); }},
    {TOV_SYS_MACADDR_GET, [](auto &a) { return kel_sys_macAddr_get(a.unit.unit, &a.unit.mac); }},
    {TOV_SYS_PORTMACADDR_GET, [](auto &a) { return kel_sys_portMacAddr_get(a.port.lport, &a.port.mac); }},
    {TOV_SYS_JIFFIES_GET, [](auto &a) { return kel_sys_jiffies_get(&a.value); }},
    {TOV_SYS_HZ_GET, [](auto &a) { return kel_sys_hz_get(&a.value); }},
    {TOV_SYS_CPUFREQ_GET, [](auto &a) { return kel_sys_cpuFreq_get(&a.value); }},
    {TOV_SYS_RESETSTATUS_GET, [](auto &a) { return kel_sys_resetStatus_get(&a.value); }},
    {TOV_SYS_STATUS_GET, [](auto &a) { return kel_sys_status_get(&a.value); }},
    {TOV_SYS_IPCONNREADY_GET, [](auto &a) { return kel_sys_ipConnReady_get(&a.value); }},
};

constexpr tov_group<tov_sys_ioctl_t> group = {SYS_COMP_SYS, commands};

sys_err_t tov_sys_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_sys_init()
{
    SYS_ERR_CHK(kel_sys_init());
    SYS_ERR_CHK(kel_nic_init());
    SYS_ERR_CHK(kel_dns_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_SYS, tov_sys_cmd_mux));
    return SYS_ERR_OK;
}
