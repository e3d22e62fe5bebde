#include "plat/linux/board/poe/drv/board_poe.h"

namespace {

constexpr u32 US_PER_MS = 1000;
constexpr u32 STANDARD_UNKNOWN = 3;
constexpr board_poe_portConf_t no_port = {BOARD_POE_PORT_NONE, BOARD_POE_PORT_NONE, STANDARD_UNKNOWN};

// Written only during the start.
const board_poe_conf_t *g_board_poe_conf;
sys_logic_portmask_t g_poe_portmask;

// Makes a change of any wish and the write of the pin one step, so that an error-disable always wins.
constinit sys_mutex disable_lock(SYS_COMP_POE, "poe disable");
bool g_poe_enable;    // the operator's
bool g_poe_readyHold; // the system is not ready
bool g_poe_errdisable;
bool g_poe_disable;

gpio_isr_cb_t g_poe_isr_cb;

// The record of an optional part, or null.
template <typename Record> const Record *_board_poe_part(const Record *board_poe_conf_t::*part)
{
    return g_board_poe_conf ? g_board_poe_conf->*part : nullptr;
}

sys_err_t _board_poe_figure_get(u32 board_poe_conf_t::*figure, u32 *value)
{
    SYS_NULL_CHK(value);
    SYS_NULL_CHK(g_board_poe_conf);

    *value = g_board_poe_conf->*figure;
    return SYS_ERR_OK;
}

const char *_board_poe_pin_init(const board_gpio_t *line)
{
    return gpio_init(line) == QON_ERR_OK ? "OK" : "Failed";
}

void board_poe_dis_init(const board_poe_gpioConf_t *pin)
{
    if (pin)
        POE_DBG(SYS_DBG_INFO, "PoE Disabled initialization on GPIO dev %u pin %u - %s\n", pin->line->device,
                pin->line->pin, _board_poe_pin_init(pin->line));
}

void board_poe_intr_init(const board_poe_gpioConf_t *pin)
{
    if (pin)
        POE_DBG(SYS_DBG_INFO, "PoE Interrupt initialization on GPIO dev %u pin %u - %s\n", pin->line->device,
                pin->line->pin, _board_poe_pin_init(pin->line));
}

void board_poe_btn_init(const board_poe_btn_t *rows)
{
    const board_poe_gpioConf_t *button = nullptr;

    for (const board_poe_btn_t *row = rows; row && row->type != BOARD_POE_BTN_END; row++)
        if (row->type == BOARD_POE_BTN_POE)
            button = row->conf;
    if (button)
        gpio_init(button->line);
}

void board_poe_reset_init(const board_poe_resetConf_t *reset)
{
    if (!reset)
        return;

    POE_DBG(SYS_DBG_INFO, "PoE Reset period time = %u ms, restart time = %u ms", reset->pulseMs, reset->restartMs);
    POE_DBG(SYS_DBG_INFO, "PoE Reset initialization on GPIO dev %u pin %u - %s", reset->line->device, reset->line->pin,
            _board_poe_pin_init(reset->line));
}

sys_err_t board_poe_smi_init(const board_poe_smiConf_t *smi)
{
    return smi ? SYS_ERR_OK : SYS_ERR_FAILED;
}

void board_poe_disable_set(bool disable)
{
    const board_poe_gpioConf_t *pin = _board_poe_part(&board_poe_conf_t::disable);

    if (!pin)
        return;

    gpio_active_set(pin->line, disable);
    sys_write_once(g_poe_disable, disable);
    POE_DBG(SYS_DBG_INFO, "PoE Disabled pin is set to %u", pin->line->level(disable));
}

sys_err_t _board_poe_wish_set(bool &wish, u32 value)
{
    SYS_PARAM_CHK(value > SYS_ENABLED, SYS_ERR_INPUT);

    SYS_LOCK(disable_lock);
    sys_write_once(wish, value == SYS_ENABLED);
    board_poe_disable_set(g_poe_errdisable || g_poe_readyHold || !g_poe_enable);
    return SYS_ERR_OK;
}

// Registered only on a board with an interrupt pin.
sys_err_t _board_poe_isr(void *argument)
{
    const board_gpio_t *line = g_board_poe_conf->interrupt->line;
    u32 pending = 0;

    gpio_isr_get(line, &pending);
    if (!pending)
        return SYS_ERR_OK;

    if (gpio_isr_cb_t callback = sys_read_published(g_poe_isr_cb))
        callback(argument);
    gpio_isr_clear(line);
    return SYS_ERR_OK;
}

} // namespace

sys_err_t board_poe_init()
{
    const board_conf_t *board = nullptr;

    SYS_ERR_CHK(board_conf_get(&board));
    const board_poe_conf_t *conf = g_board_poe_conf = board ? board->poe : nullptr;
    if (!conf) {
        POE_DBG(SYS_DBG_ERROR, "PoE board configuration is NOT found");
        return SYS_ERR_NULL_POINTER;
    }
    if (!conf->ports) {
        POE_DBG(SYS_DBG_ERROR, "PoE port configuration is NOT found");
        return SYS_ERR_NULL_POINTER;
    }

    u32 rows = 0;
    while (rows < POE_MAX_PORTS && conf->ports[rows].id != BOARD_POE_PORT_NONE &&
           conf->ports[rows].controllerPort != BOARD_POE_PORT_NONE)
        rows++;
    g_poe_portmask = sys_logic_portmask_t::first_n(rows);

    board_poe_dis_init(conf->disable);
    board_poe_intr_init(conf->interrupt);
    SYS_ERR_CHK(board_poe_led_init(conf->leds));
    board_poe_btn_init(conf->buttons);
    board_poe_reset_init(conf->reset);
    SYS_ERR_CHK(board_poe_smi_init(conf->smi));
    SYS_ERR_CHK(disable_lock.create());
    return SYS_ERR_OK;
}

sys_err_t board_poe_adminPower_get(u32 *power)
{
    return _board_poe_figure_get(&board_poe_conf_t::adminPower, power);
}

sys_err_t board_poe_power_get(u32 *budget)
{
    return _board_poe_figure_get(&board_poe_conf_t::power, budget);
}

sys_err_t board_poe_guardBandPower_get(u32 *power)
{
    return _board_poe_figure_get(&board_poe_conf_t::guardBandPower, power);
}

sys_err_t board_poe_classLimit_get(u32 pdClass, u32 *limit)
{
    SYS_PARAM_CHK(pdClass >= BOARD_POE_CLASSES, SYS_ERR_INPUT);
    SYS_NULL_CHK(limit);
    SYS_NULL_CHK(g_board_poe_conf);

    *limit = g_board_poe_conf->classLimits ? g_board_poe_conf->classLimits[pdClass] : 0;
    return SYS_ERR_OK;
}

sys_err_t board_poe_portConf_get(u32 lport, board_poe_portConf_t *row)
{
    POE_LPORT_CHK(lport);
    SYS_NULL_CHK(row);
    SYS_NULL_CHK(g_board_poe_conf);

    *row = g_poe_portmask.test(lport) ? g_board_poe_conf->ports[lport] : no_port;
    return SYS_ERR_OK;
}

sys_err_t board_poe_portmask_get(sys_logic_portmask_t *ports)
{
    SYS_NULL_CHK(ports);

    *ports = g_poe_portmask;
    return SYS_ERR_OK;
}

sys_err_t board_poe_smiConf_get(const board_poe_smiConf_t **smi)
{
    SYS_NULL_CHK(_board_poe_part(&board_poe_conf_t::smi));

    *smi = g_board_poe_conf->smi;
    return SYS_ERR_OK;
}

sys_err_t board_poe_enable_set(u32 enable)
{
    return _board_poe_wish_set(g_poe_enable, enable);
}

sys_err_t board_poe_readyHold_set(u32 hold)
{
    return _board_poe_wish_set(g_poe_readyHold, hold);
}

sys_err_t board_poe_errdisable_set(u32 errdisable)
{
    return _board_poe_wish_set(g_poe_errdisable, errdisable);
}

bool board_poe_readyHold_ret()
{
    return sys_read_once(g_poe_readyHold);
}

sys_err_t board_poe_disable_get(u32 *disable)
{
    *disable = sys_read_once(g_poe_disable);
    return SYS_ERR_OK;
}

sys_err_t board_poe_isr_register(gpio_isr_cb_t callback)
{
    const board_poe_gpioConf_t *pin = _board_poe_part(&board_poe_conf_t::interrupt);

    SYS_NULL_CHK(callback);
    if (!pin)
        return SYS_ERR_OK;

    if (!sys_read_once(g_poe_isr_cb))
        SYS_ERR_CHK(gpio_isr_register(pin->line, _board_poe_isr));
    sys_publish(g_poe_isr_cb, callback);
    return SYS_ERR_OK;
}

sys_err_t board_poe_isr_clear()
{
    if (const board_poe_gpioConf_t *pin = _board_poe_part(&board_poe_conf_t::interrupt))
        SYS_ERR_CHK(gpio_isr_clear(pin->line));
    return SYS_ERR_OK;
}

sys_err_t board_poe_reset_set()
{
    if (const board_poe_resetConf_t *reset = _board_poe_part(&board_poe_conf_t::reset)) {
        gpio_active_set(reset->line, true);
        osapi_time_usleep(reset->pulseMs * US_PER_MS);
        gpio_active_set(reset->line, false);
        osapi_time_usleep(reset->restartMs * US_PER_MS);
    }
    return SYS_ERR_OK;
}

sys_err_t board_poe_ctrl_thread()
{
    return SYS_ERR_OK;
}
