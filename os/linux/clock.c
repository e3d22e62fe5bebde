#include <linux/jiffies.h>
#include <linux/ktime.h>

#include "os/clock.h"

static_assert(HZ == OS_HZ);

uint32_t os_jiffies(void)
{
    return jiffies;
}

uint32_t os_uptime_ms(void)
{
    return ktime_to_ms(ktime_get());
}

uint32_t os_uptime_us(void)
{
    return ktime_to_us(ktime_get());
}

uint32_t os_uptime_coarse_ms(void)
{
    return jiffies_to_msecs(jiffies - INITIAL_JIFFIES);
}

uint32_t os_time_of_day(uint32_t *microseconds)
{
    struct timespec64 now;

    ktime_get_real_ts64(&now);
    if (microseconds)
        *microseconds = now.tv_nsec / NSEC_PER_USEC;
    return now.tv_sec;
}
