// PoE at work: settings, port events, the power threshold, LLDP requests, the pins and the LEDs.
#include "tests/support/poe.h"

#include "plat/common/sys_notifier.h"
#include "plat/kel/sys/kel_sys.h"
#include "plat/linux/board/poe/common/poe_core.h"
#include "plat/linux/board/poe/drv/board_poe.h"
#include "sim/chip/led.h"
#include "tests/support/board.h"
#include "tests/support/log.h"
#include "tests/support/port.h"

namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

// The queue is emptied by reading, so each call gives just the events since the previous one, in
// the order they were sent. A test that expects a fresh list must take the older events first.
std::vector<poe_event_msg_t> events()
{
    std::vector<poe_event_msg_t> taken;

    for (const Message &message : messages(TOV_MSG_POE_STATUS))
        taken.push_back(message.as<poe_event_msg_t>());
    return taken;
}

// The fields are matched by position. A port event carries zeros in the two threshold fields, and
// a threshold event carries zeros in the port and state fields, so stale values in the unused half
// fail the match too.
auto port_event(u32 lport, u32 state)
{
    return FieldsAre(POE_EVENT_PORT_STATE, 0, 0, lport, state);
}

auto threshold_event(bool exceeded, u32 allocated)
{
    return FieldsAre(POE_EVENT_THRESHOLD, exceeded, allocated, 0, 0);
}

u32 led(u32 lport)
{
    return sim_led_port_ret(chip_port(lport), 1);
}

// Asks for a single port and reads the entry with the same index, since answers are laid out by
// logical port and not packed by request.
u32 power_status(u32 lport)
{
    return poe_get(TOV_POE_PORTPOWERSTATUS_GET, {lport}).ports.port[lport];
}

poe_portStats_t stats(u32 lport)
{
    return poe_get(TOV_POE_PORTADMINSTATS_GET, {lport}).portStats.port[lport];
}

// Starts each test from a ready system with nothing pending, so that expectations on events,
// frames and logs can be exact lists instead of searches.
class Poe : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        system_ready();
        forget();
    }

    // Lets the driver notice what has happened so far, and drops what it has said.
    static void forget()
    {
        // The time must pass first: the driver scans periodically, and what it found after the
        // draining would turn up in the test's first expectation.
        advance(5s);
        poe_frames();
        messages();
        system_log();
        debug_log();
    }
};

// ---- Settings

TEST_F(Poe, SettingsReachTheControllerUpToTheFirstBadValue)
{
    // The rows run in order on the same switch, and the checks after the loop see their combined
    // effect. A trunk in the request is passed over without an error, while port 24 refuses the
    // whole call before port 2, which precedes it, is sent. An out-of-range value stops the call
    // at its own port: with priorities 2, 1, 2 for ports 2, 3 and 4, only port 2 gets a command.
    struct {
        tov_cmd_t cmd;
        std::map<u32, u32> values;
        sys_err_t result;
        Strings sent;
    } cases[] = {
        {TOV_POE_PORTADMINENABLE_SET, {{0, 1}, {1, 2}, {trunk(0), 1}}, 0, {"00 05 0c 00 01 01", "00 05 0c 01 00 01"}},
        {TOV_POE_PORTADMINENABLE_SET, {{2, 1}, {24, 1}}, SYS_ERR_POE_PORT, {}},
        {TOV_POE_PORTPRIORITY_SET, {{0, 3}, {1, 2}, {2, 0}}, 0, {"00 05 0a 00 01", "00 05 0a 01 02", "00 05 0a 02 03"}},
        {TOV_POE_PORTPRIORITY_SET, {{2, 2}, {3, 1}, {4, 2}}, SYS_ERR_OUT_OF_RANGE, {"00 05 0a 02 02"}},
        {TOV_POE_PORTPOWERLIMIT_SET, {{0, 34500}, {1, 34501}}, 0, {"00 05 0b 00 8c a0", "00 05 0b 01 86 c5"}},
        {TOV_POE_PORTPOWERLIMIT_SET, {{2, 0}, {3, 65536}}, SYS_ERR_OUT_OF_RANGE, {"00 05 0b 02 05 dc"}},
        {TOV_POE_PORTPOWERLIMIT_SET, {{2, ~0u}}, SYS_ERR_OUT_OF_RANGE, {}},
        {TOV_POE_PORTLIMITMODE_SET, {{0, 1}, {1, 3}}, 0, {}},
        {TOV_POE_PORTPOWERMODE_SET, {{0, 6}, {1, 0x7FFFFFFF}}, 0, {}},
    };

    // The limit goes out as two bytes, high byte first, with 1500 added up to 34500: 34500 becomes
    // 36000 (8c a0) and 0 becomes 1500 (05 dc), but 34501 is sent as it is (86 c5).
    for (auto &[cmd, values, result, sent] : cases) {
        EXPECT_EQ(poe_set(cmd, values), result) << std::hex << cmd;
        EXPECT_EQ(poe_commands(), sent) << std::hex << cmd;
    }
    // The rows show the limit as it was set, without the added 1500. Limit mode 3 and power mode
    // 0x7FFFFFFF are accepted but have no text, so port 1's row is two words shorter. Port 2 still
    // shows Low and 0, although its part of the refused calls was sent.
    EXPECT_EQ(poe_row(0), "True Class bt-type4 34500 0 Crit");
    EXPECT_EQ(poe_row(1), "True 34501 0 High");
    EXPECT_EQ(poe_row(2), "False None 802.3af 0 0 Low");

    for (auto [cmd, value] : {std::pair<u32, u32>{TOV_POE_PORTPRIORITY_GET, 2},
                              {TOV_POE_PORTLIMITMODE_GET, 3},
                              {TOV_POE_PORTPOWERLIMIT_GET, 34501},
                              {TOV_POE_PORTPOWERMODE_GET, 0x7FFFFFFF}}) {
        tov_poe_ioctl_t argument{.portStatus = {ports({1, 24, trunk(0)})}};
        // The 99s show which entries the answer writes. Only port 1 may change; port 24 and the
        // trunk are skipped even though the mask names them.
        std::ranges::fill(argument.ports.port, 99);
        auto values = ask(cmd, argument).ports;
        EXPECT_EQ(values.port[1], value);
        EXPECT_EQ(std::ranges::count(values.port, 99), POE_MAX_PORTS - 1);
    }
}

TEST_F(Poe, GlobalSettingsAreCheckedAndSent)
{
    struct {
        tov_cmd_t cmd;
        tov_poe_ioctl_t argument;
        sys_err_t result;
        Strings sent;
    } cases[] = {
        {TOV_POE_LIMITMODE_SET,
         {.value = POE_LIMIT_CLASS},
         0,
         {"00 07 0b 5f 04 01 00", "00 07 56 38 01", "00 07 56 39 01", "00 07 56 2e 01", "00 07 56 2f 00"}},
        {TOV_POE_LIMITMODE_SET, {.value = POE_LIMIT_NONE}, SYS_ERR_FAILED, {}},
        {TOV_POE_LIMITMODE_SET, {.value = 3}, SYS_ERR_INPUT, {}},
        {TOV_POE_LEGACYENABLE_SET, {.value = 1}, 0, {"00 07 56 01 01", "00 07 56 37 01"}},
        {TOV_POE_LEGACYENABLE_SET, {.value = 2}, SYS_ERR_INPUT, {}},
        {TOV_POE_ENABLE_SET, {.value = 2}, SYS_ERR_INPUT, {}},
        {TOV_POE_EXTPARAMENABLE_SET, {.keyed = {1, 1}}, 0, {}},
        {TOV_POE_EXTPARAMENABLE_SET, {.keyed = {2, 1}}, SYS_ERR_INPUT, {}},
        {TOV_POE_BOARDPORTCONF_GET, {.portConf = {24}}, SYS_ERR_POE_PORT, {}},
        {TOV_POE_BOARDCLASSLIMIT_GET, {.keyed = {5}}, SYS_ERR_INPUT, {}},
        {TOV_POE_BOARDLEDENABLE_GET, {.keyed = {1}}, SYS_ERR_INPUT, {}},
        {TOV_POE_DBG_BOARDSTATUS_GET, {.statusText = {3}}, SYS_ERR_INPUT, {}},
        {TOV_POE_DBG_MEMORY_ACCESS, {.memory = {1, 4}}, SYS_ERR_INPUT, {}},
    };
    // Static because the observer captures nothing, which lets it be passed as a plain function
    // pointer.
    static std::vector<u32> announced;
    auto observer = [](u32, void *mode) -> sys_err_t { return announced.push_back(*static_cast<u32 *>(mode)), 0; };
    sys_notifier_observer_register("test", SYS_NT_POE, SYS_NT_POE_LIMIT_MODE_CHG, observer, SYS_NT_PRI_MID);

    // Refused values must send nothing and leave the mode alone: after POE_LIMIT_NONE and 3 have
    // been turned down, the class limit is still shown, and the observer has heard of one change
    // only.
    for (auto &[cmd, argument, result, sent] : cases) {
        EXPECT_EQ(command(cmd, argument), result) << std::hex << cmd;
        EXPECT_EQ(poe_commands(), sent) << std::hex << cmd;
    }
    EXPECT_THAT(proc("poe"), HasSubstr("Limit Mode   : Class Limit."));
    EXPECT_THAT(announced, ElementsAre(POE_LIMIT_CLASS));
}

TEST_F(Poe, WholeConfigurationIsAppliedUpToItsFirstFailure)
{
    // With every field zero the call fails outright, so a caller has to fill in at least the limit
    // mode.
    tov_poe_ioctl_t argument{};
    tov_poe_config_t &config = argument.config;
    EXPECT_EQ(command(TOV_POE_CONFIG_SET, argument), SYS_ERR_FAILED);

    config.limitMode = config.limitType[23] = POE_LIMIT_PORT;
    config.adminEnable[23] = SYS_ENABLED;
    config.powerMode[23] = 3;
    config.powerLimit[23] = 9000;
    config.priority[23] = POE_PRIORITY_MEDIUM;
    // The medium priority is refused, and the port keeps its old enable state, limit type and
    // limit, because a failure ends the call before those are applied.
    EXPECT_EQ(command(TOV_POE_CONFIG_SET, argument), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(poe_row(23), "False None 802.3at 0 0 Low");

    config.priority[23] = POE_PRIORITY_HIGH;
    EXPECT_EQ(command(TOV_POE_CONFIG_SET, argument), SYS_ERR_OK);
    EXPECT_EQ(poe_row(23), "True Port 802.3at 9000 0 High");
    // The controller's side holds 10500, which is the requested 9000 plus the 1500 margin, and
    // priority 2 for high.
    EXPECT_THAT(sim_poe.settings.ports[23], FieldsAre(22, 22, true, true, 2, 10500, 0, 0));
}

// ---- Readings

TEST_F(Poe, ReadingsAreDecoded)
{
    // Port 1 reports class 7 and has its at flag taken away, which must bring its limit down to
    // 15400 whatever the device draws; port 0 keeps the flag and gets 30000.
    poe_plug(0, POE_CLASS_2, 5400);
    poe_plug(1, 7, 20000);
    sim_poe.settings.ports[1].at = false;

    auto status = poe_get(TOV_POE_PORTSTATUS_GET, {0, 1}).portStatus;
    EXPECT_THAT(status.port[0], FieldsAre(1, 2, POE_PORT_POWERED, 1, 7000, 30000, testing::Each(0)));
    EXPECT_THAT(status.port[1], FieldsAre(0, 5, POE_PORT_POWERED, 1, 15400, 15400, testing::Each(0)));
    // The three values agree with each other: 54000 mV times 100 mA is 5400 mW.
    EXPECT_THAT(poe_get(TOV_POE_PORTPOWER_GET, {0}).portPower.port[0], FieldsAre(5400, 54000, 100));

    // The answer holds two big-endian words in watts, and the driver reports milliwatts: 0, 20
    // gives 20000 and 1, 0 gives 256000. The 195000 is not in the answer; it is the board's
    // budget, on which the threshold and LLDP tests also count.
    poe_answer({0, 20, 1, 0});
    EXPECT_THAT(ask(TOV_POE_POWER_GET, tov_poe_ioctl_t{}).power, FieldsAre(0, 195000, 256000, 20000));

    // The type picks one of three text tables, so the same code can mean different things. A code
    // without an entry gives "Unknown status" instead of an error.
    for (auto [type, code, text] : {std::tuple{0u, 2u, "PoE man memory eerror  "},
                                    {1, 6, "Bus error"},
                                    {1, 9, "Unknown status"},
                                    {2, 27, "Port is detecting"}})
        EXPECT_STREQ(
            ask(TOV_POE_DBG_BOARDSTATUS_GET, tov_poe_ioctl_t{.statusText = {type, code}}).statusText.result.text, text);
}

TEST_F(Poe, StatusTellsTheControllersHealthAndThatOfItsDevices)
{
    auto read = [] { return ask(TOV_POE_STATUS_GET, tov_poe_ioctl_t{}).status; };

    // Each row after the first sets two flags where it can, to fix which one wins: error comes
    // before download required, then memory error, then internal error. The code follows the
    // winner, so it does not rise with the order: 1, 3, 2, 4.
    for (auto [health, code, state] : {std::tuple{sim_poe_health_t{}, 0, 0},
                                       {{.error = true, .downloadRequired = true}, 1, 3},
                                       {{.downloadRequired = true, .memoryError = true}, 3, 4},
                                       {{.memoryError = true, .internalError = true}, 2, 3},
                                       {{.internalError = true}, 4, 2}}) {
        sim_poe_health = health;
        poe_status_t status = read();
        EXPECT_THAT(std::tie(status.valid, status.controllerCode, status.state, status.major, status.minor),
                    FieldsAre(1, code, state, 2, 23));
    }

    // The empty answer stands in for the controller's own status and hides the internal error left
    // by the loop above. The answers after it are read as one per device.
    poe_answer({});
    poe_answer({0, 0, 0, 1, 0, 0, 1, 0xCD});
    poe_answer({0, 0, 0, 1, 0, 1, 0, 0xFF, 0, 0, 2});
    poe_answer({0, 0, 0, 2, 0, 0, 0, 50});
    poe_answer({0, 0, 0, 1, 0, 0, 0, 60});
    poe_status_t status = read();
    // The controller itself reports no fault here, so the state comes from the devices' codes
    // alone.
    EXPECT_EQ(status.state, POE_CTRL_DEVICE_FAULT);
    EXPECT_EQ(status.deviceCount, 3);
    EXPECT_THAT(std::span(status.deviceCode, 4), ElementsAre(1, 4, 2, 0));
    // The temperature is kept to eight bits. The first device's 1, 0xCD reads 205, and the
    // second's 0xFF with a 2 three bytes later reads 1, which is 255 + 2 = 257 less 256. The
    // fourth device answer leaves no entry.
    EXPECT_THAT(std::span(status.temperature, 4), ElementsAre(205, 1, 50, 0));
}

// ---- Events

TEST_F(Poe, PortsLifeShowsInItsLedTheMessagesAndTheLog)
{
    poe_set(TOV_POE_PORTADMINENABLE_SET, {{0, SYS_ENABLED}});
    advance(5s);
    EXPECT_THAT(events(), ElementsAre(port_event(0, POE_PORT_DETECTING)));
    // Detecting is told by a message but not logged; the log starts with the first change to or
    // from power.
    EXPECT_THAT(system_log("%POE"), IsEmpty());
    EXPECT_EQ(led(0), QON_LED_OFF);

    sim_poe_attach(0, POE_CLASS_4, 20000);
    advance(5s);
    EXPECT_THAT(events(), ElementsAre(port_event(0, POE_PORT_POWERED)));
    EXPECT_THAT(system_log("%POE"), ElementsAre("%POE-5-PORT_STATUS_CHANGE: Port GigabitEthernet1 is on: "
                                                "802.3af-compliant PD was detected and powered"));
    EXPECT_EQ(led(0), QON_LED_ON);
    EXPECT_EQ(power_status(0), POE_POWER_ON);

    // Overload and short circuit share the state POE_PORT_FAULT, yet each gives its own event and
    // log line, so a change of the controller's code is enough even when the state stays the same.
    // Code 0x44 has no text and falls back to POE_PORT_OTHER.
    for (auto [code, state, text] : {std::tuple<u32, u32, std::string>{SIM_POE_OVERLOAD, POE_PORT_FAULT, "Overload"},
                                     {SIM_POE_SHORT, POE_PORT_FAULT, "Short condition"},
                                     {0x44, POE_PORT_OTHER, "Unknown status"}}) {
        sim_poe_code_set(0, code);
        advance(10s);
        EXPECT_THAT(events(), ElementsAre(port_event(0, state)));
        EXPECT_THAT(system_log("%POE"), ElementsAre(HasSubstr("is off: " + text)));
        // A port with a fault shows neither of the two steady levels, which keeps it apart from a
        // powered port and from an idle one.
        EXPECT_THAT(led(0), Not(testing::AnyOf(QON_LED_ON, QON_LED_OFF)));
        EXPECT_EQ(power_status(0), POE_POWER_OFF);
    }
}

TEST_F(Poe, EveryPartOfTheScanFindsItsPorts)
{
    // The controller is asked for ports in blocks, the first being 0 to 10. Ports 10 and 11, and
    // 21 and 22, lie on both sides of a block's edge, and 23 is the last port, so an error of one
    // in a block's bounds loses or repeats an event here.
    for (u32 lport : {10, 11, 21, 22, 23})
        poe_plug(lport, POE_CLASS_1, 1000);
    advance(5s);

    EXPECT_THAT(events(), ElementsAre(port_event(10, 3), port_event(11, 3), port_event(21, 3), port_event(22, 3),
                                      port_event(23, 3)));
}

TEST_F(Poe, EachCountArrivesOnceByEitherWayAndStaysUntilCleared)
{
    // Counter n is given n + 1, so that every counter has its own value and a mix-up shows. The
    // last two are reported in the opposite order, hence 1, 2, 3, 5, 4.
    for (u32 counter = 0; counter < SIM_POE_COUNTERS; counter++)
        for (u32 lport : {0, 23})
            sim_poe_count(lport, counter, counter + 1);
    // Reading the status fetches port 0's counts ahead of the scan, while port 23 gets its counts
    // from the scan alone. Both must end with the same totals.
    poe_get(TOV_POE_PORTSTATUS_GET, {0});

    // The second round shows that later scans neither add the same counts again nor lose them.
    for (u32 round = 0; round < 2; round++) {
        advance(35s);
        EXPECT_THAT(stats(0).counter, ElementsAre(1, 2, 3, 5, 4));
        EXPECT_THAT(stats(23).counter, ElementsAre(1, 2, 3, 5, 4));
    }

    // Clearing is per port: port 23 keeps its counts.
    poe_get(TOV_POE_PORTADMINSTATSCLEAR_SET, {0});
    EXPECT_THAT(stats(0).counter, testing::Each(0));
    EXPECT_THAT(stats(23).counter, ElementsAre(1, 2, 3, 5, 4));
}

TEST_F(Poe, UsageAboveTheThresholdIsToldEveryFiveSecondsAndLoggedOnce)
{
    // 30000 + 9000 is 39000, exactly 20% of the 195000 budget. Being equal to the threshold does
    // not count as exceeding it, so only the two port events are expected.
    poe_plug(0, POE_CLASS_4, 30000);
    poe_plug(1, POE_CLASS_3, 9000);
    poe_set(TOV_POE_THRESHOLD_SET, 20); // 39 W
    advance(10s);
    EXPECT_THAT(events(), ElementsAre(port_event(0, 3), port_event(1, 3)));

    // One more watt gives 40000, which is over. In 15 seconds the message comes three times, but
    // the log line only at the crossing.
    sim_poe_attach(1, POE_CLASS_3, 10000);
    advance(15s);
    EXPECT_THAT(events(), testing::AllOf(testing::SizeIs(3), testing::Each(threshold_event(true, 40000))));
    EXPECT_THAT(system_log("THRESHOLD"), ElementsAre(HasSubstr("Power usage goes over Threshold: 20%!")));

    // Back at exactly 39000 the usage counts as below, and unlike the excess this is told once and
    // not repeated.
    sim_poe_attach(1, POE_CLASS_3, 9000);
    advance(15s);
    EXPECT_THAT(events(), ElementsAre(threshold_event(false, 39000)));
    EXPECT_THAT(system_log("THRESHOLD"), ElementsAre(HasSubstr("Power usage goes below Threshold: 20%")));
}

// ---- Pins

TEST_F(Poe, CriticalHeatHoldsThePowerOffAndCoolingRestoresWhatWasLastAskedFor)
{
    poe_plug(0, POE_CLASS_1, 1000);

    // The wish is made while the heat holds the power off. The call succeeds and the request is
    // kept, so what returns at 65 degrees is this wish and not the state from before the heating.
    for (u32 wish : {SYS_DISABLED, SYS_ENABLED}) {
        for (i32 celsius : {75, 120}) {
            heat_to(celsius);
            EXPECT_EQ(poe_set(TOV_POE_ENABLE_SET, wish), SYS_ERR_OK);
            EXPECT_FALSE(sim_poe_powered_ret(0));

            heat_to(65);
            EXPECT_EQ(sim_poe_powered_ret(0), wish);
        }
    }
}

// While the system is not ready PoE is off whatever is asked; ready again, it has what the operator last asked for,
// once the heat lets it.
TEST_F(Poe, SystemReadyAgainGivesWhatWasLastAskedFor)
{
    // The change of status is handled after the call returns, so the pins can be checked only once
    // things have settled.
    auto not_ready = [] {
        EXPECT_EQ(kel_sys_status_set(KEL_SYS_STATUS_INIT), SYS_ERR_OK);
        settle();
    };
    poe_plug(0, POE_CLASS_1, 1000);

    for (u32 wish : {SYS_DISABLED, SYS_ENABLED}) {
        SCOPED_TRACE(wish);
        // Here the wish is made before the system stops being ready, so it has to survive the
        // forced switch-off, which the proc text shows as disabled.
        EXPECT_EQ(poe_set(TOV_POE_ENABLE_SET, wish), SYS_ERR_OK);
        not_ready();
        EXPECT_FALSE(sim_poe_powered_ret(0));
        EXPECT_THAT(proc("poe"), HasSubstr("PSE Enabled  : Disabled."));
        system_ready();
        EXPECT_EQ(sim_poe_powered_ret(0), wish);
        EXPECT_THAT(proc("poe"), HasSubstr(wish ? "PSE Enabled  : Enabled." : "PSE Enabled  : Disabled."));

        not_ready();
        // Now the wish is made while the system is not ready: it is accepted and remembered, but
        // must not power the port yet.
        EXPECT_EQ(poe_set(TOV_POE_ENABLE_SET, wish), SYS_ERR_OK);
        EXPECT_FALSE(sim_poe_powered_ret(0));
        system_ready();
        // Heat and readiness hold the power off independently. Becoming ready at 120 degrees must
        // not lift the heat's hold; the wish takes effect only when both are gone.
        heat_to(120);
        not_ready();
        system_ready();
        EXPECT_FALSE(sim_poe_powered_ret(0));
        heat_to(65);
        EXPECT_EQ(sim_poe_powered_ret(0), wish);
    }
}

TEST_F(Poe, InterruptReachesTheLatestCallbackOnlyForTheControllersPin)
{
    // The sum tells the cases apart: 1 means that only the latest callback ran, and only for its
    // own pin. With both callbacks kept it would be 101 or more, and with the neighbouring pin
    // heard as well it would be 2.
    static u32 heard;
    const u32 pin = sim_conf.lines[SIM_LINE_POE_INTERRUPT].pin;
    EXPECT_EQ(board_poe_isr_register([](void *) -> sys_err_t { return heard += 100; }), SYS_ERR_OK);
    EXPECT_EQ(board_poe_isr_register([](void *) -> sys_err_t { return heard += 1; }), SYS_ERR_OK);

    sim_gpio_interrupt(pin);
    sim_gpio_interrupt(pin + 1);

    EXPECT_EQ(heard, 1);
}

TEST_F(Poe, ResetPulsesThePinAndWaits)
{
    // Levels are compared through the line's own conversion, so the expectation holds for either
    // polarity of the pin.
    const board_gpio_t &line = sim_conf.lines[SIM_LINE_POE_RESET];
    u32 start = os_host::uptime() / 1ms;
    std::vector<std::pair<u32, u32>> edges;

    board_poe_reset_set();

    // The record also holds writes to other pins and those from the start-up, so it is filtered by
    // device, pin and time.
    for (sim_gpio_write_t write; sim_gpio_write_read(&write);)
        if (write.device == line.device && write.pin == line.pin && write.milliseconds >= start)
            edges.emplace_back(write.milliseconds - start, write.level);
    EXPECT_THAT(edges, ElementsAre(FieldsAre(0, line.level(true)), FieldsAre(10, line.level(false))));
    // The call returns only after the whole sequence: 10 ms of reset and then 300 ms of waiting.
    EXPECT_EQ(os_host::uptime() / 1ms - start, 310);
}

// ---- LEDs

class PoeLeds : public Poe {
protected:
    // A table that holds nothing but its end mark. It is a valid table in which no state is found,
    // unlike a null pointer.
    static constexpr board_poe_ledActCfg_t no_rows = {BOARD_POE_LED_STATE_END};

    // Port 1 has a GPIO LED, port 2 none, and port 4 a table without rows.
    void prepare() override
    {
        // The locator LED's line is borrowed for port 1, so that the port's LED can be read back
        // as a line.
        sim_conf.poePortLeds[1] = {.kind = BOARD_POE_LED_KIND_GPIO, .line = &sim_conf.lines[SIM_LINE_LOCATOR_LED]};
        sim_conf.poePortLeds[2] = {BOARD_POE_LED_KIND_NONE};
        sim_conf.poePortLeds[4].actions = &no_rows;
    }
};

TEST_F(PoeLeds, StatesAreRememberedWhileTheNormalDisplayIsOn)
{
    auto mode = [] { return ask(TOV_POE_BOARDLEDENABLE_GET, tov_poe_ioctl_t{}).keyed.value; };

    // With the display off the ports change state without touching their LEDs; the states have to
    // be remembered, as nothing changes any more when the display is switched on.
    EXPECT_EQ(board_poe_ledMode_switch(SYS_DISABLED), SYS_ERR_OK);
    for (u32 lport : {0, 1, 2, 5})
        poe_plug(lport, POE_CLASS_1, 1000);
    advance(5s);
    EXPECT_EQ(led(0), SIM_LED_FOLLOWS_LINK);
    EXPECT_FALSE(sim_line_ret(SIM_LINE_LOCATOR_LED));

    // The pass ends at port 4.
    EXPECT_EQ(board_poe_ledMode_switch(SYS_ENABLED), SYS_ERR_OK);
    // Port 2 has no LED to drive and port 3 has nothing plugged in, yet port 3 is written, so the
    // pass goes on beyond port 2. Port 5 is powered but still follows its link, as the pass does
    // not get that far.
    EXPECT_THAT((std::array{led(0), led(2), led(3), led(5)}),
                ElementsAre(QON_LED_ON, SIM_LED_FOLLOWS_LINK, QON_LED_OFF, SIM_LED_FOLLOWS_LINK));
    EXPECT_TRUE(sim_line_ret(SIM_LINE_LOCATOR_LED));
    EXPECT_TRUE(sim_line_ret(SIM_LINE_POE_LED));
    EXPECT_EQ(mode(), SYS_ENABLED);

    EXPECT_EQ(board_poe_ledMode_switch(SYS_DISABLED), SYS_ERR_OK);
    EXPECT_EQ(led(0), SIM_LED_FOLLOWS_LINK);
    // Switching off hands entity LEDs back to the link, but a GPIO LED has its level left as it
    // was.
    EXPECT_TRUE(sim_line_ret(SIM_LINE_LOCATOR_LED));
    EXPECT_FALSE(sim_line_ret(SIM_LINE_POE_LED));
    EXPECT_EQ(mode(), SYS_DISABLED);
}

// The display is switched off while the LED of a port that changes is written over a slow chip call.
TEST_F(PoeLeds, DisplaySwitchedOffWhileAPortChangesGivesThePortItsLink)
{
    constexpr auto SLOW = 10s;
    constexpr const char *WRITE = "qon_led_portLedEntitySwCtrlEnable_set";

    u32 before = calls(WRITE);
    // The injected result is a success; only the delay matters. It keeps the write in progress for
    // 10 seconds, during which the display can be switched.
    fail(WRITE, {.code = QON_ERR_OK, .hold_ms = u32(std::chrono::milliseconds(SLOW).count())});
    poe_plug(0, POE_CLASS_1, 1000);
    // The steps must be much shorter than the hold, so that the loop stops while the write is
    // still in progress. A hundred steps make 10 seconds, enough for the scan to find the port.
    for (u32 step = 0; calls(WRITE) == before && step < 100; step++)
        advance(100ms);
    ASSERT_EQ(calls(WRITE), before + 1) << "the port's LED is not being written";

    led_set(BOARD_LED_POE_DISPLAY, BOARD_LED_ACT_OFF);
    // Twice the hold leaves room for the delayed write to end and for a following write, which is
    // held just as long, to put the link back.
    advance(2 * SLOW);
    EXPECT_EQ(led(0), SIM_LED_FOLLOWS_LINK);
    EXPECT_FALSE(sim_line_ret(SIM_LINE_POE_LED));
}

// Port 0 has an entity LED without a table, port 1 a table without rows.
class PoeLedTables : public Poe {
protected:
    static constexpr board_poe_ledActCfg_t no_rows = {BOARD_POE_LED_STATE_END};

    void prepare() override
    {
        sim_conf.poePortLeds[0].actions = nullptr;
        sim_conf.poePortLeds[1].actions = &no_rows;
    }

    // Whether an argument check has failed since the last call, by the line that the debug cache holds.
    static bool argument_refused()
    {
        static u32 next;
        bool refused = false;

        for (sys_dbg_line_t line; next < sim_debug_lines_ret(); next++)
            refused |= sim_debug_line_get(next, &line) && line.component == SYS_COMP_DEBUG &&
                       line.level == SYS_DBG_ERROR && std::string_view(line.text) == "SYS_PARAM_CHK: error";
        return refused;
    }
};

TEST_F(PoeLedTables, MissingTableIsRefusedWhereAMissingRowIsNot)
{
    const std::pair<u32, bool> cases[] = {{0, true}, {1, false}, {2, false}};

    // Called for its effect alone: it skips what was logged during the start, which would
    // otherwise be blamed on port 0.
    argument_refused();
    for (auto [lport, refused] : cases) {
        poe_plug(lport, POE_CLASS_1, 1000);
        advance(5s);
        EXPECT_EQ(argument_refused(), refused) << "port " << lport;
    }
    EXPECT_EQ(led(2), QON_LED_ON);

    // The pass over all ports stops at port 0.
    EXPECT_EQ(board_poe_ledMode_switch(SYS_ENABLED), SYS_ERR_OK);
    EXPECT_TRUE(argument_refused());
}

// ---- LLDP

class PoeLldp : public Poe {
protected:
    // The class limit is set first, as requests have no effect under the port limit. The last call
    // drops the commands and events that this setup causes, so that request() returns only its
    // own.
    void SetUp() override
    {
        Poe::SetUp();
        poe_set(TOV_POE_LIMITMODE_SET, POE_LIMIT_CLASS);
        poe_plug(0, POE_CLASS_4, 5000);
        poe_plug(1, POE_CLASS_2, 5000);
        forget();
    }

    // The commands that a request leads to.
    static Strings request(u32 lport, u32 deciwatts, u32 source = 1, u32 type = 1)
    {
        EXPECT_EQ(board_lldp_poePortL2Data_set(lport, deciwatts, BOARD_LLDP_POE_PRIORITY_HIGH, source, type, 1),
                  SYS_ERR_OK);
        return poe_commands();
    }

    static board_lldp_poeData_t held(u32 lport)
    {
        board_lldp_poeData_t data{};
        EXPECT_EQ(board_lldp_poePortL2Data_get(lport, &data), SYS_ERR_OK);
        return data;
    }
};

TEST_F(PoeLldp, RequestReachesTheControllerAndLastsAsLongAsTheLink)
{
    link_up(0);
    // Before any request the port offers what it draws: 5000 mW is 50 in units of 0.1 W.
    EXPECT_THAT(held(0), FieldsAre(50, BOARD_LLDP_POE_PRIORITY_LOW, 0, 0, 1));

    // The power is sent twice as a 16-bit number: 130 is 00 82 and 300 is 01 2c. Source and type
    // share the byte before it, 50 for 1 and 1, e0 for 2 and 2.
    EXPECT_THAT(request(0, 130), ElementsAre("00 05 a6 00 50 00 82 00 82 64 01 00"));
    EXPECT_THAT(request(0, 300, 2, 2), ElementsAre("00 05 a6 00 e0 01 2c 01 2c 64 01 00"));
    // The request asks for high priority, but the port keeps its configured low one; only power,
    // source and type are taken over.
    EXPECT_THAT(held(0), FieldsAre(300, BOARD_LLDP_POE_PRIORITY_LOW, 2, 2, 1));
    EXPECT_EQ(poe_get(TOV_POE_PORTL2DATA_GET, {0}).portL2Data.port[0].power, 30000);
    EXPECT_EQ(poe_row(0), "True None 802.3af 0 30000 Low");

    link_down(0);
    // Losing the link clears the request on the switch's side without sending the controller
    // anything.
    EXPECT_EQ(poe_row(0), "True None 802.3af 0 0 Low");
    EXPECT_THAT(poe_commands(), IsEmpty());

    EXPECT_EQ(board_lldp_poePortL2Data_set(24, 130, 0, 0, 0, 0), SYS_ERR_POE_PORT);
    poe_set(TOV_POE_LIMITMODE_SET, POE_LIMIT_PORT);
    poe_frames();
    // Under the port limit a request is accepted without an error but neither sent nor stored.
    EXPECT_THAT(request(0, 130), IsEmpty());
    EXPECT_EQ(poe_row(0), "True None 802.3af 0 0 Low");
}

TEST_F(PoeLldp, RequestBeyondTheClassOrTheBudgetIsDenied)
{
    auto denied = [](u32 lport, u32 deciwatts, const char *reason) {
        EXPECT_THAT(request(lport, deciwatts), IsEmpty());
        EXPECT_THAT(debug_log(), HasSubstr(reason));
    };

    // 71 is 7100 mW, just above the 7000 that class 2 allows. The other request is checked against
    // the budget: 195000 less the 5000 drawn by each of the two ports leaves 185000.
    denied(1, 71, "7100 mW denied, exceed class2 limit power 7000 mw");
    denied(0, 42949674, "insufficient remaining power 185000 mw"); // 104 mW if it wrapped

    poe_plug(2, POE_CLASS_4, 180000);
    poe_frames();
    // Port 0's own 5000 counts in its favour: with 5000 left it may have up to 10000, so 100 is
    // granted and 101, which is 10100 mW, is not.
    denied(0, 101, "insufficient remaining power 5000 mw");
    EXPECT_EQ(request(0, 100).size(), 1);

    sim_poe_attach(2, POE_CLASS_4, 200000);
    // The ports now exceed the budget, and the remainder stops at 0 instead of wrapping. A request
    // for 90 still passes, as it stays within the 100 already granted.
    denied(0, 101, "insufficient remaining power 0 mw");
    EXPECT_EQ(request(0, 90).size(), 1);

    // Setting the class limit switched this mask on with the command 56 2e 01. With it cleared in
    // the controller, even a request smaller than the granted one is denied.
    sim_poe.settings.masks[0x2E] = 0;
    denied(0, 80, "layer2 power allocation disabled");
}

TEST_F(PoeLldp, RequestsAreRoundedUpAndTheFirstDenialEndsTheCall)
{
    // 12001 is rounded up to the next 100 mW, written back as 12100 and sent as 121 (00 79). Port
    // 1's request is denied, so port 2 gets no command although its request is small, and the call
    // still succeeds.
    poe_l2Data_t requests[POE_MAX_PORTS] = {{12001}, {~0u}, {1000}};

    EXPECT_EQ(poe_portL2Data_set(ports({0, 1, 2}), requests), SYS_ERR_OK);

    EXPECT_EQ(requests[0].power, 12100);
    EXPECT_THAT(poe_commands(), ElementsAre("00 05 a6 00 c0 00 79 00 79 64 01 00"));
}

// ---- Other boards and controllers

// 60 PoE ports, so that the trunks' logical ports go beyond 63, and the ports from 48 on are in no part of the scan.
class PoeLargeBoard : public Poe {
protected:
    void prepare() override
    {
        std::vector<board_conf_port_t> rows;
        for (u32 lport = 0; lport < 60; lport++)
            rows.push_back(
                {.type = SYS_PORT_TYPE_GE, .userPort = lport + 1, .chipPort = lport, .flags = BOARD_PORT_FLAG_POE});
        sim_board_ports_set(rows, 60);
        sim_board.conf.fiber = nullptr;
        sim_board.conf.env = nullptr; // its sensors would talk to the controller too
    }
};

TEST_F(PoeLargeBoard, CycleCostsElevenRequests)
{
    poe_frames();
    // Five seconds are one cycle of the scan, so this count pins the traffic of a cycle; a request
    // added to the scan has to be reflected here.
    advance(5s);
    EXPECT_THAT(poe_frames(), testing::SizeIs(11));
}

TEST_F(PoeLargeBoard, PortsBeyondTheTablesAreSkipped)
{
    for (tov_cmd_t cmd : {TOV_POE_PORTADMINENABLE_SET, TOV_POE_PORTADMINSTATSCLEAR_SET, TOV_POE_PORTADMINSTATS_GET,
                          TOV_POE_PORTPOWERSTATUS_GET}) {
        tov_poe_ioctl_t argument;
        // The whole argument is filled, padding included, so that the comparison below notices any
        // byte written by the handler. The mask is set afterwards, or the filling would overwrite
        // it.
        std::memset(&argument, 0x5A, sizeof(argument));
        argument.ports.mask = ports({64, 67, 95});

        tov_poe_ioctl_t answer = ask(cmd, argument);
        EXPECT_EQ(std::memcmp(&answer, &argument, sizeof(answer)), 0) << std::hex << cmd;
    }
    EXPECT_THAT(debug_log(), Not(HasSubstr("admin status")));
    // Port 48 is a real port that the scan does not cover, so its status is never read and it
    // counts as off.
    EXPECT_EQ(power_status(48), POE_POWER_OFF);
}

class PoeUnread : public Switch {
protected:
    // The start's request for the status of ports 0 to 10 gets no answer, nor does the first cycle.
    void prepare() override { poe_noise({.on_answer = 70, .times = SIM_FOREVER}); }
};

// Code zero is a real status, so it cannot double as the mark for a port that has not been read.
// Taking it as such would swallow the event expected at the end.
TEST_F(PoeUnread, PortIsOffUntilItsStatusHasBeenReadEvenIfThatIsCodeZero)
{
    advance(20s);
    EXPECT_EQ(power_status(0), POE_POWER_OFF);
    EXPECT_THAT(events(), IsEmpty());

    poe_noise({.times = 0});
    system_ready();
    poe_plug(0, POE_CLASS_0, 1000);
    sim_poe_code_set(0, 0);
    advance(6s);
    EXPECT_THAT(events(), ElementsAre(port_event(0, POE_PORT_POWERED)));
}

// A controller whose driver reports no events, on a board that names none.
class PoePolled : public Switch {
protected:
    // Static, since the driver's function is a lambda without captures and can reach only static
    // data.
    static inline poe_portStatusState_t states[POE_MAX_PORTS];
    static constexpr poe_mapper_t driver = {
        .portStatusState_get = [](sys_logic_portmask_t mask, poe_portStatusState_t *out) -> sys_err_t {
            for (u32 lport : mask)
                out[lport] = states[lport];
            return SYS_ERR_OK;
        },
    };

    void prepare() override { sim_conf.poe.chipId = BOARD_POE_CHIP_NONE; }
};

TEST_F(PoePolled, OddAndEvenPortsAreScannedInTurn)
{
    system_ready();
    states[0] = states[1] = {POE_PORT_POWERED, 1};
    // The driver must be in place before the two initialisations, which then set up the polling
    // with it.
    pPoeMapper = &driver;
    ASSERT_EQ(board_poe_init(), SYS_ERR_OK);
    ASSERT_EQ(poe_ctrl_init(POE_FW_UNCHANGED), SYS_ERR_OK);

    advance(2s);
    // Both ports are powered from the start, but the first turn covers only the odd ones, so port
    // 0 has neither an event nor a lit LED yet.
    EXPECT_THAT(events(), ElementsAre(port_event(1, POE_PORT_POWERED)));
    EXPECT_THAT((std::array{led(0), led(1)}), ElementsAre(QON_LED_OFF, QON_LED_ON));

    states[1] = {POE_PORT_OFF, 2};
    advance(12s);
    // The even turn comes next, so port 0's older change is told before port 1's newer one.
    EXPECT_THAT(events(), ElementsAre(port_event(0, POE_PORT_POWERED), port_event(1, POE_PORT_OFF)));
    EXPECT_THAT(system_log("%POE"),
                ElementsAre(HasSubstr("GigabitEthernet2 power up."), HasSubstr("GigabitEthernet1 power up."),
                            HasSubstr("GigabitEthernet2 power down.")));
}

} // namespace
