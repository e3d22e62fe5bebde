#include <filesystem>

#include <tov/log.h>

#include "sim/board/gpio.h"
#include "sim/board/reset.h"
#include "tests/system/guest.h"

namespace {

using testing::EndsWith;

constexpr char REASON[] = "/mntlog/_sys_restart", COUNT[] = "/mntlog/abnreboot_cnt";
constexpr char KERNEL_LOG[] = "/mntlog/abnreboot_krnlog", DEBUG_LOG[] = "/mntlog/abnreboot_dbglog",
               APPLICATION_LOG[] = "/mntlog/abnreboot_applog";

std::string reason(i32 value)
{
    return {reinterpret_cast<const char *>(&value), sizeof(value)};
}

void print(u32 component, u32 level, u32 line, const char *text)
{
    tov_log_ioctl_t argument{.line = {.component = component, .level = level, .unit = SYS_DBG_NO_UNIT, .line = line}};

    std::strcpy(argument.line.file, "user.c");
    std::strcpy(argument.line.text, text);
    ask(TOV_LOG_PRINTF, argument);
}

// Through the kernel's own files: /mntlog and /tmp are file systems of the guest.
class RestartRecord : public Guest {
protected:
    void SetUp() override
    {
        for (const char *path : {REASON, COUNT, KERNEL_LOG, DEBUG_LOG, APPLICATION_LOG})
            std::filesystem::remove(path);
        Guest::SetUp();
    }

    static void restart()
    {
        SIM_CALL(sim_line_set, SIM_LINE_RESET, false);
        SIM_CALL(sim_restart);
        EXPECT_TRUE(SIM_CALL(sim_line_ret, SIM_LINE_RESET));
    }
};

TEST_F(RestartRecord, AnAbnormalOneIsCountedAndItsLogsAreKept)
{
    print(SYS_COMP_L2, SYS_DBG_ERROR, 11, "l2 error");
    print(SYS_COMP_L2, SYS_DBG_WARNING, 12, "l2 warning");
    print(SYS_COMP_APPM, SYS_DBG_INFO, 13, "application");

    restart();
    EXPECT_EQ(read_file(REASON), reason(-1));
    EXPECT_EQ(read_file(COUNT), "1");
    EXPECT_THAT(read_file(KERNEL_LOG), HasSubstr("<<< System reboot(reason: Abnormal reboot) >>>"));
    EXPECT_THAT(read_file(DEBUG_LOG), EndsWith(" <1> l2 error (user.c,11)\n"));
    EXPECT_THAT(read_file(DEBUG_LOG), Not(HasSubstr("l2 warning")));
    EXPECT_THAT(read_file(APPLICATION_LOG), testing::MatchesRegex("[^\n]* <3> application .user.c,13.\n"));

    // A reason that user space gave stays, and the count goes on from what the file holds.
    ASSERT_TRUE(write_file(REASON, reason(3)));
    ASSERT_TRUE(write_file(COUNT, "41\n"));
    restart();
    EXPECT_EQ(read_file(REASON), reason(3));
    EXPECT_EQ(read_file(COUNT), "42\n");
    EXPECT_THAT(read_file(KERNEL_LOG), HasSubstr("<<< System reboot(reason: VTYSH PID mismatch) >>>"));
}

TEST_F(RestartRecord, ANormalOneWritesNothing)
{
    ASSERT_TRUE(write_file(REASON, reason(0)));
    restart();

    EXPECT_EQ(read_file(REASON), reason(0));
    for (const char *path : {COUNT, KERNEL_LOG, DEBUG_LOG, APPLICATION_LOG})
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

} // namespace
