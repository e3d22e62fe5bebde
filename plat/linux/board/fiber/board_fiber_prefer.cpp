// Which side of a combo port is in use.
#include "plat/kel/port/kel_port.h"
#include "plat/linux/board/board_core.h"
#include "plat/linux/board/fiber/board_fiber_private.h"
#include "plat/linux/board/intf/board_gpio.h"
#include "siblings/qon/port.h"

namespace {

struct combo_t {
    fiber_debounce_t line;
    u32 speaker; // whose preference the port went by at the last look: its own, or its trunk's
    u32 given;   // the port driver's count of that one's preferences at the last look
    bool retake; // the port has gone over to another's preference, which it has not been given yet
};

const board_fiber_conf_t *fiber;
combo_t combos[BOARD_MAX_CAGES]; // indexed like the detect rows

bool _fiber_is_combo(const board_fiber_detectConf_t &row)
{
    return sys_port_lPortMedia_ret(row.lport) == SYS_PORT_MEDIA_COMBO;
}

// A trunk's member goes by its trunk's preference once the trunk has been given one, as by its other settings, and by
// its own otherwise and once it has left.
u32 _fiber_speaker_ret(u32 lport)
{
    const u32 trunkPort = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);

    return trunkPort != lport && kel_port_comboMediaPrefer_given_ret(trunkPort) ? trunkPort : lport;
}

// With the preference read and the chip written as one step, a preference given meanwhile is written after the line's
// media, not under it. A port that has gone over to another's preference (`retake`) is given that one's media also
// where it is not automatic: a port that followed its line by its trunk's has not had its own kept.
sys_err_t _fiber_chipMedia_follow(u32 lport, bool onFiber, bool retake)
{
    sys_physic_port_t phys;
    u32 prefer, chipMedia;
    SYS_LOCK(g_port_comboLock);

    const u32 speaker = _fiber_speaker_ret(lport);
    SYS_ERR_CHK(kel_port_comboMediaPrefer_get(speaker, &prefer));
    if (sys_err_t err = SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)))
        return err;

    SYS_ERR_XLATE_CHK(qon_port_phyComboPortMedia_get(phys.unit, phys.port, &chipMedia));
    if (prefer == KEL_PORT_PREFER_AUTO || retake) {
        const bool fiber = prefer == KEL_PORT_PREFER_AUTO ? onFiber : prefer == KEL_PORT_PREFER_FIBER;
        SYS_ERR_XLATE_CHK(
            qon_port_phyComboPortMedia_set(phys.unit, phys.port, fiber ? QON_PORT_MEDIA_FIBER : QON_PORT_MEDIA_COPPER));
        // By its own preference, this is what the port has for itself now.
        if (speaker == lport)
            kel_port_ownMedia_given(lport);
    }
    return SYS_ERR_OK;
}

sys_err_t _fiber_media_apply(u32 lport, bool onFiber, bool retake)
{
    if (sys_err_t err = _fiber_chipMedia_follow(lport, onFiber, retake))
        return err;
    SYS_ERR_CHK(kel_port_linkMediaEvent_handler(lport, onFiber ? SYS_PORT_MEDIA_FIBER : SYS_PORT_MEDIA_COPPER));
    return SYS_ERR_OK;
}

void _fiber_combo_follow(u32 lport, const board_gpio_t *line, combo_t &combo)
{
    bool onFiber = gpio_active_ret(line);
    u32 prefer = KEL_PORT_PREFER_AUTO, given = combo.given, speaker = combo.speaker;

    sys_locked(g_port_comboLock, [&] {
        speaker = _fiber_speaker_ret(lport);
        given = kel_port_comboMediaPrefer_given_ret(speaker);
        return kel_port_comboMediaPrefer_get(speaker, &prefer);
    });
    // Automatic given since the last look, whatever came between: the line's media is applied again. So is the
    // preference of a port that has joined or left a trunk since, a second later, once the trunk change has given the
    // port what it keeps. One whose chip refused it is given it at the next change of the line.
    const bool retake = speaker != combo.speaker;
    bool backToAuto = retake || (prefer == KEL_PORT_PREFER_AUTO && given != combo.given);
    combo.speaker = speaker;
    combo.given = given;
    combo.retake = combo.retake || retake;

    if (combo.line.sample(onFiber, backToAuto) == fiber_debounce_t::SETTLED)
        combo.retake = _fiber_media_apply(lport, onFiber, combo.retake) != SYS_ERR_OK && combo.retake;
}

sys_err_t _fiber_preference_detect_monitor(u32)
{
    for (u32 i = 0; i < fiber->count; i++) {
        const board_fiber_detectConf_t &row = fiber->detect[i];

        if (const board_gpio_t *line = fiber_line_ret(row, row.mediaSource); line && _fiber_is_combo(row))
            _fiber_combo_follow(row.lport, line, combos[i]);
    }
    return SYS_ERR_OK;
}

} // namespace

sys_err_t board_fiber_prefer_init(const board_fiber_conf_t *conf)
{
    if (!conf->detect)
        return SYS_ERR_FAILED;

    // Also where the chip side's start stopped before the port driver's, which creates it too: the lines are followed
    // all the same.
    SYS_ERR_CHK(g_port_comboLock.create());
    fiber = conf;
    for (u32 i = 0; i < conf->count; i++) {
        if (_fiber_is_combo(conf->detect[i]))
            fiber_lines_init(conf->detect[i]);
        combos[i] = {.speaker = conf->detect[i].lport};
    }
    SYS_ERR_NORET(board_monitor_register(_fiber_preference_detect_monitor));
    return SYS_ERR_OK;
}
