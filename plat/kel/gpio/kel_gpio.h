// The chip's own GPIO pins.
#pragma once

#include <tov/error.h>

sys_err_t kel_gpio_init();
sys_err_t kel_gpio_dataBit_set(u32 pin, u32 value);
sys_err_t kel_gpio_dataBit_get(u32 pin, u32 *value);
