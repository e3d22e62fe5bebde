// The environment: fans, thermal sensors, and the thread "ENV" that supervises them. Every call may sleep.
#pragma once

#include "siblings/board_conf.h"

// The data of SYS_NT_ENV_STATUS_CHG. Each status is the worst board_env_status_t of its kind.
struct board_env_event_t {
    u32 status;
    u32 fanStatus;
    u32 thermalStatus;
    // 1 while some sensor's last reading is critical or worse. The status does not tell: a dead sensor outranks that.
    u32 overheated;
};

sys_err_t board_env_init(const board_conf_t *conf);

sys_err_t board_env_info_get(board_env_info_t *info);
// What a fan does not answer is 0.
sys_err_t board_fan_info_get(board_fan_info_t *info);
sys_err_t board_thermal_info_get();

// The result does not tell whether the device answered; a failed read gives 0.
extern "C" sys_err_t board_fan_cmd_excute(board_env_regCmd_t *cmd);
sys_err_t board_thermal_cmd_excute(board_env_regCmd_t *cmd);

// A register of a device's value width. An error leaves `value` alone.
sys_err_t env_dev_data_get(const board_env_dev_t *device, u32 reg, u32 *value);
sys_err_t env_dev_data_set(const board_env_dev_t *device, u32 reg, u32 value);
