// The thread "ENV": follows the sensors and fans, sets the fans' duty and reports every change.
#include <algorithm>

#include "plat/common/sys_log.h"
#include "plat/common/sys_message.h"
#include "plat/linux/board/env/board_env_private.h"
#include "plat/linux/board/led/board_led.h"

namespace {

// The scheduling priority given to the thread below, whose ticks run __env_status_refresh.
constexpr u32 THREAD_PRIORITY = 30;
constexpr u32 IDLE_TICKS = 5; // between two rounds
constexpr u32 SPIKE_CELSIUS = 6, SPIKES_IGNORED = 3;
// The first failed read in a row keeps the sensor's status; the second turns it to not
// functioning.
constexpr u32 FAILURES_TOLERATED = 1;

// Set once by board_env_ctrl_init. The thread and the proc files start after that and use it
// without a check, while board_env_info_get may come earlier and tests it.
const board_env_conf_t *environment;
bool ready;
bool monitoring = true;
u32 countdown;
// The value of the last summing, kept to notice a change. It is in the event but not in the
// snapshot.
bool overheated;

// The thread works on `state`, and shows it to readers before it tells anybody of a change.
board_env_info_t state, snapshot;
// Guards `snapshot` alone. `state` needs no lock, since after the init only the thread touches it.
constinit sys_spinlock snapshot_lock{"env snapshot_lock"};

// Copies the whole state at once, so that a reader never sees a row half updated. Call it after a
// change to `state` and before the message or event about it.
void _env_state_show()
{
    sys_spin_guard guard(snapshot_lock);

    snapshot = state;
}

void _env_message_send(const board_env_msg_t &message)
{
    sys_message_send(TOV_MSG_ENV_STATUS, message);
}

// Gives the largest value of one field over the rows, but no less than `least`, which is also the
// result for no rows. For statuses this relies on worse ones having larger numbers.
template <typename Row> u32 _env_worst(const Row *rows, u32 count, u32 Row::*field, u32 least)
{
    for (const Row &row : std::span(rows, count))
        least = std::max(least, row.*field);
    return least;
}

// ---- Sensors

const board_env_range_t &_thermal_range(u32 sensor, u32 level)
{
    return environment->ctrl->levels[level].range[environment->thermal->sensors[sensor].type];
}

struct rating_t {
    u32 level;
    u32 status;
};

// Climbs the levels while the temperature is above a level's low, and keeps the last used one.
// With the ranges 0-40, 40-50 and 50-60, 45 passes levels 0 and 1 and stops at level 2, as 45 <=
// 50, which gives level 1. Exactly 50 still gives level 1, 51 gives level 2.
rating_t _thermal_rate(u32 sensor, u32 celsius)
{
    u32 level = 0;

    if (celsius <= _thermal_range(sensor, 0).low)
        return {0, BOARD_ENV_OK};
    // The level stays critical here, so the fans get the critical duty; only the status is worse.
    if (celsius > _thermal_range(sensor, BOARD_ENV_LEVEL_CRITICAL).high)
        return {BOARD_ENV_LEVEL_CRITICAL, BOARD_ENV_FAULT};

    for (u32 next = 0; next < BOARD_ENV_LEVELS; next++) {
        const board_env_range_t &range = _thermal_range(sensor, next);

        if (celsius < range.high && celsius <= range.low)
            break;
        // A level without a range for this type of sensor is stepped over. A range of zeros cannot
        // end the loop either, since no unsigned temperature is below 0.
        if (range.is_used())
            level = next;
    }

    if (level == BOARD_ENV_LEVEL_CRITICAL)
        return {level, BOARD_ENV_CRITICAL};
    return {level, level == BOARD_ENV_LEVEL_WARNING ? BOARD_ENV_WARNING : BOARD_ENV_OK};
}

// False for a jump that has not lasted long enough to be believed.
bool _thermal_accept(u32 sensor, u32 celsius)
{
    board_env_sensor_t &row = state.sensors[sensor];
    u32 jump = std::max(celsius, row.celsius) - std::min(celsius, row.celsius);

    // From 50, readings of 58 are refused three times, with `spikes` going to 1, 2 and 3, and the
    // fourth is accepted. A stored 0 means that nothing was measured yet, so the first real
    // reading passes at once.
    if (jump >= SPIKE_CELSIUS && row.spikes < SPIKES_IGNORED && row.celsius != 0) {
        row.spikes++;
        SYS_DBG(SYS_COMP_ENV, SYS_DBG_DETAIL, "Thermal %u: current temper diff is %d retry cnt %u\n", sensor, jump,
                row.spikes);
        return false;
    }

    row.celsius = celsius;
    // Only accepted readings count, so a short spike does not show up as the maximum.
    row.highest = std::max(row.highest, celsius);
    row.spikes = 0;
    return true;
}

// Heat past the last threshold is a fault to the snapshot and the event, and told as critical, which a thermal message
// has as its worst status: the power that it cuts is not cut in silence, and a cooling is told as its end.
u32 _thermal_told_ret(u32 status)
{
    return status == BOARD_ENV_FAULT ? BOARD_ENV_CRITICAL : status;
}

// Takes the status as told, not as stored. Sensors are numbered from 1 in logs and messages. A
// status other than these three sends nothing, so a sensor that stops answering shows only in the
// snapshot and the event.
void _thermal_report(u32 sensor, u32 status, u32 celsius)
{
    board_env_msg_t message = {
        .status = status, .kind = BOARD_ENV_KIND_THERMAL, .sensor = sensor + 1, .celsius = celsius};

    if (status == BOARD_ENV_OK) {
        SYS_LOG(SYS_LOG_SYSTEM_THERMAL_NORMAL, message.sensor, celsius);
    } else if (status == BOARD_ENV_WARNING) {
        SYS_LOG(SYS_LOG_SYSTEM_THERMAL_WARNING, message.sensor, celsius);
        message.threshold = _thermal_range(sensor, BOARD_ENV_LEVEL_WARNING).high;
    } else if (status == BOARD_ENV_CRITICAL) {
        SYS_LOG(SYS_LOG_SYSTEM_THERMAL_CRITICAL, message.sensor, celsius);
        message.threshold = _thermal_range(sensor, BOARD_ENV_LEVEL_CRITICAL).high;
    } else {
        return;
    }
    _env_message_send(message);
}

// Returns whether the sensor's level has changed.
bool _thermal_sensor_refresh(u32 sensor)
{
    board_env_sensor_t &row = state.sensors[sensor];
    const rating_t before = {row.level, row.status};
    rating_t now = before;
    u32 celsius;

    // A failure touches the status but not the level, so the fans keep the duty that this sensor
    // asked for.
    if (board_thermal_temper_get(sensor, &celsius) != SYS_ERR_OK) {
        // One bad read says nothing about the temperature, least of all that it is back to normal.
        now.status =
            ++row.failures > FAILURES_TOLERATED ? BOARD_ENV_NOT_FUNCTIONING : std::max<u32>(row.status, BOARD_ENV_OK);
    } else {
        row.failures = 0;
        SYS_DBG(SYS_COMP_ENV, SYS_DBG_DETAIL, "Thermal %u: current temper is %d\n", sensor, celsius);
        // A refused jump leaves `now` as it was, so a sensor marked as not functioning stays so
        // until a reading is accepted.
        if (_thermal_accept(sensor, celsius))
            now = _thermal_rate(sensor, celsius);
    }

    row.level = now.level;
    row.status = now.status;
    _env_state_show();

    // Both sides are mapped the same way, so a step between critical and fault sends no second
    // message.
    if (_thermal_told_ret(now.status) != _thermal_told_ret(before.status))
        _thermal_report(sensor, _thermal_told_ret(now.status), celsius);
    if (now.level != before.level)
        SYS_DBG(SYS_COMP_ENV, SYS_DBG_INFO, "Thermal %u: level is changed from %d to %d\n", sensor + 1, before.level,
                now.level);
    return now.level != before.level;
}

// `state` keeps the duty asked for, whatever the driver answers; the expected rpm is computed from
// it.
void _fan_level_apply(u32 fan, u32 level)
{
    state.fans[fan].duty = environment->ctrl->levels[level].duty[fan];
    board_fan_duty_set(fan, state.fans[fan].duty);
}

// A sensor that has stopped answering keeps its last level.
u32 _thermal_level_ret()
{
    return _env_worst(state.sensors, state.sensorCount, &board_env_sensor_t::level, 0);
}

void __thermal_status_refresh()
{
    bool levelChanged = false;

    for (u32 sensor = 0; sensor < state.sensorCount; sensor++)
        levelChanged |= _thermal_sensor_refresh(sensor);

    // Waits until all sensors are rated, as the duty follows the worst of them. Without a change
    // of level nothing is written, which is why a duty set through /proc can hold.
    for (u32 fan = 0; levelChanged && fan < state.fanCount; fan++) {
        _fan_level_apply(fan, _thermal_level_ret());
        SYS_DBG(SYS_COMP_ENV, SYS_DBG_INFO, "Fan %u: duty is set to %u\n", fan + 1, state.fans[fan].duty);
    }
}

// ---- Fans

void _fan_report(u32 fan)
{
    const board_env_fan_t &row = state.fans[fan];
    board_env_msg_t message = {
        .status = row.status, .kind = BOARD_ENV_KIND_FAN, .fan = fan + 1, .expectedRpm = row.expectedRpm};

    if (row.status == BOARD_ENV_OK) {
        SYS_LOG(SYS_LOG_SYSTEM_FAN_NORMAL, message.fan);
    } else if (row.status == BOARD_ENV_CRITICAL) {
        SYS_LOG(SYS_LOG_SYSTEM_FAN_NOT_OPER, message.fan);
        // The message tells a fan that reports a fault as fault, while its row keeps critical.
        message.status = BOARD_ENV_FAULT;
    } else {
        SYS_LOG(SYS_LOG_SYSTEM_FAN_NOT_FUNC, message.fan);
    }
    _env_message_send(message);
}

// Tells a fan that reports a fault from one that cannot be asked: the first is critical, the
// second not functioning.
u32 _fan_rate(u32 fan)
{
    u32 fault = 0;

    if (board_fan_fault_get(fan, &fault) != SYS_ERR_OK)
        return BOARD_ENV_NOT_FUNCTIONING;
    return fault ? BOARD_ENV_CRITICAL : BOARD_ENV_OK;
}

void __fan_status_refresh()
{
    for (u32 fan = 0; fan < state.fanCount; fan++) {
        board_env_fan_t &row = state.fans[fan];
        u32 before = row.status;

        // Multiplies first to keep the precision: a duty of 40 with a full speed of 8000 rpm
        // expects 3200.
        row.expectedRpm = row.duty * environment->fan->fullRpm / ENV_FULL_DUTY;
        row.status = _fan_rate(fan);
        _env_state_show();

        if (row.status != before) {
            SYS_DBG(SYS_COMP_ENV, SYS_DBG_INFO, "Fan %u: status is changed from %d to %d\n", fan + 1, before,
                    row.status);
            _fan_report(fan);
        }
    }
}

// ---- The whole

// PoE goes by the heat, so a change of that is an event also while a fan or a dead sensor keeps the overall status up.
void _env_status_sum()
{
    board_env_event_t event = {
        .fanStatus = _env_worst(state.fans, state.fanCount, &board_env_fan_t::status, BOARD_ENV_OK),
        .thermalStatus = _env_worst(state.sensors, state.sensorCount, &board_env_sensor_t::status, BOARD_ENV_OK),
        .overheated = _thermal_level_ret() == BOARD_ENV_LEVEL_CRITICAL,
    };
    event.status = std::max(event.fanStatus, event.thermalStatus);

    bool changed = event.status != state.status;
    // Before the first round the stored thermal status is 0. It counts as OK here, so that a
    // normal start is no event.
    bool thermalChanged =
        event.thermalStatus != std::max<u32>(state.thermalStatus, BOARD_ENV_OK) || event.overheated != overheated;

    if (changed)
        SYS_DBG(SYS_COMP_ENV, SYS_DBG_INFO, "ENV: status is changed from %d to %d\n", state.status, event.status);
    state.status = event.status;
    state.thermalStatus = event.thermalStatus;
    overheated = event.overheated;
    // On a board without fans the fan status stays 0, which is no status, instead of OK.
    if (state.fanCount > 0)
        state.fanStatus = event.fanStatus;
    _env_state_show();

    if (changed || thermalChanged)
        sys_notifier_event_dispatcher(SYS_NT_ENV, SYS_NT_ENV_STATUS_CHG, &event);
}

// Compares with what the LED does now and not with the previous round, so a LED that was changed
// elsewhere is put right in the next round.
void _env_alarmLed_refresh()
{
    u32 wanted = state.status == BOARD_ENV_OK ? BOARD_LED_ACT_OFF : BOARD_LED_ACT_BLINK;
    u32 action = BOARD_LED_ACT_OFF;

    board_led_act_get(BOARD_LED_ALARM, &action);
    if (action != wanted)
        board_led_act_set(BOARD_LED_ALARM, wanted);
}

// One tick of the thread. A round sets the countdown to 5 and the next five ticks only count down,
// so every sixth tick does the work.
void __env_status_refresh()
{
    if (countdown > 0) {
        countdown--;
        return;
    }
    if (!sys_read_once(ready))
        return;

    countdown = IDLE_TICKS;
    // Switching the monitoring off freezes everything as it is: duties, statuses and the LED. The
    // flag is looked at once per round, so a change may take a few ticks to show.
    if (!sys_read_once(monitoring))
        return;

    // The order matters: the fans' expected rpm needs the duty just set, the sum needs both kinds
    // of rows, and the LED needs the sum.
    __thermal_status_refresh();
    __fan_status_refresh();
    _env_status_sum();
    _env_alarmLed_refresh();
}

sys_err_t _env_sys_ready_handler(u32, void *data)
{
    return board_ready_note(data, ready);
}

int _env_monitorState_read(seq_file *file)
{
    os_seq_printf(file, "%u\n", sys_read_once(monitoring));
    return SYS_ERR_OK;
}

void _env_monitorState_write(const char *text)
{
    // Only the first character counts, and text that starts otherwise changes nothing.
    if (text[0] == '0' || text[0] == '1')
        sys_write_once(monitoring, text[0] == '1');
}

int _env_info_read(seq_file *file)
{
    os_seq_printf(file, "Monitor   : %d\n", sys_read_once(monitoring));
    env_info_dump(file, *environment);
    return SYS_ERR_OK;
}

constexpr os_proc_entry proc_files[] = {
    board_proc_setting<_env_monitorState_write>("board/env/monitor", _env_monitorState_read),
    sys_proc_file("board/env/info", _env_info_read),
};

constinit board_thread<__env_status_refresh> thread{"ENV", THREAD_PRIORITY};

} // namespace

// A board without a control table gets no thread and no proc files, and board_env_info_get then
// gives zeros.
sys_err_t board_env_ctrl_init(const board_env_conf_t *env)
{
    SYS_NULL_CHK(env);
    if (!env->ctrl)
        return SYS_ERR_OK;
    // The lock must exist before the configuration is published, because board_env_info_get takes
    // it as soon as it sees one.
    SYS_ERR_CHK(snapshot_lock.create());

    sys_publish(environment, env);
    state = {.fanCount = env->fan ? env->fan->count : 0,
             .sensorCount = env->thermal ? env->thermal->count : 0,
             .status = BOARD_ENV_OK};
    for (u32 fan = 0; fan < state.fanCount; fan++)
        _fan_level_apply(fan, 0);
    // Reading clears a stall that was latched before the fans were driven.
    for (u32 fan = 0; fan < state.fanCount; fan++)
        _fan_rate(fan);
    _env_state_show();

    sys_proc_create(proc_files);
    // The thread may start before the system is ready: its ticks return early until the handler
    // observed below sets `ready`.
    if (sys_err_t err = thread.start())
        return err;
    SYS_ERR_CHK(board_status_observe("env_ctrl", _env_sys_ready_handler));
    return SYS_ERR_OK;
}

sys_err_t board_env_info_get(board_env_info_t *info)
{
    SYS_NULL_CHK(info);

    *info = {};
    if (sys_read_published(environment)) {
        sys_spin_guard guard(snapshot_lock);
        *info = snapshot;
    }
    return SYS_ERR_OK;
}
