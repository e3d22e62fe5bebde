// Board configuration: GPIO lines, I2C devices and UARTs.
#pragma once

#include "siblings/qoncore/gpio.h"
#include "siblings/qoncore/i2c.h"

struct board_gpio_t {
    u32 unit;
    u32 device;
    u32 pin;
    drv_gpio_pinConf_t conf;
    u32 activeLevel;

    constexpr u32 level(bool active) const { return active == (activeLevel != 0); }
};
static_assert(offsetof(board_gpio_t, activeLevel) == 11 * 4);

struct board_i2c_t {
    u32 unit;
    u32 reserved;
    drv_i2c_dev_t conf;
};
static_assert(offsetof(board_i2c_t, conf.valueWidth) == 8 * 4);

inline constexpr u32 BOARD_UART_CHIP = 0; // the only interface type with hardware behind it

struct board_uart_t {
    u32 id;
    u32 interface;
    u32 reserved1;
    u32 baudRate;
    u32 reserved2[4];
    u32 timeout;
};
static_assert(offsetof(board_uart_t, timeout) == 8 * 4);
