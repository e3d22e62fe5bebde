// Chip SDK: bandwidth limits and storm control.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 QON_STORM_TYPES = 3; // numbered as kel_rate_stormType_t
inline constexpr u32 QON_RATE_QUEUES = 8;

// What the CPU port's rates count.
enum qon_rate_mode_t : u32 {
    QON_RATE_MODE_BYTES,
    QON_RATE_MODE_PACKETS,
};

// Frames that can be exempt from ingress bandwidth control.
enum qon_rate_bypass_t : u32 {
    QON_RATE_BYPASS_CONTROL = 1,
    QON_RATE_BYPASS_END = 8,
};

extern "C" {
qon_err_t qon_rate_igrBandwidthCtrlBypass_set(u32 unit, u32 type, u32 enable);

qon_err_t qon_rate_portEgrBwCtrlEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_rate_portEgrBwCtrlRate_set(u32 unit, u32 port, u32 rate);

qon_err_t qon_rate_portEgrQueueBwCtrlEnable_set(u32 unit, u32 port, u32 queue, u32 enable);
qon_err_t qon_rate_portEgrQueueBwCtrlRate_set(u32 unit, u32 port, u32 queue, u32 rate);
// Jut chips only.
qon_err_t qon_rate_portEgrQueueBwCtrlBurstSize_set(u32 unit, u32 port, u32 queue, u32 burst);

// A port's flag for a storm type is set when the rate is exceeded, and stays set until it is reset.
qon_err_t qon_rate_portStormCtrlExceed_get(u32 unit, u32 port, u32 type, u32 *exceeded);
qon_err_t qon_rate_portStormCtrlExceed_reset(u32 unit, u32 port, u32 type);
}
