// Spanning-tree instances and port states.
#pragma once

#include <tov/error.h>

extern "C" sys_err_t kel_stp_mstpState_get(u32 msti, u32 port, u32 *state);
