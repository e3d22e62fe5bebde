/*
 * Sends log commands as user space would and checks what the debug cache keeps. Lines go in
 * through TOV_LOG_PRINTF and are read back either as text with debug_log() or as entries with
 * TOV_LOG_GETNEXT; the settings of the component and of the whole log decide which of them get
 * that far. The last test reads back and clears a sniffed packet.
 */
#include <tov/log.h>

#include "siblings/debug.h"
#include "siblings/qoncore/nic.h"
#include "tests/support/switch.h"

namespace {

class LogCommand : public Switch {
protected:
    static void print(u32 level, const char *text)
    {
        tov_log_ioctl_t argument{.line = {.component = SYS_COMP_CDP, .level = level}};

        std::strcpy(argument.line.text, text);
        ask(TOV_LOG_PRINTF, argument);
    }
};

TEST_F(LogCommand, UserLineIsCachedLiterallyAndWithinItsFields)
{
    tov_log_ioctl_t argument;
    sys_dbg_line_t &line = argument.line;

    // Leaves no terminating zero in the text fields, so each has to be cut at its own size: 4 +
    // 604 = 608 characters of text, and 32 each for file and function.
    std::memset(&argument, 'x', sizeof(argument));
    line.component = SYS_COMP_CDP;
    line.level = SYS_DBG_ERROR;
    line.unit = 2;
    line.line = 77;
    line.file[0] = 'f';
    // These would be expanded if the text were used as a format; the log must show them as they
    // are.
    std::memcpy(line.text, "%s%n", 4);

    ask(TOV_LOG_CLEAR, tov_log_ioctl_t{.clear = {SYS_COMP_FIRST}});
    ask(TOV_LOG_PRINTF, argument);
    EXPECT_EQ(debug_log(), "%s%n" + std::string(604, 'x') + '\n');
    EXPECT_EQ(ask(TOV_LOG_INFO_GET, tov_log_ioctl_t{}).info.cached, 1u);

    sys_dbg_entry_t entry = ask(TOV_LOG_GETNEXT, tov_log_ioctl_t{}).entry;
    EXPECT_EQ(std::tuple(entry.component, entry.level, entry.unit, entry.line),
              std::tuple(line.component, line.level, line.unit, line.line));
    EXPECT_EQ(entry.file, 'f' + std::string(31, 'x'));
    EXPECT_EQ(entry.function, std::string(32, 'x'));
    EXPECT_EQ(command(TOV_LOG_GETNEXT, tov_log_ioctl_t{}), SYS_ERR_ENTRY_NOT_FOUND);
}

TEST_F(LogCommand, SettingsDecideWhichLinesAreKept)
{
    const tov_log_ioctl_t cdp{.component = {SYS_COMP_CDP}};

    ask(TOV_LOG_COMP_REGISTER,
        tov_log_ioctl_t{.registration = {SYS_COMP_CDP, SYS_ENABLED, SYS_DBG_WARNING, ~0u, SYS_ENABLED}});
    EXPECT_EQ(ask(TOV_LOG_COMP_CONFIG_GET, cdp).component.config.sniffer, SYS_ENABLED);
    print(SYS_DBG_WARNING, "at the level");
    print(SYS_DBG_INFO, "above the level");

    ask(TOV_LOG_COMP_CONFIG_SET, tov_log_ioctl_t{.component = {SYS_COMP_CDP, {SYS_DISABLED}}});
    print(SYS_DBG_CRITICAL, "component off");

    // Without a registration there is no level to hold a line back, so even a detail line is kept.
    ask(TOV_LOG_COMP_DEREGISTER, cdp);
    print(SYS_DBG_DETAIL, "not registered");

    ask(TOV_LOG_CONFIG_SET, tov_log_ioctl_t{.config = {SYS_DISABLED, SYS_ENABLED}});
    EXPECT_EQ(ask(TOV_LOG_CONFIG_GET, tov_log_ioctl_t{}).config.snifferEnable, SYS_ENABLED);
    print(SYS_DBG_CRITICAL, "cache off");

    // One check for all five lines: two were kept, and they stay readable after the cache is
    // turned off.
    EXPECT_EQ(debug_log(), "at the level\nnot registered\n");
}

TEST_F(LogCommand, SniffedPacketsAreReadAndCleared)
{
    u8 frame[60] = {};
    drv_nic_pkt_t packet{};

    packet.data = frame;
    packet.length = sizeof(frame);
    sys_dbg_cache_sniffer(SYS_COMP_CDP, &packet, 0, 1, "ICMP", SYS_DBG_RX, 0);
    EXPECT_EQ(ask(TOV_LOG_SNIFFER_DUMP, tov_log_ioctl_t{}).sniffer.count, 1u);

    ask(TOV_LOG_SNIFFER_CLEAR, tov_log_ioctl_t{.clear = {SYS_COMP_CDP}});
    EXPECT_EQ(ask(TOV_LOG_SNIFFER_DUMP, tov_log_ioctl_t{}).sniffer.count, 0u);
}

} // namespace
