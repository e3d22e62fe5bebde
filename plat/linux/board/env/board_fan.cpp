/*
 * Turns a fan's number into a device and an index within it, and passes duty, rpm and stall
 * requests to the EMC2302 driver. A fault comes either from that driver or from a GPIO line, as
 * the configuration says. The init publishes the configuration first and then creates the proc
 * files, whose handlers use it unchecked; the public calls check it and succeed without effect
 * while there is none.
 */
#include "plat/common/sys_util.h"
#include "plat/linux/board/env/board_env_private.h"
#include "plat/linux/board/intf/board_gpio.h"

namespace {

// Null on a board without fans.
const board_env_conf_t *environment;

// Calls `operation(device, index within the device)`; the device is null for a fan that has none.
template <typename Operation> sys_err_t _fan_with(u32 fan, Operation operation)
{
    const board_env_conf_t *env = sys_read_published(environment);

    if (!env)
        return SYS_ERR_OK;
    // Must come before the table is indexed below.
    SYS_PARAM_CHK(fan >= env->fan->count, SYS_ERR_OUT_OF_RANGE);

    return operation(env_dev_find(*env, env->fan->fans[fan].device), env->fan->fans[fan].index);
}

// `Value` is u32 for a setter and u32 * for a getter, so one function serves both. A second type
// of controller needs its own choice here, as a device of another type fails.
template <typename Value>
sys_err_t _fan_driver_call(u32 fan, sys_err_t (*operation)(const board_env_dev_t *, u32, Value), Value value)
{
    return _fan_with(fan, [&](const board_env_dev_t *device, u32 index) {
        return device && device->type == BOARD_ENV_EMC2302 ? operation(device, index, value) : SYS_ERR_FAILED;
    });
}

sys_err_t _fan_stall_get(u32 fan, u32 *stalled)
{
    return _fan_driver_call(fan, env_smsc_emc2302_fan_fault_get, stalled);
}

// The line is active low: level 0 gives fault 1. A failed read leaves `fault` alone.
sys_err_t _fan_faultLine_get(const board_gpio_t *line, u32 *fault)
{
    u32 level;

    if (qon_err_t err = gpio_data_get(line, &level))
        return err;
    *fault = level == 0;
    return SYS_ERR_OK;
}

// For printing and filling tables: a failed read gives 0.
u32 _fan_value_ret(sys_err_t (*get)(u32, u32 *), u32 fan)
{
    u32 value = 0;

    get(fan, &value);
    return value;
}

int _fan_rpm_read(seq_file *file)
{
    // Fans count from 0 in these files, but from 1 in the logs and in the info file.
    for (u32 fan = 0; fan < environment->fan->count; fan++)
        os_seq_printf(file, "Fan%d: %u\n", fan, _fan_value_ret(board_fan_rpm_get, fan));
    return SYS_ERR_OK;
}

int _fan_duty_read(seq_file *file)
{
    for (u32 fan = 0; fan < environment->fan->count; fan++)
        os_seq_printf(file, "Fan%d: %u%%\n", fan, _fan_value_ret(board_fan_duty_get, fan));
    return SYS_ERR_OK;
}

int _fan_status_read(seq_file *file)
{
    for (u32 fan = 0; fan < environment->fan->count; fan++)
        os_seq_printf(file, "Fan%d: %s\n", fan, _fan_value_ret(board_fan_fault_get, fan) ? "falut" : "normal");
    return SYS_ERR_OK;
}

// Holds until the control next changes the level.
void _fan_duty_write(const char *text)
{
    // A written "0" does stop the fans. A duty above 100 is refused by the driver, and the fans
    // keep what they had.
    u32 duty = sys_util_str2ul_ret(text);

    // What is no number converts to 0, and must not stop the fans.
    if (duty == 0 && text[0] != '0')
        return;
    for (u32 fan = 0; fan < environment->fan->count; fan++)
        board_fan_duty_set(fan, duty);
}

constexpr os_proc_entry proc_files[] = {
    sys_proc_dir("board/env/fan"),
    sys_proc_file("board/env/fan/rpm", _fan_rpm_read),
    board_proc_setting<_fan_duty_write>("board/env/fan/duty", _fan_duty_read),
    sys_proc_file("board/env/fan/status", _fan_status_read),
};

} // namespace

sys_err_t board_fan_init(const board_env_conf_t *env)
{
    if (!env || !env->fan)
        return SYS_ERR_OK;
    // The count is checked once here; later loops fill per-fan arrays up to it without another
    // check.
    SYS_PARAM_CHK(env->fan->count > BOARD_MAX_FANS, SYS_ERR_OUT_OF_RANGE);

    sys_publish(environment, env);
    sys_proc_create(proc_files);
    return SYS_ERR_OK;
}

sys_err_t board_fan_duty_set(u32 fan, u32 duty)
{
    return _fan_driver_call(fan, env_smsc_emc2302_fan_duty_set, duty);
}

sys_err_t board_fan_duty_get(u32 fan, u32 *duty)
{
    SYS_NULL_CHK(duty);
    return _fan_driver_call(fan, env_smsc_emc2302_fan_duty_get, duty);
}

sys_err_t board_fan_rpm_get(u32 fan, u32 *rpm)
{
    SYS_NULL_CHK(rpm);
    return _fan_driver_call(fan, env_smsc_emc2302_fan_rpm_get, rpm);
}

sys_err_t board_fan_fault_get(u32 fan, u32 *fault)
{
    const board_env_conf_t *env = sys_read_published(environment);

    SYS_NULL_CHK(fault);
    // Without a configuration this path returns OK and leaves `fault` alone.
    if (!env || env->fan->faultSource != BOARD_FAN_FAULT_GPIO)
        return _fan_stall_get(fan, fault);

    // The GPIO path does not pass through _fan_with, so it checks the number itself. All fans
    // share the one line: when it is low, each of them reports a fault.
    SYS_PARAM_CHK(fan >= env->fan->count, SYS_ERR_OUT_OF_RANGE);
    return _fan_faultLine_get(env->fan->faultLine, fault);
}

sys_err_t board_fan_info_get(board_fan_info_t *info)
{
    const board_env_conf_t *env = sys_read_published(environment);

    SYS_NULL_CHK(info);
    if (!env)
        return SYS_ERR_OK;

    // On a board without fans this is not reached, and `info` keeps what the caller had in it.
    info->count = env->fan->count;
    for (u32 fan = 0; fan < env->fan->count; fan++) {
        info->stalled[fan] = _fan_value_ret(_fan_stall_get, fan);
        info->speed[fan] = {u16(_fan_value_ret(board_fan_rpm_get, fan)), u16(_fan_value_ret(board_fan_duty_get, fan))};
    }
    return SYS_ERR_OK;
}

sys_err_t board_fan_cmd_excute(board_env_regCmd_t *cmd)
{
    SYS_NULL_CHK(cmd);
    // `cmd->number` is the fan's number and only selects the device, of whatever type; the index
    // within the device is not used.
    return _fan_with(cmd->number, [&](const board_env_dev_t *device, u32) { return env_dev_cmd_run(device, cmd); });
}
