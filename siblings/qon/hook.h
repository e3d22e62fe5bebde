// Chip SDK: the routines that it calls in the board's code.
#pragma once

#include "siblings/qon/error.h"

extern "C" {
// The hook runs in process context just before a restart. Null removes it.
void qon_hook_restart_function(void (*hook)());

// Unless null, called from any context as long as the system is alive.
extern void (*qon_watchdog_kick_func)();
}
