// Software timers for the sibling modules. The first create starts the service. Every call may sleep.
//
// Callbacks run one at a time in the service's thread, and delay every other timer while they do. One may
// create, start, stop or destroy any timer, its own too. Stop and destroy do not wait for a running callback.
#pragma once

#include <tov/error.h>

inline constexpr u32 SYS_TIMER_TICK_MS = 20;

struct sys_timer_t;
using sys_timer_cb_t = void (*)(unsigned long argument);

extern "C" {
// A stopped timer, or null. The name may be null. A timer that its owner leaves behind ends with the module.
sys_timer_t *sys_timer_create(u32 component, const char *name, sys_timer_cb_t callback, unsigned long argument,
                              u32 periodic);

// These three go by the component that created the timer, not by their argument.
sys_err_t sys_timer_destroy(u32 component, sys_timer_t *timer);
// The period is at least one tick and is rounded up to whole ticks, of which the first has already begun.
// A running timer starts over.
sys_err_t sys_timer_start(u32 component, sys_timer_t *timer, u32 milliseconds);
sys_err_t sys_timer_stop(u32 component, sys_timer_t *timer);
}
