#include "sim/chip/trap.h"

constinit sim_trap_t sim_trap;

namespace {

qon_err_t flood_set(sim_caller caller, sim_setting<sys_physic_portmask_t> &setting, const sys_physic_portmask_t *ports)
{
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(ports && (*ports - sim_board.frontPorts).any(), QON_ERR_INPUT);
    return setting.set(caller, ports);
}

} // namespace

qon_err_t qon_trap_mgmtFrameAction_set(u32 unit, u32 type, u32 action)
{
    return sim_trap.mgmtAction.set(unit, type, action);
}

qon_err_t qon_trap_portMgmtFrameAction_set(u32 unit, u32 port, u32 type, u32 action)
{
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_trap.portMgmtAction.set(unit, port, type, action);
}

qon_err_t qon_trap_rmaFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports)
{
    return flood_set(unit, sim_trap.rmaFlood, ports);
}

qon_err_t qon_trap_bpduFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports)
{
    return flood_set(unit, sim_trap.bpduFlood, ports);
}

qon_err_t qon_trap_eapolFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports)
{
    return flood_set(unit, sim_trap.eapolFlood, ports);
}

qon_err_t qon_trap_lldpFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports)
{
    return flood_set(unit, sim_trap.lldpFlood, ports);
}
