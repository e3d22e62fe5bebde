// The board's start-up, its general commands and its buses.
#include "plat/linux/board/intf/board_gpio.h"
#include "plat/linux/board/intf/board_i2c.h"
#include "siblings/qoncore/ioal.h"
#include "sim/board/reset.h"
#include "tests/support/board.h"

namespace {

// Unlike tests built on Switch alone, this fixture stops after power_on(), so a test can still
// change sim_board or sim_conf and must call load() itself.
class BoardStart : public Switch {
protected:
    void SetUp() override { power_on(); }
};

TEST_F(BoardStart, BareBoardStartsSixPartsAndAnswersEveryCommand)
{
    // The designated initializer leaves the remaining members of conf empty, so the load sees a
    // board with just ports and a watchdog.
    sim_board.conf = {.ports = sim_board.ports, .watchdog = &sim_conf.watchdog};

    ASSERT_EQ(load(), 0);
    std::string log = debug_log();
    // The order in the pattern is the order of start-up. The log must hold the six lines in this
    // sequence, whatever stands between them.
    EXPECT_THAT(log, testing::ContainsRegex("Init WATCHDOG....OK.*Init LED....OK.*Init BUTTON....OK.*Init FIBER....OK.*"
                                            "Init RESET....OK.*Init Custom....OK"));
    EXPECT_EQ(occurrences(log, "Init PoE") + occurrences(log, "Init ENV"), 0u);
    EXPECT_EQ(proc("board/i2c_probe"), "");

    // Counting through the command numbers covers a command added inside this range with no edit
    // here, but not one added after the last.
    for (tov_cmd_t cmd = TOV_BOARD_DEVINFO_GET; cmd <= TOV_BOARD_THERMAL_INFO_GET; cmd++)
        ask(cmd, tov_board_ioctl_t{});
    led_set(BOARD_LED_ALARM, BOARD_LED_ACT_BLINK);
}

// One way to spoil a board. spoil() runs between power-on and load(), and line is what the load
// must log before it gives up.
struct Refusal {
    const char *name;
    // The rows use lambdas without captures, which convert to a plain function pointer, so they
    // can reach nothing but globals.
    void (*spoil)();
    const char *line;
};

class BoardRefusal : public BoardStart, public testing::WithParamInterface<Refusal> {};

TEST_P(BoardRefusal, LeavesNothingRunning)
{
    GetParam().spoil();

    EXPECT_EQ(load(), SYS_ERR_FAILED);
    // The two logs are joined because a row does not say which of them receives its line.
    EXPECT_THAT(debug_log() + kernel_log(), HasSubstr(GetParam().line));
    // A load that fails midway must give back what the earlier parts took and stop a watchdog that
    // was already started.
    EXPECT_EQ(sim_resources_ret(), 0u);
    EXPECT_FALSE(sim_watchdog_enabled_ret());
}

const Refusal REFUSALS[] = {
    {"NoWatchdog", [] { sim_board.conf.watchdog = nullptr; }, "Init WATCHDOG....FAILED"},
    {"NoDetectRows", [] { sim_conf.fiber.detect = nullptr; }, "Init FIBER....FAILED"},
    {"NoOpticalRows", [] { sim_conf.fiber.optical = nullptr; }, "Init FIBER....FAILED"},
    {"NoI2c", [] { fail("drv_i2c_dev_init", {.times = SIM_FOREVER}); }, "Init ENV....FAILED"},
    {"NoThreads", [] { fail("osapi_thread_create_track", {.times = SIM_FOREVER}); }, "WATCHDOG routine create failed."},
};

// GoogleTest builds the test names from this lambda, so each name in the table must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, BoardRefusal, testing::ValuesIn(REFUSALS), [](auto &info) { return info.param.name; });

class BoardChip : public SwitchOn {};

RUN_ON(BoardChip, std::vector<Board>{{"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

TEST_P(BoardChip, OnlyX3BGetsItsRegisterSetting)
{
    u32 value;

    ioal_mem32_read(0, 0x1440, &value);
    // Both chips run the same read, so the test also shows that X3A is left at 0.
    EXPECT_EQ(value, sim_board.chip.chipId == KEL_CHIP_ID_X3B ? 0x12B512B5 : 0);
}

class BoardFrame : public Switch {};

TEST_F(BoardFrame, DescribesItsChipModelAndPorts)
{
    auto row = [](u32 lport) { return ask(TOV_BOARD_CONF_PORT_GET, tov_board_ioctl_t{.port = {lport}}).port.row; };

    EXPECT_EQ(ask(TOV_BOARD_DEVINFO_GET, tov_board_ioctl_t{}).device.info.cpuPort, cpu_port());
    EXPECT_EQ(ask(TOV_BOARD_MODEL_GET, tov_board_ioctl_t{}).model.id, 6u);
    EXPECT_EQ(row(TE2).chipPort, chip_port(TE2));
    EXPECT_EQ(row(TE2).type, SYS_PORT_TYPE_10G);
    // Port numbers start at 0, so the count itself is the first number out of range. An empty
    // trunk gets an error of its own.
    EXPECT_EQ(command(TOV_BOARD_CONF_PORT_GET, tov_board_ioctl_t{.port = {LOGIC_PORTS}}), SYS_ERR_PORT_ID);
    EXPECT_EQ(command(TOV_BOARD_CONF_PORT_GET, tov_board_ioctl_t{.port = {trunk(0)}}), SYS_ERR_TRUNK_EMPTY);
    // One past the last command of the range that the start-up test walks through.
    EXPECT_EQ(command(TOV_BOARD_THERMAL_INFO_GET + 1, tov_board_ioctl_t{}), SYS_ERR_CMD_UNKNOWN);
}

TEST_F(BoardFrame, ProbeShowsWhoAnswers)
{
    // Only te2 gets a module. In the text below, te1 therefore shows 00 and te2 shows 67 for the
    // same address.
    sim_sfp_insert(TE2, SIM_SFP_10G_SR);

    EXPECT_EQ(proc("board/i2c_probe"), "======Fan/Thermal\n"
                                       "TMP1075[dev_id:8  dev_addr:48] addr:0f data:75 00\n"
                                       "EMC2302[dev_id:9  dev_addr:2e] addr:fd data:36\n"
                                       "======Fiber Ports\n"
                                       "te1[dev_id:2  dev_addr:50] addr:50000c data:00\n"
                                       "te2[dev_id:3  dev_addr:50] addr:50000c data:67\n");
}

class Bus : public Switch {};

// A word at offset 1 of device address 0x50 is 0x12345678. Width 1 needs four reads and width 2
// needs two. Width 4 gives 0 without touching the bus, and still returns SYS_ERR_OK.
TEST_F(Bus, WordIsComposedAtTheDevicesWidth)
{
    const sim_sfp_eeprom_t eeprom = {.a0 = {0, 0x12, 0x34, 0x56, 0x78}};
    // A copy, because the loop changes the width and sim_conf must keep its own.
    board_i2c_t device = sim_conf.i2c[SIM_I2C_SFP_A0];

    sim_sfp_insert_eeprom(COMBO1, &eeprom);
    for (auto [width, word, reads] : {std::array<u32, 3>{1, 0x12345678, 4}, {2, 0x12345678, 2}, {4, 0, 0}}) {
        // Starting from all ones proves that the expected 0 of width 4 is really written. The
        // count is taken before i2c_dev_init(), so a read made there would show up too.
        u32 value = ~0u, before = calls("drv_i2c_read");

        device.conf.transferWidth = width;
        ASSERT_EQ(i2c_dev_init(&device), SYS_ERR_OK);
        EXPECT_EQ(i2c_word_get(&device, 0x500001, &value), SYS_ERR_OK);
        EXPECT_EQ(value, word) << width;
        EXPECT_EQ(calls("drv_i2c_read") - before, reads) << width;

        // The driver moves the whole width for a single byte too.
        EXPECT_EQ(i2c_byte_set(&device, 0x80, 0x100 + width), SYS_ERR_OK);
        EXPECT_EQ(i2c_byte_get(&device, 0x80, &value), SYS_ERR_OK);
        // Bit 8 of the written value is dropped: at width 2, 0x102 goes in and 2 comes back.
        EXPECT_EQ(value, width);
    }
}

// Two failures leave the third try to succeed with 35 << 8. Three failures use up the tries, and
// the caller gets 0 with SYS_ERR_OK, so the return code does not tell a dead bus from a zero.
TEST_F(Bus, ReadIsTriedThreeTimesAndThenGivesZero)
{
    const board_i2c_t *sensor = &sim_conf.i2c[SIM_I2C_TMP1075];

    for (auto [failures, expected] : {std::pair{2u, 35u << 8}, {3u, 0u}}) {
        u32 value = ~0u;

        fail("drv_i2c_read", {.times = failures});
        EXPECT_EQ(i2c_halfWord_get(sensor, 0, &value), SYS_ERR_OK);
        EXPECT_EQ(value, expected);
    }
}

TEST_F(Bus, DeviceThatIsUnknownOrNotSetUpIsRefused)
{
    // The first id lies just past the table. The second is the last valid one, but i2c_dev_init()
    // was not called for it here.
    board_i2c_t unknown = {.conf = {.id = DRV_I2C_DEVICES}}, fresh = {.conf = {.id = DRV_I2C_DEVICES - 1}};
    u32 value;

    EXPECT_EQ(i2c_dev_init(&unknown), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(i2c_byte_set(&unknown, 0, 0), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(i2c_byte_get(&fresh, 0, &value), SYS_ERR_FAILED);
}

TEST_F(Bus, GpioInterruptRunsEveryCallbackInOrder)
{
    // These are static because the callbacks passed below capture nothing.
    static constexpr board_gpio_t first = {.pin = 13}, second = {.pin = 21};
    static std::vector<std::pair<u32, u32>> seen;
    static constexpr auto serve = [](const board_gpio_t &line) {
        u32 pending = ~0u;

        gpio_isr_get(&line, &pending);
        seen.emplace_back(line.pin, pending);
        // Each callback clears its own line, whether it was pending or not.
        return gpio_isr_clear(&line);
    };

    // The first registration fails and is repeated. Four entries in seen, not more, show that the
    // failed attempt left no callback behind.
    fail("osal_isr_register");
    EXPECT_EQ(gpio_isr_register(&first, [](void *) { return serve(first); }), SYS_ERR_FAILED);
    EXPECT_EQ(gpio_isr_register(&first, [](void *) { return serve(first); }), SYS_ERR_OK);
    EXPECT_EQ(gpio_isr_register(&second, [](void *) { return serve(second); }), SYS_ERR_OK);
    {
        os_host::AtomicContext interrupt;
        sim_gpio_interrupt(second.pin);
        sim_gpio_interrupt(first.pin);
    }
    // Each interrupt runs both callbacks in order of registration. Pin 21 fires first, so the
    // callback of pin 13 sees 0 and that of 21 sees 1; then pin 13 fires and the values swap.
    EXPECT_EQ(seen, (decltype(seen){{13, 0}, {21, 1}, {13, 1}, {21, 0}}));

    const std::pair<board_gpio_t, qon_err_t> refused[] = {
        {{.device = 3}, 0xF012}, {{.device = 9}, 0xF00C}, {{.pin = 40}, 0xF00C}};
    for (auto &[line, code] : refused)
        EXPECT_EQ(gpio_isr_clear(&line), code);
}

} // namespace
