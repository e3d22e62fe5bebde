// The chip's watchdog, and the restart of the system.
#pragma once

#include "siblings/qon/hook.h"
#include "siblings/qoncore/watchdog.h"

extern "C" {
// Which watchdog the board has, a BOARD_WATCHDOG_*. For before the driver is loaded.
void sim_watchdog_type_set(u32 type);
bool sim_watchdog_enabled_ret();
// Calls the kick hook as the SDK does; true when that has kicked the watchdog.
bool sim_watchdog_feed();

// Calls the restart hook, if there is one, and carries on.
void sim_restart();
}
