// The limits that the chip holds for each port, and how they follow a trunk's members.
//
// Each logical port keeps what was last written through it, or what its chip port held at start. A trunk has no chip
// port of its own; the chip starts all its ports alike, so a trunk starts as the first front port did. A port that
// joins a trunk is written with what the trunk keeps, so that every member limits as the trunk was told, and a port
// that leaves is written with what it keeps itself.
#include <iterator>

#include <tov/qos.h>

#include "plat/common/sys_notifier.h"
#include "plat/kel/rate/kel_rate_private.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

constexpr u32 MOST_KEYS = KEL_QOS_QUEUES;
static_assert(KEL_RATE_STORM_END <= MOST_KEYS);

bool _kel_rate_everyChip_ret()
{
    return true;
}

template <qon_err_t (*Set)(u32, u32, u32)> qon_err_t _kel_rate_unkeyed_set(u32 unit, u32 port, u32, u32 value)
{
    return Set(unit, port, value);
}

template <qon_err_t (*Get)(u32, u32, u32 *)> qon_err_t _kel_rate_unkeyed_get(u32 unit, u32 port, u32, u32 *value)
{
    return Get(unit, port, value);
}

// How the chip holds a limit: for a chip port and a key (a queue, a storm type, or 0 alone), on the chips where `kept`
// says so.
struct kel_rate_limitChip_t {
    qon_err_t (*set)(u32 unit, u32 port, u32 key, u32 value);
    qon_err_t (*get)(u32 unit, u32 port, u32 key, u32 *value);
    u32 keys;
    bool (*kept)();
    bool ofMember; // whether a trunk member can be given it on its own
};

// By kel_rate_limit_t.
constexpr kel_rate_limitChip_t limit_chips[] = {
    {_kel_rate_unkeyed_set<qon_rate_portIgrBwCtrlRate_set>, _kel_rate_unkeyed_get<qon_rate_portIgrBwCtrlRate_get>, 1,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_unkeyed_set<qon_rate_portIgrBwCtrlEnable_set>, _kel_rate_unkeyed_get<qon_rate_portIgrBwCtrlEnable_get>,
     1, _kel_rate_everyChip_ret, true},
    {_kel_rate_unkeyed_set<_kel_rate_igrBurst_write>, _kel_rate_unkeyed_get<_kel_rate_igrBurst_read>, 1,
     _kel_rate_hasPortIgrBurst_ret, false},
    {_kel_rate_unkeyed_set<qon_rate_portEgrBwCtrlRate_set>, _kel_rate_unkeyed_get<qon_rate_portEgrBwCtrlRate_get>, 1,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_unkeyed_set<qon_rate_portEgrBwCtrlEnable_set>, _kel_rate_unkeyed_get<qon_rate_portEgrBwCtrlEnable_get>,
     1, _kel_rate_everyChip_ret, true},
    {_kel_rate_unkeyed_set<qon_rate_portEgrBwCtrlBurstSize_set>,
     _kel_rate_unkeyed_get<qon_rate_portEgrBwCtrlBurstSize_get>, 1, kel_chip_is_jut, false},
    {qon_rate_portEgrQueueBwCtrlRate_set, qon_rate_portEgrQueueBwCtrlRate_get, KEL_QOS_QUEUES, _kel_rate_everyChip_ret,
     true},
    {qon_rate_portEgrQueueBwCtrlEnable_set, qon_rate_portEgrQueueBwCtrlEnable_get, KEL_QOS_QUEUES,
     _kel_rate_everyChip_ret, true},
    {qon_rate_portEgrQueueBwCtrlBurstSize_set, qon_rate_portEgrQueueBwCtrlBurstSize_get, KEL_QOS_QUEUES,
     kel_chip_is_jut, false},
    {qon_rate_portStormCtrlRate_set, qon_rate_portStormCtrlRate_get, KEL_RATE_STORM_END, _kel_rate_everyChip_ret, true},
    {qon_rate_portStormCtrlTypeSel_set, qon_rate_portStormCtrlTypeSel_get, KEL_RATE_STORM_END, _kel_rate_everyChip_ret,
     true},
    {qon_rate_portStormCtrlEnable_set, qon_rate_portStormCtrlEnable_get, KEL_RATE_STORM_END, _kel_rate_everyChip_ret,
     true},
};
static_assert(std::size(limit_chips) == KEL_RATE_LIMITS);

struct kel_rate_portLimits_t {
    u32 value[KEL_RATE_LIMITS][MOST_KEYS];
};

// Written under g_vlan_lock, and at start; the getters read it without.
kel_rate_portLimits_t g_portLimits[SYS_MAX_LOGIC_PORTS];

// On every chip port of a logical port, and on a trunk member's own where the limit allows it.
sys_err_t _kel_rate_limit_write(u32 lport, const kel_rate_limitChip_t &chip, u32 key, u32 value)
{
    auto write = [&](u32 port) { return chip.set(SYS_UNIT, port, key, value); };
    sys_physic_port_t phys;

    if (sys_err_t err = sys_port_chip_apply(lport, write); err != SYS_ERR_TRUNK_MEMBER_SKIP || !chip.ofMember)
        return err;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(write(phys.port));
    return SYS_ERR_OK;
}

// Makes `call(limit, key)` for every limit and key that this chip holds for its ports, whatever fails.
template <typename Call> sys_err_t _kel_rate_limits_each(Call call)
{
    sys_err_t first = SYS_ERR_OK;

    for (u32 limit = 0; limit < KEL_RATE_LIMITS; limit++) {
        if (!limit_chips[limit].kept())
            continue;
        for (u32 key = 0; key < limit_chips[limit].keys; key++)
            sys_firstErr_keep(first, call(kel_rate_limit_t(limit), key));
    }
    return first;
}

sys_err_t _kel_rate_startLimits_keep()
{
    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;

        SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
        SYS_ERR_CHK(_kel_rate_limits_each([&](kel_rate_limit_t limit, u32 key) {
            return sys_check_xlate(
                limit_chips[limit].get(phys.unit, phys.port, key, &g_portLimits[lport].value[limit][key]));
        }));
    }
    for (u32 trunk : logic_ports() - front_ports())
        g_portLimits[trunk] = g_portLimits[front_ports().lowest()];
    return SYS_ERR_OK;
}

// Writes every limit that `owner` keeps on the chip port of a front port, whatever fails.
sys_err_t _kel_rate_limits_give(u32 lport, u32 owner)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    return _kel_rate_limits_each([&](kel_rate_limit_t limit, u32 key) {
        return sys_check_xlate(
            limit_chips[limit].set(phys.unit, phys.port, key, g_portLimits[owner].value[limit][key]));
    });
}

// Called under g_vlan_lock, once the ports' roles have changed. Every port is written, whatever fails.
sys_err_t _kel_rate_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const u32 trunk = sys_trunk_lport_ret(change.trunkId);
    sys_err_t first = SYS_ERR_OK;

    for (u32 lport : front_ports(change.portmask))
        sys_firstErr_keep(first, _kel_rate_limits_give(lport, event == SYS_NT_TRK_MBR_JOIN ? trunk : lport));
    return first;
}

} // namespace

sys_err_t _kel_rate_trunk_init()
{
    SYS_ERR_CHK(_kel_rate_startLimits_keep());
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_rate_trunkEvent_handler>(
        "rate", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

void _kel_rate_limit_keep(u32 lport, kel_rate_limit_t limit, u32 key, u32 value)
{
    sys_write_once(g_portLimits[lport].value[limit][key], value);
}

sys_err_t _kel_rate_limit_set(u32 lport, kel_rate_limit_t limit, u32 key, u32 value)
{
    const kel_rate_limitChip_t &chip = limit_chips[limit];
    SYS_LOCK(g_vlan_lock);

    if (sys_err_t err = _kel_rate_limit_write(lport, chip, key, value))
        return err;
    // A key that the chip lacks is the chip's to refuse; a trunk without members has no chip port to do so.
    if (key < chip.keys)
        _kel_rate_limit_keep(lport, limit, key, value);
    return SYS_ERR_OK;
}

sys_err_t _kel_rate_limit_get(u32 lport, kel_rate_limit_t limit, u32 key, u32 *value)
{
    sys_physic_port_t phys;

    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(value);
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    if (sys_port_isTrunk_ret(lport) && key < limit_chips[limit].keys) {
        *value = sys_read_once(g_portLimits[lport].value[limit][key]);
        return SYS_ERR_OK;
    }
    SYS_ERR_XLATE_CHK(limit_chips[limit].get(phys.unit, phys.port, key, value));
    return SYS_ERR_OK;
}
