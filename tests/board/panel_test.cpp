// Buttons and LEDs.
#include "plat/kel/sys/kel_sys.h"
#include "plat/linux/board/led/board_led.h"
#include "sim/chip/led.h"
#include "tests/support/board.h"
#include "tests/support/poe.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// What the reference board's shared LED shows.
constexpr u32 BASE = QON_LED_ON, ALARM = QON_LED_BLINK_256MS, HELD = QON_LED_BLINK_1024MS, ARMED = QON_LED_BLINK_64MS;
// What a port LED entity shows while no LED action overrides it.
constexpr u32 LINK = SIM_LED_FOLLOWS_LINK;

// Simulates a press on the clock of the test: the line is held for the given time, released, and
// the messages to user space are collected.
class Button : public Switch {
protected:
    // Returns the statuses that user space is told.
    static std::vector<u32> press(sim_line_t button, std::chrono::seconds time)
    {
        std::vector<u32> statuses;

        sim_line_set(button, true);
        advance(time);
        sim_line_set(button, false);
        // Gives the driver time to act on the release before the messages are read, and separates
        // this press from the next.
        advance(1s);
        for (const Message &message : messages(TOV_MSG_RESET_STATUS))
            statuses.push_back(message.as<u32>());
        return statuses;
    }
};

// A hold of 2 s is too short and one of 22 s too long, and neither reports anything. Between them,
// 5 s gives status 1 and 17 s gives status 2. Each press is judged by itself, so its list holds no
// status of an earlier one.
TEST_F(Button, ReleaseReportsTheStatusReached)
{
    EXPECT_THAT(press(SIM_LINE_RESET_BUTTON, 2s), IsEmpty());
    EXPECT_THAT(press(SIM_LINE_RESET_BUTTON, 5s), ElementsAre(1));
    EXPECT_THAT(press(SIM_LINE_RESET_BUTTON, 17s), ElementsAre(2));
    // system_ready() was not called, so the button must leave the system LED alone up to here.
    EXPECT_EQ(calls("qon_led_sysMode_set"), 0u) << "the system is not ready";
    EXPECT_THAT(press(SIM_LINE_RESET_BUTTON, 22s), IsEmpty());
    EXPECT_EQ(occurrences(kernel_log(), "do not release the button for 16-20 seconds"), 4u);
}

// While the button is held for 25 s, status 3 is sent twice, and the release adds 2. The following
// 9 s hold gives 2 alone, which shows that the time of the first hold is not carried over.
TEST_F(Button, LongPressRepeatsAndStartsOverAtARelease)
{
    EXPECT_THAT(press(SIM_LINE_FACTORY_BUTTON, 25s), ElementsAre(3, 3, 2));
    EXPECT_THAT(press(SIM_LINE_FACTORY_BUTTON, 9s), ElementsAre(2));
}

TEST_F(Button, LedShowsWhatAReleaseWouldDoAndIsHandedBack)
{
    system_ready();
    sim_line_set(SIM_LINE_RESET_BUTTON, true);
    // The times add up within one hold: the LED is looked at after 2, 3, 20 and 21 s. It shows
    // ARMED from 3 to 20 s, while a release would have an effect, and HELD outside that span.
    for (auto [time, shown] : {std::pair{2s, HELD}, {1s, ARMED}, {17s, ARMED}, {1s, HELD}}) {
        advance(time);
        EXPECT_EQ(sim_led_system_ret(), shown);
    }
    // The button is already down, so this call only lengthens the hold by a second and then
    // releases it.
    press(SIM_LINE_RESET_BUTTON, 1s);
    EXPECT_EQ(sim_led_system_ret(), BASE);

    sim_fan_stall_set(0, true);
    advance(ENV_ROUND);
    // One hold is past the last status and one is before the first. With an alarm standing, the
    // LED must return to the alarm and not to the base state.
    for (auto time : {22s, 1s}) {
        press(SIM_LINE_RESET_BUTTON, time);
        EXPECT_EQ(sim_led_system_ret(), ALARM);
    }
}

// A reset button whose longest holds reach statuses that mean nothing to user space.
class ButtonPastTheLed : public Button {
protected:
    // Each row pairs a hold time in seconds with a status. A hold of 6 s ends in status 5 and one
    // of 8 s in status 9.
    static constexpr board_button_hold_t holds[] = {{3, 1}, {5, 5}, {7, 9}};
    static constexpr board_button_conf_t reset = {
        .line = &sim_conf.lines[SIM_LINE_RESET_BUTTON], .holdCount = std::size(holds), .holds = holds};
    // The configuration refers to these tables after prepare() has returned, so they are static.
    // The END row closes the list.
    static constexpr board_button_t buttons[] = {{BOARD_BUTTON_RESET, &reset}, {BOARD_BUTTON_END}};

    void prepare() override { sim_board.conf.buttons = buttons; }
};

TEST_F(ButtonPastTheLed, ReleaseReportsNothingAndHandsTheLedBack)
{
    system_ready();
    sim_fan_stall_set(0, true);
    // The alarm is raised before the first press, so handing the LED back can be told from
    // resetting it to its base state.
    advance(ENV_ROUND);

    for (auto time : {6s, 8s}) {
        SCOPED_TRACE(time.count());
        sim_line_set(SIM_LINE_RESET_BUTTON, true);
        advance(time);
        // The LED shows ARMED although nothing will be reported: it goes by the hold time reached,
        // not by whether user space knows the status.
        EXPECT_EQ(sim_led_system_ret(), ARMED);
        sim_line_set(SIM_LINE_RESET_BUTTON, false);
        advance(1s);
        EXPECT_THAT(messages(TOV_MSG_RESET_STATUS), IsEmpty());
        EXPECT_EQ(sim_led_system_ret(), ALARM);
    }
}

class Led : public SwitchOn {
protected:
    // Reads the LED entities of a logical port by way of its chip port. The index in the result is
    // the number of the entity.
    static std::vector<u32> entities(u32 lport)
    {
        std::vector<u32> shown;

        for (u32 entity = 0; entity < QON_LED_ENTITIES; entity++)
            shown.push_back(sim_led_port_ret(chip_port(lport), entity));
        return shown;
    }

    // Leaves the port LEDs to these tests.
    void prepare() override { sim_board.conf.poe = nullptr; }
};

RUN_ON(Led, EACH_FAMILY);

TEST_P(Led, SystemGoesBeforeAlarmAndAlarmBeforeBase)
{
    // The steps build on each other, so their order matters. The alarm set while the system LED is
    // on stays hidden at HELD, and appears once the system LED goes off. In the same way, the base
    // LED is switched off under the alarm, so ending the alarm leaves the LED dark.
    const std::array<u32, 3> steps[] = {
        {BOARD_LED_ALARM, BOARD_LED_ACT_BLINK, ALARM},
        {BOARD_LED_SYSTEM, BOARD_LED_ACT_ON, HELD},
        {BOARD_LED_ALARM, BOARD_LED_ACT_OFF, HELD},
        {BOARD_LED_ALARM, BOARD_LED_ACT_BLINK, HELD},
        {BOARD_LED_SYSTEM, BOARD_LED_ACT_OFF, ALARM},
        {BOARD_LED_BASE, BOARD_LED_ACT_OFF, ALARM},
        {BOARD_LED_ALARM, BOARD_LED_ACT_OFF, QON_LED_OFF},
        {BOARD_LED_BASE, BOARD_LED_ACT_ON, BASE},
        {BOARD_LED_BASE, 7, BASE}, // an action that the board does not have
    };

    for (auto [type, action, shown] : steps) {
        led_set(type, action);
        EXPECT_EQ(sim_led_system_ret(), shown) << type << ' ' << action;
        // The action is remembered even when a higher type hides it or the board does not have it:
        // after the last step the LED still shows BASE, yet 7 is read back.
        EXPECT_EQ(led_get(type), action);
    }
}

// The environment raises the alarm while the system LED is handed back over a slow chip call. The environment asks
// again only when the alarm's remembered action differs from what it wants, so what the LED shows must be the last
// request.
TEST_P(Led, AnAlarmRaisedWhileTheSystemLedIsHandedBackIsShown)
{
    // Two rounds long, so that an environment round is sure to fall inside the slow call.
    constexpr auto SLOW = 2 * ENV_ROUND;

    system_ready();
    led_set(BOARD_LED_SYSTEM, BOARD_LED_ACT_ON);
    sim_fan_stall_set(0, true);
    // The injected code is OK, so the call succeeds and only takes long.
    fail("qon_led_sysEnable_set", {.code = QON_ERR_OK, .hold_ms = u32(std::chrono::milliseconds(SLOW).count())});
    led_set(BOARD_LED_SYSTEM, BOARD_LED_ACT_OFF);
    ASSERT_GE(os_host::uptime(), SLOW) << "the environment had no round during the hand-back";
    advance(ENV_ROUND);

    EXPECT_EQ(led_get(BOARD_LED_ALARM), BOARD_LED_ACT_BLINK);
    EXPECT_EQ(sim_led_system_ret(), ALARM);
}

TEST_P(Led, ResetStatusForTheLedEndsTheSystemIndication)
{
    led_set(BOARD_LED_SYSTEM, BOARD_LED_ACT_ON);
    // A change of the reset status reaches the LED as well: it ends the system indication without
    // a call of led_set() for it.
    kel_sys_resetStatus_set(KEL_SYS_RESET_STATUS_LED);
    EXPECT_EQ(sim_led_system_ret(), BASE);
}

// The chip's timeout is passed on as SYS_ERR_TIMEOUT, and the base LED is still remembered as on.
// The action is thus stored only for a call that succeeded.
TEST_P(Led, FailureKeepsTheRememberedAction)
{
    fail("qon_led_sysMode_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_BOARD_LED_ACT_SET, tov_board_ioctl_t{.led = {BOARD_LED_BASE, BOARD_LED_ACT_OFF}}),
              SYS_ERR_TIMEOUT);
    EXPECT_EQ(led_get(BOARD_LED_BASE), BOARD_LED_ACT_ON);

    // The end marker is not a type, and both the setter and the getter refuse it.
    for (tov_cmd_t cmd : {TOV_BOARD_LED_ACT_SET, TOV_BOARD_LED_ACT_GET})
        EXPECT_EQ(command(cmd, tov_board_ioctl_t{.led = {BOARD_LED_TYPE_END}}), SYS_ERR_INPUT);
}

// The same action lights different entities according to model and port. On model 6, port 0 lights
// entity 0, port 1 entity 2, and port 24 entities 0 and 1. On model 0 the wiring changes between
// ports 9 and 10.
TEST_P(Led, PortModeGoesByTheModelsWiring)
{
    constexpr u32 ON = QON_LED_ON;
    struct {
        u32 model, lport;
        std::vector<u32> shown;
    } cases[] = {
        {6, 0, {ON, LINK, LINK, LINK}}, {6, 1, {LINK, LINK, ON, LINK}},  {6, 24, {ON, ON, LINK, LINK}},
        {0, 9, {ON, LINK, LINK, LINK}}, {0, 10, {ON, ON, LINK, LINK}},   {8, 1, {LINK, LINK, ON, ON}},
        {9, 1, {LINK, LINK, LINK, ON}}, {9, 27, {LINK, ON, LINK, LINK}}, {15, 1, {ON, LINK, LINK, LINK}},
    };

    for (auto &[model, lport, shown] : cases) {
        // The model is changed on a running board, so each led_set() must look it up afresh.
        sim_board.modelId = model;
        led_set(BOARD_LED_PORTS, BOARD_LED_PORT_ON);
        EXPECT_EQ(entities(lport), shown) << "model " << model << " port " << lport;
        led_set(BOARD_LED_PORTS, BOARD_LED_PORT_AUTO);
        // AUTO has to release the entities that ON took, or the next row would start from a forced
        // LED.
        EXPECT_THAT(entities(lport), testing::Each(LINK));
    }
}

TEST_P(Led, ProcFileShowsActionsAndEntities)
{
    // Boards of this family show a fourth entity, which adds a column to the row and a heading to
    // the table.
    bool four = sim_board.family() == SIM_FAMILY_BRUNA;

    EXPECT_EQ(board_led_asicPort_set(0, BOARD_LED_ENTITY_02, BOARD_LED_PORT_BLINK), SYS_ERR_OK);
    // This replaces the mode of entity 2 only. Entity 0 keeps the (3) of the blink, while entity 2
    // changes to (7).
    EXPECT_EQ(board_led_asicPort_set(0, BOARD_LED_ENTITY_2, 12), SYS_ERR_OK);
    // The end marker selects no entity. The call still returns SYS_ERR_OK and leaves the row as it
    // was.
    EXPECT_EQ(board_led_asicPort_set(0, BOARD_LED_SELECTOR_END, BOARD_LED_PORT_OFF), SYS_ERR_OK);

    std::string text = proc("board/led");
    EXPECT_THAT(text, testing::StartsWith("LED Type 0: 2\nLED Type 1: 0\n"));
    EXPECT_THAT(text, HasSubstr("-------- \n0   " + std::to_string(chip_port(0)) + "   1 (3)    0 (0)    1 (7)    " +
                                (four ? "0 (0)    \n" : "\n")));
    EXPECT_EQ(occurrences(text, "Entity"), four ? 4u : 3u);
}

// A board whose one LED type has an action of each further kind, numbered like the kind.
class LedKinds : public Led {
protected:
    static constexpr u32 TYPE = 5;

    void prepare() override
    {
        // Both tables are static because sim_board.conf keeps pointing at them after prepare() has
        // returned.
        static const board_led_actConf_t actions[] = {
            {1, BOARD_LED_KIND_ALL_PORTS, {.allPorts = {{BOARD_LED_ENTITY_0, 1, 1}, {}, {BOARD_LED_ENTITY_3, 1, 1}}}},
            {2, BOARD_LED_KIND_PORT, {.port = {0, chip_port(3), {BOARD_LED_ENTITY_12, 2, 1}}}},
            {3,
             BOARD_LED_KIND_PORT_LIST,
             {.portList = {{0, chip_port(3), {BOARD_LED_ENTITY_2, 3, 1}},
                           {0, chip_port(4), {BOARD_LED_ENTITY_0123, 4, 1}},
                           {0, chip_port(4), {BOARD_LED_ENTITY_1, 0, 0}}}}},
            {4, BOARD_LED_KIND_GPIO, {.gpio = {&sim_conf.lines[SIM_LINE_LOCATOR_LED], false}}},
            {5,
             BOARD_LED_KIND_GPIO_PAIR,
             {.gpioPair = {{&sim_conf.lines[SIM_LINE_LOCATOR_LED], &sim_conf.lines[SIM_LINE_POE_LED]}, {true, false}}}},
            {BOARD_LED_ACT_END},
        };
        static const board_led_conf_t leds[] = {{TYPE, actions}, {BOARD_LED_TYPE_END}};

        // Keeps the PoE configuration removed, as the other LED tests need it.
        Led::prepare();
        sim_board.conf.leds = leds;
    }
};

RUN_ON(LedKinds, std::vector<Board>{{}});

TEST_P(LedKinds, EachReachesItsHardware)
{
    // Later actions write over earlier ones. Port 3 gets 1 on entity 0 from action 1, 2 on
    // entities 1 and 2 from action 2, and then 3 on entity 2 from action 3. On port 4, action 3
    // sets four entities to 4, and its last entry gives entity 1 back to the link.
    for (u32 action : {1, 2, 3, 4})
        led_set(TYPE, action);
    EXPECT_THAT(entities(TE2), ElementsAre(1, LINK, LINK, LINK));
    EXPECT_THAT(entities(3), ElementsAre(1, 2, 3, LINK));
    EXPECT_THAT(entities(4), ElementsAre(4, LINK, 4, 4));
    EXPECT_TRUE(sim_line_ret(SIM_LINE_LOCATOR_LED));

    // The table's false turns a line on and its true turns it off, so the pair {true, false}
    // clears the locator LED that action 4 lit and lights the PoE LED.
    led_set(TYPE, 5);
    EXPECT_FALSE(sim_line_ret(SIM_LINE_LOCATOR_LED));
    EXPECT_TRUE(sim_line_ret(SIM_LINE_POE_LED));
}

class PoeLed : public Switch {
protected:
    static constexpr u32 TYPE = 5;

    // Read-only, as a board's configuration is.
    static constexpr board_led_actConf_t actions[] = {
        {BOARD_LED_ACT_ON, BOARD_LED_KIND_POE_MESSAGE, {.poeMessage = {13, {0x00, 0x01, 0x07, 0x56, 0x20, 0x01}}}},
        {BOARD_LED_ACT_END}};
    static constexpr board_led_conf_t leds[] = {{TYPE, actions}, {BOARD_LED_TYPE_END}};

    void prepare() override { sim_board.conf.leds = leds; }
};

TEST_F(PoeLed, ActionsReachTheControllerAndThePoeDisplay)
{
    // Called to discard the frames sent during start-up, so that the check below sees just the
    // message of this action.
    poe_frames();
    led_set(TYPE, BOARD_LED_ACT_ON);
    // The second byte of the configured message, 0x01, is the echo number and is left out of this
    // text.
    EXPECT_THAT(poe_commands(), ElementsAre(testing::StartsWith("00 07 56 20 01")));

    // Any action other than 0 lights the display LED here; 3 stands for those.
    for (u32 action : {3, 0}) {
        led_set(BOARD_LED_POE_DISPLAY, action);
        EXPECT_EQ(sim_line_ret(SIM_LINE_POE_LED), action != 0);
    }
}

} // namespace
