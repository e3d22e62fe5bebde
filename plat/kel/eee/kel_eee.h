// Energy Efficient Ethernet. The chip does all the work; the feature keeps no state.
#pragma once

#include <tov/error.h>
#include <tov/portmask.h>

// A trunk reaches only the one member that stands for it.
sys_err_t kel_eee_portEnable_set(u32 lport, u32 enable);
sys_err_t kel_eee_portEnable_get(u32 lport, u32 *enable);
sys_err_t kel_eee_portState_get(u32 lport, u32 *state);

// Front ports only. A failure leaves the ports before it with the new setting.
sys_err_t kel_eee_enablePortmask_set(u32 enable, const sys_logic_portmask_t *ports);
// The front ports whose setting equals `enable`; a port without EEE is in neither mask.
sys_err_t kel_eee_enablePortmask_get(u32 enable, sys_logic_portmask_t *ports);
