// The board's peripherals for the tests of every feature.
#pragma once

#include <tov/board.h>

#include "sim/board/env.h"
#include "sim/board/sfp.h"
#include "tests/support/switch.h"

inline constexpr u32 COMBO1 = SIM_COPPER_PORTS, COMBO2 = COMBO1 + 1;
inline constexpr u32 TE1 = SIM_COPPER_PORTS + SIM_COMBO_PORTS, TE2 = TE1 + 1;

inline constexpr auto ENV_ROUND = 6s;

// Sets the temperature and waits until the spike filter has believed it. The system must be ready.
void heat_to(i32 celsius);

// These two must succeed.
void led_set(u32 type, u32 action);
u32 led_get(u32 type);
