// The chip's device information and the port counts. Written during start, then read without a lock.
#pragma once

#include <tov/device.h>
#include <tov/error.h>

struct seq_file;

inline constexpr u32 SYS_UNIT = 0; // the one chip that the module drives

enum sys_support_t : u32 {
    SYS_SUPPORT_THERMAL_POE = 1,
};

sys_err_t sys_dev_init();
// Null for a unit that does not exist.
const sys_dev_info_t *sys_dev_info_ret(u32 unit);
int sys_dev_proc_dump(seq_file *file);
sys_err_t sys_user_port_num_set(u32 unit, u32 count);
u32 sys_support_check_ret(u32 feature);

// The last sys_trunk_num_ret() logical ports are the trunks; the front ports come before them.
u32 sys_trunk_num_ret();
u32 sys_front_port_num_ret();

extern "C" {
sys_err_t sys_port_num_init();
u32 sys_dev_num_ret();
u32 sys_dev_chipFamilyId_ret(u32 unit);
u32 sys_user_port_num_ret(u32 unit);
u32 sys_logic_port_num_ret();
u32 sys_combo_port_num_ret(u32 unit);
u32 sys_cpu_port_ret(u32 unit);
}
