#include <tov/rate.h>

#include "plat/kel/rate/kel_rate.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr bool ANSWERS = true;

constexpr tov_command<tov_rate_ioctl_t> commands[] = {
    {TOV_RATE_PORTDFLT_INIT, [](auto &a) { return kel_rate_portDflt_init(a.defaults); }},
    {TOV_RATE_STORMCONTROLRATE_SET,
     [](auto &a) { return kel_rate_stormControlRate_set(a.storm.lport, a.storm.type, a.storm.rate); }},
    {TOV_RATE_STORMCONTROLENABLE_SET,
     [](auto &a) { return kel_rate_stormControlEnable_set(a.storm.lport, a.storm.type, a.storm.enable); }},
    {TOV_RATE_STORMCONTROLACTION_SET,
     [](auto &a) { return kel_rate_stormControlAction_set(a.action.lport, a.action.action); }},
    {TOV_RATE_PORTSTORMCTRLTYPESEL_SET,
     [](auto &a) { return kel_rate_portStormCtrlTypeSel_set(a.storm.lport, a.storm.type, a.storm.selection); }},
    {TOV_RATE_STORMCTRLINCLUDEIFG_SET, [](auto &a) { return kel_rate_stormCtrlIncludeIfg_set(a.value); }},
    {TOV_RATE_STORMCTRLREFRESHMODE_SET, [](auto &a) { return kel_rate_stormCtrlRefreshMode_set(a.value); }},
    {TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET,
     [](auto &a) { return kel_rate_igrBandwidthCtrlEnable_set(a.limit.lport, a.limit.value); }},
    {TOV_RATE_IGRBANDWIDTHCTRLRATE_SET,
     [](auto &a) { return kel_rate_igrBandwidthCtrlRate_set(a.limit.lport, a.limit.value); }},
    {TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET,
     [](auto &a) { return kel_rate_igrBandwidthCtrlBurstSize_set(a.limit.burst); }},
    {TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET,
     [](auto &a) { return kel_rate_portIgrBandwidthCtrlBurstSize_set(a.limit.lport, a.limit.burst); }},
    {TOV_RATE_IGRVLANCTRL_SET, [](auto &a) { return kel_rate_igrVlanCtrl_set(&a.vlan); }, ANSWERS},
    {TOV_RATE_EGRBANDWIDTHCTRLENABLE_SET,
     [](auto &a) { return kel_rate_egrBandwidthCtrlEnable_set(a.limit.lport, a.limit.value); }},
    {TOV_RATE_EGRBANDWIDTHCTRLRATE_SET,
     [](auto &a) { return kel_rate_egrBandwidthCtrlRate_set(a.limit.lport, a.limit.value); }},
    {TOV_RATE_EGRBANDWIDTHCTRLBURSTSIZE_SET,
     [](auto &a) { return kel_rate_egrBandwidthCtrlBurstSize_set(a.limit.burst); }},
    {TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_SET,
     [](auto &a) { return kel_rate_portEgrBandwidthCtrlBurstSize_set(a.limit.lport, a.limit.burst); }},
    {TOV_RATE_EGRQUEUECTRLRATE_SET,
     [](auto &a) { return kel_rate_egrQueueCtrlRate_set(a.limit.lport, a.limit.queue, a.limit.value); }},
    {TOV_RATE_EGRQUEUECTRLENABLE_SET,
     [](auto &a) { return kel_rate_egrQueueCtrlEnable_set(a.limit.lport, a.limit.queue, a.limit.value); }},
    {TOV_RATE_EGRSYSQUEUECTRLBURSTSIZE_SET,
     [](auto &a) { return kel_rate_egrSysQueueCtrlBurstSize_set(a.limit.burst); }},
    {TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_SET,
     [](auto &a) { return kel_rate_portEgrQueueCtrlBurstSize_set(a.limit.lport, a.limit.queue, a.limit.burst); }},
    {TOV_RATE_IGRBANDWIDTHCTRLINCLUDEIFG_SET, [](auto &a) { return kel_rate_igrBandwidthCtrlIncludeIfg_set(a.value); }},
    {TOV_RATE_EGRBANDWIDTHCTRLINCLUDEIFG_SET, [](auto &a) { return kel_rate_egrBandwidthCtrlIncludeIfg_set(a.value); }},
    {TOV_RATE_CPUEGRBANDWIDTHCTRL_SET,
     [](auto &a) { return kel_rate_cpuEgrBandwidthCtrl_set(a.cpu.enable, a.cpu.rate); }},
    {TOV_RATE_CPUEGRQUEUECTRLENABLE_SET,
     [](auto &a) { return kel_rate_cpuEgrQueueCtrlEnable_set(a.cpu.queue, a.cpu.enable); }},
    {TOV_RATE_CPUEGRBANDWIDTHCTRLRATEMODE_SET,
     [](auto &a) { return kel_rate_cpuEgrBandwidthCtrlRateMode_set(a.cpu.mode); }},
    {TOV_RATE_STORMCONTROLRATE_GET,
     [](auto &a) { return kel_rate_stormControlRate_get(a.storm.lport, a.storm.type, &a.storm.rate); }},
    {TOV_RATE_STORMCONTROLENABLE_GET,
     [](auto &a) { return kel_rate_stormControlEnable_get(a.storm.lport, a.storm.type, &a.storm.enable); }},
    {TOV_RATE_STORMCONTROLACTION_GET,
     [](auto &a) { return kel_rate_stormControlAction_get(a.action.lport, &a.action.action); }},
    {TOV_RATE_PORTSTORMCTRLTYPESEL_GET,
     [](auto &a) { return kel_rate_portStormCtrlTypeSel_get(a.storm.lport, a.storm.type, &a.storm.selection); }},
    {TOV_RATE_STORMCTRLINCLUDEIFG_GET, [](auto &a) { return kel_rate_stormCtrlIncludeIfg_get(&a.value); }},
    {TOV_RATE_STORMCTRLREFRESHMODE_GET, [](auto &a) { return kel_rate_stormCtrlRefreshMode_get(&a.value); }},
    {TOV_RATE_IGRBANDWIDTHCTRLENABLE_GET,
     [](auto &a) { return kel_rate_igrBandwidthCtrlEnable_get(a.limit.lport, &a.limit.value); }},
    {TOV_RATE_IGRBANDWIDTHCTRLRATE_GET,
     [](auto &a) { return kel_rate_igrBandwidthCtrlRate_get(a.limit.lport, &a.limit.value); }},
    {TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_GET,
     [](auto &a) { return kel_rate_igrBandwidthCtrlBurstSize_get(&a.limit.burst); }},
    {TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_GET,
     [](auto &a) { return kel_rate_portIgrBandwidthCtrlBurstSize_get(a.limit.lport, &a.limit.burst); }},
    {TOV_RATE_EGRBANDWIDTHCTRLENABLE_GET,
     [](auto &a) { return kel_rate_egrBandwidthCtrlEnable_get(a.limit.lport, &a.limit.value); }},
    {TOV_RATE_EGRBANDWIDTHCTRLRATE_GET,
     [](auto &a) { return kel_rate_egrBandwidthCtrlRate_get(a.limit.lport, &a.limit.value); }},
    {TOV_RATE_EGRBANDWIDTHCTRLBURSTSIZE_GET,
     [](auto &a) { return kel_rate_egrBandwidthCtrlBurstSize_get(&a.limit.burst); }},
    {TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_GET,
     [](auto &a) { return kel_rate_portEgrBandwidthCtrlBurstSize_get(a.limit.lport, &a.limit.burst); }},
    {TOV_RATE_EGRQUEUECTRLRATE_GET,
     [](auto &a) { return kel_rate_egrQueueCtrlRate_get(a.limit.lport, a.limit.queue, &a.limit.value); }},
    {TOV_RATE_EGRQUEUECTRLENABLE_GET,
     [](auto &a) { return kel_rate_egrQueueCtrlEnable_get(a.limit.lport, a.limit.queue, &a.limit.value); }},
    {TOV_RATE_EGRSYSQUEUECTRLBURSTSIZE_GET,
     [](auto &a) { return kel_rate_egrSysQueueCtrlBurstSize_get(&a.limit.burst); }},
    {TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_GET,
     [](auto &a) { return kel_rate_portEgrQueueCtrlBurstSize_get(a.limit.lport, a.limit.queue, &a.limit.burst); }},
    {TOV_RATE_IGRBANDWIDTHCTRLINCLUDEIFG_GET,
     [](auto &a) { return kel_rate_igrBandwidthCtrlIncludeIfg_get(&a.value); }},
    {TOV_RATE_EGRBANDWIDTHCTRLINCLUDEIFG_GET,
     [](auto &a) { return kel_rate_egrBandwidthCtrlIncludeIfg_get(&a.value); }},
    {TOV_RATE_CPUEGRBANDWIDTHCTRLRATEMODE_GET,
     [](auto &a) { return kel_rate_cpuEgrBandwidthCtrlRateMode_get(&a.cpu.mode); }},
};

constexpr tov_group<tov_rate_ioctl_t> group = {SYS_COMP_RATE, commands};

sys_err_t tov_rate_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_rate_init()
{
    sys_dbg_component_start(SYS_COMP_RATE);
    SYS_ERR_CHK(kel_rate_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_RATE, tov_rate_cmd_mux));
    return SYS_ERR_OK;
}
