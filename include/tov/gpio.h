// Commands of the chip's GPIO pins.
#pragma once

#include <tov/command.h>

enum : tov_cmd_t {
    TOV_GPIO_DATABIT_SET = tov_cmd(TOV_GROUP_GPIO, 1),
    TOV_GPIO_DATABIT_GET = tov_cmd(TOV_GROUP_GPIO, 65),
};

// The one word is both: a set drives the pin to its own number, a get puts the level in the pin's place.
union tov_gpio_ioctl_t {
    u32 pin;
    u32 level;
};
static_assert(sizeof(tov_gpio_ioctl_t) == 4);
