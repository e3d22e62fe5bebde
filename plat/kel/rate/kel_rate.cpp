// The start of rate control, the ports' defaults, and the views in /proc/rate.
#include <tov/qos.h>

#include "plat/common/sys_proc.h"
#include "plat/kel/rate/kel_rate_private.h"

namespace {

// Sets the three storm types one after the other and then the port's action. It stops at the first
// setter that fails, and what was written before that stays written.
sys_err_t _kel_rate_stormDflt_set(u32 lport, const kel_rate_portDflt_t &defaults)
{
    // With any other storm mode the rates and the type selections are left as they are, and
    // multicast takes its enable from umcastEnableAlt instead of umcastEnable.
    bool withRates = defaults.stormMode == SYS_ENABLED;
    const struct {
        kel_rate_stormType_t type;
        u32 enable;
    } storms[] = {
        {KEL_RATE_STORM_UNKNOWN_UCAST, defaults.uucastEnable},
        {KEL_RATE_STORM_UNKNOWN_MCAST, withRates ? defaults.umcastEnable : defaults.umcastEnableAlt},
        {KEL_RATE_STORM_BCAST, defaults.bcastEnable},
    };

    for (auto [type, enable] : storms) {
        // The rate goes before the enable, so that a type switched on here does not start limiting
        // by an earlier rate.
        if (withRates)
            SYS_ERR_CHK(kel_rate_stormControlRate_set(lport, type, defaults.stormRate));
        SYS_ERR_CHK(kel_rate_stormControlEnable_set(lport, type, enable));
        // Broadcast gets no selection; the other two types are narrowed to unknown traffic.
        if (withRates && type != KEL_RATE_STORM_BCAST)
            SYS_ERR_CHK(kel_rate_portStormCtrlTypeSel_set(lport, type, QON_STORM_SEL_UNKNOWN));
    }
    // The action belongs to the port and not to a storm type, so it is set once, after the loop.
    SYS_ERR_CHK(kel_rate_stormControlAction_set(lport, defaults.stormCtrlAction));
    return SYS_ERR_OK;
}

// Each rate is written before its own enable, for the port and then for every queue. A default of
// KEL_RATE_FULL_SPEED may be passed on, since the setters replace it by a rate that suits the
// port.
sys_err_t _kel_rate_bandwidthDflt_set(u32 lport, const kel_rate_portDflt_t &defaults)
{
    // FE ports have an egress default of their own; all other types share egrRate.
    u32 egrRate = sys_port_lPort2Type_ret(lport) == SYS_PORT_TYPE_FE ? defaults.egrRateFe : defaults.egrRate;

    SYS_ERR_CHK(kel_rate_igrBandwidthCtrlRate_set(lport, defaults.igrRate));
    SYS_ERR_CHK(kel_rate_igrBandwidthCtrlEnable_set(lport, defaults.igrEnable));
    SYS_ERR_CHK(kel_rate_egrBandwidthCtrlRate_set(lport, egrRate));
    SYS_ERR_CHK(kel_rate_egrBandwidthCtrlEnable_set(lport, defaults.egrEnable));
    // Each queue gets the rate of the whole port, so the queue defaults hold no queue below what
    // the port itself may send.
    for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++) {
        SYS_ERR_CHK(kel_rate_egrQueueCtrlRate_set(lport, queue, egrRate));
        SYS_ERR_CHK(kel_rate_egrQueueCtrlEnable_set(lport, queue, defaults.queueEnable));
    }
    return SYS_ERR_OK;
}

int _rate_info_dump(seq_file *file)
{
    u32 ingress = SYS_DISABLED, egress = SYS_DISABLED;

    SYS_ERR_CHK(kel_rate_igrBandwidthCtrlIncludeIfg_get(&ingress));
    os_seq_printf(file, "Ingress IFG: %s\n", ingress == SYS_ENABLED ? "Enabled" : "Disabled");
    SYS_ERR_CHK(kel_rate_egrBandwidthCtrlIncludeIfg_get(&egress));
    os_seq_printf(file, "Egress IFG : %s\n", egress == SYS_ENABLED ? "Enabled" : "Disabled");
    os_seq_printf(file, "\n");
    os_seq_printf(file, "LP  I_Exced \n");
    os_seq_printf(file, "--- --------\n");

    // Front ports only, as the flag is read from a chip port and a trunk has none of its own.
    for (u32 lport : front_ports()) {
        u32 exceeded = false;

        os_seq_printf(file, "%-3d ", lport);
        SYS_ERR_CHK(_kel_rate_port_read(lport, &exceeded, qon_rate_portIgrBandwidthCtrlExceed_get));
        os_seq_printf(file, "%-8s \n", exceeded ? "Yes" : "No");
    }
    return SYS_ERR_OK;
}

// One column of "rate/port". `where` is a port, or a port and a queue.
template <typename Getter, typename... Where>
sys_err_t _rate_limit_dump(seq_file *file, Getter enable_get, Getter rate_get, Where... where)
{
    // The arguments in `where` are placed ahead of the output pointer, so one body serves the port
    // getters and the queue getters. The rate is read only for a limit that is on; one that is off
    // shows as "D".
    u32 enable = SYS_DISABLED, kbps = 0;

    SYS_ERR_CHK(enable_get(where..., &enable));
    if (enable == SYS_ENABLED) {
        SYS_ERR_CHK(rate_get(where..., &kbps));
        os_seq_printf(file, "%-8u ", kbps);
    } else {
        os_seq_printf(file, "%-8s ", "D");
    }
    return SYS_ERR_OK;
}

int _rate_port_dump(seq_file *file)
{
    // The headings are fixed text for Q0 to Q7, while the rows run to KEL_QOS_QUEUES, so the two
    // must change together. Each column is eight characters and a space, which 10000000 kbit/s
    // just fills.
    os_seq_printf(file,
                  "LP  Ingress  Egress   Q0       Q1       Q2       Q3       Q4       Q5       Q6       Q7      \n");
    os_seq_printf(file,
                  "--- -------- -------- -------- -------- -------- -------- -------- -------- -------- --------\n");

    for (u32 lport : front_ports()) {
        os_seq_printf(file, "%-3d ", lport);
        SYS_ERR_CHK(
            _rate_limit_dump(file, kel_rate_igrBandwidthCtrlEnable_get, kel_rate_igrBandwidthCtrlRate_get, lport));
        SYS_ERR_CHK(
            _rate_limit_dump(file, kel_rate_egrBandwidthCtrlEnable_get, kel_rate_egrBandwidthCtrlRate_get, lport));
        for (u32 queue = 0; queue < KEL_QOS_QUEUES; queue++)
            SYS_ERR_CHK(
                _rate_limit_dump(file, kel_rate_egrQueueCtrlEnable_get, kel_rate_egrQueueCtrlRate_get, lport, queue));
        os_seq_printf(file, "\n");
    }
    return SYS_ERR_OK;
}

// The directory stands ahead of the files whose paths lie in it.
constexpr os_proc_entry proc_entries[] = {
    sys_proc_dir("rate"),
    sys_proc_file("rate/port", _rate_port_dump),
    sys_proc_file("rate/info", _rate_info_dump),
};

} // namespace

// The views are created last, so they appear only once storm control, the VLAN limits and the
// trunk part have started. If one of those fails, the rest are not started and no view is created.
// The port defaults are not set here; that is left to kel_rate_portDflt_init.
sys_err_t kel_rate_init()
{
    SYS_ERR_CHK(_kel_rate_storm_init());
    SYS_ERR_CHK(_kel_rate_vlan_init());
    SYS_ERR_CHK(_kel_rate_trunk_init());
    sys_proc_create(proc_entries);
    return SYS_ERR_OK;
}

// A port gets its storm defaults and then its bandwidth defaults before the next port is begun.
// After a failure the earlier ports keep their new settings and the later ones are untouched.
sys_err_t kel_rate_portDflt_init(kel_rate_portDflt_t defaults)
{
    for (u32 lport : logic_ports()) {
        if (sys_err_t err = _kel_rate_stormDflt_set(lport, defaults))
            return err;
        if (sys_err_t err = _kel_rate_bandwidthDflt_set(lport, defaults))
            return err;
    }
    return SYS_ERR_OK;
}
