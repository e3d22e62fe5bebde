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

// Frames that can be exempt from ingress bandwidth control, or from storm control.
enum qon_rate_bypass_t : u32 {
    QON_RATE_BYPASS_CONTROL = 1,
    QON_RATE_BYPASS_END = 8,
};

enum qon_rate_module_t : u32 {
    QON_RATE_MODULE_INGRESS,
    QON_RATE_MODULE_EGRESS,
    QON_RATE_MODULE_STORM,
    QON_RATE_MODULE_END,
};

// The frames that count towards a storm of unicast or multicast.
enum qon_storm_sel_t : u32 {
    QON_STORM_SEL_UNKNOWN,
    QON_STORM_SEL_ALL,
};

// The fill levels at which a port starts and stops holding frames back.
struct qon_rate_igrBurst_t {
    u32 high;
    u32 low;
};

extern "C" {
qon_err_t qon_rate_includeIfg_set(u32 unit, u32 module, u32 enable);
qon_err_t qon_rate_includeIfg_get(u32 unit, u32 module, u32 *enable);
qon_err_t qon_rate_igrBandwidthCtrlBypass_set(u32 unit, u32 type, u32 enable);
qon_err_t qon_rate_cpuEgrBandwidthCtrlRateMode_set(u32 unit, u32 mode);
qon_err_t qon_rate_cpuEgrBandwidthCtrlRateMode_get(u32 unit, u32 *mode);

// ---- Ports and queues. Rates are in units of 16 kbps, the CPU port's in those of its mode.
qon_err_t qon_rate_portIgrBwCtrlEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_rate_portIgrBwCtrlEnable_get(u32 unit, u32 port, u32 *enable);
qon_err_t qon_rate_portIgrBwCtrlRate_set(u32 unit, u32 port, u32 rate);
qon_err_t qon_rate_portIgrBwCtrlRate_get(u32 unit, u32 port, u32 *rate);
qon_err_t qon_rate_portIgrBandwidthCtrlExceed_get(u32 unit, u32 port, u32 *exceeded);
qon_err_t qon_rate_portEgrBwCtrlEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_rate_portEgrBwCtrlEnable_get(u32 unit, u32 port, u32 *enable);
qon_err_t qon_rate_portEgrBwCtrlRate_set(u32 unit, u32 port, u32 rate);
qon_err_t qon_rate_portEgrBwCtrlRate_get(u32 unit, u32 port, u32 *rate);
qon_err_t qon_rate_portEgrQueueBwCtrlEnable_set(u32 unit, u32 port, u32 queue, u32 enable);
qon_err_t qon_rate_portEgrQueueBwCtrlEnable_get(u32 unit, u32 port, u32 queue, u32 *enable);
qon_err_t qon_rate_portEgrQueueBwCtrlRate_set(u32 unit, u32 port, u32 queue, u32 rate);
qon_err_t qon_rate_portEgrQueueBwCtrlRate_get(u32 unit, u32 port, u32 queue, u32 *rate);

// ---- Burst sizes
qon_err_t qon_rate_egrPortBwCtrlBurstSize_set(u32 unit, u32 burst);
qon_err_t qon_rate_egrPortBwCtrlBurstSize_get(u32 unit, u32 *burst);
// Vardo and X3A.
qon_err_t qon_rate_igrPortBwCtrlBurstSize_set(u32 unit, u32 burst);
qon_err_t qon_rate_igrPortBwCtrlBurstSize_get(u32 unit, u32 *burst);
// Selko and X3B.
qon_err_t qon_rate_portIgrBwCtrlBurstSize_set(u32 unit, u32 port, const qon_rate_igrBurst_t *burst);
qon_err_t qon_rate_portIgrBwCtrlBurstSize_get(u32 unit, u32 port, qon_rate_igrBurst_t *burst);
// Not X3B.
qon_err_t qon_rate_egrQueueBwCtrlBurstSize_set(u32 unit, u32 burst);
qon_err_t qon_rate_egrQueueBwCtrlBurstSize_get(u32 unit, u32 *burst);
// Bruna.
qon_err_t qon_rate_portEgrBwCtrlBurstSize_set(u32 unit, u32 port, u32 burst);
qon_err_t qon_rate_portEgrBwCtrlBurstSize_get(u32 unit, u32 port, u32 *burst);
qon_err_t qon_rate_portEgrQueueBwCtrlBurstSize_set(u32 unit, u32 port, u32 queue, u32 burst);
qon_err_t qon_rate_portEgrQueueBwCtrlBurstSize_get(u32 unit, u32 port, u32 queue, u32 *burst);

// ---- Storm control
// Rates count packets a second in mode 0, and units of 16 kbps in mode 1.
qon_err_t qon_rate_stormControlRateMode_set(u32 unit, u32 mode);
qon_err_t qon_rate_stormControlRateMode_get(u32 unit, u32 *mode);
qon_err_t qon_rate_stormControlBypass_set(u32 unit, u32 type, u32 enable);
qon_err_t qon_rate_portStormCtrlEnable_set(u32 unit, u32 port, u32 type, u32 enable);
qon_err_t qon_rate_portStormCtrlEnable_get(u32 unit, u32 port, u32 type, u32 *enable);
qon_err_t qon_rate_portStormCtrlRate_set(u32 unit, u32 port, u32 type, u32 rate);
qon_err_t qon_rate_portStormCtrlRate_get(u32 unit, u32 port, u32 type, u32 *rate);
qon_err_t qon_rate_portStormCtrlTypeSel_set(u32 unit, u32 port, u32 type, u32 selection);
qon_err_t qon_rate_portStormCtrlTypeSel_get(u32 unit, u32 port, u32 type, u32 *selection);
// X3A.
qon_err_t qon_rate_stormControlBurstSize_set(u32 unit, u32 type, u32 burst);
// Selko.
qon_err_t qon_rate_portStormCtrlBurstSize_set(u32 unit, u32 port, u32 type, u32 burst);
// A port's flag for a storm type is set when the rate is exceeded, and stays set until it is reset.
qon_err_t qon_rate_portStormCtrlExceed_get(u32 unit, u32 port, u32 type, u32 *exceeded);
qon_err_t qon_rate_portStormCtrlExceed_reset(u32 unit, u32 port, u32 type);
}
