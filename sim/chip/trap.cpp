#include "sim/chip/trap.h"

constinit sim_trap_t sim_trap;

qon_err_t qon_trap_mgmtFrameAction_set(u32 unit, u32 type, u32 action)
{
    return sim_trap.mgmtAction.set(unit, type, action);
}
