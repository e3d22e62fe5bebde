#include <tov/port.h>

#include "plat/kel/port/kel_port.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_port_ioctl_t> commands[] = {
    {TOV_PORT_ENABLE_SET, [](auto &a) { return kel_port_enable_set(a.port.lport, a.port.value); }},
    {TOV_PORT_ENABLEFORCE_SET, [](auto &a) { return kel_port_enableForce_set(a.port.lport, a.port.value); }},
    {TOV_PORT_ADMINENABLE_SET, [](auto &a) { return kel_port_adminEnable_set(a.port.lport, a.port.value); }},
    {TOV_PORT_RXENABLE_SET, [](auto &a) { return kel_port_rxEnable_set(a.port.lport, a.port.value); }},
    {TOV_PORT_COMBOMEDIAPREFER_SET, [](auto &a) { return kel_port_comboMediaPrefer_set(a.port.lport, a.port.value); }},
    {TOV_PORT_MEDIA_SET, [](auto &a) { return kel_port_media_set(a.port.lport, a.port.value); }},
    {TOV_PORT_PROTECTED_SET, [](auto &a) { return kel_port_protected_set(a.port.lport, a.port.value); }},
    {TOV_PORT_AUTONEGOENABLE_SET, [](auto &a) { return kel_port_autoNegoEnable_set(a.port.lport, a.port.value); }},
    {TOV_PORT_AUTONEGOABILITY_SET, [](auto &a) { return kel_port_autoNegoAbility_set(a.port.lport, &a.port.value); }},
    {TOV_PORT_FORCEMODEABILITY_SET,
     [](auto &a) { return kel_port_forceModeAbility_set(a.forced.lport, &a.forced.mode, a.forced.flowCtrl); }},
    {TOV_PORT_10GMEDIA_SET, [](auto &a) { return kel_port_10gMedia_set(a.media10g.lport, &a.media10g.request); }},
    {TOV_PORT_FLOWCTRL_SET, [](auto &a) { return kel_port_flowCtrl_set(a.port.lport, a.port.value); }},
    {TOV_PORT_DESCP_SET, [](auto &a) { return kel_port_descp_set(a.descp.lport, a.descp.text); }},
    {TOV_PORT_ERRDISABLERECOVERY_SET,
     [](auto &a) { return kel_port_errDisableRecovery_set(a.recovery.reason, a.recovery.enable); }},
    {TOV_PORT_ERRDISABLETIME_SET, [](auto &a) { return kel_port_errDisableTime_set(a.port.value); }},
    {TOV_PORT_ERRDISABLECURRTIME_SET,
     [](auto &a) { return kel_port_errDisableCurrTime_set(a.port.lport, a.port.value); }},
    {TOV_PORT_ERRDISABLE_RECOVER, [](auto &a) { return kel_port_errDisable_recover(a.port.lport); }},
    {TOV_PORT_BACKPRESSUREENABLE_SET,
     [](auto &a) { return kel_port_backpressureEnable_set(a.port.lport, a.port.value); }},
    {TOV_PORT_FLOWCTRLAUTO_SET, [](auto &a) { return kel_port_flowCtrlAuto_set(a.port.lport, a.port.value); }},
    {TOV_PORT_SCHED_SET, [](auto &a) { return kel_port_sched_set(a.sched.lport, &a.sched.range); }},
    {TOV_PORT_ENABLE_GET, [](auto &a) { return kel_port_enable_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_LINKSTATUS_GET, [](auto &a) { return kel_port_linkStatus_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_ALLLINKSTATUS_GET, [](auto &a) { return kel_port_allLinkStatus_get(a.links); }},
    {TOV_PORT_COMBOMEDIAPREFER_GET, [](auto &a) { return kel_port_comboMediaPrefer_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_LINKMEDIA_GET, [](auto &a) { return kel_port_linkMedia_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_MEDIA_GET, [](auto &a) { return kel_port_media_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_PROTECTED_GET, [](auto &a) { return kel_port_protected_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_SPEEDDUPLEX_GET, [](auto &a) { return kel_port_speedDuplex_get(a.speed.lport, &a.speed.mode); }},
    {TOV_PORT_FLOWCTRL_GET, [](auto &a) { return kel_port_flowCtrl_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_FLOWCTRLSTATUS_GET,
     [](auto &a) { return kel_port_flowCtrlStatus_get(a.pause.lport, &a.pause.tx, &a.pause.rx); }},
    {TOV_PORT_AUTONEGOENABLE_GET, [](auto &a) { return kel_port_autoNegoEnable_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_AUTONEGOABILITY_GET, [](auto &a) { return kel_port_autoNegoAbility_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_FORCEMODEABILITY_GET,
     [](auto &a) { return kel_port_forceModeAbility_get(a.forced.lport, &a.forced.mode, &a.forced.flowCtrl); }},
    {TOV_PORT_DESCP_GET, [](auto &a) { return kel_port_descp_get(a.descp.lport, a.descp.text); }},
    {TOV_PORT_ERRDISABLE_GET, [](auto &a) { return kel_port_errDisable_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_ERRDISABLERECOVERY_GET,
     [](auto &a) { return kel_port_errDisableRecovery_get(a.recovery.reason, &a.recovery.enable); }},
    {TOV_PORT_ERRDISABLETIME_GET, [](auto &a) { return kel_port_errDisableTime_get(&a.port.value); }},
    {TOV_PORT_ERRDISABLECURRTIME_GET,
     [](auto &a) { return kel_port_errDisableCurrTime_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_LINKCHANGETIME_GET,
     [](auto &a) { return kel_port_linkChangeTime_get(a.linkChange.lport, &a.linkChange.uptime); }},
    {TOV_PORT_STATE_GET, [](auto &a) { return kel_port_state_get(&a.stp); }},
    {TOV_PORT_BACKPRESSUREENABLE_GET,
     [](auto &a) { return kel_port_backpressureEnable_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_FLOWCTRLAUTO_GET, [](auto &a) { return kel_port_flowCtrlAuto_get(a.port.lport, &a.port.value); }},
    {TOV_PORT_LOGIC2PHYSIC_GET, [](auto &a) { return kel_port_logic2Physic_get(a.map.lport, &a.map.phys); }},
    {TOV_PORT_PHYSIC2LOGIC_GET,
     [](auto &a) { return kel_port_physic2Logic_get(a.map.phys.unit, a.map.phys.port, &a.map.lport); }},
    {TOV_PORT_SCHED_GET, [](auto &a) { return kel_port_sched_get(a.sched.lport, &a.sched.range); }},
    {TOV_PORT_10GMEDIA_STATE_GET, [](auto &a) { return kel_port_10gMedia_state_get(a.port.lport, &a.port.value); }},
};

constexpr tov_group<tov_port_ioctl_t> group = {SYS_COMP_PORT, commands};

sys_err_t tov_port_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_port_init()
{
    SYS_ERR_CHK(kel_port_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_PORT, tov_port_cmd_mux));
    return SYS_ERR_OK;
}
