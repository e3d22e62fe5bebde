// Storm control, bandwidth control and the VLAN rate limits.
//
// A setter reaches every member of a trunk, and a member in its own right. Nothing is undone after a failure. The
// limits of each port are kept besides the chip, so that a port that joins a trunk limits as the trunk was told and
// one that leaves gets its own back; a getter reads the chip port of a front port, and gives a trunk what it was told.
// The setters of a port's limits take g_vlan_lock.
#pragma once

#include <tov/error.h>
#include <tov/rate.h>

struct seq_file;

// To the nearest of the chip's units, halves up. Only 0 gives 0.
constexpr u32 kel_rate_kbps2Units_ret(u32 kbps)
{
    if (kbps != 0 && kbps < KEL_RATE_UNIT_KBPS)
        return 1;
    return kbps / KEL_RATE_UNIT_KBPS + (kbps % KEL_RATE_UNIT_KBPS >= KEL_RATE_UNIT_KBPS / 2);
}

sys_err_t kel_rate_init();
// Stops at the first port and setting that fails.
sys_err_t kel_rate_portDflt_init(kel_rate_portDflt_t defaults);

// ---- Storm control

sys_err_t kel_rate_stormControlEnable_set(u32 lport, u32 type, u32 enable);
sys_err_t kel_rate_stormControlEnable_get(u32 lport, u32 type, u32 *enable);
// In the unit of the storm mode.
sys_err_t kel_rate_stormControlRate_set(u32 lport, u32 type, u32 rate);
sys_err_t kel_rate_stormControlRate_get(u32 lport, u32 type, u32 *rate);
sys_err_t kel_rate_portStormCtrlTypeSel_set(u32 lport, u32 type, u32 selection);
sys_err_t kel_rate_portStormCtrlTypeSel_get(u32 lport, u32 type, u32 *selection);
// A change to shutdown forgets the storms seen so far, and is refused for a trunk member.
sys_err_t kel_rate_stormControlAction_set(u32 lport, u32 action);
// The Port Monitor Thread asks for every port once a second, also before this feature has started.
sys_err_t kel_rate_stormControlAction_get(u32 lport, u32 *action);
// A kel_rate_stormMode_t.
sys_err_t kel_rate_stormCtrlRefreshMode_set(u32 mode);
sys_err_t kel_rate_stormCtrlRefreshMode_get(u32 *mode);
// "Include IFG": whether preamble and inter-frame gap count towards a rate.
sys_err_t kel_rate_stormCtrlIncludeIfg_set(u32 enable);
sys_err_t kel_rate_stormCtrlIncludeIfg_get(u32 *enable);

int kel_rate_stormProc_dump(seq_file *file);

// ---- Bandwidth of ports and queues

sys_err_t kel_rate_igrBandwidthCtrlEnable_set(u32 lport, u32 enable);
sys_err_t kel_rate_igrBandwidthCtrlEnable_get(u32 lport, u32 *enable);
sys_err_t kel_rate_igrBandwidthCtrlRate_set(u32 lport, u32 kbps);
sys_err_t kel_rate_igrBandwidthCtrlRate_get(u32 lport, u32 *kbps);
sys_err_t kel_rate_igrBandwidthCtrlIncludeIfg_set(u32 enable);
sys_err_t kel_rate_igrBandwidthCtrlIncludeIfg_get(u32 *enable);

sys_err_t kel_rate_egrBandwidthCtrlEnable_set(u32 lport, u32 enable);
sys_err_t kel_rate_egrBandwidthCtrlEnable_get(u32 lport, u32 *enable);
sys_err_t kel_rate_egrBandwidthCtrlRate_set(u32 lport, u32 kbps);
sys_err_t kel_rate_egrBandwidthCtrlRate_get(u32 lport, u32 *kbps);
sys_err_t kel_rate_egrBandwidthCtrlIncludeIfg_set(u32 enable);
sys_err_t kel_rate_egrBandwidthCtrlIncludeIfg_get(u32 *enable);

sys_err_t kel_rate_egrQueueCtrlEnable_set(u32 lport, u32 queue, u32 enable);
sys_err_t kel_rate_egrQueueCtrlEnable_get(u32 lport, u32 queue, u32 *enable);
sys_err_t kel_rate_egrQueueCtrlRate_set(u32 lport, u32 queue, u32 kbps);
sys_err_t kel_rate_egrQueueCtrlRate_get(u32 lport, u32 queue, u32 *kbps);

// ---- Burst sizes
//
// On a chip that lacks the setting they succeed, and a getter leaves the value as it was.
// The setters of a single port refuse a trunk member.

sys_err_t kel_rate_igrBandwidthCtrlBurstSize_set(u32 burst);
sys_err_t kel_rate_igrBandwidthCtrlBurstSize_get(u32 *burst);
sys_err_t kel_rate_egrBandwidthCtrlBurstSize_set(u32 burst);
sys_err_t kel_rate_egrBandwidthCtrlBurstSize_get(u32 *burst);
// Not X3B.
sys_err_t kel_rate_egrSysQueueCtrlBurstSize_set(u32 burst);
sys_err_t kel_rate_egrSysQueueCtrlBurstSize_get(u32 *burst);
// Selko and X3B.
sys_err_t kel_rate_portIgrBandwidthCtrlBurstSize_set(u32 lport, u32 burst);
sys_err_t kel_rate_portIgrBandwidthCtrlBurstSize_get(u32 lport, u32 *burst);
// Bruna.
sys_err_t kel_rate_portEgrBandwidthCtrlBurstSize_set(u32 lport, u32 burst);
sys_err_t kel_rate_portEgrBandwidthCtrlBurstSize_get(u32 lport, u32 *burst);
sys_err_t kel_rate_portEgrQueueCtrlBurstSize_set(u32 lport, u32 queue, u32 burst);
sys_err_t kel_rate_portEgrQueueCtrlBurstSize_get(u32 lport, u32 queue, u32 *burst);

// ---- The CPU port

// A qon_rate_mode_t.
sys_err_t kel_rate_cpuEgrBandwidthCtrlRateMode_set(u32 mode);
sys_err_t kel_rate_cpuEgrBandwidthCtrlRateMode_get(u32 *mode);
// The rate goes to the chip as it is.
sys_err_t kel_rate_cpuEgrBandwidthCtrl_set(u32 enable, u32 rate);
sys_err_t kel_rate_cpuEgrQueueCtrlEnable_set(u32 queue, u32 enable);

// ---- VLAN rate limits

// Deleting a limit that does not exist is no error. A trunk's limit meters the members that it has at any time, also
// while it has none; a port's own limit meters it while it is in no trunk, and is kept for when it leaves. Takes
// g_vlan_lock.
sys_err_t kel_rate_igrVlanCtrl_set(kel_rate_igrVlanCtrl_t *request);
