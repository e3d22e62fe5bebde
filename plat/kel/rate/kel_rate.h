// Bandwidth limits and storm control.
#pragma once

#include <tov/error.h>

enum kel_rate_stormType_t : u32 {
    KEL_RATE_STORM_UNKNOWN_MCAST,
    KEL_RATE_STORM_BCAST,
    KEL_RATE_STORM_UNKNOWN_UCAST,
    KEL_RATE_STORM_END,
};

enum kel_rate_stormAction_t : u32 {
    KEL_RATE_STORM_ACTION_DROP,
    KEL_RATE_STORM_ACTION_SHUTDOWN,
};

// The Port Monitor Thread asks for every port once a second, also before this feature has started.
sys_err_t kel_rate_stormControlAction_get(u32 lport, u32 *action);

// A qon_rate_mode_t.
sys_err_t kel_rate_cpuEgrBandwidthCtrlRateMode_set(u32 mode);
