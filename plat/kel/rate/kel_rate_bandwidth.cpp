// Bandwidth control of the ports, of their queues and of the CPU port.
#include <tov/qos.h>

#include "plat/kel/rate/kel_rate_private.h"

// The condition is the one that fails: both ends of the range are accepted, and 0 is refused, so a
// limit is lifted by its enable and not by its rate. KEL_RATE_FULL_SPEED passes as the upper end.
// The argument is evaluated twice and must have no side effects.
#define KEL_RATE_RANGE_CHK(rate) \
    SYS_PARAM_CHK((rate) < KEL_RATE_UNIT_KBPS || (rate) > KEL_RATE_FULL_SPEED, SYS_ERR_OUT_OF_RANGE)

// For functions that return sys_err_t, since a failed check returns from the caller. The loop
// makes the two checks one statement, also after an if without braces.
#define KEL_RATE_QUEUE_CHK(lport, queue)                                \
    do {                                                                \
        SYS_LPORT_CHK(lport);                                           \
        SYS_PARAM_CHK((queue) >= KEL_QOS_QUEUES, SYS_ERR_QOS_QUEUE_ID); \
    } while (0)

namespace {

// Nominal port speeds in kbit/s, which stand in for KEL_RATE_FULL_SPEED before the conversion to
// chip units.
constexpr u32 KBPS_FE = 100'000;
constexpr u32 KBPS_GE = 1'000'000;
constexpr u32 KBPS_10G = 10'000'000;

// Unlike ingress, egress leaves a 2.5G port and a trunk unlimited.
u32 _kel_rate_egrUnits_ret(u32 lport, u32 kbps)
{
    // Only the full speed value depends on the port: FE gives 100000, GE gives 1000000 and any
    // other type 10000000. Every other rate goes to the conversion as it is.
    if (kbps == KEL_RATE_FULL_SPEED) {
        u32 type = sys_port_lPort2Type_ret(lport);
        kbps = type == SYS_PORT_TYPE_FE ? KBPS_FE : type == SYS_PORT_TYPE_GE ? KBPS_GE : KBPS_10G;
    }
    return kel_rate_kbps2Units_ret(kbps);
}

// The common path of the ingress and egress switches. The key is 0 because these limits exist once
// for each port; only the queue limits use it, for the queue.
sys_err_t _kel_rate_portEnable_write(u32 lport, kel_rate_limit_t limit, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    return _kel_rate_limit_set(lport, limit, 0, enable);
}

// The result is a whole number of chip units, so it can differ from the rate that was set: one and
// three quarter units are rounded to 2 when set and read back as two units. After an error *kbps
// is left as it was.
sys_err_t _kel_rate_kbps_read(u32 lport, kel_rate_limit_t limit, u32 key, u32 *kbps)
{
    u32 units = 0;

    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(kbps);
    if (sys_err_t err = _kel_rate_limit_get(lport, limit, key, &units))
        return err;
    *kbps = units * KEL_RATE_UNIT_KBPS;
    return SYS_ERR_OK;
}

} // namespace

// What full speed means for ingress. The range test comes first, so that the type is looked up
// only for a number below the count of logical ports. A trunk gets 10000000 if the board has at
// least one 10G port, else 1000000.
u32 _kel_rate_maxRate_ret(u32 lport)
{
    // A trunk can have any of the board's ports, and its type tells none of their speeds.
    if (lport >= sys_logic_port_num_ret() || sys_port_isTrunk_ret(lport))
        return sys_port_lPortTypeNum_ret(SYS_PORT_TYPE_10G) ? KBPS_10G : KBPS_GE;

    // Types other than FE and 10G count as GE here, 2.5G included, whereas the egress conversion
    // gives those other types the 10G rate.
    u32 type = sys_port_lPort2Type_ret(lport);
    return type == SYS_PORT_TYPE_FE ? KBPS_FE : type == SYS_PORT_TYPE_10G ? KBPS_10G : KBPS_GE;
}

// The setting holds for a whole module of the chip, not for a port, so it bypasses the limits kept
// for each port.
sys_err_t _kel_rate_includeIfg_set(qon_rate_module_t module, u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_ERR_XLATE_CHK(qon_rate_includeIfg_set(SYS_UNIT, module, enable));
    return SYS_ERR_OK;
}

sys_err_t _kel_rate_includeIfg_get(qon_rate_module_t module, u32 *enable)
{
    SYS_NULL_CHK(enable);
    SYS_ERR_XLATE_CHK(qon_rate_includeIfg_get(SYS_UNIT, module, enable));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_igrBandwidthCtrlEnable_set(u32 lport, u32 enable)
{
    return _kel_rate_portEnable_write(lport, KEL_RATE_LIMIT_IGR_ENABLE, enable);
}

sys_err_t kel_rate_igrBandwidthCtrlEnable_get(u32 lport, u32 *enable)
{
    return _kel_rate_limit_get(lport, KEL_RATE_LIMIT_IGR_ENABLE, 0, enable);
}

// The range is checked on the value as given, before full speed is replaced. On an FE port full
// speed becomes 100000 kbit/s, and only the converted units are passed on.
sys_err_t kel_rate_igrBandwidthCtrlRate_set(u32 lport, u32 kbps)
{
    SYS_LPORT_CHK(lport);
    KEL_RATE_RANGE_CHK(kbps);

    u32 units = kel_rate_kbps2Units_ret(kbps == KEL_RATE_FULL_SPEED ? _kel_rate_maxRate_ret(lport) : kbps);
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_IGR_RATE, 0, units);
}

sys_err_t kel_rate_igrBandwidthCtrlRate_get(u32 lport, u32 *kbps)
{
    return _kel_rate_kbps_read(lport, KEL_RATE_LIMIT_IGR_RATE, 0, kbps);
}

sys_err_t kel_rate_igrBandwidthCtrlIncludeIfg_set(u32 enable)
{
    return _kel_rate_includeIfg_set(QON_RATE_MODULE_INGRESS, enable);
}

sys_err_t kel_rate_igrBandwidthCtrlIncludeIfg_get(u32 *enable)
{
    return _kel_rate_includeIfg_get(QON_RATE_MODULE_INGRESS, enable);
}

sys_err_t kel_rate_egrBandwidthCtrlEnable_set(u32 lport, u32 enable)
{
    return _kel_rate_portEnable_write(lport, KEL_RATE_LIMIT_EGR_ENABLE, enable);
}

sys_err_t kel_rate_egrBandwidthCtrlEnable_get(u32 lport, u32 *enable)
{
    return _kel_rate_limit_get(lport, KEL_RATE_LIMIT_EGR_ENABLE, 0, enable);
}

// Differs from ingress only in what full speed becomes: a trunk gets the 10G rate here even on a
// board without 10G ports.
sys_err_t kel_rate_egrBandwidthCtrlRate_set(u32 lport, u32 kbps)
{
    SYS_LPORT_CHK(lport);
    KEL_RATE_RANGE_CHK(kbps);
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_EGR_RATE, 0, _kel_rate_egrUnits_ret(lport, kbps));
}

// Full speed is not given back as such: an FE port set to it reads as 100000, rounded to the
// chip's unit.
sys_err_t kel_rate_egrBandwidthCtrlRate_get(u32 lport, u32 *kbps)
{
    return _kel_rate_kbps_read(lport, KEL_RATE_LIMIT_EGR_RATE, 0, kbps);
}

sys_err_t kel_rate_egrBandwidthCtrlIncludeIfg_set(u32 enable)
{
    return _kel_rate_includeIfg_set(QON_RATE_MODULE_EGRESS, enable);
}

sys_err_t kel_rate_egrBandwidthCtrlIncludeIfg_get(u32 *enable)
{
    return _kel_rate_includeIfg_get(QON_RATE_MODULE_EGRESS, enable);
}

// The queue serves as the key of the limit, so each queue of a port is switched on its own.
sys_err_t kel_rate_egrQueueCtrlEnable_set(u32 lport, u32 queue, u32 enable)
{
    KEL_RATE_QUEUE_CHK(lport, queue);
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_QUEUE_ENABLE, queue, enable);
}

sys_err_t kel_rate_egrQueueCtrlEnable_get(u32 lport, u32 queue, u32 *enable)
{
    KEL_RATE_QUEUE_CHK(lport, queue);
    return _kel_rate_limit_get(lport, KEL_RATE_LIMIT_QUEUE_ENABLE, queue, enable);
}

// Full speed for a queue is that of its port, by the same conversion as the port's egress rate.
sys_err_t kel_rate_egrQueueCtrlRate_set(u32 lport, u32 queue, u32 kbps)
{
    KEL_RATE_QUEUE_CHK(lport, queue);
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_QUEUE_RATE, queue, _kel_rate_egrUnits_ret(lport, kbps));
}

sys_err_t kel_rate_egrQueueCtrlRate_get(u32 lport, u32 queue, u32 *kbps)
{
    KEL_RATE_QUEUE_CHK(lport, queue);
    return _kel_rate_kbps_read(lport, KEL_RATE_LIMIT_QUEUE_RATE, queue, kbps);
}

// QON_RATE_MODE_PACKETS is the highest mode accepted.
sys_err_t kel_rate_cpuEgrBandwidthCtrlRateMode_set(u32 mode)
{
    SYS_PARAM_CHK(mode > QON_RATE_MODE_PACKETS, SYS_ERR_INPUT);
    SYS_ERR_XLATE_CHK(qon_rate_cpuEgrBandwidthCtrlRateMode_set(SYS_UNIT, mode));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_cpuEgrBandwidthCtrlRateMode_get(u32 *mode)
{
    return _kel_rate_chip_read(mode, qon_rate_cpuEgrBandwidthCtrlRateMode_get);
}

// Both arguments are checked before the first write, so a rate out of range changes nothing; a
// valid rate is needed to switch the limit off as well. The rate is neither converted to units nor
// replaced when it is KEL_RATE_FULL_SPEED. If its write fails, the new enable stays.
sys_err_t kel_rate_cpuEgrBandwidthCtrl_set(u32 enable, u32 rate)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    KEL_RATE_RANGE_CHK(rate);

    SYS_ERR_XLATE_CHK(qon_rate_portEgrBwCtrlEnable_set(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), enable));
    SYS_ERR_XLATE_CHK(qon_rate_portEgrBwCtrlRate_set(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), rate));
    return SYS_ERR_OK;
}

// The CPU port is written directly as a chip port, without the limits that are kept for logical
// ports.
sys_err_t kel_rate_cpuEgrQueueCtrlEnable_set(u32 queue, u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_PARAM_CHK(queue >= KEL_QOS_QUEUES, SYS_ERR_QOS_QUEUE_ID);

    SYS_ERR_XLATE_CHK(qon_rate_portEgrQueueBwCtrlEnable_set(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), queue, enable));
    return SYS_ERR_OK;
}
