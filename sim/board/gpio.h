// The GPIO pins of the chip and of the board's expanders, and their interrupt.
#pragma once

#include "siblings/qoncore/gpio.h"
#include "sim/board/conf.h"
#include "sim/sim_sdk.h"

struct sim_gpio_write_t {
    u32 device;
    u32 pin;
    u32 level;
    u32 milliseconds; // since boot
};

// For the board's devices, which hold sim_lock.
bool sim_line_active(u32 line);
void sim_line_drive(u32 line, bool active);

extern "C" {
// A sim_line_t, in terms of its active level.
qon_err_t sim_line_set(u32 line, bool active);
bool sim_line_ret(u32 line);

qon_err_t sim_gpio_level_set(u32 device, u32 pin, u32 level);
u32 sim_gpio_level_ret(u32 device, u32 pin);

// Takes the oldest of the driver's latest writes; false when there is none.
bool sim_gpio_write_read(sim_gpio_write_t *write);

// Latches the interrupt of a pin of the chip and runs the handler, in the caller's context.
qon_err_t sim_gpio_interrupt(u32 pin);
}
