// Negotiation, speed, duplex and flow control. The chip holds the settings.
//
// Flow control lives in two places: in the advertised abilities while the port negotiates, else in its forced mode.
#include <array>

#include "plat/common/sys_notifier.h"
#include "plat/kel/port/kel_port_private.h"
#include "plat/kel/trunk/kel_trunk.h"

const char text_port_log_speed[KEL_PORT_SPEED_END][KEL_PORT_TEXT_SIZE] = {"10M", "100M", "1000M", "500M",
                                                                          "2G",  "2.5G", "5G",    "10G"};
const char text_port_log_duplex[KEL_PORT_DUPLEX_END][KEL_PORT_TEXT_SIZE] = {"half", "full"};

namespace {

kel_port_words flow_ctrl;
kel_port_words flow_ctrl_auto;
// The ports that have been given flow control. The members of a trunk that never has been keep their own.
sys_logic_portmask_t flow_ctrl_given;

// The chip tells neither whether a port receives or transmits nor what the fiber side of a combo port runs at: what
// each chip port was last given, as the chip starts it (receiving, transmitting, 1000M) until then. Guarded by
// g_port_configLock.
using kel_port_chipHeld_t = std::array<u32, SYS_MAX_CHIP_PORTS>;

constexpr kel_port_chipHeld_t chip_start(u32 value)
{
    kel_port_chipHeld_t held{};
    held.fill(value);
    return held;
}

constinit kel_port_chipHeld_t rx_held = chip_start(SYS_ENABLED);
constinit kel_port_chipHeld_t tx_held = chip_start(SYS_ENABLED);
constinit kel_port_chipHeld_t fiber_held = chip_start(QON_PORT_FIBER_1000M);

// The chip call, and what it gave kept. The caller holds g_port_configLock.
template <qon_err_t (*write)(u32 unit, u32 port, u32 value), kel_port_chipHeld_t &held>
qon_err_t _kel_port_chipHeld_write(u32 unit, u32 port, u32 value)
{
    const qon_err_t err = write(unit, port, value);

    if (err == QON_ERR_OK && port < held.size())
        held[port] = value;
    return err;
}

constexpr auto rx_write = _kel_port_chipHeld_write<qon_port_rxEnable_set, rx_held>;
constexpr auto tx_write = _kel_port_chipHeld_write<qon_port_txEnable_set, tx_held>;
constexpr auto fiberMedia_write = _kel_port_chipHeld_write<qon_port_phyComboPortFiberMedia_set, fiber_held>;

// What a front port has for itself of the settings that a trunk writes over, read from its chip port before the
// first write of its trunk's and written back when it leaves. Guarded by g_port_configLock.
struct kel_port_phyOwn_t {
    u32 autoNego;
    kel_port_phyAbility_t ability;
    u32 speed, duplex, flowCtrl;
    u32 backpressure;
    u32 rxEnable, txEnable;
    u32 fiberMedia; // written to combo ports only; a trunk without them has none
};

constexpr u32 NO_FIBER_MEDIA = ~0u;

// The settings of that record, one bit each of what a trunk has been given.
enum kel_port_phySetting_t : u32 {
    PHY_NEGOTIATION,
    PHY_ABILITY,
    PHY_FORCED_MODE, // speed, duplex and flow control
    PHY_BACKPRESSURE,
    PHY_RX,
    PHY_TX,
    PHY_FIBER_MEDIA,
    PHY_SETTINGS
};
using kel_port_phySettings_t = sys_bitset<PHY_SETTINGS>;

constexpr kel_port_phySettings_t ALL_PHY = kel_port_phySettings_t::first_n(PHY_SETTINGS);

template <typename... Settings> constexpr kel_port_phySettings_t phy_settings(Settings... settings)
{
    return (kel_port_phySettings_t{} | ... | kel_port_phySettings_t::of(settings));
}

kel_port_phyOwn_t phy_own[SYS_MAX_LOGIC_PORTS];
sys_logic_portmask_t phy_kept;
// What each trunk has been given, as its first member's chip port holds it after the write, for the ports that join it
// later; and which of its settings each trunk has been given. Guarded by g_port_configLock.
kel_port_phyOwn_t phy_ofTrunk[SYS_MAX_LOGIC_PORTS];
kel_port_phySettings_t phy_trunkGiven[SYS_MAX_LOGIC_PORTS];

// A member whose chip port cannot be read is written all the same: it keeps nothing, and leaves with the trunk's.
sys_err_t _kel_port_phyOwn_read(u32 port, kel_port_phyOwn_t *own)
{
    SYS_ERR_XLATE_CHK(qon_port_phyAutoNegoEnable_get(SYS_UNIT, port, &own->autoNego));
    SYS_ERR_XLATE_CHK(qon_port_phyAutoNegoAbility_get(SYS_UNIT, port, &own->ability));
    SYS_ERR_XLATE_CHK(qon_port_phyForceModeAbility_get(SYS_UNIT, port, &own->speed, &own->duplex, &own->flowCtrl));
    SYS_ERR_XLATE_CHK(qon_port_backpressureEnable_get(SYS_UNIT, port, &own->backpressure));
    SYS_PARAM_CHK(port >= SYS_MAX_CHIP_PORTS, SYS_ERR_PORT_ID);
    own->rxEnable = rx_held[port];
    own->txEnable = tx_held[port];
    own->fiberMedia = fiber_held[port];
    return SYS_ERR_OK;
}

// `to` with the settings of `from` that `settings` names.
kel_port_phyOwn_t _kel_port_phyOwn_merge(kel_port_phyOwn_t to, const kel_port_phyOwn_t &from,
                                         const kel_port_phySettings_t &settings)
{
    auto take = [&](kel_port_phySetting_t setting, auto... fields) {
        if (settings.test(setting))
            ((to.*fields = from.*fields), ...);
    };

    take(PHY_NEGOTIATION, &kel_port_phyOwn_t::autoNego);
    take(PHY_ABILITY, &kel_port_phyOwn_t::ability);
    take(PHY_FORCED_MODE, &kel_port_phyOwn_t::speed, &kel_port_phyOwn_t::duplex, &kel_port_phyOwn_t::flowCtrl);
    take(PHY_BACKPRESSURE, &kel_port_phyOwn_t::backpressure);
    take(PHY_RX, &kel_port_phyOwn_t::rxEnable);
    take(PHY_TX, &kel_port_phyOwn_t::txEnable);
    take(PHY_FIBER_MEDIA, &kel_port_phyOwn_t::fiberMedia);
    return to;
}

// The settings of the record that `settings` names, the fiber side, the abilities and the forced mode before the
// negotiation that picks one of them, so that the port never negotiates or runs with what it was not given.
sys_err_t _kel_port_phyOwn_write(u32 lport, u32 port, const kel_port_phyOwn_t &own,
                                 const kel_port_phySettings_t &settings = ALL_PHY)
{
    if (settings.test(PHY_FIBER_MEDIA) && own.fiberMedia != NO_FIBER_MEDIA &&
        sys_port_lPortMedia_ret(lport) == SYS_PORT_MEDIA_COMBO)
        SYS_ERR_XLATE_CHK(fiberMedia_write(SYS_UNIT, port, own.fiberMedia));
    if (settings.test(PHY_ABILITY))
        SYS_ERR_XLATE_CHK(qon_port_phyAutoNegoAbility_set(SYS_UNIT, port, &own.ability));
    if (settings.test(PHY_FORCED_MODE))
        SYS_ERR_XLATE_CHK(qon_port_phyForceModeAbility_set(SYS_UNIT, port, own.speed, own.duplex, own.flowCtrl));
    if (settings.test(PHY_BACKPRESSURE))
        SYS_ERR_XLATE_CHK(qon_port_backpressureEnable_set(SYS_UNIT, port, own.backpressure));
    if (settings.test(PHY_RX))
        SYS_ERR_XLATE_CHK(rx_write(SYS_UNIT, port, own.rxEnable));
    if (settings.test(PHY_TX))
        SYS_ERR_XLATE_CHK(tx_write(SYS_UNIT, port, own.txEnable));
    if (settings.test(PHY_NEGOTIATION))
        SYS_ERR_XLATE_CHK(qon_port_phyAutoNegoEnable_set(SYS_UNIT, port, own.autoNego));
    return SYS_ERR_OK;
}

// Keeps what a front port has for itself, unless it has it kept already. The caller holds g_port_configLock.
void _kel_port_phyOwn_keepOne(u32 member)
{
    sys_physic_port_t phys;

    if (!phy_kept.test(member) && sys_logic_to_physic_port(member, &phys) == SYS_ERR_OK)
        phy_kept.set(member, SYS_ERR_NORET(_kel_port_phyOwn_read(phys.port, &phy_own[member])) == SYS_ERR_OK);
}

// Gives a front port that is no member what it had for itself before a trunk's settings were written over it, its
// media and its PHY settings, where it has them kept. Both are tried, and the first failure is returned; what the chip
// refused stays kept for the next call.
sys_err_t _kel_port_leftOwn_give(u32 lport)
{
    sys_physic_port_t phys;

    if (sys_port_isTrunk_ret(lport) || sys_logic_to_physic_port(lport, &phys) != SYS_ERR_OK)
        return SYS_ERR_OK;
    // Asked under the lock that a join's observer takes: a port that joins meanwhile is its trunk's once it has it.
    SYS_LOCK(g_port_configLock);
    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_OK;
    sys_err_t first = SYS_ERR_NORET(kel_port_ownMedia_restore(lport));
    if (phy_kept.test(lport)) {
        const sys_err_t err = SYS_ERR_NORET(_kel_port_phyOwn_write(lport, phys.port, phy_own[lport]));
        phy_kept.set(lport, err != SYS_ERR_OK);
        sys_firstErr_keep(first, err);
    }
    return first;
}

// A port that joins a trunk takes the settings that the trunk has been given, and its own of them are kept; of the
// rest it has its own, written again where it has them kept. One that leaves gets back what it had before its trunk's
// settings were written over it; one that another trunk has taken meanwhile keeps the record until it leaves that one
// too. A refused write keeps the record as well, and every trunk change tries it again, as does a setting given to the
// port before it is read or written. Runs under g_vlan_lock.
sys_err_t _kel_port_phyTrunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    const u32 trunkPort = sys_trunk_lport_ret(change.trunkId);
    sys_err_t firstFailure = SYS_ERR_OK;
    SYS_LOCK(g_port_configLock);

    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;
        if (sys_logic_to_physic_port(lport, &phys) != SYS_ERR_OK)
            continue;
        if (event == SYS_NT_TRK_MBR_JOIN && change.portmask.test(lport)) {
            sys_firstErr_keep(firstFailure, SYS_ERR_NORET(kel_port_trunkMedia_join(lport, trunkPort)));
            const kel_port_phySettings_t &given = phy_trunkGiven[trunkPort];
            if (given.any()) {
                // Kept from before, its chip port may hold another trunk's of the rest.
                const bool kept = phy_kept.test(lport);
                _kel_port_phyOwn_keepOne(lport);
                const kel_port_phyOwn_t joined = _kel_port_phyOwn_merge(phy_own[lport], phy_ofTrunk[trunkPort], given);
                sys_firstErr_keep(firstFailure, SYS_ERR_NORET(_kel_port_phyOwn_write(lport, phys.port, joined,
                                                                                     kept ? ALL_PHY : given)));
            }
            continue;
        }
        sys_firstErr_keep(firstFailure, _kel_port_leftOwn_give(lport));
    }
    // A trunk without members is a new one when it is formed again: it has been given nothing.
    if (event == SYS_NT_TRK_MBR_LEAVE && kel_port_members_ret(trunkPort).none()) {
        phy_trunkGiven[trunkPort] = {};
        sys_mask_set_once(flow_ctrl_given, trunkPort, false);
        sys_firstErr_keep(firstFailure, SYS_ERR_NORET(kel_port_trunkMedia_forget(trunkPort)));
    }
    return firstFailure;
}

// After a write to a trunk, what its first chip port holds of the settings that the write gave is what a port that
// joins it takes, and the fiber side of its first combo port; a trunk without one has no fiber side to give. A port
// that joins while that cannot be read keeps its own of them, and the failure is returned, so that the request asked
// again gives them.
sys_err_t _kel_port_phyGiven_note(u32 lport, kel_port_phySettings_t settings)
{
    sys_physic_portmask_t chipPorts;

    if (!sys_port_isTrunk_ret(lport) || sys_logic_port_to_physic_portmask(lport, &chipPorts) != SYS_ERR_OK ||
        chipPorts.none())
        return SYS_ERR_OK;
    SYS_LOCK(g_port_configLock);
    kel_port_phyOwn_t held;
    if (const sys_err_t err = _kel_port_phyOwn_read(chipPorts.lowest(), &held)) {
        phy_trunkGiven[lport] -= settings;
        return err;
    }

    held.fiberMedia = NO_FIBER_MEDIA;
    for (u32 member : kel_port_members_ret(lport)) {
        sys_physic_port_t phys;
        if (sys_port_lPortMedia_ret(member) == SYS_PORT_MEDIA_COMBO &&
            sys_logic_to_physic_port(member, &phys) == SYS_ERR_OK && phys.port < SYS_MAX_CHIP_PORTS) {
            held.fiberMedia = fiber_held[phys.port];
            break;
        }
    }
    if (held.fiberMedia == NO_FIBER_MEDIA)
        settings.reset(PHY_FIBER_MEDIA);
    phy_ofTrunk[lport] = _kel_port_phyOwn_merge(phy_ofTrunk[lport], held, settings);
    phy_trunkGiven[lport] |= settings;
    return SYS_ERR_OK;
}

// A trunk member is set through its trunk alone: a setting given to it is refused with SYS_ERR_TRUNK_MEMBER_SKIP, and
// its chip port keeps what it has. A trunk has been given the settings of the record that the write `gives`.
template <typename... Values>
sys_err_t _kel_port_phyChip_write(u32 lport, qon_err_t (*write)(u32 unit, u32 port, Values...),
                                  std::type_identity_t<Values>... values)
{
    SYS_ERR_CHK(kel_port_phyOwn_keep(lport));
    return sys_port_chip_apply(lport, [&](u32 port) { return write(SYS_UNIT, port, values...); });
}

template <typename... Values>
sys_err_t _kel_port_phy_write(u32 lport, const kel_port_phySettings_t &gives,
                              qon_err_t (*write)(u32 unit, u32 port, Values...), std::type_identity_t<Values>... values)
{
    SYS_ERR_CHK(_kel_port_phyChip_write(lport, write, values...));
    return _kel_port_phyGiven_note(lport, gives);
}

// On the front port's own chip port alone, also while it is a trunk's member.
template <typename... Values>
sys_err_t _kel_port_ownPhy_write(u32 lport, qon_err_t (*write)(u32 unit, u32 port, Values...),
                                 std::type_identity_t<Values>... values)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(write(phys.unit, phys.port, values...));
    return SYS_ERR_OK;
}

sys_err_t _kel_port_phyEnable_set(u32 lport, kel_port_phySetting_t setting,
                                  qon_err_t (*write)(u32 unit, u32 port, u32 enable), u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_ERR_CHK(_kel_port_leftOwn_give(lport));

    return _kel_port_phy_write(lport, phy_settings(setting), write, enable);
}

sys_err_t _kel_port_ability_write(u32 lport, kel_port_phyAbility_t ability,
                                  const kel_port_phySettings_t &gives = phy_settings(PHY_ABILITY))
{
    return _kel_port_phy_write(lport, gives, qon_port_phyAutoNegoAbility_set, &ability);
}

sys_err_t _kel_port_forceMode_write(u32 lport, const kel_port_speedDuplex_t &mode, u32 flowCtrl)
{
    return _kel_port_phy_write(lport, phy_settings(PHY_FORCED_MODE), qon_port_phyForceModeAbility_set, mode.speed,
                               mode.duplex, flowCtrl);
}

// Of a trunk: kept first, as its other settings are, and noted after for the ports that join it.
sys_err_t _kel_port_fiberMedia_write(u32 lport, qon_port_fiberMedia_t media)
{
    SYS_LOCK(g_port_configLock);

    SYS_ERR_CHK(kel_port_phyOwn_keep(lport));
    SYS_ERR_CHK(kel_port_combo_write(lport, fiberMedia_write, media));
    return _kel_port_phyGiven_note(lport, phy_settings(PHY_FIBER_MEDIA));
}

constexpr kel_port_phyAbility_t with_pause(kel_port_phyAbility_t ability, bool on)
{
    return on ? ability | KEL_PORT_ABILITY_FLOW_CTRL : ability & ~KEL_PORT_ABILITY_FLOW_CTRL;
}

// Pause in the mode that the PHY is in, as the first chip port has it: written to every chip port of the logical
// port, or with `ownOnly` to the front port's own.
sys_err_t _kel_port_pause_write(u32 lport, u32 enable, bool ownOnly)
{
    auto write = [&](kel_port_phySetting_t setting, auto call, auto... values) {
        return ownOnly ? _kel_port_ownPhy_write(lport, call, values...)
                       : _kel_port_phy_write(lport, phy_settings(setting), call, values...);
    };

    u32 negotiating = SYS_DISABLED;
    if (kel_port_autoNegoEnable_get(lport, &negotiating) == SYS_ERR_OK && negotiating == SYS_ENABLED) {
        kel_port_phyAbility_t ability = 0;

        SYS_ERR_CHK(kel_port_autoNegoAbility_get(lport, &ability));
        ability = with_pause(ability, enable);
        return write(PHY_ABILITY, qon_port_phyAutoNegoAbility_set, &ability);
    }

    kel_port_speedDuplex_t mode{};
    u32 before;
    SYS_ERR_CHK(kel_port_forceModeAbility_get(lport, &mode, &before));
    return write(PHY_FORCED_MODE, qon_port_phyForceModeAbility_set, mode.speed, mode.duplex, enable);
}

sys_err_t _kel_port_flowCtrlAuto_apply(u32 lport, u32 negotiating)
{
    if (negotiating == SYS_ENABLED) {
        kel_port_phyAbility_t ability = 0;

        SYS_ERR_CHK(kel_port_autoNegoAbility_get(lport, &ability));
        ability = with_pause(ability, true);
        SYS_ERR_CHK(kel_port_autoNegoAbility_set(lport, &ability));
    } else {
        kel_port_speedDuplex_t mode{};
        u32 flowCtrl;

        SYS_ERR_CHK(kel_port_forceModeAbility_get(lport, &mode, &flowCtrl));
        SYS_ERR_CHK(kel_port_forceModeAbility_set(lport, &mode, SYS_DISABLED));
    }
    return SYS_ERR_OK;
}

// Whether each chip port of a trunk negotiates as asked: a member that kept its own, or that the chip refused it, does
// not. One that cannot be read does not either.
bool _kel_port_membersNegotiate_ret(u32 lport, u32 enable)
{
    sys_physic_portmask_t chipPorts;

    if (sys_logic_port_to_physic_portmask(lport, &chipPorts) != SYS_ERR_OK)
        return false;
    for (u32 port : chipPorts) {
        u32 current;
        if (qon_port_phyAutoNegoEnable_get(SYS_UNIT, port, &current) != QON_ERR_OK || current != enable)
            return false;
    }
    return true;
}

sys_err_t _kel_port_gigabit_negotiate(u32 lport, u32 flowCtrl)
{
    kel_port_phyAbility_t ability = with_pause(KEL_PORT_ABILITY_1000_FULL, flowCtrl);
    auto has = [&](kel_port_phyAbility_t bit) { return (ability & bit) != 0; };

    SYS_DBG(SYS_COMP_PORT, SYS_DBG_DETAIL, "%s %d %d %d %d %d %d %d %d %d", __func__, __LINE__,
            has(KEL_PORT_ABILITY_10_HALF), has(KEL_PORT_ABILITY_10_FULL), has(KEL_PORT_ABILITY_100_HALF),
            has(KEL_PORT_ABILITY_100_FULL), has(KEL_PORT_ABILITY_1000_HALF), has(KEL_PORT_ABILITY_1000_FULL),
            has(KEL_PORT_ABILITY_PAUSE), has(KEL_PORT_ABILITY_ASYM_PAUSE));
    // The negotiation that it turns on is given with the abilities, also where the first chip port had it on before.
    SYS_ERR_CHK(kel_port_autoNegoEnable_set(lport, SYS_ENABLED));
    return _kel_port_ability_write(lport, ability, phy_settings(PHY_ABILITY, PHY_NEGOTIATION));
}

} // namespace

sys_err_t kel_port_phy_init()
{
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_port_phyTrunkEvent_handler>(
        "port", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_port_phyOwn_keep(u32 lport)
{
    if (!sys_port_isTrunk_ret(lport))
        return SYS_ERR_OK;

    SYS_LOCK(g_port_configLock);
    for (u32 member : kel_port_members_ret(lport))
        _kel_port_phyOwn_keepOne(member);
    return SYS_ERR_OK;
}

sys_err_t kel_port_rxEnable_set(u32 lport, u32 enable)
{
    SYS_LOCK(g_port_configLock);
    return _kel_port_phyEnable_set(lport, PHY_RX, rx_write, enable);
}

sys_err_t kel_port_txEnable_set(u32 lport, u32 enable)
{
    SYS_LOCK(g_port_configLock);
    return _kel_port_phyEnable_set(lport, PHY_TX, tx_write, enable);
}

// The board switches the receiver of one cage by its front port, also while that is a trunk's member; a trunk
// switches those of all its members.
sys_err_t kel_port_fiberRxEnable_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    if (sys_port_isTrunk_ret(lport))
        return _kel_port_phy_write(lport, {}, qon_port_fiberRxEnable_set, enable);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_port_fiberRxEnable_set(phys.unit, phys.port, enable));
    return SYS_ERR_OK;
}

sys_err_t kel_port_backpressureEnable_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_ERR_CHK(_kel_port_leftOwn_give(lport));

    return _kel_port_phy_write(lport, phy_settings(PHY_BACKPRESSURE), qon_port_backpressureEnable_set, enable);
}

sys_err_t kel_port_backpressureEnable_get(u32 lport, u32 *enable)
{
    return kel_port_chip_read(lport, qon_port_backpressureEnable_get, enable);
}

sys_err_t kel_port_autoNegoEnable_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_TRUNK_MEMBER_SKIP;
    SYS_ERR_CHK(_kel_port_leftOwn_give(lport));

    u32 current = SYS_DISABLED;
    SYS_ERR_CHK(kel_port_autoNegoEnable_get(lport, &current));
    // Asked for what it has, a port is not written; a trunk has it where each member has it, and is given it then
    // for the ports that join.
    if (current == enable && !sys_port_isTrunk_ret(lport))
        return SYS_ERR_OK;
    if (current == enable && _kel_port_membersNegotiate_ret(lport, enable))
        return _kel_port_phyGiven_note(lport, phy_settings(PHY_NEGOTIATION));

    // Written, it has the flow control that goes with it also where the trunk's first chip port cannot be read back:
    // asked again, the trunk finds its members negotiating and is not written.
    SYS_ERR_CHK(_kel_port_phyChip_write(lport, qon_port_phyAutoNegoEnable_set, enable));
    sys_err_t first = _kel_port_phyGiven_note(lport, phy_settings(PHY_NEGOTIATION));
    if (flow_ctrl_auto[lport] == SYS_ENABLED)
        sys_firstErr_keep(first, _kel_port_flowCtrlAuto_apply(lport, enable));
    return first;
}

sys_err_t kel_port_autoNegoEnable_get(u32 lport, u32 *enable)
{
    return kel_port_chip_read(lport, qon_port_phyAutoNegoEnable_get, enable);
}

sys_err_t kel_port_autoNegoAbility_set(u32 lport, const kel_port_phyAbility_t *ability)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(ability);
    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_TRUNK_MEMBER_SKIP;
    SYS_ERR_CHK(_kel_port_leftOwn_give(lport));

    if (sys_port_lPortMedia_ret(lport) == SYS_PORT_MEDIA_FIBER)
        return SYS_ERR_OK;

    u32 media;
    SYS_ERR_CHK(_kel_port_ability_write(lport, *ability));
    SYS_ERR_CHK(kel_port_linkMedia_get(lport, &media));
    return media == SYS_PORT_MEDIA_FIBER ? _kel_port_fiberMedia_write(lport, QON_PORT_FIBER_AUTO) : SYS_ERR_OK;
}

sys_err_t kel_port_autoNegoAbility_get(u32 lport, kel_port_phyAbility_t *ability)
{
    return kel_port_chip_read(lport, qon_port_phyAutoNegoAbility_get, ability);
}

sys_err_t kel_port_forceModeAbility_set(u32 lport, const kel_port_speedDuplex_t *mode, u32 flowCtrl)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(mode);
    SYS_PARAM_CHK(flowCtrl > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_ERR_CHK(_kel_port_leftOwn_give(lport));

    u32 media;
    SYS_ERR_CHK(kel_port_linkMedia_get(lport, &media));

    if (media == SYS_PORT_MEDIA_COPPER) {
        if (mode->speed == KEL_PORT_SPEED_1000M)
            return _kel_port_gigabit_negotiate(lport, flowCtrl);
    } else if (mode->speed == KEL_PORT_SPEED_100M) {
        SYS_ERR_CHK(_kel_port_fiberMedia_write(lport, QON_PORT_FIBER_100M));
    } else if (mode->speed == KEL_PORT_SPEED_1000M) {
        SYS_ERR_CHK(_kel_port_fiberMedia_write(lport, QON_PORT_FIBER_1000M));
    }
    return _kel_port_forceMode_write(lport, *mode, flowCtrl);
}

sys_err_t kel_port_forceModeAbility_get(u32 lport, kel_port_speedDuplex_t *mode, u32 *flowCtrl)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(mode);

    return kel_port_chip_read(lport, qon_port_phyForceModeAbility_get, &mode->speed, &mode->duplex, flowCtrl);
}

sys_err_t kel_port_speedDuplex_get(u32 lport, kel_port_speedDuplex_t *mode)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(mode);

    for (u32 member : kel_port_members_ret(lport)) {
        if (sys_port_linkStatus_ret(member)) {
            lport = member;
            break;
        }
    }
    return kel_port_chip_read(lport, qon_port_speedDuplex_get, &mode->speed, &mode->duplex);
}

sys_err_t kel_port_flowCtrl_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_ERR_CHK(_kel_port_leftOwn_give(lport));

    SYS_ERR_CHK(_kel_port_pause_write(lport, enable, false));
    flow_ctrl.set(lport, enable);
    sys_mask_set_once(flow_ctrl_given, lport, true);
    return SYS_ERR_OK;
}

// A member's own setting is not what it has: the trunk may have been given one since it joined, or never.
sys_err_t kel_port_flowCtrl_kept_get(u32 lport, u32 *enable)
{
    if (sys_port_isTrunkMember_ret(lport))
        return kel_port_flowCtrl_get(lport, enable);
    return flow_ctrl.get(lport, enable);
}

u32 kel_port_flowCtrl_configured_ret(u32 lport)
{
    const u32 trunkOrSelf = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);

    return flow_ctrl[sys_mask_test_once(flow_ctrl_given, trunkOrSelf) ? trunkOrSelf : lport];
}

sys_err_t kel_port_flowCtrl_restore(u32 lport, u32 enable)
{
    return _kel_port_pause_write(lport, enable, true);
}

sys_err_t kel_port_flowCtrl_get(u32 lport, u32 *enable)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(enable);

    u32 tx, rx;
    SYS_ERR_CHK(kel_port_flowCtrlStatus_get(lport, &tx, &rx));
    *enable = tx & rx;
    return SYS_ERR_OK;
}

sys_err_t kel_port_flowCtrlStatus_get(u32 lport, u32 *tx, u32 *rx)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(tx);
    SYS_NULL_CHK(rx);

    *tx = *rx = SYS_DISABLED;
    return kel_port_chip_read(lport, qon_port_flowctrl_get, tx, rx);
}

sys_err_t kel_port_flowCtrlAuto_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    // Refused for a member as its other settings are, and not kept: it would act at the port's next negotiation
    // change, after the port has left.
    if (sys_port_isTrunkMember_ret(lport))
        return SYS_ERR_TRUNK_MEMBER_SKIP;
    SYS_ERR_CHK(_kel_port_leftOwn_give(lport));

    flow_ctrl_auto.set(lport, enable);
    if (enable != SYS_ENABLED)
        return SYS_ERR_OK;

    u32 negotiating = SYS_DISABLED;
    SYS_ERR_CHK(kel_port_autoNegoEnable_get(lport, &negotiating));
    return _kel_port_flowCtrlAuto_apply(lport, negotiating);
}

sys_err_t kel_port_flowCtrlAuto_get(u32 lport, u32 *enable)
{
    return flow_ctrl_auto.get(lport, enable);
}
