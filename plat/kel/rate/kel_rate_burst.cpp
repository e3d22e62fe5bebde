// Burst sizes. The models differ in which of them are kept for the whole chip and which for each port.
#include "plat/kel/rate/kel_rate_private.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/defdb.h"

// Sets and reads the burst sizes of ingress ports, egress ports and egress queues, for the whole
// chip or for one logical port. A chip-wide value goes straight to an SDK call, while a port's
// goes through _kel_rate_limit_set, which also keeps it for trunk changes. Where a model test
// finds that the chip lacks a burst, the call returns SYS_ERR_OK and leaves the chip alone. The
// chip-wide ingress setter joins both ways: on chips that hold that burst by port, it writes the
// front ports one by one and updates the kept values itself.
#define KEL_RATE_BURST_CHK(burst)                                                                       \
    SYS_PARAM_CHK((burst) < defdb_val_ret(DEFDB_BURST_MIN) || (burst) > defdb_val_ret(DEFDB_BURST_MAX), \
                  SYS_ERR_OUT_OF_RANGE)

namespace {

bool _kel_rate_hasChipIgrBurst_ret()
{
    return kel_chip_is_vardo() || kel_chipId_ret() == KEL_CHIP_ID_X3A;
}

bool _kel_rate_hasChipQueueBurst_ret()
{
    return kel_chip_is_hov() || kel_chipId_ret() == KEL_CHIP_ID_X3A;
}

// A trunk member's cannot be read on its own, as it cannot be written so.
sys_err_t _kel_rate_portBurst_read(u32 lport, kel_rate_limit_t limit, u32 key, u32 *burst)
{
    // The same answer that _kel_rate_limit_set gives for a member's burst. The trunk itself
    // passes, and reads back what it was given.
    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_TRUNK_MEMBER_SKIP;
    return _kel_rate_limit_get(lport, limit, key, burst);
}

} // namespace

bool _kel_rate_hasPortIgrBurst_ret()
{
    return kel_chip_is_selko() || kel_chipId_ret() == KEL_CHIP_ID_X3B;
}

qon_err_t _kel_rate_igrBurst_write(u32 unit, u32 port, u32, const u32 *words)
{
    const qon_rate_igrBurst_t pair{words[0], words[1]};

    return qon_rate_portIgrBwCtrlBurstSize_set(unit, port, &pair);
}

qon_err_t _kel_rate_igrBurst_read(u32 unit, u32 port, u32, u32 *words)
{
    qon_rate_igrBurst_t pair;
    qon_err_t err = qon_rate_portIgrBwCtrlBurstSize_get(unit, port, &pair);

    // On failure words stays as the caller had it. High then low must match the order in which
    // _kel_rate_igrBurst_write fills the pair, or a kept start value would be written back
    // swapped.
    if (err == QON_ERR_OK) {
        words[0] = pair.high;
        words[1] = pair.low;
    }
    return err;
}

sys_err_t kel_rate_igrBandwidthCtrlBurstSize_set(u32 burst)
{
    // Checked before the model, so a burst out of range is refused even where nothing would be
    // written. Both bounds are themselves accepted.
    KEL_RATE_BURST_CHK(burst);

    if (_kel_rate_hasChipIgrBurst_ret()) {
        SYS_ERR_XLATE_CHK(qon_rate_igrPortBwCtrlBurstSize_set(SYS_UNIT, burst));
    } else if (_kel_rate_hasPortIgrBurst_ret()) {
        // Every port is given it, trunks too, so that their members go on to hold it.
        const u32 pair[KEL_RATE_IGR_BURST_WORDS] = {burst, burst};
        // Held over the chip writes and the kept values together, so that no port joins or leaves
        // a trunk between the two.
        SYS_LOCK(g_vlan_lock);

        for (u32 lport : front_ports()) {
            sys_physic_port_t phys;

            if (sys_logic_to_physic_port(lport, &phys) != SYS_ERR_OK)
                continue;
            // Written directly, since _kel_rate_limit_set refuses a burst on a trunk member and
            // takes g_vlan_lock itself. A failure returns at once, with the earlier ports already
            // changed.
            SYS_ERR_XLATE_CHK(_kel_rate_igrBurst_write(phys.unit, phys.port, 0, pair));
            _kel_rate_limit_keep(lport, KEL_RATE_LIMIT_IGR_BURST, 0, burst);
        }
        // A trunk has no chip port to write, so only its kept value changes; ports that join later
        // are written with it.
        for (u32 trunk : logic_ports() - front_ports())
            _kel_rate_limit_keep(trunk, KEL_RATE_LIMIT_IGR_BURST, 0, burst);
    }
    return SYS_ERR_OK;
}

sys_err_t kel_rate_igrBandwidthCtrlBurstSize_get(u32 *burst)
{
    SYS_NULL_CHK(burst);

    if (_kel_rate_hasChipIgrBurst_ret()) {
        SYS_ERR_XLATE_CHK(qon_rate_igrPortBwCtrlBurstSize_get(SYS_UNIT, burst));
    } else if (_kel_rate_hasPortIgrBurst_ret()) {
        // Not chip port 0, which the setter never writes on a board that does not use it.
        sys_physic_portmask_t chipPorts;
        sys_logic_portmask_t lports = front_ports();
        u32 pair[KEL_RATE_IGR_BURST_WORDS];

        SYS_ERR_CHK(sys_logic_to_physic_portmask(&lports, &chipPorts));
        // This speaks for one port: after a per-port set, the others may hold something else.
        SYS_ERR_XLATE_CHK(_kel_rate_igrBurst_read(SYS_UNIT, chipPorts.lowest(), 0, pair));
        *burst = pair[0];
    }
    // On a model with neither kind, *burst is left as it was, so the caller should give it a value
    // first.
    return SYS_ERR_OK;
}

sys_err_t kel_rate_portIgrBandwidthCtrlBurstSize_set(u32 lport, u32 burst)
{
    SYS_LPORT_CHK(lport);
    KEL_RATE_BURST_CHK(burst);

    if (!_kel_rate_hasPortIgrBurst_ret())
        return SYS_ERR_OK;
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_IGR_BURST, 0, burst);
}

sys_err_t kel_rate_portIgrBandwidthCtrlBurstSize_get(u32 lport, u32 *burst)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(burst);

    if (!_kel_rate_hasPortIgrBurst_ret())
        return SYS_ERR_OK;
    return _kel_rate_portBurst_read(lport, KEL_RATE_LIMIT_IGR_BURST, 0, burst);
}

sys_err_t kel_rate_egrBandwidthCtrlBurstSize_set(u32 burst)
{
    KEL_RATE_BURST_CHK(burst);
    SYS_ERR_XLATE_CHK(qon_rate_egrPortBwCtrlBurstSize_set(SYS_UNIT, burst));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_egrBandwidthCtrlBurstSize_get(u32 *burst)
{
    return _kel_rate_chip_read(burst, qon_rate_egrPortBwCtrlBurstSize_get);
}

sys_err_t kel_rate_portEgrBandwidthCtrlBurstSize_set(u32 lport, u32 burst)
{
    if (!kel_chip_is_jut())
        return SYS_ERR_OK;
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_EGR_BURST, 0, burst);
}

sys_err_t kel_rate_portEgrBandwidthCtrlBurstSize_get(u32 lport, u32 *burst)
{
    SYS_NULL_CHK(burst);
    return kel_chip_is_jut() ? _kel_rate_limit_get(lport, KEL_RATE_LIMIT_EGR_BURST, 0, burst) : SYS_ERR_OK;
}

sys_err_t kel_rate_egrSysQueueCtrlBurstSize_set(u32 burst)
{
    KEL_RATE_BURST_CHK(burst);

    if (_kel_rate_hasChipQueueBurst_ret())
        SYS_ERR_XLATE_CHK(qon_rate_egrQueueBwCtrlBurstSize_set(SYS_UNIT, burst));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_egrSysQueueCtrlBurstSize_get(u32 *burst)
{
    SYS_NULL_CHK(burst);

    if (_kel_rate_hasChipQueueBurst_ret())
        SYS_ERR_XLATE_CHK(qon_rate_egrQueueBwCtrlBurstSize_get(SYS_UNIT, burst));
    return SYS_ERR_OK;
}

sys_err_t kel_rate_portEgrQueueCtrlBurstSize_set(u32 lport, u32 queue, u32 burst)
{
    if (!kel_chip_is_jut())
        return SYS_ERR_OK;
    // The queue is not checked here: the chip refuses one that it lacks, and _kel_rate_limit_set
    // keeps a value only for keys below KEL_QOS_QUEUES.
    return _kel_rate_limit_set(lport, KEL_RATE_LIMIT_QUEUE_BURST, queue, burst);
}

sys_err_t kel_rate_portEgrQueueCtrlBurstSize_get(u32 lport, u32 queue, u32 *burst)
{
    if (!kel_chip_is_jut())
        return SYS_ERR_OK;
    return _kel_rate_portBurst_read(lport, KEL_RATE_LIMIT_QUEUE_BURST, queue, burst);
}
