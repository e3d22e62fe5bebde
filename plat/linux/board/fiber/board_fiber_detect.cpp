// Which cages hold a module, and the media and receiver of the 10G ports.
#include "plat/kel/optical/kel_optical.h"
#include "plat/kel/port/kel_port.h"
#include "plat/linux/board/board_core.h"
#include "plat/linux/board/fiber/board_fiber_private.h"
#include "plat/linux/board/intf/board_gpio.h"

namespace {

constexpr u32 BIT_RATE_10G = 100; // in units of 100 MBd
constexpr u32 CONNECTOR_COPPER_PIGTAIL = 0x21;
// The shift leaves the top byte of the first compliance word, and the two masks split that byte
// into its upper and lower four bits.
constexpr u32 COMPLIANCE_10G_SHIFT = 24, COMPLIANCE_10G_ETHERNET = 0xF0, COMPLIANCE_INFINIBAND = 0x0F;
constexpr u32 LONG_CABLE_METRES = 5;

constexpr const char *media_texts[BOARD_FIBER_MEDIA_END] = {"Unknown", "Fiber 10G", "Fiber 1G", "Fiber 100M",
                                                            "DAC",     "DAC",       "DAC",      "DAC"};

// Taking a request clears only `pending`. `cfg` stays, so a module inserted later still goes by
// the last configuration given.
struct request_t {
    board_fiber_10gMediaCfg_t cfg;
    bool pending;
};

// `presence` follows the raw line, while `present` and `signal` hold what was last acted on.
struct cage_t {
    request_t request; // under request_lock; the rest is the monitor's
    fiber_debounce_t presence;
    bool present;
    bool signal;
};

// Null until board_fiber_detect_init has prepared the cages, so the lookups must cope with null.
const board_fiber_conf_t *fiber;
cage_t cages[BOARD_MAX_CAGES]; // indexed like the detect rows
constinit sys_spinlock request_lock{"fiber request_lock"};

cage_t *_fiber_cage_find(u32 lport)
{
    const board_fiber_conf_t *conf = sys_read_published(fiber);
    const board_fiber_detectConf_t *row = fiber_row_find(conf, &board_fiber_conf_t::detect, lport);

    // The row's distance from the start of the table is its cage's index: a port found in the
    // third row gets cages[2].
    return row ? &cages[row - conf->detect] : nullptr;
}

const char *_fiber_media_text(u32 media)
{
    // A forced media arrives as the caller gave it, so a value beyond the table is shown with the
    // text for BOARD_FIBER_MEDIA_NONE.
    return media_texts[media < BOARD_FIBER_MEDIA_END ? media : BOARD_FIBER_MEDIA_NONE];
}

bool _fiber_is_10g(u32 lport)
{
    return sys_port_lPort2Type_ret(lport) == SYS_PORT_TYPE_10G &&
           sys_port_lPortMedia_ret(lport) == SYS_PORT_MEDIA_FIBER;
}

// The first word of an item, or 0.
u32 _fiber_item_ret(u32 lport, kel_optical_item_t item)
{
    // Items can be longer than one word, so the buffer has the full item size although only
    // data[0] is used.
    u32 data[KEL_OPTICAL_WORDS] = {};

    return SYS_ERR_NORET(kel_optical_data_get(lport, item, data)) == SYS_ERR_OK ? data[0] : 0;
}

board_fiber_media_t _fiber_media_detect(u32 lport)
{
    const char *name = sys_port_lPortStr_ret(lport);
    u32 bitRate = _fiber_item_ret(lport, KEL_OPTICAL_BR_NOMINAL);
    u32 connector = _fiber_item_ret(lport, KEL_OPTICAL_CONNECTOR);
    u32 compliance = _fiber_item_ret(lport, KEL_OPTICAL_COMPLIANCE) >> COMPLIANCE_10G_SHIFT;
    bool optical = (compliance & COMPLIANCE_10G_ETHERNET) && !(compliance & COMPLIANCE_INFINIBAND);

    SYS_DBG(SYS_COMP_FIBER, SYS_DBG_DETAIL, "%s connector type %x compliance code %x\n", name, connector, compliance);
    // Only a copper pigtail without a pure 10G Ethernet code counts as a cable. Connector 0x21
    // with code 0x00 goes on to the cable length; with code 0x10 it is judged by bit rate, where
    // 103 gives 10G and 10 gives 1G. Code 0x11 has bits in both halves, so it is a cable again.
    // Items that cannot be read are 0, which ends here as 1G.
    if (connector != CONNECTOR_COPPER_PIGTAIL || optical)
        return bitRate >= BIT_RATE_10G ? BOARD_FIBER_MEDIA_10G : BOARD_FIBER_MEDIA_1G;

    u32 metres = _fiber_item_ret(lport, KEL_OPTICAL_CABLE_LENGTH);
    SYS_DBG(SYS_COMP_FIBER, SYS_DBG_DETAIL, "%s cable length %x\n", name, metres);
    // A length of 3 gives the 300CM media and a length of 5 the 500CM one. A length that cannot be
    // read is 0 and so counts as short.
    return metres < LONG_CABLE_METRES ? BOARD_FIBER_MEDIA_DAC_300CM : BOARD_FIBER_MEDIA_DAC_500CM;
}

void _board_fiber_detect_10gMedia_set(u32 lport, const board_fiber_10gMediaCfg_t &request)
{
    const char *name = sys_port_lPortStr_ret(lport);
    u32 media = request.media;

    // Only detect mode reads the module; otherwise the requested media is handed on as it is.
    if (request.mode == BOARD_FIBER_MODE_DETECT) {
        media = _fiber_media_detect(lport);
        SYS_DBG(SYS_COMP_FIBER, SYS_DBG_INFO, "%s media detect as %s\n", name, _fiber_media_text(media));
    } else {
        SYS_DBG(SYS_COMP_FIBER, SYS_DBG_INFO, "%s media force to %s\n", name, _fiber_media_text(media));
    }
    kel_port_10gMediaEvent_handler(lport, media);
}

void _fiber_inserted(u32 lport, const board_fiber_10gMediaCfg_t &request)
{
    SYS_DBG(SYS_COMP_FIBER, SYS_DBG_INFO, "%s insert a module\n", sys_port_lPortStr_ret(lport));
    if (_fiber_is_10g(lport))
        _board_fiber_detect_10gMedia_set(lport, request);
}

void _fiber_removed(u32 lport, const board_fiber_10gMediaCfg_t &request)
{
    if (!_fiber_is_10g(lport))
        return;

    SYS_DBG(SYS_COMP_FIBER, SYS_DBG_DETAIL, "%s rx is disabled due to oe remove \n", sys_port_lPortStr_ret(lport));
    // With no module left to read, the port driver is given the forced media, or 10G in detect
    // mode. The receiver is switched off after that.
    kel_port_10gMediaEvent_handler(lport,
                                   request.mode == BOARD_FIBER_MODE_FORCE ? request.media : BOARD_FIBER_MEDIA_10G);
    kel_port_fiberRxEnable_set(lport, SYS_DISABLED);
}

// Returns a copy, so the spinlock is held only for the exchange and not during the module reads
// and port driver calls that follow.
request_t _fiber_request_take(cage_t &cage)
{
    sys_spin_guard guard(request_lock);
    request_t request = cage.request;

    cage.request.pending = false;
    return request;
}

void _fiber_presence_follow(u32 lport, const board_gpio_t *line, cage_t &cage)
{
    request_t request = _fiber_request_take(cage);
    bool present = gpio_active_ret(line);
    // A change needs two samples that agree. A module put in gives CHANGED at the first pass,
    // where nothing is done, and SETTLED at the second, where it is handled as inserted.
    fiber_debounce_t::step_t step = cage.presence.sample(present);

    if (step == fiber_debounce_t::SETTLED && present != cage.present) {
        // Written in one access because board_fiber_detectStatus_get reads it from other contexts
        // without a lock.
        sys_write_once(cage.present, present);
        if (present)
            _fiber_inserted(lport, request.cfg);
        else
            _fiber_removed(lport, request.cfg);
    } else if (step == fiber_debounce_t::STEADY && cage.present && request.pending && _fiber_is_10g(lport)) {
        // A request for a module that is already in is applied here. When an insertion has just
        // settled, the branch above has used the same configuration, so it is not applied twice.
        _board_fiber_detect_10gMedia_set(lport, request.cfg);
    }
}

void _fiber_signal_follow(u32 lport, const board_gpio_t *line, cage_t &cage)
{
    bool signal = gpio_active_ret(line);

    // Acts on the first differing sample, without debouncing. `signal` starts as false, so a line
    // that is inactive from the start causes no call.
    if (signal == cage.signal)
        return;

    SYS_DBG(SYS_COMP_FIBER, SYS_DBG_DETAIL, "%s rx is %s due to los %u\n", sys_port_lPortStr_ret(lport),
            signal ? "enabled" : "disabled", line->level(signal));
    kel_port_fiberRxEnable_set(lport, signal);
    cage.signal = signal;
}

sys_err_t _fiber_present_detect_monitor(u32)
{
    // `fiber` can be read plainly here, since the monitor is registered only after it has been
    // published.
    for (u32 i = 0; i < fiber->count; i++) {
        const board_fiber_detectConf_t &row = fiber->detect[i];
        const board_gpio_t *presence = fiber_line_ret(row, row.presenceSource);
        const board_gpio_t *los = fiber_line_ret(row, BOARD_FIBER_LINE_LOS);

        // Without a presence line the cage is passed over entirely, its los line included.
        if (!presence)
            continue;

        _fiber_presence_follow(row.lport, presence, cages[i]);
        if (los && _fiber_is_10g(row.lport))
            _fiber_signal_follow(row.lport, los, cages[i]);
    }
    return SYS_ERR_OK;
}

sys_err_t _fiber_lineStatus_get(u32 lport, board_fiber_line_t which, u32 *active)
{
    const board_fiber_conf_t *conf = sys_read_published(fiber);

    *active = false;
    // The loop does not stop at a match: if several rows name the port, the last one that has the
    // line decides. Without a match the result stays 0 with SYS_ERR_OK.
    for (u32 i = 0; conf && i < conf->count; i++)
        if (const board_gpio_t *line = fiber_line_ret(conf->detect[i], which); line && conf->detect[i].lport == lport)
            *active = gpio_active_ret(line);
    return SYS_ERR_OK;
}

} // namespace

sys_err_t board_fiber_detect_init(const board_fiber_conf_t *conf)
{
    if (!conf->detect)
        return SYS_ERR_FAILED;
    SYS_ERR_CHK(request_lock.create());

    for (u32 i = 0; i < conf->count; i++) {
        fiber_lines_init(conf->detect[i]);
        // Fields not named become zero: no module, no signal, nothing pending. A module already in
        // at start is therefore handled as an insertion once two passes have seen it.
        cages[i] = {.request = {.cfg = {.mode = BOARD_FIBER_MODE_DETECT}}};
    }
    // Published after the lock, lines and cages are ready, and before the monitor that relies on
    // it is registered.
    sys_publish(fiber, conf);
    SYS_ERR_NORET(board_monitor_register(_fiber_present_detect_monitor));
    return SYS_ERR_OK;
}

sys_err_t board_fiber_oeStatus_get(u32 lport, u32 *active)
{
    return _fiber_lineStatus_get(lport, BOARD_FIBER_LINE_OE, active);
}

sys_err_t board_fiber_losStatus_get(u32 lport, u32 *active)
{
    return _fiber_lineStatus_get(lport, BOARD_FIBER_LINE_LOS, active);
}

sys_err_t board_fiber_detectStatus_get(u32 lport, u32 *present)
{
    // Gives the settled state the monitor last acted on, not the line's present level. An unknown
    // port reads as 0.
    const cage_t *cage = _fiber_cage_find(lport);

    *present = cage && sys_read_once(cage->present);
    return SYS_ERR_OK;
}

sys_err_t board_fiber_detect_10gMedia_set(u32 lport, const board_fiber_10gMediaCfg_t *request)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(request);

    // Only stores the request; the monitor does the slow work at a later pass. A second request
    // before then replaces the first, and a port without a cage is accepted without effect.
    if (cage_t *cage = _fiber_cage_find(lport)) {
        sys_spin_guard guard(request_lock);
        cage->request = {*request, true};
    }
    return SYS_ERR_OK;
}
