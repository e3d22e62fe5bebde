// The PoE display on the port LEDs, and the LED that tells whether it is on.
#include "plat/kel/port/kel_port.h"
#include "plat/linux/board/led/board_led.h"
#include "plat/linux/board/poe/drv/board_poe.h"

namespace {

// Written only during the start.
const board_poe_ledConf_t *g_poe_ledConf;
sys_logic_portmask_t g_poe_ledPortmask;

u8 g_poe_portLedState[POE_MAX_PORTS];
u32 g_poe_ledMode;
bool g_poe_portLedCtrl = true;
bool g_poe_portLedEnable = true;

// Held across each change of a port's state, of the mode, the control or the enable, together with what it shows,
// so that the LEDs show the last change. Without an LED configuration nothing is shown, and the lock is not taken.
constinit sys_mutex led_lock(SYS_COMP_POE, "poe led");

template <typename Change> sys_err_t _board_poe_led_change(Change change)
{
    return g_poe_ledConf ? sys_locked(led_lock, change) : change();
}

// Null when there is no table, or no row for the state. A board without the table is misconfigured; one
// without the row simply leaves that state unshown.
const board_poe_ledActCfg_t *_board_poe_portLedActCfg_get(const board_poe_ledActCfg_t *table, u32 state)
{
    SYS_PARAM_CHK_RET(table == nullptr || state >= BOARD_POE_LED_STATE_END, nullptr);

    for (const board_poe_ledActCfg_t *row = table; row->state != BOARD_POE_LED_STATE_END; row++)
        if (row->state == state)
            return row;
    return nullptr;
}

// `shown` is the debug log's word for what a port's LED shows, and null for the mode LED.
sys_err_t _board_poe_entities_set(u32 lport, const board_poe_ledActCfg_t &row, const char *shown)
{
    for (auto [selector, mode] : row.entities) {
        if (selector == BOARD_LED_ENTITY_NONE)
            continue;

        SYS_ERR_CHK(board_led_asicPort_set(lport, selector, mode));
        if (shown)
            POE_DBG(SYS_DBG_DETAIL, "PoE port %s led is %s on LED entity %u port %u\n", sys_port_lPortStr_ret(lport),
                    shown, selector, lport);
    }
    return SYS_ERR_OK;
}

void _board_poe_portPin_set(u32 lport, const board_gpio_t *line, bool on)
{
    gpio_active_set(line, on);
    POE_DBG(SYS_DBG_DETAIL, "PoE port %s led is %s (%u) on GPIO dev %u pin %u\n", sys_port_lPortStr_ret(lport),
            poe_onOff_ret(on), line->level(on), line->device, line->pin);
}

// Shows every port's PoE state, or gives the LEDs their normal display, which a GPIO LED does not have.
// A port whose table lacks the row that it needs ends the pass.
sys_err_t board_poe_portLedCtrlEnable_set(bool enable)
{
    if (!g_poe_ledConf)
        return SYS_ERR_OK;
    POE_DBG(SYS_DBG_INFO, "PoE port led activity is %s\n", text_enable[enable]);

    for (u32 lport : front_ports(g_poe_ledPortmask)) {
        const board_poe_portLed_t &led = g_poe_ledConf->portLeds[lport];
        u32 state = enable ? sys_read_once(g_poe_portLedState[lport]) : u32{BOARD_POE_LED_NORMAL};
        bool on = state == BOARD_POE_LED_ON;

        if (led.kind == BOARD_POE_LED_KIND_GPIO && enable)
            _board_poe_portPin_set(lport, led.line, on);
        if (led.kind != BOARD_POE_LED_KIND_ENTITY)
            continue;

        const board_poe_ledActCfg_t *row = _board_poe_portLedActCfg_get(led.actions, state);
        if (!row)
            break;
        if (sys_err_t err = _board_poe_entities_set(lport, *row, enable ? poe_onOff_ret(on) : text_enable[enable]))
            return err;
    }
    return SYS_ERR_OK;
}

} // namespace

sys_err_t board_poe_led_init(const board_poe_ledConf_t *conf)
{
    SYS_ERR_CHK(led_lock.create());
    g_poe_ledConf = conf;
    if (!conf)
        return SYS_ERR_OK;

    if (conf->modeLed && conf->modeLed->kind == BOARD_POE_LED_KIND_GPIO)
        gpio_init(conf->modeLed->line);

    const board_poe_portLed_t *leds = conf->portLeds;
    for (u32 lport = 0; leds && lport < POE_MAX_PORTS && leds[lport].kind != BOARD_POE_LED_KIND_END; lport++)
        g_poe_ledPortmask.set(lport, leds[lport].kind != BOARD_POE_LED_KIND_NONE);
    return SYS_ERR_OK;
}

sys_err_t board_poe_led_get(u32 index, u32 *mode)
{
    SYS_PARAM_CHK(index != BOARD_POE_LED_MODE, SYS_ERR_INPUT);

    *mode = sys_read_once(g_poe_ledMode);
    return SYS_ERR_OK;
}

sys_err_t board_poe_led_set(u32 index, u32 mode)
{
    if (index != BOARD_POE_LED_MODE)
        return SYS_ERR_OK;

    return _board_poe_led_change([&]() -> sys_err_t {
        sys_write_once(g_poe_ledMode, mode);

        const board_poe_sysLed_t *led = g_poe_ledConf ? g_poe_ledConf->modeLed : nullptr;
        bool on = mode == SYS_ENABLED;

        if (led && led->kind == BOARD_POE_LED_KIND_GPIO)
            gpio_active_set(led->line, on);
        if (led && led->kind == BOARD_POE_LED_KIND_ENTITY)
            if (const auto *row = _board_poe_portLedActCfg_get(led->actions, on ? BOARD_POE_LED_ON : BOARD_POE_LED_OFF))
                return _board_poe_entities_set(led->lport, *row, nullptr);
        return SYS_ERR_OK;
    });
}

sys_err_t board_poe_portLed_set(u32 lport, u32 state)
{
    POE_LPORT_CHK(lport);
    SYS_PARAM_CHK(state >= BOARD_POE_LED_STATE_END, SYS_ERR_INPUT);
    if (!g_poe_ledPortmask.test(lport))
        return SYS_ERR_OK;

    const board_poe_portLed_t &led = g_poe_ledConf->portLeds[lport];
    bool on = state == BOARD_POE_LED_ON;

    return _board_poe_led_change([&]() -> sys_err_t {
        sys_write_once(g_poe_portLedState[lport], u8(state));
        POE_DBG(SYS_DBG_INFO, "PoE port %s led status is %s\n", sys_port_lPortStr_ret(lport),
                on ? "Enable" : "Disable");
        if (!sys_read_once(g_poe_portLedEnable) || !sys_read_once(g_poe_portLedCtrl))
            return SYS_ERR_OK;

        if (led.kind == BOARD_POE_LED_KIND_GPIO)
            _board_poe_portPin_set(lport, led.line, on);
        if (led.kind == BOARD_POE_LED_KIND_ENTITY)
            if (const auto *row = _board_poe_portLedActCfg_get(led.actions, state))
                return _board_poe_entities_set(lport, *row, poe_onOff_ret(on));
        return SYS_ERR_OK;
    });
}

sys_err_t board_poe_portLedCtrl_set(u32 ctrl)
{
    SYS_PARAM_CHK(ctrl > SYS_ENABLED, SYS_ERR_INPUT);

    return _board_poe_led_change([&]() -> sys_err_t {
        sys_write_once(g_poe_portLedCtrl, ctrl);
        POE_DBG(SYS_DBG_INFO, "PoE port led control is %s\n", text_enable[ctrl]);
        if (sys_read_once(g_poe_portLedEnable))
            SYS_ERR_CHK(board_poe_portLedCtrlEnable_set(ctrl));
        return SYS_ERR_OK;
    });
}

sys_err_t board_poe_portLedEnable_set(u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    POE_DBG(SYS_DBG_INFO, "PoE port led enable is %s", text_enable[enable]);
    return _board_poe_led_change([&]() -> sys_err_t {
        sys_write_once(g_poe_portLedEnable, enable);
        if (sys_read_once(g_poe_portLedCtrl))
            SYS_ERR_CHK(board_poe_portLedCtrlEnable_set(enable));
        return SYS_ERR_OK;
    });
}

// The mode LED and the display change as one, so that they agree.
sys_err_t board_poe_ledMode_switch(u32 mode)
{
    SYS_PARAM_CHK(mode > SYS_ENABLED, SYS_ERR_INPUT);

    return _board_poe_led_change([&]() -> sys_err_t {
        SYS_ERR_CHK(board_poe_led_set(BOARD_POE_LED_MODE, mode));
        SYS_ERR_CHK(board_poe_portLedEnable_set(mode));
        return SYS_ERR_OK;
    });
}
