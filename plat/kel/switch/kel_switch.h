// The settings that apply to the whole switch.
#pragma once

#include <tov/error.h>
#include <tov/switch.h>

sys_err_t kel_switch_init();

// Raises SYS_NT_SYS_PORT_MAX_FRAME_CHG, also for an unchanged size.
sys_err_t kel_switch_maxFrameSize_set(u32 size);
// The size last asked for, even if the chip has refused it; 0 before any.
sys_err_t kel_switch_maxFrameSize_get(u32 *size);
