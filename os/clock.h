// Time. Any context.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

enum { OS_HZ = 100 };

uint32_t os_jiffies(void);

// Time since boot. All three wrap around.
uint32_t os_uptime_ms(void);
uint32_t os_uptime_us(void);
// To the last clock tick, and cheaper to read: it needs no read of the clock's hardware.
uint32_t os_uptime_coarse_ms(void);

// The wall clock: seconds since 1970 and, unless null, the microseconds within the second.
uint32_t os_time_of_day(uint32_t *microseconds);

OS_END_DECLS
