// Chip core driver: the chip's watchdog.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 DRV_WATCHDOG_SCALE_LONGEST = 3;

extern "C" {
// The scale is set for each unit, separately from enabling, which the next two calls write and
// read.
qon_err_t drv_watchdog_scale_set(u32 unit, u32 scale);
qon_err_t drv_watchdog_enable_set(u32 unit, u32 enable);
qon_err_t drv_watchdog_enable_get(u32 unit, u32 *enable);
qon_err_t drv_watchdog_kick(u32 unit);
}
