// The board's GPIO lines. Results are the chip core driver's, untranslated. All but registering suits any context.
#pragma once

#include <tov/error.h>

#include "siblings/board_conf/bus.h"

// Runs in interrupt context at every GPIO interrupt, and finds out for itself whether its pin raised it.
using gpio_isr_cb_t = sys_err_t (*)(void *argument);

extern "C" {
qon_err_t gpio_init(const board_gpio_t *line);
qon_err_t gpio_data_get(const board_gpio_t *line, u32 *level);
qon_err_t gpio_data_set(const board_gpio_t *line, u32 level);

// The callback stays until the module stops.
sys_err_t gpio_isr_register(const board_gpio_t *line, gpio_isr_cb_t callback);
// Only the chip's own pins have interrupts.
qon_err_t gpio_isr_get(const board_gpio_t *line, u32 *pending);
qon_err_t gpio_isr_clear(const board_gpio_t *line);
}

// A line that cannot be read counts as low.
u32 gpio_active_ret(const board_gpio_t *line);
qon_err_t gpio_active_set(const board_gpio_t *line, bool active);
// The same, except that a line whose active level is neither 0 nor 1 is left alone.
void gpio_known_active_set(const board_gpio_t *line, bool active);
