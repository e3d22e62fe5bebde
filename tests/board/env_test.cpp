/*
 * Runs the board's fan and temperature monitor against simulated chips and checks what comes out:
 * device answers, proc files, messages, notifier events, log lines, fan drives, the alarm LED and
 * PoE power. EnvIdle reads these while the monitor still waits for the system; Env declares the
 * system ready, lets the first round pass and drops what it reported. A test then changes a
 * simulated value, lets rounds pass and compares. Messages and events are taken away by reading
 * them, so a check covers what came since the last one. The fixtures further down change sim_conf
 * for other wiring.
 */
#include "plat/common/sys_notifier.h"
#include "plat/linux/board/env/board_env.h"
#include "sim/chip/led.h"
#include "tests/support/board.h"
#include "tests/support/log.h"
#include "tests/support/poe.h"

// GoogleTest finds this by the argument's type, so it has to stand in the global namespace beside
// that type and not in the unnamed one below. A failed comparison then shows the fields as
// numbers.
void PrintTo(const board_env_msg_t &m, std::ostream *out)
{
    *out << testing::PrintToString(
        std::vector{m.status, m.kind, m.fan, m.expectedRpm, m.sensor, m.celsius, m.threshold});
}

namespace {

using os_host::proc_write;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr u32 OK = BOARD_ENV_OK, WARNING = BOARD_ENV_WARNING, CRITICAL = BOARD_ENV_CRITICAL, FAULT = BOARD_ENV_FAULT,
              DEAD = BOARD_ENV_NOT_FUNCTIONING;

// The threshold stays 0 for a return to normal, which crosses no upper limit.
board_env_msg_t thermal_message(u32 status, u32 celsius, u32 threshold = 0)
{
    return {.status = status, .kind = BOARD_ENV_KIND_THERMAL, .sensor = 1, .celsius = celsius, .threshold = threshold};
}

board_env_msg_t fan_message(u32 status, u32 fan, u32 rpm)
{
    return {.status = status, .kind = BOARD_ENV_KIND_FAN, .fan = fan, .expectedRpm = rpm};
}

class EnvIdle : public Switch {
protected:
    static board_env_info_t info() { return ask(TOV_BOARD_ENV_INFO_GET, tov_board_ioctl_t{}).env; }
    static board_env_sensor_t sensor(u32 number = 0) { return info().sensors[number]; }
    // Raw drive values from 0 to 255, not percent: a duty of 20% reads as 255 * 20 / 100 = 51.
    static std::vector<u32> drives() { return {sim_fan_drive_ret(0), sim_fan_drive_ret(1)}; }

    static std::vector<board_env_msg_t> reports()
    {
        std::vector<board_env_msg_t> taken;

        for (const Message &message : messages(TOV_MSG_ENV_STATUS))
            taken.push_back(message.as<board_env_msg_t>());
        return taken;
    }
};

// After the first round.
class Env : public EnvIdle {
protected:
    using Event = std::array<u32, 3>; // overall, fan, thermal
    // Static, because the observer that fills it is a lambda without captures.
    static inline std::vector<Event> raised;

    static std::vector<Event> events() { return std::exchange(raised, {}); }

    void SetUp() override
    {
        auto observe = [](u32, void *data) {
            const auto &event = *static_cast<board_env_event_t *>(data);

            raised.push_back({event.status, event.fanStatus, event.thermalStatus});
            return sys_err_t{SYS_ERR_OK};
        };

        ASSERT_NO_FATAL_FAILURE(EnvIdle::SetUp());
        // Registered before the system is ready, so that the observer is in place when the first
        // round runs.
        sys_notifier_observer_register("test", SYS_NT_ENV, SYS_NT_ENV_STATUS_CHG, observe, SYS_NT_PRI_LOW);
        system_ready();
        advance(1s);
        reports();
        system_log();
    }
};

TEST_F(EnvIdle, WaitsForTheSystemAndThenReportsEverythingOnce)
{
    advance(20s);
    EXPECT_THAT(reports(), IsEmpty());
    // The fans already turn at 20% before the first round.
    EXPECT_THAT(drives(), ElementsAre(51, 51));

    system_ready();
    advance(1s);
    EXPECT_THAT(reports(), ElementsAre(thermal_message(OK, 35), fan_message(OK, 1, 1600), fan_message(OK, 2, 1600)));
    // A state that stays the same is not reported again.
    advance(20s);
    EXPECT_THAT(reports(), IsEmpty());
}

TEST_F(Env, HeatRaisesTheFansAndTheAlarmAndCoolingUndoesIt)
{
    // A level is entered above its lower bound: 60 is still level 1, 61 is in the 60-70 warning
    // band. Likewise 70 is still a warning and 80 still critical, while 81 is past the last band
    // and turns the status to FAULT with the level left at 9.
    struct {
        u32 celsius, level, status;
        std::vector<u32> drives;
    } ramp[] = {
        {40, 0, OK, {51, 51}},         {47, 1, OK, {102, 153}},      {60, 1, OK, {102, 153}},
        {61, 8, WARNING, {204, 204}},  {70, 8, WARNING, {204, 204}}, {75, 9, CRITICAL, {255, 255}},
        {80, 9, CRITICAL, {255, 255}}, {81, 9, FAULT, {255, 255}},   {30, 0, OK, {51, 51}},
    };

    for (auto &step : ramp) {
        SCOPED_TRACE(step.celsius);
        heat_to(step.celsius);
        EXPECT_EQ(sensor().level, step.level);
        EXPECT_EQ(info().status, step.status);
        EXPECT_EQ(drives(), step.drives);
        EXPECT_EQ(sim_led_system_ret() == QON_LED_BLINK_256MS, step.status != OK);
    }

    // The maximum outlives the cooling to 30.
    EXPECT_EQ(sensor().highest, 81u);
    // The step to 81 sends no message of its own, since critical has been told already; only the
    // events below show the FAULT. The threshold in a message is the top of the band entered, 70
    // or 80.
    EXPECT_THAT(reports(), ElementsAre(thermal_message(WARNING, 61, 70), thermal_message(CRITICAL, 75, 80),
                                       thermal_message(OK, 30)));
    EXPECT_THAT(system_log("Thermal 1"),
                ElementsAre(HasSubstr("WARNING level at 61(C)"), HasSubstr("CRITICAL level at 75(C)"),
                            HasSubstr("normal level at 30(C)")));
    EXPECT_THAT(events(), ElementsAre(Event{WARNING, OK, WARNING}, Event{CRITICAL, OK, CRITICAL},
                                      Event{FAULT, OK, FAULT}, Event{OK, OK, OK}));
}

// A fast rise skips the critical band: the heat past its top is told as critical, and the cooling as its end.
TEST_F(Env, HeatPastTheLastThresholdIsToldAsCritical)
{
    for (u32 celsius : {81, 90, 120}) {
        SCOPED_TRACE(celsius);
        heat_to(celsius);
        EXPECT_EQ(info().status, FAULT);
        EXPECT_EQ(sensor().status, FAULT);
        // Back to normal, so that the next value again starts below the bands and jumps over them.
        heat_to(30);

        EXPECT_THAT(reports(), ElementsAre(thermal_message(CRITICAL, celsius, 80), thermal_message(OK, 30)));
        EXPECT_THAT(system_log("Thermal 1"),
                    ElementsAre(HasSubstr("CRITICAL level at " + std::to_string(celsius) + "(C)"),
                                HasSubstr("normal level at 30(C)")));
        EXPECT_THAT(events(), ElementsAre(Event{FAULT, OK, FAULT}, Event{OK, OK, OK}));
    }
}

TEST_F(Env, JumpIsBelievedOnlyInItsFourthRound)
{
    // From an accepted 35, a reading of 41 is 6 away and held back, while 40 is 5 away and taken
    // at once. Taking it also starts the count afresh: 50 is held back for three full rounds and
    // believed in the fourth.
    const std::pair<u32, u32> rounds[] = {{41, 35}, {41, 35}, {40, 40}, {50, 40}, {50, 40}, {50, 40}, {50, 50}};

    for (auto [measured, accepted] : rounds) {
        sim_temperature_set(measured);
        advance(ENV_ROUND);
        EXPECT_EQ(sensor().celsius, accepted);
    }
}

TEST_F(Env, StalledFanDoesNotHideOverheating)
{
    // The simulator counts fans from 0, the messages and the log from 1: this is fan 2 there.
    sim_fan_stall_set(1, true);
    advance(ENV_ROUND);
    EXPECT_THAT(reports(), ElementsAre(fan_message(FAULT, 2, 1600)));
    EXPECT_THAT(system_log("Fan"), ElementsAre(HasSubstr("Fan 2: Fan status changed - not operational")));

    poe_plug(0, POE_CLASS_1, 1000);
    heat_to(75);
    EXPECT_FALSE(sim_poe_powered_ret(0));
    // The fan still stalls here, so the power coming back shows that heat alone had cut it.
    heat_to(35);
    EXPECT_TRUE(sim_poe_powered_ret(0));

    sim_fan_stall_set(1, false);
    advance(ENV_ROUND);
    // An event comes also when the overall status stays CRITICAL and just the thermal part
    // changes, as in the second and third.
    EXPECT_THAT(events(), ElementsAre(Event{CRITICAL, CRITICAL, OK}, Event{CRITICAL, CRITICAL, CRITICAL},
                                      Event{CRITICAL, CRITICAL, OK}, Event{OK, OK, OK}));
}

TEST_F(Env, SensorThatFailsIsNeverTakenForACoolOne)
{
    // A silent chip and two readings that are not believed, 127 and -1. Switching a failure off
    // leaves the sensor at 75 again.
    const std::function<void(bool)> failures[] = {
        [](bool on) { sim_i2c_dead_set(SIM_I2C_TMP1075, on); },
        [](bool on) { sim_temperature_set(on ? 127 : 75); },
        [](bool on) { sim_temperature_set(on ? -1 : 75); },
    };

    poe_plug(0, POE_CLASS_1, 1000);
    for (auto &failure : failures) {
        heat_to(75);
        reports();
        failure(true);
        // The first failed round keeps the last status, the second declares the sensor dead. In
        // both the power must stay off, or a failure would undo the protection.
        for (u32 status : {CRITICAL, DEAD}) {
            advance(ENV_ROUND);
            EXPECT_EQ(sensor().status, status);
            EXPECT_FALSE(sim_poe_powered_ret(0));
        }
        EXPECT_THAT(reports(), IsEmpty());
        EXPECT_THAT(drives(), ElementsAre(255, 255));
        failure(false);
    }
}

TEST_F(Env, SlowSensorReadIsRepeated)
{
    // A read of 30 ms is good enough, one of 31 ms is done once more. The fans add one read each
    // per round, hence SIM_FANS in the sum.
    for (auto [milliseconds, reads] : {std::pair{30u, 1u}, {31u, 2u}}) {
        u32 before = calls("drv_i2c_read");

        sim_i2c_delay_set(milliseconds);
        advance(ENV_ROUND + 100ms);
        EXPECT_EQ(calls("drv_i2c_read") - before, reads + SIM_FANS);
    }
}

TEST_F(Env, DeadFanControllerIsReportedAndReadsAsZero)
{
    tov_board_ioctl_t dirty;

    // Filled with ones, so that a zero in the answer must have been written by the driver and not
    // left over from the caller.
    std::memset(&dirty, 0xFF, sizeof(dirty));
    sim_i2c_dead_set(SIM_I2C_EMC2302, true);
    advance(ENV_ROUND);

    EXPECT_THAT(reports(), ElementsAre(fan_message(DEAD, 1, 1600), fan_message(DEAD, 2, 1600)));
    board_fan_info_t fans = ask(TOV_BOARD_FAN_INFO_GET, dirty).fans;
    // The OR is zero only if all three fields are.
    EXPECT_EQ(fans.stalled[1] | fans.speed[1].rpm | fans.speed[1].duty, 0u);
    EXPECT_EQ(ask(TOV_BOARD_FAN_CMD_GET, tov_board_ioctl_t{.reg = {.reg = 0x30, .value = 9, .read = 1}}).reg.value, 0u);
}

TEST_F(Env, MonitoringCanBeSuspended)
{
    // The first text suspends the monitor; the other two are no valid value and must not resume
    // it.
    for (const char *text : {"0", "x", ""})
        proc_write("board/env/monitor", text);
    heat_to(75);
    EXPECT_EQ(proc("board/env/monitor"), "0\n");
    EXPECT_EQ(sensor().celsius, 35u);

    proc_write("board/env/monitor", "1\n");
    heat_to(75);
    EXPECT_EQ(sensor().celsius, 75u);
}

TEST_F(Env, InfoFileShowsStateAndThresholds)
{
    sim_fan_stall_set(0, true);
    heat_to(47);
    // No round follows, so the file shows 47 as the accepted value and 48 in brackets as read just
    // now; the maximum stays 47 too.
    sim_temperature_set(48);

    // The RPM column goes by the duty, 40% of 8000 being 3200, even for the fan that stalls. H and
    // L are the bounds of the current level, 45-50.
    EXPECT_EQ(proc("board/env/info"),
              "Monitor   : 1\nEnv Status: Critical\nAlarm LED : blink\n\n"
              "Fan  Status           Duty (%) RPM\n"
              "---- ---------------- -------- -----------\n"
              "1    Critical         40 ( 40) 3200    \n"
              "2    OK               60 ( 60) 4800    \n\n"
              "Thermal  Status           Level     H   L   Temper   Max\n"
              "-------- ---------------- --------- --- --- -------- ----\n"
              "1        OK               OK(1)     50  45  47 ( 48) 47   \n\n"
              "Unit  OK(0)   OK(1)   OK(2)   OK(3)   OK(4)   OK(5)   OK(6)   OK(7)   Warn    Crit  \n"
              "----- ------- ------- ------- ------- ------- ------- ------- ------- ------- -------\n"
              "0     40-45   45-50                                                   60-70   70-80   \n"
              "----- ------- ------- ------- ------- ------- ------- ------- ------- ------- -------\n"
              "Fan   20      40                                                      80      100     \n");
}

TEST_F(EnvIdle, FansAreDrivenAndReadThroughProcAndTheDevice)
{
    // The system is not ready, so no round sets the drives again. 5% gives 12, as 12.75 is cut
    // off. What is over 100, empty or no number leaves the 102 of the write before it.
    const std::pair<std::string, u32> writes[] = {
        {"5", 12},   {"0\n", 0}, {"40\n", 102}, {"101", 102}, {"", 102}, {"\n", 102}, {std::string(5000, 'x'), 102},
        {"100", 255}};

    for (auto &[text, drive] : writes) {
        // A refused text still counts as written in full.
        EXPECT_EQ(proc_write("board/env/fan/duty", text), text.size());
        EXPECT_THAT(drives(), ElementsAre(drive, drive)) << text;
    }

    sim_fan_stall_set(1, true);
    EXPECT_EQ(proc("board/env/fan/duty"), "Fan0: 100%\nFan1: 100%\n");
    EXPECT_EQ(proc("board/env/fan/rpm"), "Fan0: 8000\nFan1: 0\n");
    EXPECT_EQ(proc("board/env/fan/status"), "Fan0: normal\nFan1: falut\n");

    board_fan_info_t fans = ask(TOV_BOARD_FAN_INFO_GET, tov_board_ioctl_t{}).fans;
    EXPECT_THAT((std::vector<u32>{fans.count, fans.stalled[0], fans.stalled[1], fans.speed[0].rpm, fans.speed[0].duty}),
                ElementsAre(2, 0, 1, 8000, 100));
}

TEST_F(EnvIdle, RawCommandsReachOnlyConfiguredDevices)
{
    auto raw = [](u32 number, u32 reg, u32 value, bool read) {
        return tov_board_ioctl_t{.reg = {.number = number, .reg = reg, .value = value, .read = read}};
    };

    // The number picks a configured fan, but the register is passed on as it is: a write through
    // fan 0 changes the drive of fan 1.
    ask(TOV_BOARD_FAN_CMD_SET, raw(0, 0x40, 0x80, false));
    EXPECT_EQ(sim_fan_drive_ret(1), 0x80u);
    EXPECT_EQ(ask(TOV_BOARD_FAN_CMD_GET, raw(1, 0xFD, 0, true)).reg.value, 0x36u);
    // The set command does not read, whatever its read flag says: the value stays 0 instead of
    // becoming 0x36.
    EXPECT_EQ(ask(TOV_BOARD_FAN_CMD_SET, raw(1, 0xFD, 0, true)).reg.value, 0u);
    ask(TOV_BOARD_THERMAL_CMD_SET, raw(0, 3, 0x5010, false));
    EXPECT_EQ(ask(TOV_BOARD_THERMAL_CMD_GET, raw(0, 3, 0, true)).reg.value, 0x5010u);

    // Numbers start at 0, so the count itself is the first one out of range.
    EXPECT_EQ(command(TOV_BOARD_FAN_CMD_GET, raw(SIM_FANS, 0, 0, true)), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(command(TOV_BOARD_THERMAL_CMD_SET, raw(1, 0, 0, false)), SYS_ERR_OUT_OF_RANGE);
}

class PoeSensor : public Env {
    void prepare() override
    {
        // The second sensor gets the first one's bands moved up by 30, so 45-50 becomes 75-80.
        // Unused bands are skipped, since adding 30 would make them look used.
        sim_conf.thermal = {2, {{}, {.type = BOARD_SENSOR_POE}}};
        for (board_env_level_t &level : sim_conf.envCtrl.levels)
            if (level.range[0].is_used())
                level.range[BOARD_SENSOR_POE] = {level.range[0].low + 30, level.range[0].high + 30};
    }
};

TEST_F(PoeSensor, HasThresholdsOfItsOwnAndKeepsItsLastGoodValue)
{
    // 77 lies in the moved 75-80 band and gives level 1. The 0 that follows is no measurement and
    // must not replace it.
    for (u8 celsius : {77, 0}) {
        const sim_poe_health_t health = {.celsius = celsius};

        sim_poe_health_set(&health);
        // Five rounds are more than the four that a jump needs to be believed, so the 0 is really
        // refused and not just held back.
        advance(11s + 5 * ENV_ROUND);
        EXPECT_EQ(sensor(1).celsius, 77u);
        EXPECT_THAT(drives(), ElementsAre(102, 153));
    }
    EXPECT_THAT(proc("board/env/info"), HasSubstr("\n2 (PoE)  OK               OK(1)     80  75  77 ( 77) 77   \n"));
}

// Fan faults come from a line; fan 1 and sensor 1 are on a device of the wrong type, sensor 2 on none.
class MiswiredEnv : public Env {
    void prepare() override
    {
        sim_conf.fan.faultSource = BOARD_FAN_FAULT_GPIO;
        sim_conf.fans[1].device = 0;
        // Device 0 is the temperature chip, 1 the fan controller, and 7 does not exist.
        sim_conf.thermal = {3, {{.device = 0}, {.device = 1}, {.device = 7}}};
    }
};

TEST_F(MiswiredEnv, WhatHasNoDriverFailsAndTheRestWorks)
{
    sim_line_set(SIM_LINE_FAN_FAULT, true);
    advance(ENV_ROUND);

    EXPECT_THAT((std::vector{sensor(0).status, sensor(1).status, sensor(2).status}), ElementsAre(OK, DEAD, DEAD));
    EXPECT_EQ(info().fans[0].status, CRITICAL);
    // Sensors that are dead from the start do not speed up fan 0; fan 1 cannot be read and shows
    // 0.
    EXPECT_EQ(proc("board/env/fan/duty"), "Fan0: 20%\nFan1: 0%\n");
}

TEST_F(MiswiredEnv, DeadSensorsNeitherCutThePowerNorHideTheHeatAtAnother)
{
    poe_plug(0, POE_CLASS_1, 1000);
    // Sensor 0 alone decides on the power: 65 is only a warning and leaves it on, 75 is critical
    // and cuts it, 35 gives it back. The overall thermal status shows none of this, as DEAD
    // outranks the others.
    for (auto [celsius, powered] : {std::pair{65, true}, {75, false}, {35, true}}) {
        heat_to(celsius);
        EXPECT_EQ(info().thermalStatus, DEAD);
        EXPECT_EQ(sim_poe_powered_ret(0), powered) << celsius;
    }
}

} // namespace
