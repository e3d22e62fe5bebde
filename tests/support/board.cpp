/*
 * Sets the simulated board's temperature, and reads and writes its LEDs through the board's ioctl
 * commands.
 */
#include "tests/support/board.h"

void heat_to(i32 celsius)
{
    sim_temperature_set(celsius);
    // Four rounds of 6 s make 24 s.
    advance(4 * ENV_ROUND);
}

void led_set(u32 type, u32 action)
{
    ask(TOV_BOARD_LED_ACT_SET, tov_board_ioctl_t{.led = {type, action}});
}

u32 led_get(u32 type)
{
    return ask(TOV_BOARD_LED_ACT_GET, tov_board_ioctl_t{.led = {type}}).led.action;
}
