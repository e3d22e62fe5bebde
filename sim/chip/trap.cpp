#include "sim/chip/trap.h"

constinit sim_trap_t sim_trap;

qon_err_t qon_trap_mgmtFrameAction_set(u32 unit, u32 type, u32 action)
{
    return sim_trap.mgmtAction.set(unit, type, action);
}

qon_err_t qon_trap_portMgmtFrameAction_set(u32 unit, u32 port, u32 type, u32 action)
{
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_trap.portMgmtAction.set(unit, port, type, action);
}
