// Chip core driver: the chip's own GPIO pins, and those of further GPIO devices. Any context.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 DRV_GPIO_DEV_CHIP = 0;
inline constexpr u32 DRV_GPIO_DEVICES = 9;
inline constexpr u32 DRV_GPIO_PINS = 32;
inline constexpr u32 DRV_GPIO_BANK_PINS = 8;
inline constexpr u32 DRV_GPIO_BANK_SHIFT = 16;
inline constexpr u32 DRV_GPIO_IRQ = 9; // shared by the chip's pins

enum drv_gpio_direction_t : u32 {
    DRV_GPIO_INPUT,
    DRV_GPIO_OUTPUT,
};

struct drv_gpio_pinConf_t {
    u32 direction;
    u32 level; // that an output starts with
    u32 reserved[6];
};

// How the interrupt calls name a pin of the chip.
constexpr u32 drv_gpio_id(u32 pin)
{
    return (pin / DRV_GPIO_BANK_PINS) << DRV_GPIO_BANK_SHIFT | pin % DRV_GPIO_BANK_PINS;
}

extern "C" {
qon_err_t drv_generalCtrlGPIO_pin_init(u32 unit, u32 device, u32 pin, const drv_gpio_pinConf_t *conf);
qon_err_t drv_generalCtrlGPIO_dataBit_get(u32 unit, u32 device, u32 pin, u32 *level);
qon_err_t drv_generalCtrlGPIO_dataBit_set(u32 unit, u32 device, u32 pin, u32 level);

// The same for the chip's own pins.
qon_err_t drv_gpio_dataBit_get(u32 unit, u32 pin, u32 *level);
qon_err_t drv_gpio_dataBit_set(u32 unit, u32 pin, u32 level);

qon_err_t drv_gpio_isr_get(u32 unit, u32 id, u32 *pending);
qon_err_t drv_gpio_isr_clear(u32 unit, u32 id);
}
