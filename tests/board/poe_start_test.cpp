// The start of PoE on sound and unsound boards and controllers, and the firmware download.
#include <numeric>

#include "plat/linux/board/poe/pd69100/pd69200_fw.h"
#include "plat/linux/board/poe/poe.h"
#include "tests/support/log.h"
#include "tests/support/poe.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// The line that user space must find in the system log when the start of the controller fails,
// even if no upgrade was tried.
const std::string UPGRADE_FAILED = "%POE-3-UPGRADE_FAIL: PoE firmware upgrade failed, and its functionality is broken!";

std::string hex(u32 byte)
{
    // Room for a space, two digits and the terminator. The cast to u8 keeps larger values to two
    // digits.
    char text[4];
    std::snprintf(text, sizeof(text), " %02x", u8(byte));
    return text;
}

// Powers the board on without loading the module, so that a test can first change the board, the
// controller's health or the firmware image, and then call start().
class PoeStart : public Switch {
protected:
    void SetUp() override
    {
        power_on();
        // With no image, the start cannot turn into a firmware download; PoeFirmware puts one
        // back.
        pd69200_fw_info.image = {};
    }

    // Gives the time that the load has taken.
    std::chrono::microseconds start()
    {
        auto before = os_host::uptime();
        // The module must load even when PoE itself fails, so the outcome of PoE is checked
        // separately with expect_result().
        EXPECT_EQ(load(), 0);
        return os_host::uptime() - before;
    }

    static void expect_result(sys_err_t result)
    {
        EXPECT_THAT(proc("poe"), HasSubstr(result ? "FAILED ! Please check PSE hardware. (" + std::to_string(result)
                                                  : "Result : Success.. (0)"));
    }
};

TEST_F(PoeStart, SendsItsSequenceAndHoldsThePowerOffUntilTheSystemIsReady)
{
    // The texts leave out the echo number, the checksum and the fill bytes at the end, which are
    // checked in the loop below.
    Strings expected = {
        "02 07 3d",
        "02 07 1e 21",
        "00 07 56 00 00",
        "00 07 56 0c 00",
        "00 07 56 29 00",
        "00 07 bb 00 00 9a",
        "00 07 bb 01 00 28",
        "00 07 bb 02 00 46",
        "00 07 bb 03 00 9a",
        "00 07 bb 04 01 2c",
        "02 07 0b 5f",
        "00 07 0b 5f 00 00 00",
        "00 07 56 38 00",
        "00 07 56 39 00",
        "00 07 56 2e 00",
        "02 07 0b 17",
        "00 07 0b 57 03 00 c3 02 49 02 0a 02",
        "00 07 0b a7 03 01",
        "02 07 0b 17",
    };
    for (u32 lport = 0; lport < SIM_COPPER_PORTS; lport++) {
        // The reference board swaps the ports of each pair, hence lport ^ 1: logical port 0 uses
        // controller port 1, and port 1 uses port 0.
        expected.push_back("00 05 43" + hex(lport) + hex(lport ^ 1));
        expected.push_back("00 05 0c" + hex(lport) + " 00 01");
    }
    expected.insert(expected.end(), {"00 07 43", "00 07 63 00 00", "02 07 31", "02 07 32", "02 07 33", "02 07 47"});

    EXPECT_EQ(start(), 0s);

    std::vector frames = poe_frames();
    // Further frames may follow those of the start, so the list is compared as a prefix.
    ASSERT_GE(frames.size(), expected.size());
    for (u32 i = 0; i < expected.size(); i++) {
        const u8 *bytes = frames[i].bytes;
        EXPECT_EQ(poe_text(frames[i]), expected[i]) << i;
        // Echo numbers count from 0, so a match with the index also proves that no message was
        // repeated.
        EXPECT_EQ(bytes[1], i);
        // The last two bytes hold the sum of the first 13, high byte first.
        EXPECT_EQ(bytes[13] << 8 | bytes[14], std::accumulate(bytes, bytes + 13, 0));
    }
    EXPECT_THAT(os_host::thread_names(), testing::IsSupersetOf({"PoE Events Thread", "PoE Misc Thread"}));
    EXPECT_THAT(os_host::thread_names(), Not(Contains("PoE Port Thread")));

    // The controller is configured already, but the disable line stays active until system_ready()
    // releases it.
    EXPECT_TRUE(sim_line_ret(SIM_LINE_POE_DISABLE));
    EXPECT_THAT(proc("poe"), testing::StartsWith(
                                 "\nPoE Initial Result : Success.. (0)\n\n\n===== PoE Global Information =====\n\n"
                                 "PSE Enabled  : Disabled.\nLimit Mode   : None Limit.\n\n"
                                 "===== PoE Port Information =====\n\n"
                                 "| Port | Enabled | Limit-Type | Startup-Mode | User (mW) | LLDP (mW) | Priority |\n"
                                 "|------|---------|------------|--------------|-----------|-----------|----------|\n"
                                 "    1    False         None         802.3af           0           0       Low\n"));
    system_ready();
    EXPECT_FALSE(sim_line_ret(SIM_LINE_POE_DISABLE));
    EXPECT_THAT(proc("poe"), HasSubstr("PSE Enabled  : Enabled."));
    EXPECT_THAT(system_log("%POE"), IsEmpty());

    unload();
    EXPECT_THAT(kernel_log(), HasSubstr("Exit Board PoE ....OK\n"));
}

// Each figure changed here must show up in what the controller receives, while the board's own
// values can still be read back unrounded.
TEST_F(PoeStart, FollowsTheBoardsFiguresAndRestoresTheFactorySettings)
{
    // Limits are in milliwatts and reach the controller in tenths of a watt, rounded down: 4099
    // becomes 40 and 25500 becomes 255. An entry of 0 sets no figure of the board.
    static constexpr u32 limits[] = {0, 4099, 0, 0, 25500};
    sim_conf.poe.classLimits = limits;
    // The budget is rounded down to whole watts: 65999 gives 65.
    sim_conf.poe.power = 65999;
    sim_conf.poePorts[1].standard = 0;
    // The row without a controller port gets no commands: those of port 1 are followed directly by
    // the two closing ones.
    sim_conf.poePorts[2].controllerPort = BOARD_POE_PORT_NONE;
    sim_poe_health.factorySettings = false;

    // Restoring the factory settings costs this time. It is the first command sent, because it
    // would undo any setting made earlier.
    EXPECT_EQ(start(), 3500ms);

    Strings commands = poe_commands();
    EXPECT_EQ(commands.front(), "01 2d");
    EXPECT_THAT(Strings(commands.end() - 6, commands.end()),
                ElementsAre("00 05 43 00 01", "00 05 0c 00 00 01", "00 05 43 01 00", "00 05 0c 01 00 00", "00 07 43",
                            "00 07 63 00 00"));
    EXPECT_THAT(sim_poe.settings.classPower, ElementsAre(300, 40, 70, 154, 255));
    EXPECT_EQ(sim_poe.settings.budget, 65);

    // A port without a usable row is answered with 0xFFFF for both ids, not with an error.
    board_poe_portConf_t row = ask(TOV_POE_BOARDPORTCONF_GET, tov_poe_ioctl_t{.portConf = {3}}).portConf.row;
    EXPECT_THAT((std::array{row.id, row.controllerPort, row.standard}), ElementsAre(0xFFFF, 0xFFFF, 3));
    EXPECT_EQ(ask(TOV_POE_BOARDCLASSLIMIT_GET, tov_poe_ioctl_t{.keyed = {1}}).keyed.value, 4099);
}

TEST_F(PoeStart, UnsupportedChipStartsNothingAndItsExportsFail)
{
    poe_l2Data_t requests[POE_MAX_PORTS] = {};
    u32 values[POE_MAX_PORTS] = {}, length = POE_RAW_MESSAGE_SIZE;
    u8 message[POE_RAW_MESSAGE_SIZE] = {};
    poe_status_t status;
    // An unknown chip leaves PoE without a driver, yet the module loads and its exported functions
    // can still be called.
    sim_conf.poe.chipId = 2;

    start();

    EXPECT_THAT(debug_log(), HasSubstr("PoE chip 0x2 is unsupported"));
    EXPECT_EQ(poe_set(TOV_POE_ENABLE_SET, SYS_ENABLED), SYS_ERR_FAILED);
    EXPECT_EQ(poe_status_get(&status), SYS_ERR_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(poe_portL2Data_get(ports({0}), requests), SYS_ERR_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(poe_portL2Data_set(ports({0}), requests), SYS_ERR_CHIP_NOT_SUPPORTED);
    // The null pointer is detected before the chip is found to be unsupported, so it has its own
    // error.
    EXPECT_EQ(poe_portPower_get(ports({0}), nullptr), SYS_ERR_NULL_POINTER);
    // These calls return SYS_ERR_OK without a driver, so their callers do not see a failure. That
    // none of them reached the controller is checked by the empty list of frames.
    EXPECT_EQ(poe_portPriority_get(ports({0}), values), SYS_ERR_OK);
    EXPECT_EQ(poe_dbg_raw_set(message, &length, message, &length), SYS_ERR_OK);
    EXPECT_EQ(board_lldp_poePortL2Data_set(0, 130, 0, 0, 0, 0), SYS_ERR_OK);
    EXPECT_EQ(board_poe_ledMode_switch(SYS_ENABLED), SYS_ERR_OK);
    EXPECT_THAT(poe_frames(), IsEmpty());
    EXPECT_THAT(os_host::thread_names(), Not(Contains(HasSubstr("PoE"))));
}

// A missing transport or port table is an error of the board's configuration. Unlike an
// unsupported chip or a faulty controller, it fails the whole load.
TEST_F(PoeStart, BoardWithoutATransportRefusesTheModule)
{
    sim_conf.poe.smi = nullptr;

    EXPECT_EQ(load(), SYS_ERR_FAILED);
    EXPECT_THAT(kernel_log(), HasSubstr("PoE init....FAILED\n"));
}

TEST_F(PoeStart, BoardWithoutAPortTableLeavesTheControllerAlone)
{
    sim_conf.poe.ports = nullptr;

    EXPECT_EQ(load(), SYS_ERR_NULL_POINTER);
    EXPECT_THAT(debug_log(), HasSubstr("PoE port configuration is NOT found"));
    // The table is checked before the first byte goes out to the controller.
    EXPECT_EQ(calls("drv_uart_putc"), 0);
}

// One way in which the start of PoE can fail while the module still loads.
struct Trouble {
    const char *name;
    void (*cause)();
    sys_err_t result;
    // Differs from result where the controller reports a fault but still answers: the start has
    // failed, and yet a later request succeeds.
    sys_err_t laterResult; // of a command that needs the controller
};

// GoogleTest finds this by its name and prints the row's name instead of the raw bytes of the
// struct.
void PrintTo(const Trouble &trouble, std::ostream *out)
{
    *out << trouble.name;
}

class PoeTrouble : public PoeStart, public testing::WithParamInterface<Trouble> {};

RUN_ON(PoeTrouble,
       std::vector<Trouble>{
           {"UnknownTransport", [] { sim_conf.poeSmi.type = 1; }, SYS_ERR_CHIP_NOT_SUPPORTED, SYS_ERR_FAILED},
           {"NoUart", [] { sim_conf.poeSmi.conf = nullptr; }, SYS_ERR_NULL_POINTER, SYS_ERR_FAILED},
           {"Silent", [] { poe_noise({.times = SIM_FOREVER}); }, SYS_ERR_FAILED, SYS_ERR_FAILED},
           {"ControllerError", [] { sim_poe_health.error = true; }, SYS_ERR_FAILED, SYS_ERR_OK},
           {"InternalError", [] { sim_poe_health.internalError = true; }, SYS_ERR_FAILED, SYS_ERR_OK},
           {"DownloadRequiredWithoutAnImage", [] { sim_poe_health.downloadRequired = true; }, SYS_ERR_FAILED,
            SYS_ERR_OK},
       });

TEST_P(PoeTrouble, LoadsWithoutConfiguringTheControllerAndNeverClaimsAnUpgrade)
{
    GetParam().cause();

    start();

    expect_result(GetParam().result);
    // Requests for information are not counted as commands here, so the start may ask the
    // controller for its state but must not change any setting.
    EXPECT_THAT(poe_commands(), IsEmpty());
    EXPECT_EQ(sim_poe.loaderInput.size(), 0);
    EXPECT_EQ(command(TOV_POE_POWER_GET, tov_poe_ioctl_t{}), GetParam().laterResult);

    // The trouble is cured before the system becomes ready. The log line must still appear,
    // because it reports how the start went and not how the controller is now.
    sim_poe_health = {};
    poe_noise({.times = 0});
    system_ready();
    // The two transport errors differ from SYS_ERR_FAILED. They are noticed before anything is
    // sent, so the UART stays unused and no line about an upgrade is expected.
    if (GetParam().result == SYS_ERR_FAILED)
        EXPECT_THAT(system_log("%POE"), ElementsAre(UPGRADE_FAILED));
    else
        EXPECT_EQ(calls("drv_uart_putc"), 0);
}

// ---- Firmware

const std::string RECORD = "S30900000000DEADBEEFBE\r\n", LAST_RECORD = "S70500000000FA\r\n";
// The longest record that is accepted: 125 characters and the line end. One more character makes
// it malformed, as a later test shows.
const std::string LONGEST_RECORD = "S3" + std::string(123, 'A') + "\r\n";
// A complete image has data records followed by one closing S7 record.
const std::string IMAGE = RECORD + LONGEST_RECORD + LAST_RECORD;

// A PoeStart whose driver carries a well-formed image, so that the state of the controller alone
// decides whether start() downloads it.
class PoeFirmware : public PoeStart {
protected:
    void SetUp() override
    {
        PoeStart::SetUp();
        // Must come after PoeStart::SetUp(), which clears the image.
        pd69200_fw_info.image = IMAGE;
    }

    static std::string loader_input()
    {
        std::string text;
        // Popping empties the loader's input, so a second call gives only what arrived in between.
        for (char c; sim_poe.loaderInput.pop(&c);)
            text += c;
        return text;
    }

    static void expect_upgrade(const std::string &reason)
    {
        expect_result(SYS_ERR_OK);
        // The loader gets E to erase, P to program, the image byte for byte, and RST to restart.
        EXPECT_EQ(loader_input(), "EP" + IMAGE + "RST");
        EXPECT_THAT(kernel_log(), HasSubstr("Upgrading PoE firmware to Version 2.23 (Reason: " + reason + ")\n"));
        EXPECT_THAT(kernel_log(), HasSubstr("... 98 %\n\rProgramming PoE firmware ... complete\n"
                                            "Upgrade PoE firmware successfully\n"));
    }
};

TEST_F(PoeFirmware, OtherVersionIsReplaced)
{
    // The version is higher than that of the image and is replaced all the same: the check is for
    // a difference, not for age.
    sim_poe_health.version = 323;

    EXPECT_EQ(start(), 15400ms);

    // The request that takes a running controller into its loader has to come first.
    EXPECT_EQ(poe_commands().front(), "01 ff 99 15 16 16 99");
    expect_upgrade("version mismatch");
    system_ready();
    EXPECT_THAT(system_log("%POE"),
                ElementsAre(HasSubstr("PoE firmware upgrade is successful, and updated to version v2.23.0.0")));
}

TEST_F(PoeFirmware, ControllerWithoutFirmwareIsProgrammedOnce)
{
    // The controller is in its loader already, so no download request is sent and the first
    // command is the restore. The time is that of a download, 15400 ms, plus 3500 ms for the
    // factory settings.
    sim_poe_health = {.downloadRequired = true, .factorySettings = false, .version = 0};

    EXPECT_EQ(start(), 18900ms);

    EXPECT_EQ(poe_commands().front(), "01 2d");
    expect_upgrade("invalid firmware");
}

TEST_F(PoeFirmware, OtherProductIsLeftAlone)
{
    // The version differs too, but the product id is looked at first: firmware for another product
    // must not be written, and PoE starts with what is there.
    sim_poe_health = {.product = 28, .version = 222};

    start();

    expect_result(SYS_ERR_OK);
    EXPECT_THAT(kernel_log(), HasSubstr("Product ID mismatch (28), skipping PoE firmware update"));
    EXPECT_EQ(sim_poe_erases_ret(), 0);
}

// A bad image has to be found before the controller is asked to enter its loader, since an erased
// flash could not be filled again.
TEST_F(PoeFirmware, AbsentOrMalformedImageNeverReachesTheFlash)
{
    pd69200_fw_info.image = {};
    sim_poe_health.version = 222;
    start();

    expect_result(SYS_ERR_OK);
    EXPECT_EQ(occurrences(debug_log(), "No valid image of PoE firmware"), 1);
    system_ready();
    EXPECT_THAT(system_log("%POE"), IsEmpty());

    // Drops the frames of the start, so the checks after the loop see only what the bad images
    // caused.
    poe_frames();
    // In turn: no data record, no closing record, a cut line end, data after the closing record,
    // two closing records, a record one character too long, a line end without CR, a CR inside a
    // record, and a record type other than S3 and S7.
    for (const std::string &image : Strings{
             LAST_RECORD,
             RECORD,
             IMAGE.substr(0, IMAGE.size() - 1),
             IMAGE + RECORD,
             IMAGE + LAST_RECORD,
             "S3A" + LONGEST_RECORD.substr(2) + LAST_RECORD,
             "S30900000000DEADBEEFBE\n" + LAST_RECORD,
             "S309000000\rDEADBEEFBE\r\n" + LAST_RECORD,
             "S10500000000FA\r\n" + IMAGE,
         }) {
        pd69200_fw_info.image = image;
        // The argument changes only the result. With false, the controller can go on with its
        // present firmware; with true, a bad image is a failure.
        EXPECT_EQ(pd69200_fw_download(false), PD69200_FW_NOTHING_DONE) << image;
        EXPECT_EQ(pd69200_fw_download(true), PD69200_FW_FAILED) << image;
    }
    EXPECT_THAT(poe_commands(), IsEmpty());
    EXPECT_EQ(sim_poe.loaderInput.size(), 0);
}

// A download to version 2.22 has these answers.
enum Answer : u32 { VERSION = 2, DOWNLOAD, MODE, ERASING, ERASED, MODE_AGAIN, PROGRAM, DATA, END = DATA + 2, STATUS };

// And sends these bytes after its three messages.
enum Byte : u32 { ERASE_BYTE = 3 * SIM_POE_FRAME_SIZE + 1, PROGRAM_BYTE, DATA_BYTE };

// One step of the download that goes wrong, through either a disturbed answer or a byte that is
// not sent.
struct Mishap {
    const char *line;
    sim_poe_noise_t noise;
    // Counts the calls of drv_uart_putc from 1, so 0 can mean that no byte is lost.
    u32 lostByte;
};

// Zero times disturbs nothing. It is for the rows that lose a byte instead.
constexpr sim_poe_noise_t QUIET_LINE = {.times = 0};

// Silence starts at the given answer and by default does not end, so tries that repeat a message
// cannot get past it.
constexpr sim_poe_noise_t silent_from(u32 answer, u32 times = SIM_FOREVER)
{
    return {SIM_POE_SILENT, answer, times};
}

class PoeDownload : public PoeFirmware, public testing::WithParamInterface<Mishap> {};

// The rows follow the order of the download. The image has three records with one answer each, so
// the answers run from DATA to END. The byte after the whole image is the first of the restart
// command. The last row needs 17 silent answers, since a message is tried 17 times; a loader step
// is not repeated, so one is enough for DATA.
const Mishap MISHAPS[] = {
    {"<!-QON_INIT_FAILURE-!>Get PoE firmware version failed", silent_from(VERSION)},
    {"Set PoE download request failed", silent_from(DOWNLOAD)},
    {"Wait program mode response timeout.", silent_from(MODE)},
    {"Incorrect response of PoE program mode", {SIM_POE_DAMAGED, MODE}},
    {"Unable to erase PoE flash", QUIET_LINE, ERASE_BYTE},
    {"Wait erase command response timeout", silent_from(ERASING)},
    {"Incorrect response of PoE erase operation", {SIM_POE_DAMAGED, ERASING}},
    {"Wait erasure response timeout", silent_from(ERASED)},
    {"Incorrect response of PoE erasure operation", {SIM_POE_DAMAGED, MODE_AGAIN}},
    {"Unable to program PoE flash", QUIET_LINE, PROGRAM_BYTE},
    {"Wait program command response timeout", silent_from(PROGRAM)},
    {"Incorrect response of PoE program operation", {SIM_POE_DAMAGED, PROGRAM}},
    {"Programming PoE firmware failed", QUIET_LINE, DATA_BYTE},
    {"Wait program data response timeout", silent_from(DATA, 1)},
    {"Incorrect response of program data", {SIM_POE_DAMAGED, DATA + 1}},
    {"Unable to reset PoE MCU", QUIET_LINE, DATA_BYTE + u32(IMAGE.size())},
    {"Retry counts: 17 / 16", silent_from(STATUS, 17)},
};

INSTANTIATE_TEST_SUITE_P(, PoeDownload, testing::ValuesIn(MISHAPS));

TEST_P(PoeDownload, FailedStepGivesItsLineAndFailsTheStart)
{
    // An older version than that of the image makes start() begin a download.
    sim_poe_health.version = 222;
    poe_noise(GetParam().noise);
    if (GetParam().lostByte)
        fail("drv_uart_putc", {.on_call = GetParam().lostByte});

    start();

    std::string log = debug_log();
    EXPECT_THAT(log, HasSubstr(GetParam().line));
    // Whichever step failed, the download ends with the same line and result, so only the row's
    // own line tells them apart.
    EXPECT_THAT(log, HasSubstr("POE Firmware upgrade failed. Ret: 2"));
    expect_result(SYS_ERR_FAILED);
}

// The transfer itself goes well here. The controller is asked for its state again after the
// restart, and an error it reports then has a result of its own.
TEST_F(PoeFirmware, ControllersVerdictAfterItsRestartDecides)
{
    start();

    // Set after start(), so that the error meets the download called directly and not the start of
    // PoE.
    sim_poe_health = {.error = true, .version = 222};
    EXPECT_EQ(pd69200_fw_download(false), PD69200_FW_CONTROLLER_ERROR);
    EXPECT_THAT(kernel_log(), HasSubstr("POE controller error.\n"));
}

} // namespace
