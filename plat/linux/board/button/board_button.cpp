/*
 * Turns the level of two button lines into reset statuses. Each button has a monitor that polls
 * its line once a second, so the number of polls in a row that find it pressed is the length of
 * the press in seconds. While it is held, the configured table picks the pending status; the first
 * poll that finds it let go reports that status and clears the count.
 */
#include "plat/linux/board/button/board_button.h"

#include <algorithm>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/kel/sys/kel_sys.h"
#include "plat/linux/board/board_core.h"
#include "plat/linux/board/intf/board_gpio.h"
#include "plat/linux/board/led/board_led.h"

namespace {

constexpr u32 STATUS_NONE = 0;

struct button_t {
    const board_button_conf_t *conf;
    u32 seconds;
    u32 status; // what a release would report
    // Counted apart from seconds, because it starts again after each long-press report.
    u32 longPressSeconds;
};

button_t reset_button, factory_button;

void _button_hold(button_t &button)
{
    std::span holds(button.conf->holds, button.conf->holdCount);

    // Only an exact match changes the status, so it holds until the next row. With rows at 3 and 8
    // seconds, a release at 6 reports the row for 3. The first held poll counts as 1, so a row for
    // 0 would never match.
    if (auto hold = std::ranges::find(holds, ++button.seconds, &board_button_hold_t::seconds); hold != holds.end())
        button.status = hold->status;
}

// Statuses past the LED's are shown while the button is held, but a release reports nothing.
bool _button_reports_ret(u32 status)
{
    return status != STATUS_NONE && status <= KEL_SYS_RESET_STATUS_LED;
}

void _button_release(button_t &button)
{
    if (_button_reports_ret(button.status))
        kel_sys_resetStatus_set(button.status);
    // Runs on each idle poll too; the cleared status keeps a release from being reported twice.
    button = {.conf = button.conf};
}

void _button_longPress_count(button_t &button)
{
    // Reported while the button is still down, and again after each further period: with 4
    // seconds, at 4, 8 and 12.
    if (button.conf->longPress == SYS_ENABLED && ++button.longPressSeconds == button.conf->longPressSeconds) {
        kel_sys_resetStatus_set(button.conf->longPressStatus);
        button.longPressSeconds = 0;
    }
}

void _button_led_set(board_led_action_t action)
{
    // Starts as not ready, so the LED is left alone unless the system is known to be ready.
    u32 system = KEL_SYS_STATUS_INIT;

    kel_sys_status_get(&system);
    if (system == KEL_SYS_STATUS_READY)
        board_led_act_set(BOARD_LED_SYSTEM, action);
}

// The LED blinks while letting go would make something happen.
void _button_reset_feedback(const button_t &button)
{
    bool armed = button.status != STATUS_NONE && button.status != KEL_SYS_RESET_STATUS_LED;

    if (button.seconds == 1)
        os_printk("To perform reset to factory default do not release the button for 16-20 seconds.\n");
    _button_led_set(armed ? BOARD_LED_ACT_BLINK : BOARD_LED_ACT_ON);
}

void _button_poll(button_t &button, void (*feedback)(const button_t &) = nullptr)
{
    if (gpio_active_ret(button.conf->line)) {
        // Comes before the feedback, which reads the new count and status.
        _button_hold(button);
        if (feedback)
            feedback(button);
        _button_longPress_count(button);
    } else {
        _button_release(button);
    }
}

sys_err_t _button_reset_monitor(u32)
{
    // Taken before the poll, because a release clears both fields.
    bool unheard = reset_button.seconds > 0 && !_button_reports_ret(reset_button.status);

    _button_poll(reset_button, _button_reset_feedback);
    // Nobody hears of a press that reports no status, and the LED would hide the alarm for good.
    if (unheard && reset_button.seconds == 0)
        _button_led_set(BOARD_LED_ACT_OFF);
    return SYS_ERR_OK;
}

sys_err_t _button_fact_monitor(u32)
{
    _button_poll(factory_button);
    return SYS_ERR_OK;
}

void _button_start(button_t &button, const board_button_conf_t *conf, board_monitor_cb_t monitor)
{
    // The monitor follows conf without a check, so it is set before the monitor is registered.
    button = {.conf = conf};
    gpio_init(conf->line);
    SYS_ERR_NORET(board_monitor_register(monitor));
}

} // namespace

sys_err_t board_button_init(const board_conf_t *conf)
{
    SYS_NULL_CHK(conf);

    // A button type may appear only once: a second row would register its monitor again, and each
    // second held would count as two.
    for (const board_button_t *row = conf->buttons; row && row->type != BOARD_BUTTON_END; row++) {
        if (row->type == BOARD_BUTTON_RESET)
            _button_start(reset_button, row->conf, _button_reset_monitor);
        else if (row->type == BOARD_BUTTON_FACTORY)
            _button_start(factory_button, row->conf, _button_fact_monitor);
    }
    return SYS_ERR_OK;
}
