/*
 * Keeps the settings of the front ports and works out from them what a port reports as its link:
 * speed, duplex, pause and PHY registers. Simple calls pass straight on to one setting of
 * `sim_port`. Calls that touch several settings, or that depend on the kind of port, enter through
 * SIM_PORT_ENTER and then use `at`, so that they see and change a consistent state under one lock.
 * The link mode is not stored; `link_mode` derives it anew for each query.
 */
#include "sim/chip/port.h"

#include "sim/chip/link.h"

constinit sim_port_t sim_port;

// Admits a call for a front port, and holds sim_lock to the end of the function.
#define SIM_PORT_ENTER(unit, port) \
    SIM_SDK_ENTER(unit);           \
    SIM_SDK_TRY(sim_front_port_key::check(port))

namespace {

// Pairs one advertised ability bit with the mode it leads to. The order of the rows in the table
// below decides which mode wins.
struct negotiable_t {
    kel_port_phyAbility_t ability;
    kel_port_speedDuplex_t mode;
};

// Best first.
constexpr negotiable_t negotiable[] = {
    {KEL_PORT_ABILITY_1000_FULL, {KEL_PORT_SPEED_1000M, KEL_PORT_DUPLEX_FULL}},
    {KEL_PORT_ABILITY_1000_HALF, {KEL_PORT_SPEED_1000M, KEL_PORT_DUPLEX_HALF}},
    {KEL_PORT_ABILITY_100_FULL, {KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_FULL}},
    {KEL_PORT_ABILITY_100_HALF, {KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_HALF}},
    {KEL_PORT_ABILITY_10_FULL, {KEL_PORT_SPEED_10M, KEL_PORT_DUPLEX_FULL}},
};

// Of a front port.
const board_conf_port_t &board_row(u32 port)
{
    // The result of the search is used without a test, so `port` has to be a front port of the
    // board; callers check that first.
    return *std::ranges::find(sim_board.ports, port, &board_conf_port_t::chipPort);
}

// Sets a media setting that exists on combo ports alone. A port that is no front port goes to the
// setting as well, whose key refuses it, and so `board_row` is not asked for a row that is not
// there.
qon_err_t combo_set(sim_port_t::setting<u32> &setting, sim_caller caller, u32 port, u32 value)
{
    if (!sim_board.frontPorts.test(port) || board_row(port).is_combo())
        return setting.set(caller, port, value);

    // The caller is still admitted first, so that a bad call gets its own error rather than the
    // one for a port without the feature.
    SIM_SDK_TRY(caller.admit());
    return QON_ERR_CHIP_NOT_SUPPORTED;
}

// The 10G media decides first, then the forced mode if negotiation is off, then the best ability
// that is advertised.
kel_port_speedDuplex_t link_mode(u32 port)
{
    switch (sim_port.media10g.at(port)) {
    // Without 10G media, negotiation and the forced mode count. Any other media fixes the speed,
    // with full duplex, whatever those two say.
    case BOARD_FIBER_MEDIA_NONE:
        break;
    case BOARD_FIBER_MEDIA_100M:
        return {KEL_PORT_SPEED_100M, KEL_PORT_DUPLEX_FULL};
    case BOARD_FIBER_MEDIA_1G:
        return {KEL_PORT_SPEED_1000M, KEL_PORT_DUPLEX_FULL};
    // The setter admits nothing from BOARD_FIBER_MEDIA_END on, so what arrives here is one of the
    // remaining media.
    default:
        return {KEL_PORT_SPEED_10G, KEL_PORT_DUPLEX_FULL};
    }

    if (!sim_port.autoNego.at(port))
        return {sim_port.forced.at(port).speed, sim_port.forced.at(port).duplex};
    // The first match wins: with 100M half and 10M full advertised the result is 100M half. The
    // abilities at reset give 1000M full.
    for (const negotiable_t &row : negotiable)
        if (sim_port.ability.at(port) & row.ability)
            return row.mode;
    // Reached when no row matches, be it that 10M half is advertised alone or nothing at all.
    return {KEL_PORT_SPEED_10M, KEL_PORT_DUPLEX_HALF};
}

} // namespace

u32 sim_port_enabled_ret(u32 port)
{
    // Set beforehand, so that a read that writes nothing counts as disabled.
    u32 enable = SYS_DISABLED;

    sim_port.enable.get(0, port, &enable);
    return enable;
}

qon_err_t qon_port_cpuPortId_get(u32 unit, u32 *port)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(port == nullptr, QON_ERR_NULL_POINTER);

    *port = sim_board.device.cpuPort;
    return QON_ERR_OK;
}

qon_err_t qon_port_adminEnable_set(u32 unit, u32 port, u32 enable)
{
    // The rescan follows a successful store, so that it sees the new value; a refused call causes
    // none.
    SIM_SDK_TRY(sim_port.enable.set(unit, port, enable));
    sim_link_rescan();
    return QON_ERR_OK;
}

qon_err_t qon_port_adminEnable_get(u32 unit, u32 port, u32 *enable)
{
    return sim_port.enable.get(unit, port, enable);
}

qon_err_t qon_port_rxEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_port.rxEnable.set(unit, port, enable);
}

qon_err_t qon_port_txEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_port.txEnable.set(unit, port, enable);
}

qon_err_t qon_port_fiberRxEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_port.fiberRxEnable.set(unit, port, enable);
}

qon_err_t qon_port_backpressureEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_port.backpressure.set(unit, port, enable);
}

qon_err_t qon_port_backpressureEnable_get(u32 unit, u32 port, u32 *enable)
{
    return sim_port.backpressure.get(unit, port, enable);
}

qon_err_t qon_port_specialCongest_set(u32 unit, u32 port, u32 seconds)
{
    return sim_port.congestSeconds.set(unit, port, seconds);
}

qon_err_t qon_port_phyAutoNegoEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_port.autoNego.set(unit, port, enable);
}

qon_err_t qon_port_phyAutoNegoEnable_get(u32 unit, u32 port, u32 *enable)
{
    return sim_port.autoNego.get(unit, port, enable);
}

qon_err_t qon_port_phyAutoNegoAbility_get(u32 unit, u32 port, u32 *ability)
{
    return sim_port.ability.get(unit, port, ability);
}

qon_err_t qon_port_10gMedia_get(u32 unit, u32 port, u32 *media)
{
    return sim_port.media10g.get(unit, port, media);
}

qon_err_t qon_port_10gMedia_set(u32 unit, u32 port, u32 media)
{
    SIM_PORT_ENTER(unit, port);
    SIM_SDK_CHK(board_row(port).type != SYS_PORT_TYPE_10G, QON_ERR_CHIP_NOT_SUPPORTED);
    // `media10g` is declared without a limit, so the range is checked here.
    SIM_SDK_CHK(media >= BOARD_FIBER_MEDIA_END, QON_ERR_INPUT);

    sim_port.media10g.at(port) = media;
    // A change of media also takes away flow control, both from what is advertised and from the
    // forced mode. It has to be set again after this call, even if the media is the same as
    // before.
    sim_port.ability.at(port) &= ~KEL_PORT_ABILITY_FLOW_CTRL;
    sim_port.forced.at(port).flowCtrl = SYS_DISABLED;
    return QON_ERR_OK;
}

qon_err_t qon_port_isolation_set(u32 unit, u32 port, const sys_physic_portmask_t *allowed)
{
    return sim_port.isolation.set(unit, port, allowed);
}

qon_err_t qon_flowctrl_specialCongestThreshold_set(u32 unit, const qon_flowctrl_thresh_t *threshold)
{
    SIM_SDK_CHK(sim_board.family() == SIM_FAMILY_BRUNA, QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_port.congestThreshold.set(unit, threshold);
}

qon_err_t qon_port_phyAutoNegoAbility_set(u32 unit, u32 port, const u32 *ability)
{
    // The pointer is tested here because the setting takes the value, not the pointer.
    return ability ? sim_port.ability.set(unit, port, *ability) : QON_ERR_NULL_POINTER;
}

qon_err_t qon_port_phyForceModeAbility_set(u32 unit, u32 port, u32 speed, u32 duplex, u32 flowCtrl)
{
    SIM_PORT_ENTER(unit, port);
    SIM_SDK_CHK(speed >= KEL_PORT_SPEED_END, QON_ERR_PORT_SPEED);
    SIM_SDK_CHK(duplex >= KEL_PORT_DUPLEX_END, QON_ERR_PORT_DUPLEX);
    SIM_SDK_CHK(flowCtrl > SYS_ENABLED, QON_ERR_INPUT);

    // Stored even while negotiation is on; `link_mode` and `qon_port_flowctrl_get` use it once
    // negotiation is off.
    sim_port.forced.at(port) = {speed, duplex, flowCtrl};
    return QON_ERR_OK;
}

qon_err_t qon_port_phyForceModeAbility_get(u32 unit, u32 port, u32 *speed, u32 *duplex, u32 *flowCtrl)
{
    SIM_PORT_ENTER(unit, port);
    SIM_SDK_CHK(!speed || !duplex || !flowCtrl, QON_ERR_NULL_POINTER);

    const sim_forced_mode_t &forced = sim_port.forced.at(port);
    *speed = forced.speed;
    *duplex = forced.duplex;
    *flowCtrl = forced.flowCtrl;
    return QON_ERR_OK;
}

qon_err_t qon_port_speedDuplex_get(u32 unit, u32 port, u32 *speed, u32 *duplex)
{
    SIM_PORT_ENTER(unit, port);
    SIM_SDK_CHK(!speed || !duplex, QON_ERR_NULL_POINTER);

    // Computed under the lock that SIM_PORT_ENTER took, as it reads up to three settings.
    kel_port_speedDuplex_t mode = link_mode(port);
    *speed = mode.speed;
    *duplex = mode.duplex;
    return QON_ERR_OK;
}

// A port that advertises asymmetric pause alone sends pause frames, and obeys none.
qon_err_t qon_port_flowctrl_get(u32 unit, u32 port, u32 *txPause, u32 *rxPause)
{
    SIM_PORT_ENTER(unit, port);
    SIM_SDK_CHK(!txPause || !rxPause, QON_ERR_NULL_POINTER);

    // Negotiation can give each direction its own result, while the forced mode has one switch for
    // both.
    if (sim_port.autoNego.at(port)) {
        *txPause = (sim_port.ability.at(port) & KEL_PORT_ABILITY_FLOW_CTRL) != 0;
        *rxPause = (sim_port.ability.at(port) & KEL_PORT_ABILITY_PAUSE) != 0;
    } else {
        *txPause = *rxPause = sim_port.forced.at(port).flowCtrl;
    }
    return QON_ERR_OK;
}

qon_err_t qon_port_phyReg_get(u32 unit, u32 port, u32 page, u32 reg, u32 *value)
{
    SIM_PORT_ENTER(unit, port);
    SIM_SDK_CHK(value == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(board_row(port).type == SYS_PORT_TYPE_10G, QON_ERR_CHIP_NOT_SUPPORTED);
    // Of the registers, status and advertisement on the base page can be read; anything else is an
    // input error.
    SIM_SDK_CHK(page != QON_PHY_PAGE_BASE || (reg != QON_PHY_STATUS && reg != QON_PHY_ADVERTISE), QON_ERR_INPUT);

    // The advertisement is built from the two pause abilities and shows no speeds. The status
    // comes from its own setting and does not follow the ability.
    u32 ability = sim_port.ability.at(port), advertise = 0;
    if (ability & KEL_PORT_ABILITY_PAUSE)
        advertise |= QON_PHY_ADVERTISE_PAUSE;
    if (ability & KEL_PORT_ABILITY_ASYM_PAUSE)
        advertise |= QON_PHY_ADVERTISE_ASYM_PAUSE;

    *value = reg == QON_PHY_STATUS ? sim_port.phyStatus.at(port) : advertise;
    return QON_ERR_OK;
}

qon_err_t qon_port_phyComboPortMedia_set(u32 unit, u32 port, u32 media)
{
    return combo_set(sim_port.comboMedia, unit, port, media);
}

qon_err_t qon_port_phyComboPortMedia_get(u32 unit, u32 port, u32 *media)
{
    // The read comes first, as it refuses a port that `board_row` could not find.
    SIM_SDK_TRY(sim_port.comboMedia.get(unit, port, media));
    // A port that is no combo port has its media fixed by the board, so that is reported in place
    // of the stored value.
    if (!board_row(port).is_combo())
        *media = board_row(port).kind();
    return QON_ERR_OK;
}

qon_err_t qon_port_phyComboPortFiberMedia_set(u32 unit, u32 port, u32 media)
{
    return combo_set(sim_port.fiberMedia, unit, port, media);
}
