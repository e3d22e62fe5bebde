// The limits that the chip holds for each port, and how they follow a trunk's members.
//
// Each logical port keeps what was last written through it, or what its chip port held at start. A trunk has no chip
// port of its own; the chip starts all its ports alike, so a trunk starts as the first front port that told its limits
// did, and so does a port whose chip port did not tell them. A port that joins a trunk is written with what the trunk
// keeps, so that every member limits as the trunk was told, and a port that leaves is written with what it keeps
// itself.
#include <algorithm>
#include <iterator>

#include <tov/qos.h>

#include "plat/common/sys_notifier.h"
#include "plat/kel/rate/kel_rate_private.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

constexpr u32 MOST_KEYS = KEL_QOS_QUEUES, MOST_WORDS = KEL_RATE_IGR_BURST_WORDS;

bool _kel_rate_everyChip_ret()
{
    return true;
}

template <qon_err_t (*Set)(u32, u32, u32)> qon_err_t _kel_rate_unkeyed_set(u32 unit, u32 port, u32, const u32 *value)
{
    return Set(unit, port, *value);
}

template <qon_err_t (*Set)(u32, u32, u32, u32)>
qon_err_t _kel_rate_keyed_set(u32 unit, u32 port, u32 key, const u32 *value)
{
    return Set(unit, port, key, *value);
}

template <qon_err_t (*Get)(u32, u32, u32 *)> qon_err_t _kel_rate_unkeyed_get(u32 unit, u32 port, u32, u32 *value)
{
    return Get(unit, port, value);
}

// How the chip holds a limit: for a chip port and a key (a queue, a storm type, or 0 alone), on the chips where `kept`
// says so, in one word or more for each key.
struct kel_rate_limitChip_t {
    qon_err_t (*set)(u32 unit, u32 port, u32 key, const u32 *words);
    qon_err_t (*get)(u32 unit, u32 port, u32 key, u32 *words);
    u32 keys;
    bool (*kept)();
    bool ofMember; // whether a trunk member can be given it on its own
    u32 words = 1;
};

// By kel_rate_limit_t.
constexpr kel_rate_limitChip_t limit_chips[] = {
    {_kel_rate_unkeyed_set<qon_rate_portIgrBwCtrlRate_set>, _kel_rate_unkeyed_get<qon_rate_portIgrBwCtrlRate_get>, 1,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_unkeyed_set<qon_rate_portIgrBwCtrlEnable_set>, _kel_rate_unkeyed_get<qon_rate_portIgrBwCtrlEnable_get>,
     1, _kel_rate_everyChip_ret, true},
    {_kel_rate_igrBurst_write, _kel_rate_igrBurst_read, 1, _kel_rate_hasPortIgrBurst_ret, false,
     KEL_RATE_IGR_BURST_WORDS},
    {_kel_rate_unkeyed_set<qon_rate_portEgrBwCtrlRate_set>, _kel_rate_unkeyed_get<qon_rate_portEgrBwCtrlRate_get>, 1,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_unkeyed_set<qon_rate_portEgrBwCtrlEnable_set>, _kel_rate_unkeyed_get<qon_rate_portEgrBwCtrlEnable_get>,
     1, _kel_rate_everyChip_ret, true},
    {_kel_rate_unkeyed_set<qon_rate_portEgrBwCtrlBurstSize_set>,
     _kel_rate_unkeyed_get<qon_rate_portEgrBwCtrlBurstSize_get>, 1, kel_chip_is_jut, false},
    {_kel_rate_keyed_set<qon_rate_portEgrQueueBwCtrlRate_set>, qon_rate_portEgrQueueBwCtrlRate_get, KEL_QOS_QUEUES,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_keyed_set<qon_rate_portEgrQueueBwCtrlEnable_set>, qon_rate_portEgrQueueBwCtrlEnable_get, KEL_QOS_QUEUES,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_keyed_set<qon_rate_portEgrQueueBwCtrlBurstSize_set>, qon_rate_portEgrQueueBwCtrlBurstSize_get,
     KEL_QOS_QUEUES, kel_chip_is_jut, false},
    {_kel_rate_keyed_set<qon_rate_portStormCtrlRate_set>, qon_rate_portStormCtrlRate_get, KEL_RATE_STORM_END,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_keyed_set<qon_rate_portStormCtrlTypeSel_set>, qon_rate_portStormCtrlTypeSel_get, KEL_RATE_STORM_END,
     _kel_rate_everyChip_ret, true},
    {_kel_rate_keyed_set<qon_rate_portStormCtrlEnable_set>, qon_rate_portStormCtrlEnable_get, KEL_RATE_STORM_END,
     _kel_rate_everyChip_ret, true},
};
static_assert(std::size(limit_chips) == KEL_RATE_LIMITS);
static_assert(std::ranges::all_of(limit_chips, [](const kel_rate_limitChip_t &chip) {
    return chip.keys * chip.words <= MOST_KEYS && chip.words <= MOST_WORDS;
}));

struct kel_rate_portLimits_t {
    u32 value[KEL_RATE_LIMITS][MOST_KEYS]; // a limit's words, key after key
};

// Written under g_vlan_lock, and at start; the getters read it without.
kel_rate_portLimits_t g_portLimits[SYS_MAX_LOGIC_PORTS];

// The words that a port keeps of a limit for a key that the chip has.
u32 *_kel_rate_held_ret(u32 lport, kel_rate_limit_t limit, u32 key)
{
    return &g_portLimits[lport].value[limit][key * limit_chips[limit].words];
}

// On every chip port of a logical port, and on a trunk member's own where the limit allows it.
sys_err_t _kel_rate_limit_write(u32 lport, const kel_rate_limitChip_t &chip, u32 key, const u32 *words)
{
    auto write = [&](u32 port) { return chip.set(SYS_UNIT, port, key, words); };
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

// The chip starts all its ports alike. A port whose chip port does not tell a limit, and a trunk, which has no chip
// port, hold what the first port that told it holds; with none, the zero of load. A refusal is logged.
void _kel_rate_startLimits_keep()
{
    _kel_rate_limits_each([](kel_rate_limit_t limit, u32 key) {
        const u32 words = limit_chips[limit].words;
        sys_logic_portmask_t told{};

        for (u32 lport : front_ports()) {
            sys_physic_port_t phys;
            u32 read[MOST_WORDS] = {};

            if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) == SYS_ERR_OK &&
                sys_check_told(limit_chips[limit].get(phys.unit, phys.port, key, read))) {
                std::copy_n(read, words, _kel_rate_held_ret(lport, limit, key));
                told.set(lport);
            }
        }
        if (told.any())
            for (u32 lport : logic_ports() - told)
                std::copy_n(_kel_rate_held_ret(told.lowest(), limit, key), words,
                            _kel_rate_held_ret(lport, limit, key));
        return SYS_ERR_OK;
    });
}

// Writes every limit that `owner` keeps on the chip port of a front port, whatever fails.
sys_err_t _kel_rate_limits_give(u32 lport, u32 owner)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    return _kel_rate_limits_each([&](kel_rate_limit_t limit, u32 key) {
        return sys_check_xlate(
            limit_chips[limit].set(phys.unit, phys.port, key, _kel_rate_held_ret(owner, limit, key)));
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
    _kel_rate_startLimits_keep();
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_rate_trunkEvent_handler>(
        "rate", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

void _kel_rate_limit_keep(u32 lport, kel_rate_limit_t limit, u32 key, u32 value)
{
    u32 *held = _kel_rate_held_ret(lport, limit, key);

    for (u32 word = 0; word < limit_chips[limit].words; word++)
        sys_write_once(held[word], value);
}

sys_err_t _kel_rate_limit_set(u32 lport, kel_rate_limit_t limit, u32 key, u32 value)
{
    const kel_rate_limitChip_t &chip = limit_chips[limit];
    u32 words[MOST_WORDS];
    SYS_LOCK(g_vlan_lock);

    std::ranges::fill(words, value);
    if (sys_err_t err = _kel_rate_limit_write(lport, chip, key, words))
        return err;
    // A key that the chip lacks is the chip's to refuse; a trunk without members has no chip port to do so.
    if (key < chip.keys)
        _kel_rate_limit_keep(lport, limit, key, value);
    return SYS_ERR_OK;
}

sys_err_t _kel_rate_limit_get(u32 lport, kel_rate_limit_t limit, u32 key, u32 *value)
{
    sys_physic_port_t phys;
    u32 words[MOST_WORDS];

    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(value);
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    // The first word, where the chip holds more.
    if (sys_port_isTrunk_ret(lport) && key < limit_chips[limit].keys) {
        *value = sys_read_once(*_kel_rate_held_ret(lport, limit, key));
        return SYS_ERR_OK;
    }
    SYS_ERR_XLATE_CHK(limit_chips[limit].get(phys.unit, phys.port, key, words));
    *value = words[0];
    return SYS_ERR_OK;
}
