// The drivers of the environment's devices. An error leaves the output alone, unless noted.
#pragma once

#include <span>

#include "siblings/board_conf.h"

inline constexpr u32 TMP1075_REG_DIE_ID = 0x0F;
inline constexpr u32 EMC2302_REG_PRODUCT_ID = 0xFD;
inline constexpr u32 ENV_FULL_DUTY = 100; // duties are percentages

inline std::span<board_env_dev_t> env_devices(const board_env_conf_t &env)
{
    return {env.devices, env.devices ? env.deviceCount : 0};
}

sys_err_t env_ti_tmp1075_init(const board_env_dev_t *device);
// Fails below 0 and from 127 degrees up, and then leaves 0 or that reading.
sys_err_t env_ti_tmp1075_temper_get(const board_env_dev_t *device, u32 sensor, u32 *celsius);

sys_err_t env_smsc_emc2302_init(const board_env_dev_t *device);
sys_err_t env_smsc_emc2302_fan_fault_get(const board_env_dev_t *device, u32 fan, u32 *stalled);
sys_err_t env_smsc_emc2302_fan_rpm_get(const board_env_dev_t *device, u32 fan, u32 *rpm);
sys_err_t env_smsc_emc2302_fan_duty_get(const board_env_dev_t *device, u32 fan, u32 *duty);
sys_err_t env_smsc_emc2302_fan_duty_set(const board_env_dev_t *device, u32 fan, u32 duty);
// The rpm, then the duty.
sys_err_t env_smsc_emc2302_fan_speed_get(const board_env_dev_t *device, u32 fan, u16 speed[2]);
