// Chip SDK: bandwidth limits and storm control.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 QON_STORM_TYPES = 3; // numbered as kel_rate_stormType_t

extern "C" {
// A port's flag for a storm type is set when the rate is exceeded, and stays set until it is reset.
qon_err_t qon_rate_portStormCtrlExceed_get(u32 unit, u32 port, u32 type, u32 *exceeded);
qon_err_t qon_rate_portStormCtrlExceed_reset(u32 unit, u32 port, u32 type);
}
