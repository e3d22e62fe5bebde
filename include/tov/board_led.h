// The board's LEDs, addressed by type and set to an action.
#pragma once

#include <tov/types.h>

// The first three share one LED: system goes before alarm, and alarm before base.
// Types without a name mean what the board configuration makes of them.
enum board_led_type_t : u32 {
    BOARD_LED_BASE = 0,
    BOARD_LED_SYSTEM = 1,
    BOARD_LED_ALARM = 2,
    BOARD_LED_PORTS = 3,       // the action is a board_led_portMode_t for every front port
    BOARD_LED_POE_DISPLAY = 6, // any action but off makes the port LEDs show PoE
    BOARD_LED_TYPE_END = 8,
};

enum board_led_action_t : u32 {
    BOARD_LED_ACT_OFF = 0,
    BOARD_LED_ACT_ON = 2,
    BOARD_LED_ACT_BLINK = 4, // the actions from here on blink
    BOARD_LED_ACT_END = 11,
};

enum board_led_portMode_t : u32 {
    BOARD_LED_PORT_OFF,
    BOARD_LED_PORT_AUTO, // follows the link
    BOARD_LED_PORT_ON,
    BOARD_LED_PORT_ON_ALT,
    BOARD_LED_PORT_BLINK,
    BOARD_LED_PORT_BLINK_32MS,
    BOARD_LED_PORT_BLINK_64MS,
    BOARD_LED_PORT_BLINK_128MS,
    BOARD_LED_PORT_BLINK_256MS,
    BOARD_LED_PORT_BLINK_512MS,
    BOARD_LED_PORT_BLINK_1024MS,
    BOARD_LED_PORT_MODE_END,
};
