// The EMC2302 controller of two fans.
#include "plat/linux/board/env/board_env_private.h"
#include "plat/linux/board/intf/board_i2c.h"

namespace {

constexpr u32 FANS = 2;
constexpr u32 REG_STALL_STATUS = 0x25;
// The drive register's full scale, which stands for a duty of 100.
constexpr u32 FULL_DRIVE = 255;
constexpr u32 TACH_CLOCK = 7864320; // the rpm times the tachometer's count

struct fan_regs_t {
    u32 drive;
    u32 tachHigh;
    u32 tachLow;
};

// One row for each fan of the controller, in the order of the fan's index.
constexpr fan_regs_t regs[FANS] = {{0x30, 0x3E, 0x3F}, {0x40, 0x4E, 0x4F}};

} // namespace

sys_err_t env_smsc_emc2302_init(const board_env_dev_t *device)
{
    SYS_NULL_CHK(device);

    i2c_dev_init(device->i2c);
    return SYS_ERR_OK;
}

// Each fan has one bit, at its own index: a status of 0x02 gives 0 for fan 0 and 1 for fan 1. An
// index past the two fans gives 0 without an error.
sys_err_t env_smsc_emc2302_fan_fault_get(const board_env_dev_t *device, u32 fan, u32 *stalled)
{
    u32 status = 0;

    SYS_PARAM_CHK(!device || !stalled, SYS_ERR_NULL_POINTER);
    SYS_ERR_CHK(env_dev_data_get(device, REG_STALL_STATUS, &status));

    *stalled = fan < FANS && (status >> fan & 1);
    return SYS_ERR_OK;
}

sys_err_t env_smsc_emc2302_fan_rpm_get(const board_env_dev_t *device, u32 fan, u32 *rpm)
{
    u32 low = 0, high = 0;

    SYS_PARAM_CHK(!device || !rpm, SYS_ERR_NULL_POINTER);
    SYS_ERR_CHK(env_dev_data_get(device, regs[fan != 0].tachLow, &low));
    SYS_ERR_CHK(env_dev_data_get(device, regs[fan != 0].tachHigh, &high));

    // High 0x04 and low 0xB0 make a count of 1200, and 7864320 / 1200 gives 6553 rpm. A count of 0
    // gives 0 rpm instead of a division by zero.
    u32 count = u16(high << 8) | low;
    *rpm = count ? TACH_CLOCK / count : 0;
    return SYS_ERR_OK;
}

// Both conversions round down, so a duty may read back one lower than it was set: 50 is written as
// 127, which reads as 49. 0 and 100 come back exactly.
sys_err_t env_smsc_emc2302_fan_duty_get(const board_env_dev_t *device, u32 fan, u32 *duty)
{
    u32 drive = 0;

    SYS_PARAM_CHK(!device || !duty, SYS_ERR_NULL_POINTER);
    SYS_ERR_CHK(env_dev_data_get(device, regs[fan == 1].drive, &drive));

    *duty = drive * ENV_FULL_DUTY / FULL_DRIVE;
    return SYS_ERR_OK;
}

sys_err_t env_smsc_emc2302_fan_duty_set(const board_env_dev_t *device, u32 fan, u32 duty)
{
    SYS_NULL_CHK(device);
    // Keeps the scaled value within the register: 100 gives 255, and more would not fit in eight
    // bits.
    SYS_PARAM_CHK(duty > ENV_FULL_DUTY, SYS_ERR_OUT_OF_RANGE);

    SYS_ERR_CHK(env_dev_data_set(device, regs[fan == 1].drive, duty * FULL_DRIVE / ENV_FULL_DUTY));
    return SYS_ERR_OK;
}

sys_err_t env_smsc_emc2302_fan_speed_get(const board_env_dev_t *device, u32 fan, u16 speed[2])
{
    u32 rpm = 0, duty = 0;

    SYS_NULL_CHK(speed);
    // `speed` is written only after both reads succeed, so an error never leaves half a pair. The
    // calls check `device`.
    SYS_ERR_CHK(env_smsc_emc2302_fan_rpm_get(device, fan, &rpm));
    SYS_ERR_CHK(env_smsc_emc2302_fan_duty_get(device, fan, &duty));

    speed[0] = u16(rpm);
    speed[1] = u16(duty);
    return SYS_ERR_OK;
}
