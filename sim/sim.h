// What all stand-ins share. Everything here is safe in any context.
#pragma once

#include "os/console.h"
#include "os/spinlock.h"
#include "sim/control.h"

// Counts a call of the calling function, and gives the code that it is to fail with, or 0. A fault that holds the call
// sleeps here: stand-ins call it before they take sim_lock.
i32 sim_enter(const char *function = __builtin_FUNCTION());

// What sim_call_hold needs, from start to stop.
bool sim_calls_start();
void sim_calls_stop();

// Reports a misuse that a real sibling module would not survive. Any complaint fails the test.
void sim_complain(const char *format, ...) OS_PRINTF(1, 2);

// Keeps count of something the driver must give back before it is unloaded, such as "receive hook".
void sim_resource_add(const char *what, i32 delta);

// Guards the state of the chip and of the board's devices. Never held while calling into the driver.
extern os_spinlock *sim_lock;

// For stand-ins that cannot use sim_lock because their callers may hold it; nothing is taken under it.
extern os_spinlock *sim_leaf_lock;

// The tracked resources of osapi.
u32 sim_osapi_resources_ret();
void sim_osapi_leaks_report();
