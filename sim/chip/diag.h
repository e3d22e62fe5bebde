// The cables on the chip's copper ports, as the cable test finds them.
#pragma once

#include "siblings/qon/diag.h"

inline constexpr u32 SIM_CABLE_TEST_MS = 250;

// All pairs of a chip port's cable get a kel_cablediag_status_t and a length. At first they are open, at 0 cm.
extern "C" qon_err_t sim_cable_set(u32 port, u32 status, u32 lengthCm);
