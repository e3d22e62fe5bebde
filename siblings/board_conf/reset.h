// Board configuration: the watchdog and the reset line.
#pragma once

#include "siblings/board_conf/bus.h"

enum board_watchdog_type_t : u32 {
    BOARD_WATCHDOG_CHIP,
    BOARD_WATCHDOG_GPIO,
};

enum board_watchdog_kick_t : u32 {
    BOARD_WATCHDOG_TOGGLE,
    BOARD_WATCHDOG_PULSE,
};

struct board_watchdog_gpio_t {
    const board_gpio_t *enable;
    const board_gpio_t *kick;
    u32 interval; // the seconds of rest between two toggles
};

struct board_watchdog_conf_t {
    u32 type;
    u32 kickMode;
    const board_watchdog_gpio_t *gpio;
};

inline constexpr u32 BOARD_RESET_GPIO = 2;

struct board_reset_gpio_t {
    const board_gpio_t *line;
};

struct board_reset_conf_t {
    u32 type;
    const board_reset_gpio_t *gpio;
};
