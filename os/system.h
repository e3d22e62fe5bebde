// The running kernel and the calling process.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

// The kernel's build number and date, such as "#1 PREEMPT Mon Jan 5 10:00:00 UTC 2026".
const char *os_version_stamp(void);

// Shields the calling process from signals that it has no handler for.
void os_process_make_unkillable(void);

OS_END_DECLS
