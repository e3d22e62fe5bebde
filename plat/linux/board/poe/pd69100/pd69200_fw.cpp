// The dialogue with the controller's boot loader, in plain text.
#include "plat/linux/board/poe/pd69100/pd69200_fw.h"

#include <algorithm>
#include <cstring>

#include "os/console.h"
#include "plat/linux/board/poe/drv/poe_smi.h"
#include "plat/linux/board/poe/pd69100/pd69100_cmd.h"

// A line for both the debug log and the console.
#define FW_ANNOUNCE(level, ...)      \
    do {                             \
        POE_DBG(level, __VA_ARGS__); \
        os_printk(__VA_ARGS__);      \
    } while (0)

namespace {

using text_t = std::span<const char>;

constexpr u32 MAX_RECORD = 125;
constexpr u32 TAG_SIZE = sizeof("S3") - 1;
constexpr u32 LINE_END_SIZE = sizeof("\r\n") - 1;
constexpr u32 PERCENT = 100;

// For each byte, in the unit of the UART's receive timeout.
constexpr u32 REPLY_TIMEOUT = 100;
constexpr u32 ALREADY_WAITING = 1;

constexpr u32 ERASE_SECONDS = 5;
constexpr u32 BEFORE_RESET_US = 400000;
constexpr u32 RESTART_SECONDS = 10;

// ---- The image

// The first line of a text with its line end, or all of the text when it has none.
text_t _fw_line_ret(text_t text)
{
    size_t length = std::ranges::find(text, '\n') - text.begin();

    return text.first(std::min(length + 1, text.size()));
}

// Records differ in length, and their content is for the boot loader to judge.
bool _fw_record_valid(text_t line, const char *tag)
{
    auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };

    if (line.size() <= TAG_SIZE + LINE_END_SIZE || line.size() > MAX_RECORD + LINE_END_SIZE)
        return false;
    return memcmp(line.data(), tag, TAG_SIZE) == 0 &&
           memcmp(line.last(LINE_END_SIZE).data(), "\r\n", LINE_END_SIZE) == 0 &&
           std::ranges::all_of(line.first(line.size() - LINE_END_SIZE).subspan(TAG_SIZE), is_hex);
}

bool _fw_image_valid(text_t image)
{
    text_t rest = image;

    for (text_t line; _fw_record_valid(line = _fw_line_ret(rest), "S3");)
        rest = rest.subspan(line.size());
    return rest.size() < image.size() && _fw_record_valid(rest, "S7");
}

// ---- The dialogue. Each step gives false after it has logged its failure.

struct pd69200_reply_t {
    const char *text;
    u32 timeout;
    const char *missing;
    const char *wrong;
};

constexpr pd69200_reply_t program_mode = {"TPE\r\n", REPLY_TIMEOUT, "Wait program mode response timeout.",
                                          "Incorrect response of PoE program mode"};
constexpr pd69200_reply_t erase_accepted = {"TOE\r\n", REPLY_TIMEOUT, "Wait erase command response timeout",
                                            "Incorrect response of PoE erase operation"};
constexpr pd69200_reply_t erased = {"TE\r\n", ALREADY_WAITING, "Wait erasure response timeout",
                                    "Incorrect response of PoE erasure operation"};
constexpr pd69200_reply_t program_mode_again = {program_mode.text, REPLY_TIMEOUT, erased.missing, erased.wrong};
constexpr pd69200_reply_t program_accepted = {"TOP\r\n", REPLY_TIMEOUT, "Wait program command response timeout",
                                              "Incorrect response of PoE program operation"};
constexpr pd69200_reply_t record_taken = {"T*\r\n", REPLY_TIMEOUT, "Wait program data response timeout",
                                          "Incorrect response of program data"};
constexpr pd69200_reply_t last_record_taken = {"TP\r\n", REPLY_TIMEOUT, record_taken.missing, record_taken.wrong};

bool _fw_check(bool succeeded, const char *failure)
{
    if (!succeeded)
        POE_DBG(SYS_DBG_ERROR, "<!-QON_INIT_FAILURE-!>%s", failure);
    return succeeded;
}

bool _fw_send(text_t text, const char *failure)
{
    return _fw_check(poe_smi_xmit(reinterpret_cast<const u8 *>(text.data()), text.size(), nullptr, 0) == SYS_ERR_OK,
                     failure);
}

bool _fw_command(const char *command, const char *failure)
{
    return _fw_send({command, strlen(command)}, failure);
}

bool _fw_expect(const pd69200_reply_t &expected)
{
    u8 reply[16] = {};
    u32 length = strlen(expected.text);

    return _fw_check(poe_smi_read_with_timeout(reply, length, expected.timeout) == SYS_ERR_OK, expected.missing) &&
           _fw_check(memcmp(reply, expected.text, length) == 0, expected.wrong);
}

bool _fw_enter(bool force)
{
    bool asked =
        force ? _fw_command("ENTR", "Unable to enter program mode")
              : _fw_check(pd69100_cmd_set(PD69100_SET_DOWNLOAD) == SYS_ERR_OK, "Set PoE download request failed");

    return asked && _fw_expect(program_mode);
}

bool _fw_erase()
{
    if (!_fw_command("E", "Unable to erase PoE flash") || !_fw_expect(erase_accepted))
        return false;

    osapi_time_sleep(ERASE_SECONDS);
    return _fw_expect(erased) && _fw_expect(program_mode_again);
}

bool pd69x00_fw_program_data(text_t image)
{
    for (u32 sent = 0, shown = PERCENT; sent < image.size();) {
        text_t line = _fw_line_ret(image.subspan(sent));

        sent += line.size();
        if (!_fw_send(line, "Programming PoE firmware failed") ||
            !_fw_expect(sent < image.size() ? record_taken : last_record_taken))
            return false;

        // The kernel log keeps every line, and there are thousands of records.
        u32 progress = (sent - LINE_END_SIZE) * PERCENT / u32(image.size());
        if (progress != shown)
            os_printk("\rProgramming PoE firmware ... %u %%", progress);
        shown = progress;
    }
    os_printk("\rProgramming PoE firmware ... complete\n");
    return true;
}

pd69200_fw_result_t _fw_restart()
{
    pd69100_msg_t reply;

    osapi_time_usleep(BEFORE_RESET_US);
    if (!_fw_command("RST", "Unable to reset PoE MCU"))
        return PD69200_FW_FAILED;

    osapi_time_sleep(RESTART_SECONDS);
    if (SYS_ERR_NORET(pd69100_cmd_get(PD69100_GET_SYSTEM, &reply)) != SYS_ERR_OK)
        return PD69200_FW_FAILED;

    if (reply.system.controller & pd69100_system_t::CONTROLLER_ERROR) {
        FW_ANNOUNCE(SYS_DBG_ERROR, "POE controller error.\n");
        return PD69200_FW_CONTROLLER_ERROR;
    }
    if (reply.system.controller & pd69100_system_t::DOWNLOAD_REQUIRED) {
        FW_ANNOUNCE(SYS_DBG_ERROR, "POE Firmware upgrade failed.\n");
        return PD69200_FW_FAILED;
    }
    FW_ANNOUNCE(SYS_DBG_INFO, "Upgrade PoE firmware successfully\n");
    return PD69200_FW_PROGRAMMED;
}

pd69200_fw_result_t _fw_program(const pd69200_fw_info_t &firmware, bool force)
{
    if (!_fw_image_valid(firmware.image)) {
        POE_DBG(SYS_DBG_WARNING, "No valid image of PoE firmware Version %u.%u, skipping PoE firmware update\n",
                firmware.major, firmware.minor);
        return force ? PD69200_FW_FAILED : PD69200_FW_NOTHING_DONE;
    }

    FW_ANNOUNCE(SYS_DBG_WARNING, "Upgrading PoE firmware to Version %u.%u (Reason: %s)\n", firmware.major,
                firmware.minor, force ? "invalid firmware" : "version mismatch");
    os_printk("Programming PoE firmware... Do not power off or reboot device.\n");
    if (!_fw_enter(force) || !_fw_erase() || !_fw_command("P", "Unable to program PoE flash") ||
        !_fw_expect(program_accepted))
        return PD69200_FW_FAILED;

    // Whether or not every record has arrived, the controller's own verdict after its restart counts.
    pd69x00_fw_program_data(firmware.image);
    return _fw_restart();
}

} // namespace

pd69200_fw_result_t pd69200_fw_download(bool force)
{
    const pd69200_fw_info_t &firmware = pd69200_fw_info;
    pd69100_msg_t reply;

    if (force)
        return _fw_program(firmware, true);
    if (!_fw_check(pd69100_cmd_get(PD69100_GET_VERSION, &reply) == SYS_ERR_OK, "Get PoE firmware version failed"))
        return PD69200_FW_FAILED;

    if (reply.version.product != firmware.product) {
        FW_ANNOUNCE(SYS_DBG_INFO, "Product ID mismatch (%u), skipping PoE firmware update\n", reply.version.product);
        return PD69200_FW_NOTHING_DONE;
    }
    if (reply.version.major() == firmware.major && reply.version.minor() == firmware.minor)
        return PD69200_FW_NOTHING_DONE;
    return _fw_program(firmware, false);
}
