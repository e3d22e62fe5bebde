// The system as a whole: its status, its identity and a few facts of the running kernel.
#pragma once

#include "plat/common/sys_features.h"

sys_err_t kel_sys_tz_diff_set(i32 difference);
sys_err_t kel_sys_tz_diff_get(i32 *difference);

// Raises SYS_NT_SYS_STATUS_CHG when the status changes.
sys_err_t kel_sys_status_set(u32 status);
