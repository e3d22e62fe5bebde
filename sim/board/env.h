// The TMP1075 temperature sensor and the EMC2302 fan controller.
#pragma once

#include "sim/board/i2c.h"

extern "C" {
// 35 at power-on.
void sim_temperature_set(i32 celsius);
qon_err_t sim_fan_stall_set(u32 fan, u32 stalled);
// The fan's drive register, 0 to 255.
u32 sim_fan_drive_ret(u32 fan);
}
