/*
 * Gives temperatures by sensor number from two sources. A TMP1075 is read over its driver at each
 * call, while a PoE sensor is answered from a cache that a monitor callback fills once the system
 * is ready. The init checks every sensor's type and PoE device before it publishes the
 * configuration, and the later code indexes its arrays without checking again.
 */
#include <algorithm>

#include "plat/linux/board/env/board_env_private.h"
#include "plat/linux/board/poe/poe.h"

namespace {

// The ticks left out between two requests to the PoE controller.
constexpr u32 POE_REFRESH_TICKS = 10, POE_RETRY_TICKS = 3;

// Null on a board without sensors.
const board_env_conf_t *environment;

// By PoE device: the last good temperature.
u32 poe_celsius[POE_MAX_DEVICES];
// Only the monitor callback uses it, so it needs no atomic access.
u32 poe_countdown;
bool ready;

std::span<const board_sensor_t> _thermal_sensors(const board_env_conf_t &env)
{
    return {env.thermal->sensors, env.thermal->count};
}

bool _thermal_sensor_is_valid(const board_sensor_t &sensor)
{
    // A PoE sensor's device indexes poe_celsius directly, so it must be in range. For other
    // sensors env_dev_find answers a bad index with null.
    return sensor.type < BOARD_SENSOR_TYPES && (sensor.type != BOARD_SENSOR_POE || sensor.device < POE_MAX_DEVICES);
}

// A PoE device that has not measured yet reports 0.
sys_err_t _thermal_poe_refresh()
{
    poe_status_t status{};

    SYS_ERR_HDL(poe_status_get(&status));
    // All or nothing: one configured device still at 0 keeps the whole cache as it was, and the
    // monitor tries again sooner.
    for (const board_sensor_t &sensor : _thermal_sensors(*environment))
        if (sensor.type == BOARD_SENSOR_POE && status.temperature[sensor.device] == 0)
            return SYS_ERR_FAILED;

    for (u32 device = 0; device < POE_MAX_DEVICES; device++)
        sys_write_once(poe_celsius[device], status.temperature[device]);
    return SYS_ERR_OK;
}

sys_err_t _thermal_poe_monitor(u32)
{
    // After a success ten ticks are left out, so the controller is asked on every eleventh tick;
    // after a failure on every fourth.
    if (poe_countdown > 0)
        poe_countdown--;
    else if (sys_read_once(ready))
        poe_countdown = _thermal_poe_refresh() == SYS_ERR_OK ? POE_REFRESH_TICKS : POE_RETRY_TICKS;
    return SYS_ERR_OK;
}

sys_err_t _thermal_sys_ready_handler(u32, void *data)
{
    return board_ready_note(data, ready);
}

// Calls `operation(sensor, device)`; the device is null for a sensor that has none.
template <typename Operation> sys_err_t _thermal_with(u32 number, Operation operation)
{
    const board_env_conf_t *env = sys_read_published(environment);

    if (!env)
        return SYS_ERR_OK;
    SYS_PARAM_CHK(number >= env->thermal->count, SYS_ERR_OUT_OF_RANGE);

    const board_sensor_t &sensor = env->thermal->sensors[number];
    // For a PoE sensor the number belongs to another table, so the device found here means nothing
    // and the operation must not use it.
    return operation(sensor, env_dev_find(*env, sensor.device));
}

} // namespace

sys_err_t board_thermal_init(const board_env_conf_t *env)
{
    if (!env || !env->thermal)
        return SYS_ERR_OK;
    SYS_PARAM_CHK(env->thermal->count > BOARD_MAX_SENSORS, SYS_ERR_OUT_OF_RANGE);
    SYS_PARAM_CHK(!std::ranges::all_of(_thermal_sensors(*env), _thermal_sensor_is_valid), SYS_ERR_OUT_OF_RANGE);

    sys_publish(environment, env);
    // Without this support nothing fills the cache, and PoE sensors keep reading 0 with
    // SYS_ERR_OK.
    if (sys_support_check_ret(SYS_SUPPORT_THERMAL_POE)) {
        SYS_ERR_CHK(board_monitor_register(_thermal_poe_monitor));
        SYS_ERR_CHK(board_status_observe("thermal_poe", _thermal_sys_ready_handler));
    }
    return SYS_ERR_OK;
}

sys_err_t board_thermal_temper_get(u32 number, u32 *celsius)
{
    SYS_NULL_CHK(celsius);

    *celsius = 0;
    return _thermal_with(number, [&](const board_sensor_t &sensor, const board_env_dev_t *device) -> sys_err_t {
        // Must come before the check of the device. Until the first refresh this gives 0, which
        // the control takes as not measured, so the first real value is not held back as a jump.
        if (sensor.type == BOARD_SENSOR_POE) {
            *celsius = sys_read_once(poe_celsius[sensor.device]);
            return SYS_ERR_OK;
        }
        if (!device || device->type != BOARD_ENV_TMP1075)
            return SYS_ERR_FAILED;
        return env_ti_tmp1075_temper_get(device, sensor.index, celsius);
    });
}

sys_err_t board_thermal_cmd_excute(board_env_regCmd_t *cmd)
{
    SYS_NULL_CHK(cmd);
    return _thermal_with(cmd->number,
                         [&](auto &, const board_env_dev_t *device) { return env_dev_cmd_run(device, cmd); });
}

// The temperatures are part of board_env_info_get.
sys_err_t board_thermal_info_get()
{
    return SYS_ERR_OK;
}
