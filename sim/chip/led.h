// The chip's system LED and port LEDs.
#pragma once

#include "siblings/qon/led.h"

inline constexpr u32 SIM_LED_FOLLOWS_LINK = ~0u;

extern "C" {
// The qon_led_mode_t that the system LED shows.
u32 sim_led_system_ret();
// The qon_led_mode_t that an entity of a chip port shows, or SIM_LED_FOLLOWS_LINK.
u32 sim_led_port_ret(u32 port, u32 entity);
}
