// Chip core driver: I2C. The caller serialises the transfers of a device.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 DRV_I2C_DEVICES = 16;
inline constexpr u32 DRV_I2C_MAX_WIDTH = 4;

struct drv_i2c_dev_t {
    u32 id;
    u32 bus;
    u32 address;
    u32 reserved[2];
    u32 transferWidth; // the bytes that every read and write moves
    u32 valueWidth;    // the bytes of one register
};

extern "C" {
qon_err_t drv_i2c_dev_init(u32 unit, const drv_i2c_dev_t *device);
qon_err_t drv_i2c_read(u32 unit, u32 id, u32 reg, u8 *data);
qon_err_t drv_i2c_write(u32 unit, u32 id, u32 reg, const u8 *data);
}
