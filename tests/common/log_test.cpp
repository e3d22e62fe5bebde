/*
 * Drives the system log on a simulated switch and checks its outputs: the message area mapped to
 * user space, the kernel log, the debug log and the system log. Reading the debug or system log
 * also consumes it, so a bare call such as system_log() throws away earlier lines before the ones
 * that matter. Cases that expect lines in the system log call system_ready() first, because lines
 * are dropped until then. The first fixture works on a loaded switch, while the last one leaves
 * the loading to its test.
 */
#include "tests/support/log.h"

#include <tov/log.h>

#include "os/device.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_log_private.h"
#include "plat/kel/sys/kel_sys.h"
#include "tests/support/switch.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class SystemLog : public Switch {
protected:
    // The 44 pages of 4096 bytes make up the 180224 bytes that the first word of the area reports.
    static const char *area() { return static_cast<char *>(os_host::mmap("syslog", 44 * OS_PAGE_SIZE, false).memory); }

    static u32 word(size_t offset)
    {
        u32 value;
        // Copying the bytes makes no assumption about the alignment of the offset.
        std::memcpy(&value, area() + offset, sizeof(value));
        return value;
    }
};

// By offsets, as a program would read it that was built without our header.
TEST_F(SystemLog, UserSpaceFindsTheCatalogueAtFixedOffsets)
{
    // Names sit in rows of 16 bytes from offset 12, so LLDP at 172 is row 10. The 29 rows end at
    // 476, where the messages of row 0 begin. Number 0 of CFGMGR is an empty slot.
    const struct {
        u32 record;
        const char *name;
        u32 messages, number, severity;
        const char *mnemonic, *format;
    } cases[] = {
        {12, "AAA", 476, 0, 5, "CONNECT", "New %s connection for user %s, source %s ACCEPTED"},
        {60, "CFGMGR", 23804, 0, 0, "", ""},
        {172, "LLDP", 50048, 11, 5, "TX_OVERLOAD", "LLDP TLVsTxOverloading: %s Overloading state on port %s\n"},
        {188, "MCAST", 61064, 37, 7, "STATIC_FILTER_GROUP_SET", "Add"},
        {364, "DOS", 114524, 8, 6, "DOS_TCPSYN_REPORT", "A TCP SYN Attack was identified on %s"},
        {396, "RATE", 127484, 2, 3, "STCTL_SHUTDOWN", "A %s storm detected on %s. The interface has been disabled"},
        {460, "VLAN", 163124, 39, 3, "VOICE_CONFIG_FAIL", "Configuration update failed"},
    };

    ASSERT_NE(area(), nullptr);
    EXPECT_THAT((std::array{word(0), word(4), word(8)}), ElementsAre(180224, 28, 539));
    // Row 21, at 12 + 16 * 21, has no name, which is why 29 rows hold the 28 categories counted in
    // the header.
    EXPECT_STREQ(area() + 348, "");
    for (auto [record, name, messages, number, severity, mnemonic, format] : cases) {
        // A slot takes 324 bytes: 4 for the severity, 64 for the mnemonic and 256 for the format.
        // Number 11 of LLDP starts at 50048 + 3564 = 53612, with its mnemonic at 53616 and its
        // format at 53680.
        u32 slot = messages + 324 * number;

        EXPECT_STREQ(area() + record, name);
        EXPECT_EQ(word(slot), severity) << name;
        EXPECT_STREQ(area() + slot + 4, mnemonic);
        EXPECT_STREQ(area() + slot + 68, format);
    }
}

TEST_F(SystemLog, OnlyTheStartOfTheAreaCanBeMappedAndOnlyToRead)
{
    // A mapping may be shorter than the area, but a 45th page, a start other than 0 or a writable
    // mapping is refused.
    EXPECT_EQ(os_host::mmap("syslog", OS_PAGE_SIZE, false).error, 0);
    EXPECT_EQ(os_host::mmap("syslog", 45 * OS_PAGE_SIZE, false).error, -OS_EIO);
    EXPECT_EQ(os_host::mmap("syslog", OS_PAGE_SIZE, false, 1).error, -OS_EIO);
    EXPECT_NE(os_host::mmap("syslog", OS_PAGE_SIZE, true).error, 0);
}

TEST_F(SystemLog, LinesAreDroppedUntilTheSystemHasBeenReady)
{
    ask(TOV_LOG_COMP_CONFIG_SET, tov_log_ioctl_t{.component = {SYS_COMP_LOG, {SYS_ENABLED, SYS_DBG_DETAIL}}});
    // A dropped line still returns SYS_ERR_OK, so the caller cannot tell. It ends up in the debug
    // log, marked and without its mnemonic.
    EXPECT_EQ(SYS_LOG(SYS_LOG_PORT_LINK_UP, "gi1"), SYS_ERR_OK);
    EXPECT_EQ(sys_log_errStr_set(SYS_ERR_VLAN_EXISTS, ""), SYS_ERR_OK);
    EXPECT_EQ(debug_log(), "(Dropped) %PORT-5: gi1 link up\nVLAN exists\n");
    EXPECT_THAT(system_log(), IsEmpty());

    system_ready();
    SYS_LOG(SYS_LOG_PORT_LINK_UP, "gi2");
    EXPECT_THAT(kernel_log(), testing::EndsWith("<TULKA><5><QONLOG>%PORT-5-LINK_UP: gi2 link up\n"));
    EXPECT_THAT(debug_log(), HasSubstr("<TULKA><5><QONLOG>%PORT-5-LINK_UP: gi2 link up\n"));

    // Having been ready once is enough: going back to INIT does not make lines drop again.
    kel_sys_status_set(KEL_SYS_STATUS_INIT);
    SYS_LOG(SYS_LOG_PORT_LINK_DOWN, "gi2");
    EXPECT_THAT(system_log("LINK_DOWN"), ElementsAre("%PORT-5-LINK_DOWN: gi2 link down"));
}

TEST_F(SystemLog, LineIsOneBoundedLineWithAPlainMnemonicOrNone)
{
    system_ready();
    system_log();
    // Lives to the end of the test, so the calls below log from atomic context, where kernel code
    // must not sleep.
    os_host::AtomicContext atomic;

    // The failure hits one allocation. The line "lost" disappears although its caller is told
    // SYS_ERR_OK.
    fail("osapi_malloc_track");
    EXPECT_EQ(SYS_LOG(SYS_LOG_CFGMGR_COMMAND_FAIL, "lost"), SYS_ERR_OK);
    // Newline, tab and 0x7f are removed, the %s inside the argument is not expanded again, and
    // bytes above 0x7f pass unchanged.
    SYS_LOG(SYS_LOG_CFGMGR_COMMAND_FAIL, "a\n<TULKA>\tb\x7f %s \xc3\xa9");
    sys_log(SYS_LOG_CAT_LLDP, 12, __func__, __LINE__, "enabled");
    // The text behind the "%SNMP-7: " prefix is cut at 959 bytes: 15 for "SNMP is set to " and 944
    // of the 2000 letters.
    sys_log(SYS_LOG_CAT_SNMP, 0, __func__, __LINE__, std::string(2000, 'x').c_str());

    EXPECT_THAT(system_log(), ElementsAre("%CFGMGR-5-COMMAND_FAIL: Invalid command: a<TULKA>b %s \xc3\xa9",
                                          "%LLDP-7: LLDP is set to enabled",
                                          "%SNMP-7: SNMP is set to " + std::string(959 - 15, 'x')));
}

TEST_F(SystemLog, UnknownMessagesAreRefusedInTheCallersName)
{
    // Row 29 lies past the last category and row 21 is the unnamed one. Number 34 lies past the
    // messages of LLDP, while POE is a known category whose number 0 cannot be logged.
    const struct {
        u32 category, message;
        sys_err_t result;
        const char *line;
    } cases[] = {
        {29, 0, SYS_ERR_INPUT, "SYS_PARAM_CHK"},
        {21, 0, SYS_ERR_FAILED, "Unknown SYSLOG category 21 msg: 0 (caller,7)"},
        {SYS_LOG_CAT_LLDP, 34, SYS_ERR_OUT_OF_RANGE, "Unknown SYSLOG category LLDP msg: 34 (caller, 7)"},
        {SYS_LOG_CAT_POE, 0, SYS_ERR_FAILED, "Invalid SYSLOG category POE msg: 0 (caller, 7)"},
    };

    system_ready();
    system_log();
    for (auto [category, message, result, line] : cases) {
        EXPECT_EQ(sys_log(category, message, "caller", 7), result);
        EXPECT_THAT(debug_log(), HasSubstr(line));
    }
    EXPECT_THAT(system_log(), IsEmpty());
}

TEST_F(SystemLog, ErrorCodesAreLoggedInTheirFeaturesCategory)
{
    // 218 and 219 lie on the two sides of a border between categories. -1 and 669 are the ends of
    // the accepted range, so -2 and 670 are refused below.
    const std::pair<sys_err_t, std::string> cases[] = {
        {-1, "SYSTEM"}, {218, "SYSTEM"}, {219, "L2"},     {378, "PORT"},   {400, "QOS"},
        {433, "RATE"},  {516, "TRUNK"},  {581, "SYSTEM"}, {669, "SYSTEM"},
    };

    system_ready();
    system_log();
    for (auto &[code, category] : cases) {
        EXPECT_EQ(sys_log_errStr_set(code, ""), SYS_ERR_OK);
        EXPECT_THAT(system_log(), ElementsAre(testing::StartsWith('%' + category + "-3: "))) << code;
    }

    EXPECT_EQ(sys_log_errStr_set(-2, ""), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(sys_log_errStr_set(670, ""), SYS_ERR_OUT_OF_RANGE);
    sys_log_errStr_set(SYS_ERR_VLAN_EXISTS, "create");
    EXPECT_THAT(system_log(), ElementsAre("%VLAN-3: [create] VLAN exists"));
}

TEST_F(SystemLog, CategoriesCanBeListedAndNamed)
{
    const std::string header =
        "\ndbSize          : 180224 Bytes\nNum of Category : 28\nNum of Logs     : 539\n" + std::string(56, '*') + '\n';

    os_host::kernel_log_clear();
    // The name is compared without regard to case but has to be complete, so "CFG" prints the
    // header and no category.
    sys_log_dump("cfgMgr");
    sys_log_dump("CFG");
    EXPECT_EQ(kernel_log(), header + "[CFGMGR]\n  #01-<5>-COMMAND_FAIL               Invalid command: %s\n\n" + header);

    os_host::kernel_log_clear();
    sys_log_dump(nullptr);
    EXPECT_EQ(occurrences(kernel_log(), "\n  #"), 539u);

    // Four bytes hold three letters and the terminator; the longer name is cut without an error.
    char name[4];
    EXPECT_EQ(sys_log_get_categroy_text(21, name, sizeof(name)), SYS_ERR_FAILED);
    EXPECT_EQ(sys_log_get_categroy_text(SYS_LOG_CAT_DHCP_SNOOPING, name, sizeof(name)), SYS_ERR_OK);
    EXPECT_STREQ(name, "DHC");
}

// The start has left VLAN as the current category.
TEST_F(SystemLog, RefusedRegistrationsLeaveTheAreaAlone)
{
    // The length is given because the area contains zero bytes, at which a plain C string would
    // end.
    const std::string before(area(), SYS_LOG_AREA_SIZE);
    auto expect = [](sys_err_t result, sys_err_t expected, const char *line) {
        EXPECT_EQ(result, expected) << line;
        EXPECT_THAT(debug_log(), HasSubstr(line));
    };

    expect(sys_log_msg_register(0, SYS_LOG_SEV_END, "M", "f"), SYS_ERR_INPUT, "SYS_PARAM_CHK");
    // From here on a refused message returns SYS_ERR_OK, so the debug line is what shows the
    // refusal. VLAN has the numbers 0 to 46. These cases have to come before the category
    // registrations, which end VLAN's turn as the current category.
    expect(sys_log_msg_register(47, 0, "M", "f"), SYS_ERR_OK, "Invalid SYSLOG message 47 of category VLAN");
    expect(sys_log_msg_register(0, 0, std::string(64, 'M').c_str(), "f"), SYS_ERR_OK, "Invalid SYSLOG mnemonic");
    expect(sys_log_msg_register(0, 0, "M", std::string(256, 'f').c_str()), SYS_ERR_OK, "Invalid SYSLOG message format");
    // 255 letters and a terminator just fit, and a null mnemonic is accepted, so this call gets as
    // far as finding the slot taken.
    expect(sys_log_msg_register(0, 0, nullptr, std::string(255, 'f').c_str()), SYS_ERR_OK, "has been registered");
    expect(sys_log_cat_register(0, "SIXTEEN_LETTERS_"), SYS_ERR_FAILED, "Invalid name of SYSLOG category 0");
    expect(sys_log_cat_register(0, "FIFTEEN_LETTERS"), SYS_ERR_FAILED, "SYSLOG category AAA has been register");
    EXPECT_EQ(sys_log_cat_register(21, "NEW"), SYS_ERR_FAILED);
    // The failed category registrations have left no current category, so the message has nowhere
    // to go.
    expect(sys_log_msg_register(0, 0, "M", "f"), SYS_ERR_OK, "SYSLOG category is NOT assigned");

    EXPECT_TRUE(std::string(area(), SYS_LOG_AREA_SIZE) == before);
}

class SystemLogStart : public Switch {
    // Powers on without loading, so that the test can occupy the device number before it calls
    // load().
    void SetUp() override { power_on(); }
};

TEST_F(SystemLogStart, SwitchRunsOnWhenTheDeviceNumberIsTaken)
{
    const os_device other = {"other", SYS_LOG_MAJOR};

    ASSERT_EQ(os_device_register(&other), 0);
    EXPECT_EQ(load(), 0);
    // The registered device is a local variable and has to be taken out before it goes away. The
    // log does not claim the freed number afterwards, so the calls below still find no database.
    os_device_unregister(&other);

    system_ready();
    debug_log();
    EXPECT_EQ(SYS_LOG(SYS_LOG_PORT_LINK_UP, "gi1"), SYS_ERR_FAILED);
    EXPECT_THAT(debug_log(), HasSubstr("Invalid SYSLOG database."));
    EXPECT_EQ(sys_log_errStr_set(SYS_ERR_INPUT, ""), SYS_ERR_FAILED);
    EXPECT_EQ(sys_log_dump(nullptr), SYS_ERR_OK);
    ask(TOV_LOG_INFO_GET, tov_log_ioctl_t{});
}

} // namespace
