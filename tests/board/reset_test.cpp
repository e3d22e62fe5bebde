// The records of a restart, and the watchdog.
#include "sim/board/reset.h"

#include "siblings/debug.h"
#include "tests/support/board.h"

namespace {

using os_host::file_read;
using os_host::file_write;
using os_host::proc_write;

constexpr char REASON[] = "/mntlog/_sys_restart", COUNT[] = "/mntlog/abnreboot_cnt";

std::string reason(i32 value)
{
    return {reinterpret_cast<const char *>(&value), sizeof(value)};
}

class Restart : public Switch {};

TEST_F(Restart, WithoutAReasonSavesTheLogsBeforeTheReset)
{
    sys_dbg_cache_printf(SYS_COMP_L2, -1, SYS_DBG_ERROR, "l2.c", "f", 11, "l2 error");
    sys_dbg_cache_printf(SYS_COMP_L2, -1, SYS_DBG_WARNING, "l2.c", "f", 12, "l2 warning");
    sys_dbg_cache_printf(SYS_COMP_APPM, -1, SYS_DBG_INFO, "appm.c", "f", 13, "application");
    for (int line = 0; line < 500; line++)
        os_printk("more than the buffer holds\n");
    EXPECT_FALSE(sim_line_ret(SIM_LINE_RESET));

    sim_restart();

    EXPECT_EQ(file_read(REASON), reason(-1));
    EXPECT_EQ(file_read(COUNT), "1");
    EXPECT_THAT(file_read("/mntlog/abnreboot_krnlog").value(),
                HasSubstr("<<< System reboot(reason: Abnormal reboot) >>>"));
    EXPECT_THAT(file_read("/mntlog/abnreboot_dbglog").value(), testing::EndsWith(" <1> l2 error (l2.c,11)\n"));
    EXPECT_THAT(file_read("/mntlog/abnreboot_applog").value(),
                testing::MatchesRegex("[^\n]* <3> application .appm.c,13.\n"));
    EXPECT_TRUE(sim_line_ret(SIM_LINE_RESET));
}

TEST_F(Restart, NormalOneWritesNothing)
{
    file_write(REASON, reason(0));
    sim_restart();

    EXPECT_FALSE(file_read(COUNT));
    EXPECT_THAT(kernel_log(), Not(HasSubstr("System reboot")));
    EXPECT_TRUE(sim_line_ret(SIM_LINE_RESET));
}

TEST_F(Restart, GivenReasonStaysAndIsCounted)
{
    const std::string zeros(5000, '0');

    file_write(REASON, reason(3));
    for (auto [before, after] :
         {std::pair<std::string, std::string>{"9", "10"}, {"41\n", "42\n"}, {"0" + zeros, "1" + zeros}}) {
        file_write(COUNT, before);
        sim_restart();
        EXPECT_EQ(file_read(COUNT), after);
    }
    EXPECT_THAT(kernel_log(), HasSubstr("reason: VTYSH PID mismatch"));
    EXPECT_EQ(file_read(REASON), reason(3));
}

TEST_F(Restart, HappensAlsoWhenNothingCanBeSaved)
{
    os_host::set_disk_size(0);
    sim_restart();
    EXPECT_TRUE(sim_line_ret(SIM_LINE_RESET));

    sim_line_set(SIM_LINE_RESET, false);
    fail("osapi_malloc_track");
    sim_restart();
    EXPECT_TRUE(sim_line_ret(SIM_LINE_RESET));
}

class Watchdog : public Switch {
protected:
    void SetUp() override { power_on(); }

    void load_gpio(board_watchdog_kick_t mode)
    {
        sim_conf.watchdog.type = BOARD_WATCHDOG_GPIO;
        sim_conf.watchdog.kickMode = mode;
        ASSERT_EQ(load(), 0);
    }

    // The levels written to the kick line since the last call, with a dot for each second between them.
    static std::string kicks()
    {
        const board_gpio_t &line = sim_conf.lines[SIM_LINE_WATCHDOG_KICK];
        std::string text;
        u32 last = 0;

        for (sim_gpio_write_t write; sim_gpio_write_read(&write);) {
            if (write.device == line.device && write.pin == line.pin) {
                text += std::string(text.empty() ? 0 : (write.milliseconds - last) / 1000, '.') +
                        std::to_string(write.level);
                last = write.milliseconds;
            }
        }
        return text;
    }

    static void expect_switchable(bool (*enabled)())
    {
        const std::pair<std::string, bool> writes[] = {
            {"0\n", false}, {"", false}, {"x", true}, {std::string(5000, '0'), false}, {"1", true}};

        EXPECT_TRUE(enabled());
        for (auto &[text, on] : writes) {
            EXPECT_EQ(proc_write("board/watchdog", text), text.size());
            EXPECT_EQ(enabled(), on);
            EXPECT_EQ(proc("board/watchdog"), on ? "1\n" : "0\n");
        }
    }
};

TEST_F(Watchdog, ChipsOwnIsFedThroughTheHookUntilUnload)
{
    ASSERT_EQ(load(), 0);
    expect_switchable(sim_watchdog_enabled_ret);
    EXPECT_TRUE(sim_watchdog_feed());

    unload();
    EXPECT_FALSE(sim_watchdog_feed());
    EXPECT_FALSE(sim_watchdog_enabled_ret());
}

TEST_F(Watchdog, ToggleHasAPeriodOfTheIntervalPlusTwo)
{
    load_gpio(BOARD_WATCHDOG_TOGGLE);
    advance(11s);

    EXPECT_EQ(kicks(), "1.01.0....1.0....1.0");
    expect_switchable([] { return sim_line_ret(SIM_LINE_WATCHDOG_ENABLE); });
}

TEST_F(Watchdog, PulseComesEverySecond)
{
    load_gpio(BOARD_WATCHDOG_PULSE);
    advance(2s);

    EXPECT_EQ(kicks(), "101010.10.10");
}

} // namespace
