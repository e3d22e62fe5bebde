#include <tov/dos.h>

#include "plat/kel/dos/kel_dos.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_dos_ioctl_t> commands[] = {
    {TOV_DOS_TYPEENABLE_SET, [](auto &a) { return kel_dos_typeEnable_set(a.check.type, a.check.enable); }},
    {TOV_DOS_MAXPINGLEN_SET, [](auto &a) { return kel_dos_maxPingLen_set(a.value); }},
    {TOV_DOS_MINIPV6FRAGLEN_SET, [](auto &a) { return kel_dos_minIPv6FragLen_set(a.value); }},
    {TOV_DOS_SMURFNETMASKLEN_SET, [](auto &a) { return kel_dos_smurfNetmaskLen_set(a.value); }},
    {TOV_DOS_MINTCPHDRLEN_SET, [](auto &a) { return kel_dos_minTCPHdrLen_set(a.value); }},
    {TOV_DOS_PORTENABLE_SET, [](auto &a) { return kel_dos_portEnable_set(a.port.lport, a.port.type, a.port.enable); }},
    {TOV_DOS_TCPSYNACTION_SET, [](auto &a) { return kel_dos_tcpSynAction_set(a.value); }},
    {TOV_DOS_TCPSYNTHRESHOLD_SET, [](auto &a) { return kel_dos_tcpSynThreshold_set(a.value); }},
    {TOV_DOS_TCPSYNRECOVERYTIME_SET, [](auto &a) { return kel_dos_tcpSynRecoveryTime_set(a.value); }},
    {TOV_DOS_TCPSYNPORTSTATUS_GET, [](auto &a) { return kel_dos_tcpSynPortStatus_get(a.status); }},
};

constexpr tov_group<tov_dos_ioctl_t> group = {SYS_COMP_DOS, commands};

sys_err_t tov_dos_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_dos_init()
{
    sys_dbg_component_start(SYS_COMP_DOS);
    SYS_ERR_CHK(kel_dos_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_DOS, tov_dos_cmd_mux));
    return SYS_ERR_OK;
}
