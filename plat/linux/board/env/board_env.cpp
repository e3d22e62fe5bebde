// The start of the environment, and access to its devices' registers.
#include "plat/linux/board/env/board_env_private.h"
#include "plat/linux/board/intf/board_i2c.h"

namespace {

constexpr os_proc_entry proc_files[] = {sys_proc_dir("board/env")};

// Kept for the release handler, which gets no argument.
const board_env_conf_t *environment;

// Other device types need no start of their own and succeed.
sys_err_t _env_dev_init(const board_env_dev_t &device)
{
    if (device.type == BOARD_ENV_TMP1075)
        SYS_ERR_CHK(env_ti_tmp1075_init(&device));
    else if (device.type == BOARD_ENV_EMC2302)
        SYS_ERR_CHK(env_smsc_emc2302_init(&device));
    return SYS_ERR_OK;
}

void _env_mutexes_destroy()
{
    // Each pointer is taken out before its mutex is destroyed, so a second pass finds null and
    // does nothing.
    for (board_env_dev_t &device : env_devices(*environment))
        if (osapi_mutex_t mutex = sys_exchange(device.mutex, nullptr))
            osapi_mutex_destroy_track(SYS_COMP_BOARD, mutex, __FILE_NAME__, __LINE__);
}

// 0 for a device whose registers are of no size that can be moved.
u32 _env_dev_width(const board_env_dev_t &device)
{
    // Follows i2c unchecked, so callers rule out a null one first.
    u32 width = device.i2c->conf.valueWidth;

    return width == sizeof(u8) || width == sizeof(u16) || width == sizeof(u32) ? width : 0;
}

} // namespace

sys_err_t board_env_init(const board_conf_t *conf)
{
    SYS_NULL_CHK(conf);
    if (!conf->env)
        return SYS_ERR_OK;

    environment = conf->env;
    // Comes after environment is set, which the handler reads, and before the loop, so that
    // mutexes made ahead of a failing device are covered too.
    sys_at_release<_env_mutexes_destroy>();
    for (board_env_dev_t &device : env_devices(*environment)) {
        SYS_ERR_CHK(_env_dev_init(device));
        // A device that already has a mutex keeps it.
        if (!device.mutex)
            device.mutex = osapi_mutex_create_track(SYS_COMP_BOARD, "env", __FILE_NAME__, __LINE__);
    }
    sys_proc_create(proc_files);

    SYS_ERR_CHK(board_fan_init(environment));
    SYS_ERR_CHK(board_thermal_init(environment));
    SYS_ERR_CHK(board_env_ctrl_init(environment));
    return SYS_ERR_OK;
}

const board_env_dev_t *env_dev_find(const board_env_conf_t &env, u32 index)
{
    return index < env_devices(env).size() ? &env.devices[index] : nullptr;
}

sys_err_t env_dev_data_get(const board_env_dev_t *device, u32 reg, u32 *value)
{
    SYS_PARAM_CHK(!device || !device->i2c, SYS_ERR_NULL_POINTER);

    // With a width of 0 nothing is read, yet the call succeeds with value untouched, so callers
    // should give it a starting value.
    if (u32 width = _env_dev_width(*device))
        SYS_ERR_HDL(i2c_value_get(device->i2c, reg, width, value));
    return SYS_ERR_OK;
}

sys_err_t env_dev_data_set(const board_env_dev_t *device, u32 reg, u32 value)
{
    SYS_PARAM_CHK(!device || !device->i2c, SYS_ERR_NULL_POINTER);

    u32 width = _env_dev_width(*device);
    u8 data[DRV_I2C_MAX_WIDTH] = {};

    // Fills the bytes from the last to the first, so the highest goes out first: 0x1234 at width 2
    // puts 0x34 in data[1], then 0x12 in data[0].
    for (u32 i = width; i-- > 0; value >>= 8)
        data[i] = u8(value);
    if (width)
        SYS_ERR_HDL(i2c_nbyte_set(device->i2c, reg, data));
    return SYS_ERR_OK;
}

// Only a missing device makes this fail. For one without an I2C part, a write is dropped and a
// read comes back as 0, both with success.
sys_err_t env_dev_cmd_run(const board_env_dev_t *device, board_env_regCmd_t *cmd)
{
    if (!device)
        return SYS_ERR_FAILED;

    if (!cmd->read)
        env_dev_data_set(device, cmd->reg, cmd->value);
    else if (env_dev_data_get(device, cmd->reg, &cmd->value) != SYS_ERR_OK)
        cmd->value = 0;
    return SYS_ERR_OK;
}
