// Fans and sensors by their numbers, whatever device they are on.
//
// A number past the configured count gives SYS_ERR_OUT_OF_RANGE, one without a driver SYS_ERR_FAILED.
// On a board without fans, or without sensors, their calls succeed and do nothing.
#pragma once

#include "plat/linux/board/board_private.h"
#include "plat/linux/board/env/board_env.h"
#include "plat/linux/board/env/env_devices.h"

sys_err_t board_fan_init(const board_env_conf_t *env);
sys_err_t board_fan_duty_set(u32 fan, u32 duty);
sys_err_t board_fan_duty_get(u32 fan, u32 *duty);
sys_err_t board_fan_rpm_get(u32 fan, u32 *rpm);
sys_err_t board_fan_fault_get(u32 fan, u32 *fault);

sys_err_t board_thermal_init(const board_env_conf_t *env);
// Starts by clearing `celsius`.
sys_err_t board_thermal_temper_get(u32 sensor, u32 *celsius);

sys_err_t board_env_ctrl_init(const board_env_conf_t *env);

// Null for an index without a row.
const board_env_dev_t *env_dev_find(const board_env_conf_t &env, u32 index);
sys_err_t env_dev_cmd_run(const board_env_dev_t *device, board_env_regCmd_t *cmd);

// /proc/board/env/info, after its first line.
void env_info_dump(seq_file *file, const board_env_conf_t &env);
