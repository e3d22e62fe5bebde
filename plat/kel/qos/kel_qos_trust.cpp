// The QoS mode, what the ports trust, and the maps from priorities to queues.
#include <algorithm>

#include "plat/common/sys_notifier.h"
#include "plat/kel/qos/kel_qos_adv.h"
#include "plat/kel/qos/kel_qos_private.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

u32 g_qos_mode = KEL_QOS_MODE_UNSET;
// What the chip refused of the last mode change, which the same mode asked again finishes: advanced QoS's part, or the
// ports' trust. Advanced QoS's part, outside advanced mode, deletes what advanced QoS holds, so once done it is not
// done again for the ports, lest it delete what was made since. Changed under g_vlan_lock.
bool g_qos_modeHandOverOwed, g_qos_modePortsOwed;

u32 g_qos_portTrustType[SYS_MAX_LOGIC_PORTS];
u32 g_qos_portTrustEnable[SYS_MAX_LOGIC_PORTS];
u32 g_qos_portCos[SYS_MAX_LOGIC_PORTS];
// The trust that each port was last programmed with, by whichever mode: what its chip ports select, and for a trunk
// member, whose chip ports select what its trunk was given, what it has as its own. Changed under g_qos_lock.
u32 g_qos_portTrustInForce[SYS_MAX_LOGIC_PORTS];

u32 g_qos_cos2Queue[KEL_QOS_COS_VALUES];
u32 g_qos_queue2Cos[KEL_QOS_QUEUES]; // the CoS that was last mapped to the queue

// What the chip's remap tables are loaded from.
u8 g_qos_inner1pPriRemapGroup[KEL_QOS_COS_VALUES];
u8 g_qos_outer1pPriRemapGroup[KEL_QOS_COS_VALUES]; // the same for both values of DEI
u8 g_qos_dscpPriRemapGroup[KEL_QOS_GROUP_END][KEL_QOS_DSCP_VALUES];

constexpr kel_qos_ipGroup_t NO_IP_GROUP = KEL_QOS_GROUP_END;

struct trust_t {
    kel_qos_selGroup_t selection;
    kel_qos_ipGroup_t ipGroup;
    bool trustsCos;
};

// By kel_qos_trustType_t.
constexpr trust_t trusts[KEL_QOS_TRUST_END] = {
    {KEL_QOS_SEL_NONE, NO_IP_GROUP, false},      {KEL_QOS_SEL_COS, NO_IP_GROUP, true},
    {KEL_QOS_SEL_IP, KEL_QOS_GROUP_DSCP, false}, {KEL_QOS_SEL_COS_DSCP, KEL_QOS_GROUP_DSCP, true},
    {KEL_QOS_SEL_IP, KEL_QOS_GROUP_IPP, false},
};

bool _kel_qos_isOn_ret()
{
    return sys_read_once(g_qos_mode) != KEL_QOS_MODE_OFF;
}

bool _kel_qos_portIsSkipped_ret(u32 lport)
{
    u32 role = sys_trunk_portRole_ret(lport);

    return role == KEL_TRUNK_ROLE_MEMBER || role == KEL_TRUNK_ROLE_TRUNK_EMPTY;
}

// What the basic modes give a port to trust.
u32 _kel_qos_basicTrust_ret(u32 lport)
{
    return _kel_qos_isOn_ret() ? sys_read_once(g_qos_portTrustType[lport]) : KEL_QOS_TRUST_NONE;
}

// How the chip writes of one programming meet a failure. A command stops at the first, which its caller hears of; a
// trunk observer, whose result the notifier drops, makes every other write all the same and keeps the first failure.
struct writes_t {
    bool toEnd;
    sys_err_t first = SYS_ERR_OK;

    // Whether the programming goes on.
    bool made(sys_err_t err)
    {
        if (err && !first)
            first = err;
        return toEnd || !err;
    }
};

// Gives every chip port of a logical port the same value.
bool _kel_qos_chipPorts_write(writes_t &writes, u32 lport, qon_err_t (*write)(u32 unit, u32 port, u32 value), u32 value,
                              sys_site_t site = sys_site_t::here())
{
    sys_physic_portmask_t chipPorts;

    if (sys_err_t err = sys_logic_port_to_physic_portmask(lport, &chipPorts))
        return writes.made(sys_check_err(err, site));
    for (u32 port : chipPorts)
        if (!writes.made(sys_check_xlate(write(SYS_UNIT, port, value), site)))
            return false;
    return true;
}

sys_err_t _kel_qos_dscpRemap_apply(kel_qos_ipGroup_t group)
{
    for (u32 dscp = 0; dscp < KEL_QOS_DSCP_VALUES; dscp++)
        SYS_ERR_XLATE_CHK(
            qon_qos_priRemap_set(SYS_UNIT, QON_QOS_PRI_DSCP, {.dscp = dscp}, g_qos_dscpPriRemapGroup[group][dscp]));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_inner1pRemap_apply()
{
    for (u32 cos = 0; cos < KEL_QOS_COS_VALUES; cos++)
        SYS_ERR_XLATE_CHK(
            qon_qos_priRemap_set(SYS_UNIT, QON_QOS_PRI_INNER_TAG, {.tag = {0, cos}}, g_qos_inner1pPriRemapGroup[cos]));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_outer1pRemap_apply()
{
    for (u32 cos = 0; cos < KEL_QOS_COS_VALUES; cos++)
        for (u32 dei = 0; dei < QON_QOS_DEI_VALUES; dei++)
            SYS_ERR_XLATE_CHK(qon_qos_priRemap_set(SYS_UNIT, QON_QOS_PRI_OUTER_TAG, {.tag = {dei, cos}},
                                                   g_qos_outer1pPriRemapGroup[cos]));
    return SYS_ERR_OK;
}

// Gives a run of DSCPs a queue. The chip hears of it only when some chip port goes by that map now: a trunk's members
// go by the trust of their trunk.
sys_err_t _kel_qos_dscpPriRemapGroup_set(kel_qos_ipGroup_t group, u32 first, u32 count, u32 queue)
{
    KEL_QOS_QUEUE_CHK(queue);
    SYS_LOCK(g_vlan_lock);
    SYS_LOCK(g_qos_lock);

    std::fill_n(&g_qos_dscpPriRemapGroup[group][first], count, u8(queue));
    for (u32 lport : logic_ports()) {
        u32 type = g_qos_portTrustInForce[lport];

        if (!_kel_qos_portIsSkipped_ret(lport) && type < KEL_QOS_TRUST_END && trusts[type].ipGroup == group)
            return _kel_qos_dscpRemap_apply(group);
    }
    return SYS_ERR_OK;
}

bool _kel_qos_portQueue_write(writes_t &writes, u32 lport, u32 queue)
{
    const u32 priority = kel_chip_is_vardo() ? g_qos_queue2Cos[queue] : queue;

    if (!_kel_qos_portIsSkipped_ret(lport) &&
        !_kel_qos_chipPorts_write(writes, lport, _kel_qos_portPriority_write, priority))
        return false;
    // Also for a port that is skipped, which is given it when it leaves its trunk or its trunk gains members.
    _kel_qos_portPriority_store(lport, priority);
    return true;
}

sys_err_t _kel_qos_portQueue_set(u32 lport, u32 queue)
{
    writes_t writes{.toEnd = false};

    _kel_qos_portQueue_write(writes, lport, queue);
    return writes.first;
}

// Whether the port's queue is to follow its default CoS: by the trust that the port has in force, not what it keeps
// for basic mode.
bool _kel_qos_portFollowsCos_ret(u32 lport)
{
    return g_qos_portTrustInForce[lport] != KEL_QOS_TRUST_NONE && _kel_qos_isOn_ret();
}

qon_qos_dfltPriSource_t _kel_qos_dfltPriSource_ret(const trust_t &trust)
{
    if (!trust.trustsCos)
        return QON_QOS_DFLT_PRI_INTERNAL;
    if (kel_chip_is_vardo())
        return QON_QOS_DFLT_PRI_VARDO_COS;
    return kel_chip_is_selko() ? QON_QOS_DFLT_PRI_SELKO_COS : QON_QOS_DFLT_PRI_BRUNA_COS;
}

// A port in tunnel mode keeps the outer tag's default priority that the tunnel gave it, from the inner tag.
bool _kel_qos_portSources_write(writes_t &writes, u32 lport, const trust_t &trust, bool tunnels)
{
    if (!_kel_qos_chipPorts_write(writes, lport, qon_qos_portPriSelGroup_set, trust.selection))
        return false;
    if (trust.ipGroup != NO_IP_GROUP && !writes.made(_kel_qos_dscpRemap_apply(trust.ipGroup)))
        return false;
    if (!tunnels && !_kel_qos_chipPorts_write(writes, lport, qon_qos_portOuter1pDfltPriSrcSel_set,
                                              _kel_qos_dfltPriSource_ret(trust)))
        return false;
    if (trust.selection == KEL_QOS_SEL_NONE || kel_chip_is_vardo())
        return true;

    // These entries serve the whole chip, and stay so until the CoS map is next set.
    u32 cos = g_qos_portCos[lport];
    u32 queue = trust.trustsCos ? g_qos_cos2Queue[cos] : 0;
    for (u32 dei : {1u, 0u})
        if (!writes.made(
                sys_check_xlate(qon_qos_priRemap_set(SYS_UNIT, QON_QOS_PRI_OUTER_TAG, {.tag = {dei, cos}}, queue))))
            return false;
    return true;
}

// Whatever the port's VLAN mode. The type becomes the port's trust in force. An unknown type counts as trusting, and
// leaves the sources as they are. A skipped port only has its queue stored.
sys_err_t _kel_qos_portTrust_write(writes_t writes, u32 lport, u32 type, bool tunnels)
{
    g_qos_portTrustInForce[lport] = type;
    if (type < KEL_QOS_TRUST_END && !_kel_qos_portIsSkipped_ret(lport) &&
        !_kel_qos_portSources_write(writes, lport, trusts[type], tunnels))
        return writes.first;

    if (type != KEL_QOS_TRUST_NONE && _kel_qos_isOn_ret())
        _kel_qos_portQueue_write(writes, lport, g_qos_cos2Queue[g_qos_portCos[lport]]);
    else if (type == KEL_QOS_TRUST_NONE && !kel_chip_is_vardo())
        _kel_qos_portQueue_write(writes, lport, 0);
    return writes.first;
}

void _kel_qos_portTrust_store(u32 lport, u32 type)
{
    sys_write_once(g_qos_portTrustType[lport], type);
    sys_write_once(g_qos_portTrustEnable[lport], type != KEL_QOS_TRUST_NONE);
}

// On vardo, where the chip has a port's queue as a CoS, a port that follows its default CoS and that the chip has as a
// CoS about to leave its queue stays there, by another CoS that still goes there where one does. It is done before the
// maps change, so that the same change asked again after a refusal finds those ports still to do.
sys_err_t _kel_qos_cosLeaving_keep(u32 cos, u32 queue)
{
    const u32 left = g_qos_cos2Queue[cos];
    u32 kept = 0;

    while (kept < KEL_QOS_COS_VALUES && (kept == cos || g_qos_cos2Queue[kept] != left))
        kept++;
    if (left == queue || kept == KEL_QOS_COS_VALUES)
        return SYS_ERR_OK;
    // A port given the queue that the CoS leaves is written as one that still goes there.
    if (g_qos_queue2Cos[left] == cos)
        g_qos_queue2Cos[left] = kept;
    if (!kel_chip_is_vardo())
        return SYS_ERR_OK;
    for (u32 lport : logic_ports())
        if (g_qos_portCos[lport] != cos && _kel_qos_portFollowsCos_ret(lport) &&
            _kel_qos_portPriority_ret(lport) == cos)
            SYS_ERR_CHK(_kel_qos_portQueue_set(lport, left));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_cosQueue_apply(u32 cos, u32 queue)
{
    SYS_LOCK(g_qos_lock);

    SYS_ERR_CHK(_kel_qos_cosLeaving_keep(cos, queue));
    g_qos_inner1pPriRemapGroup[cos] = u8(queue);
    SYS_ERR_CHK(_kel_qos_inner1pRemap_apply());
    g_qos_outer1pPriRemapGroup[cos] = u8(queue);
    SYS_ERR_CHK(_kel_qos_outer1pRemap_apply());

    sys_write_once(g_qos_cos2Queue[cos], queue);
    g_qos_queue2Cos[queue] = cos;
    for (u32 lport : logic_ports())
        if (g_qos_portCos[lport] == cos && _kel_qos_portFollowsCos_ret(lport))
            SYS_ERR_CHK(_kel_qos_portQueue_set(lport, queue));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_port_read(const u32 (&table)[SYS_MAX_LOGIC_PORTS], u32 lport, u32 *value)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(value);

    *value = sys_read_once(table[lport]);
    return SYS_ERR_OK;
}

} // namespace

void _kel_qos_trust_init()
{
    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;

        if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) == SYS_ERR_OK)
            SYS_ERR_XLATE(qon_qos_portPriSelGroup_set(phys.unit, phys.port, trusts[KEL_QOS_TRUST_NONE].selection));
    }
    SYS_ERR_NORET(_kel_qos_dscpRemap_apply(KEL_QOS_GROUP_DSCP));
    SYS_ERR_NORET(_kel_qos_inner1pRemap_apply());
    SYS_ERR_NORET(_kel_qos_outer1pRemap_apply());
}

sys_err_t kel_qos_mode_set(u32 mode)
{
    // Advanced QoS takes its own lock before g_qos_lock, so it is this one that keeps two changes apart.
    SYS_LOCK(g_vlan_lock);
    if (sys_exchange(g_qos_mode, mode) != mode)
        g_qos_modeHandOverOwed = g_qos_modePortsOwed = true;
    if (g_qos_modeHandOverOwed) {
        SYS_ERR_CHK(kel_qos_advMode_set(mode));
        g_qos_modeHandOverOwed = false;
    }

    // Every port is programmed, whatever fails before it, and the first failure is returned.
    sys_firstErr_t first;
    if (g_qos_modePortsOwed && (mode == KEL_QOS_MODE_OFF || mode == KEL_QOS_MODE_BASIC)) {
        SYS_LOCK(g_qos_lock);
        for (u32 lport : logic_ports())
            first.note(_kel_qos_portTrustType_set(lport, mode == KEL_QOS_MODE_BASIC ? g_qos_portTrustType[lport]
                                                                                    : KEL_QOS_TRUST_NONE));
    }
    g_qos_modePortsOwed = first.code != SYS_ERR_OK;
    return first.code;
}

sys_err_t kel_qos_mode_get(u32 *mode)
{
    SYS_NULL_CHK(mode);

    *mode = sys_read_once(g_qos_mode);
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_portTrustType_set(u32 lport, u32 type, kel_qos_trustBy_t by)
{
    u32 vlanMode;

    SYS_ERR_CHK(kel_vlan_portAdminMode_get(lport, &vlanMode));
    const bool tunnels = vlanMode == KEL_VLAN_MODE_TUNNEL;
    if (tunnels && by != KEL_QOS_TRUST_BY_MEMBERSHIP)
        return SYS_ERR_OK;
    SYS_LOCK(g_qos_lock);
    return _kel_qos_portTrust_write({.toEnd = by != KEL_QOS_TRUST_BY_COMMAND}, lport, type, tunnels);
}

sys_err_t kel_qos_portTrustType_set(u32 lport, u32 type)
{
    SYS_LPORT_CHK(lport);
    // Whether a port is programmed depends on its VLAN mode and its trunk role, which must not change meanwhile.
    SYS_LOCK(g_vlan_lock);
    SYS_LOCK(g_qos_lock);

    _kel_qos_portTrust_store(lport, type);
    return _kel_qos_portTrustType_set(lport, type);
}

sys_err_t kel_qos_portTrustType_get(u32 lport, u32 *type)
{
    return _kel_qos_port_read(g_qos_portTrustType, lport, type);
}

sys_err_t kel_qos_trustType_set(u32 type)
{
    SYS_LOCK(g_vlan_lock);
    SYS_LOCK(g_qos_lock);

    for (u32 lport : logic_ports()) {
        if (g_qos_portTrustEnable[lport]) {
            SYS_ERR_CHK(_kel_qos_portTrustType_set(lport, type));
            sys_write_once(g_qos_portTrustType[lport], type);
        }
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_portTrust_reapply(u32 lport)
{
    if (sys_read_once(g_qos_mode) == KEL_QOS_MODE_ADVANCED)
        return SYS_ERR_OK;
    SYS_LOCK(g_qos_lock);
    return _kel_qos_portTrustType_set(lport, _kel_qos_basicTrust_ret(lport), KEL_QOS_TRUST_BY_MEMBERSHIP);
}

sys_err_t kel_qos_portVlanTunnel_set(u32 lport, u32 enable)
{
    u32 vlanMode, type;

    SYS_LPORT_CHK(lport);
    if (enable == SYS_ENABLED)
        return sys_trunk_skip_ok(
            _kel_qos_port_write(lport, qon_qos_portOuter1pDfltPriSrcSel_set, QON_QOS_DFLT_PRI_INNER_TAG));

    // The VLAN database stores the new mode only after this call, so a port that it still has in tunnel mode is
    // leaving it. Such a port has missed whatever its trust, the QoS mode or advanced QoS became meanwhile, and is
    // programmed as one that never entered the mode. Any other change of VLAN mode leaves trust and queue alone.
    SYS_ERR_CHK(kel_vlan_portAdminMode_get(lport, &vlanMode));
    if (vlanMode != KEL_VLAN_MODE_TUNNEL)
        return SYS_ERR_OK;

    // In advanced mode the port gets what advanced QoS gives every port, whatever its own trust. The stored trust
    // stays as configured: a port that the global type gave type 0 keeps its trust on.
    if (sys_read_once(g_qos_mode) == KEL_QOS_MODE_ADVANCED)
        SYS_ERR_CHK(kel_qos_portAdvTrust_get(lport, &type));
    else
        type = _kel_qos_basicTrust_ret(lport);
    SYS_LOCK(g_qos_lock);
    return _kel_qos_portTrust_write({.toEnd = false}, lport, type, false);
}

sys_err_t kel_qos_portQueue_set(u32 lport, u32 queue)
{
    SYS_LPORT_CHK(lport);
    KEL_QOS_QUEUE_CHK(queue);
    SYS_LOCK(g_qos_lock);

    return _kel_qos_portQueue_set(lport, queue);
}

sys_err_t kel_qos_portCos_set(u32 lport, u32 cos)
{
    SYS_LPORT_CHK(lport);
    KEL_QOS_COS_CHK(cos);
    SYS_LOCK(g_qos_lock);

    if (_kel_qos_portFollowsCos_ret(lport))
        SYS_ERR_CHK(_kel_qos_portQueue_set(lport, g_qos_cos2Queue[cos]));
    sys_write_once(g_qos_portCos[lport], cos);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_portCos_get(u32 lport, u32 *cos)
{
    return _kel_qos_port_read(g_qos_portCos, lport, cos);
}

sys_err_t kel_qos_cosQueue_set(u32 cos, u32 queue)
{
    KEL_QOS_COS_CHK(cos);
    KEL_QOS_QUEUE_CHK(queue);

    if (sys_err_t err = _kel_qos_cosQueue_apply(cos, queue))
        return err;

    kel_qos_event_t event{queue, cos};
    SYS_ERR_CHK(sys_notifier_event_dispatcher(SYS_NT_QOS, SYS_NT_QOS_COS2QUEUE_CHG, &event));
    return SYS_ERR_OK;
}

sys_err_t kel_qos_cosQueue_get(u32 cos, u32 *queue)
{
    KEL_QOS_COS_CHK(cos);
    SYS_NULL_CHK(queue);

    *queue = sys_read_once(g_qos_cos2Queue[cos]);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_dscpQueue_set(u32 dscp, u32 queue)
{
    KEL_QOS_DSCP_CHK(dscp);
    return _kel_qos_dscpPriRemapGroup_set(KEL_QOS_GROUP_DSCP, dscp, 1, queue);
}

sys_err_t kel_qos_ippQueue_set(u32 ipp, u32 queue)
{
    KEL_QOS_IPP_CHK(ipp);
    return _kel_qos_dscpPriRemapGroup_set(KEL_QOS_GROUP_IPP, ipp * KEL_QOS_DSCPS_PER_IPP, KEL_QOS_DSCPS_PER_IPP, queue);
}
