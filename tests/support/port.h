// Ports for the tests of every feature. All take logical ports.
#pragma once

#include <tov/port.h>

#include "tests/support/switch.h"

// Connects a link partner, or takes it away, and lets the driver hear of it. A disabled port has no link; the chip
// starts with all ports enabled.
void link_up(u32 lport);
void link_up(std::initializer_list<u32> lports);
void link_down(u32 lport);

// The port commands that carry one value. They must succeed.
void port_set(tov_cmd_t cmd, u32 lport, u32 value);
u32 port_get(tov_cmd_t cmd, u32 lport);

// What the chip holds for a front port.
bool port_enabled(u32 lport);
u32 port_stp_state(u32 lport, u32 msti = 0);
