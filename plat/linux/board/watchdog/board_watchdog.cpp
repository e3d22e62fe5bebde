#include "plat/linux/board/watchdog/board_watchdog.h"

#include "plat/common/sys_proc.h"
#include "plat/linux/board/board_private.h"
#include "plat/linux/board/intf/board_gpio.h"
#include "siblings/qon/hook.h"
#include "siblings/qoncore/watchdog.h"

namespace {

constexpr u32 THREAD_PRIORITY = 30;
constexpr u32 LOW = 0, HIGH = 1;

const board_watchdog_conf_t *watchdog;

// Of the toggle mode.
u32 next_level;
u32 ticks;

sys_err_t _watchdog_enable_set(u32 enable)
{
    if (watchdog->type == BOARD_WATCHDOG_CHIP)
        SYS_ERR_XLATE_CHK(drv_watchdog_enable_set(SYS_UNIT, enable));
    else if (watchdog->type == BOARD_WATCHDOG_GPIO)
        gpio_known_active_set(watchdog->gpio->enable, enable);
    return SYS_ERR_OK;
}

void _watchdog_chip_kick()
{
    drv_watchdog_kick(SYS_UNIT);
}

void _watchdog_pulse()
{
    gpio_data_set(watchdog->gpio->kick, HIGH);
    gpio_data_set(watchdog->gpio->kick, LOW);
}

// Two edges a second apart, then `interval` seconds of rest.
void _watchdog_toggle()
{
    if (ticks >= watchdog->gpio->interval) {
        gpio_data_set(watchdog->gpio->kick, next_level);
        next_level = !next_level;
    }
    ticks = ticks > watchdog->gpio->interval ? 0 : ticks + 1;
}

void _watchdog_gpio_kick()
{
    if (watchdog->type != BOARD_WATCHDOG_GPIO)
        return;

    if (watchdog->kickMode == BOARD_WATCHDOG_PULSE)
        _watchdog_pulse();
    else
        _watchdog_toggle();
}

void _watchdog_gpio_start()
{
    const board_gpio_t *kick = watchdog->gpio->kick;

    if (watchdog->kickMode == BOARD_WATCHDOG_PULSE) {
        _watchdog_pulse();
        _watchdog_pulse();
    } else {
        gpio_data_set(kick, HIGH);
        osapi_time_sleep(1);
        gpio_data_set(kick, LOW);
    }
    _watchdog_enable_set(SYS_ENABLED);
    next_level = kick->level(true);
    ticks = watchdog->gpio->interval;
}

sys_err_t _watchdog_chip_start()
{
    SYS_ERR_XLATE_CHK(drv_watchdog_scale_set(SYS_UNIT, DRV_WATCHDOG_SCALE_LONGEST));
    SYS_ERR_XLATE_CHK(drv_watchdog_enable_set(SYS_UNIT, SYS_ENABLED));
    sys_publish(qon_watchdog_kick_func, _watchdog_chip_kick);
    return SYS_ERR_OK;
}

// With nobody left to kick it, a running watchdog would reset the switch.
void _watchdog_stop()
{
    _watchdog_enable_set(SYS_DISABLED);
    if (watchdog->type == BOARD_WATCHDOG_CHIP)
        sys_publish(qon_watchdog_kick_func, nullptr);
}

int _watchdog_state_read(seq_file *file)
{
    u32 enable = SYS_DISABLED;

    if (watchdog->type == BOARD_WATCHDOG_CHIP)
        sys_check_xlate(drv_watchdog_enable_get(SYS_UNIT, &enable));
    else if (watchdog->type == BOARD_WATCHDOG_GPIO)
        enable = gpio_active_ret(watchdog->gpio->enable);
    os_seq_printf(file, "%u\n", enable);
    return SYS_ERR_OK;
}

void _watchdog_state_write(const char *text)
{
    _watchdog_enable_set(text[0] != '0');
}

constexpr os_proc_entry proc_files[] = {
    board_proc_setting<_watchdog_state_write>("board/watchdog", _watchdog_state_read)};

constinit board_thread<_watchdog_gpio_kick> thread{"WATCHDOG", THREAD_PRIORITY};

} // namespace

sys_err_t board_watchdog_init(const board_conf_t *conf)
{
    SYS_NULL_CHK(conf);
    if (!conf->watchdog)
        return SYS_ERR_FAILED;

    watchdog = conf->watchdog;
    if (watchdog->type == BOARD_WATCHDOG_GPIO)
        _watchdog_gpio_start();
    else if (sys_err_t err = watchdog->type == BOARD_WATCHDOG_CHIP ? _watchdog_chip_start() : SYS_ERR_OK)
        return err;
    sys_at_stop<_watchdog_stop>();

    sys_proc_create(proc_files);
    return thread.start();
}
