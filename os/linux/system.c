/*
 * Reports the kernel's build stamp and marks the calling process unkillable.
 */
#include <linux/sched/signal.h>
#include <linux/utsname.h>

#include "os/system.h"

const char *os_version_stamp(void)
{
    return init_utsname()->version;
}

void os_process_make_unkillable(void)
{
    /* The process's threads share these flags, so they change under its signal lock. */
    spin_lock_irq(&current->sighand->siglock);
    current->signal->flags |= SIGNAL_UNKILLABLE;
    spin_unlock_irq(&current->sighand->siglock);
}
