// Port control for 802.1X, MAC-based and web authentication.
#pragma once

#include <tov/error.h>
#include <tov/portmask.h>

extern "C" {
// The learning-limit classifier asks these two about port moves, also before this feature has started.
sys_err_t kel_auth_portBasedAuthStatus_get(u32 lport, u32 *status);
sys_err_t kel_auth_macBasedState_get(u32 lport, u32 *state);
}

// Every CPU transmission with the authorisation filter asks, also before this feature has started.
sys_err_t kel_auth_unauthPortmask_get(sys_logic_portmask_t *ports);
