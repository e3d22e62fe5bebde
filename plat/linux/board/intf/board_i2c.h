// The board's I2C devices. Every call may sleep. Only the low 8 bits of a register number count.
#pragma once

#include <tov/error.h>

#include "siblings/board_conf/bus.h"

extern "C" {
// Transfers fail until this has been called for the device.
sys_err_t i2c_dev_init(const board_i2c_t *device);

// Values are big-endian on the wire. A device that does not answer reads as 0, with success.
sys_err_t i2c_byte_get(const board_i2c_t *device, u32 reg, u32 *value);
sys_err_t i2c_halfWord_get(const board_i2c_t *device, u32 reg, u32 *value);
sys_err_t i2c_word_get(const board_i2c_t *device, u32 reg, u32 *value);

// A bus error is the chip core driver's code, untranslated.
sys_err_t i2c_byte_set(const board_i2c_t *device, u32 reg, u32 value);
}

// Reads a value of 1, 2 or 4 bytes like the three above, but reports a bus error and then leaves `value` alone.
sys_err_t i2c_value_get(const board_i2c_t *device, u32 reg, u32 size, u32 *value);

// `data` holds the device's transfer width. The write's bus error is untranslated.
sys_err_t i2c_nbyte_get(const board_i2c_t *device, u32 reg, u8 *data);
sys_err_t i2c_nbyte_set(const board_i2c_t *device, u32 reg, const u8 *data);
