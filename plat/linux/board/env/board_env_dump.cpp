// The text of /proc/board/env/info.
#include "plat/linux/board/env/board_env_private.h"
#include "plat/linux/board/led/board_led.h"

namespace {

// Indexed by the status itself, so the order must follow the enumeration. Entry 0 is what a row
// shows before its first round.
constexpr const char *text_env_status[BOARD_ENV_STATUS_END] = {"N/A",   "OK",          "Warning",        "Critical",
                                                               "Fault", "Not Present", "Not Functioning"};

constexpr u32 CELL_SIZE = 16;

const char *_env_alarmLed_text()
{
    u32 action = BOARD_LED_ACT_OFF;

    board_led_act_get(BOARD_LED_ALARM, &action);
    if (action == BOARD_LED_ACT_OFF)
        return "off";
    // Any action from BOARD_LED_ACT_BLINK up counts as blinking, which relies on the order of the
    // actions.
    return action < BOARD_LED_ACT_BLINK ? "on" : "blink";
}

void _env_fans_dump(seq_file *file, const board_env_info_t &info)
{
    os_seq_printf(file, "Fan  Status           Duty (%%) RPM\n");
    os_seq_printf(file, "---- ---------------- -------- -----------\n");

    for (u32 fan = 0; fan < info.fanCount; fan++) {
        const board_env_fan_t &row = info.fans[fan];
        u32 duty = 0;

        // Prints the duty that the control asked for and, in brackets, the one read from the
        // controller now. They can differ after a write to the duty file or by rounding; a failed
        // read shows 0.
        board_fan_duty_get(fan, &duty);
        os_seq_printf(file, "%-4u %-16s %-3u(%3u) %-8u\n", fan + 1, text_env_status[row.status], row.duty, duty,
                      row.expectedRpm);
    }
    os_seq_printf(file, "\n");
}

void _env_sensor_dump(seq_file *file, const board_env_conf_t &env, u32 sensor, const board_env_sensor_t &row)
{
    u32 type = env.thermal->sensors[sensor].type;
    // The row's level picks the range, so H and L are the limits of the level that the sensor is
    // at now, not its alarm limits.
    const board_env_range_t &range = env.ctrl->levels[row.level].range[type];
    u32 celsius;

    // Both formats take nine columns for a one-digit number, which keeps the table straight.
    os_seq_printf(file, type == BOARD_SENSOR_POE ? "%u (PoE)  " : "%-8u ", sensor + 1);
    os_seq_printf(file, "%-16s ", text_env_status[row.status]);
    if (row.level < BOARD_ENV_LEVEL_WARNING)
        os_seq_printf(file, "OK(%d)     ", row.level);
    else
        os_seq_printf(file, "%-9s ", row.level == BOARD_ENV_LEVEL_WARNING ? "Warning" : "Critical");

    // The call clears `celsius` first, so it needs no initial value. The reading in brackets is
    // fresh and may be a jump that the control has not accepted.
    board_thermal_temper_get(sensor, &celsius);
    os_seq_printf(file, "%-3u %-3u %-3u(%3u) %-4u \n", range.high, range.low, row.celsius, celsius, row.highest);
}

void _env_ranges_dump(seq_file *file, const board_env_ctrl_conf_t &ctrl, u32 type)
{
    // Both formats fill six columns as long as the type has one digit.
    os_seq_printf(file, type == BOARD_SENSOR_POE ? "%u poe " : "%-5u ", type);
    for (const board_env_level_t &level : ctrl.levels) {
        char cell[CELL_SIZE] = "";

        // An unused level prints as an empty cell, so that the later levels stay under their
        // headings.
        if (level.range[type].is_used())
            os_snprintf(cell, sizeof(cell), "%u-%u", level.range[type].low, level.range[type].high);
        os_seq_printf(file, "%-7s ", cell);
    }
    os_seq_printf(file, "\n");
}

void _env_thresholds_dump(seq_file *file, const board_env_ctrl_conf_t &ctrl)
{
    constexpr const char *RULE =
        "----- ------- ------- ------- ------- ------- ------- ------- ------- ------- -------\n";

    // The heading has ten fixed columns, while _env_ranges_dump and _env_duties_dump print one for
    // each entry of ctrl.levels. A change in the number of levels must be made here and in RULE
    // too.
    os_seq_printf(file, "Unit  OK(0)   OK(1)   OK(2)   OK(3)   OK(4)   OK(5)   OK(6)   OK(7)   Warn    Crit  \n");
    os_seq_printf(file, "%s", RULE);
    for (u32 type = 0; type < BOARD_SENSOR_TYPES; type++)
        if (ctrl.levels[0].range[type].is_used())
            _env_ranges_dump(file, ctrl, type);
    os_seq_printf(file, "%s", RULE);
}

void _env_duties_dump(seq_file *file, const board_env_ctrl_conf_t &ctrl)
{
    os_seq_printf(file, "%-5s ", "Fan");
    for (const board_env_level_t &level : ctrl.levels) {
        // The first fan's duty stands for all fans. A duty of 0 prints as blank.
        if (level.duty[0])
            os_seq_printf(file, "%-7u ", level.duty[0]);
        else
            os_seq_printf(file, "%-7s ", "");
    }
    os_seq_printf(file, "\n");
}

} // namespace

void env_info_dump(seq_file *file, const board_env_conf_t &env)
{
    board_env_info_t info;

    // One snapshot serves all the tables, so statuses and counts agree with each other even if the
    // thread runs a round meanwhile.
    board_env_info_get(&info);
    os_seq_printf(file, "Env Status: %s\n", text_env_status[info.status]);
    os_seq_printf(file, "Alarm LED : %s\n\n", _env_alarmLed_text());
    if (info.fanCount > 0)
        _env_fans_dump(file, info);

    os_seq_printf(file, "Thermal  Status           Level     H   L   Temper   Max\n");
    os_seq_printf(file, "-------- ---------------- --------- --- --- -------- ----\n");
    // env.thermal may be null on a board without sensors; the count is then 0 and the rows that
    // would use it are not printed.
    for (u32 sensor = 0; sensor < info.sensorCount; sensor++)
        _env_sensor_dump(file, env, sensor, info.sensors[sensor]);
    os_seq_printf(file, "\n");

    // The caller must pass a configuration with a control table. The proc file that leads here is
    // created only when there is one.
    _env_thresholds_dump(file, *env.ctrl);
    if (info.fanCount > 0)
        _env_duties_dump(file, *env.ctrl);
}
