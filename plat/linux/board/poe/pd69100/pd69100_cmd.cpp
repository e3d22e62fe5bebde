/*
 * Turns a command or request number and its arguments into a message, exchanges it over the PoE
 * transport and checks the answer. A table of layouts says which bytes to build, and the sending
 * adds the checksum, matches key and echo, and tries again with a new echo when the answer does
 * not fit. A command then has its report code judged, while a request hands the whole telemetry
 * message to the caller. The variable shared between calls is the echo counter, which is advanced
 * atomically.
 */
#include "plat/linux/board/poe/pd69100/pd69100_cmd.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "os/console.h"
#include "plat/common/sys_thread.h"
#include "plat/linux/board/poe/drv/poe_smi.h"

namespace {

constexpr u32 MAX_RETRIES = 16;
constexpr u32 RETRY_PAUSE_MS = 50;

constexpr u8 UNUSED_BYTE = 0xFF;
constexpr u32 LAST_ECHO = 254;
constexpr u8 ANY_ECHO = 0xFF; // never sent; telemetry may carry it in place of the request's

enum : u8 {
    KEY_COMMAND = 0x00,
    KEY_PROGRAM = 0x01,
    KEY_REQUEST = 0x02,
    KEY_TELEMETRY = 0x03,
    KEY_REPORT = 0x52,
};

enum : u16 {
    REPORT_EXECUTED = 0x0000,
    REPORT_LAST_SUBJECT_ERROR = 0x7FFF,
    REPORT_FIRST_DATA_ERROR = 0x8001,
    REPORT_LAST_DATA_ERROR = 0x8FFF,
    REPORT_KEY_ERROR = 0xFFFF,
    REPORT_DETAIL_CHECKSUM = 0xFFFF, // turns a key error into "received with a wrong checksum"
};

// A message's data is written as a list of items: a byte that is sent as it is, or one of these.
enum : u16 {
    CHANNEL = 0x05,
    GLOBAL = 0x07,
    SUPPLY = 0x0B,
    // These start above 0xFF, so they cannot be mistaken for a byte to send.
    ARG8 = 0x100, // the next argument's low byte
    ARG16,        // its low two bytes
    ARG_PART,     // the subject of the status part that it numbers
};

struct pd69100_layout_t {
    u32 id;
    u8 key;
    std::initializer_list<u16> items;
};

// An entry takes its arguments from left to right and must fit the 11 data bytes and six
// arguments, which the builder relies on. PD69100_SET_BUDGET fills the data exactly: three fixed
// bytes, two ARG8 and three ARG16 make 3 + 2 + 6 = 11.
constexpr pd69100_layout_t layouts[] = {
    {PD69100_SET_LIMIT_MODE, KEY_COMMAND, {GLOBAL, SUPPLY, 0x5F, ARG8, ARG8, ARG8}},
    {PD69100_SET_RESET, KEY_COMMAND, {GLOBAL, 0x55, 0x00, 0x55, 0x00, 0x55}},
    {PD69100_SET_MASK, KEY_COMMAND, {GLOBAL, 0x56, ARG8, ARG8}},
    {PD69100_SET_BUDGET, KEY_COMMAND, {GLOBAL, SUPPLY, 0x57, ARG8, ARG16, ARG16, ARG16, ARG8}},
    {PD69100_SET_BANK_SOURCE, KEY_COMMAND, {GLOBAL, SUPPLY, 0xA7, ARG8, ARG8}},
    {PD69100_SET_FACTORY_DEFAULT, KEY_PROGRAM, {0x2D}},
    {PD69100_SET_DOWNLOAD, KEY_PROGRAM, {0xFF, 0x99, 0x15, 0x16, 0x16, 0x99}},
    {PD69100_SET_CLASS_POWER, KEY_COMMAND, {GLOBAL, 0xBB, ARG8, ARG16}},
    {PD69100_SET_PORT_MAP, KEY_COMMAND, {CHANNEL, 0x43, ARG8, ARG8}},
    {PD69100_SET_MAP_APPLY, KEY_COMMAND, {GLOBAL, 0x43}},
    {PD69100_SET_PORT_ENABLE, KEY_COMMAND, {CHANNEL, 0x0C, ARG8, ARG8, ARG8}},
    {PD69100_SET_PORT_PRIORITY, KEY_COMMAND, {CHANNEL, 0x0A, ARG8, ARG8}},
    {PD69100_SET_PORT_LIMIT, KEY_COMMAND, {CHANNEL, SUPPLY, ARG8, ARG16}},
    {PD69100_SET_PORT_L2, KEY_COMMAND, {CHANNEL, 0xA6, ARG8, ARG8, ARG16, ARG16, ARG8, ARG8, 0x00}},
    {PD69100_SET_INTERRUPTS, KEY_COMMAND, {GLOBAL, 0x63, ARG16}},
    {PD69100_GET_LIMIT_MODE, KEY_REQUEST, {GLOBAL, SUPPLY, 0x5F}},
    {PD69100_GET_SYSTEM, KEY_REQUEST, {GLOBAL, 0x3D}},
    {PD69100_GET_SUPPLY, KEY_REQUEST, {GLOBAL, SUPPLY, 0x17}},
    {PD69100_GET_MASK, KEY_REQUEST, {GLOBAL, 0x56, ARG8}},
    {PD69100_GET_TOTAL_POWER, KEY_REQUEST, {GLOBAL, SUPPLY, 0x60}},
    {PD69100_GET_CLASS_POWER, KEY_REQUEST, {GLOBAL, 0xBB, ARG8}},
    {PD69100_GET_PORT_PRIORITY, KEY_REQUEST, {CHANNEL, 0x0A, ARG8}},
    {PD69100_GET_PORT_LIMIT, KEY_REQUEST, {CHANNEL, SUPPLY, ARG8}},
    {PD69100_GET_PORT_POWER, KEY_REQUEST, {CHANNEL, 0x25, ARG8}},
    {PD69100_GET_PORT_STATUS, KEY_REQUEST, {CHANNEL, 0xB0, ARG8}},
    {PD69100_GET_PORT_L2, KEY_REQUEST, {CHANNEL, 0xA8, ARG8}},
    {PD69100_GET_ALL_STATUS, KEY_REQUEST, {GLOBAL, ARG_PART}},
    {PD69100_GET_ALL_COUNTERS, KEY_REQUEST, {GLOBAL, 0x04, ARG8, ARG8}},
    {PD69100_GET_INTERRUPTS, KEY_REQUEST, {GLOBAL, 0x63}},
    {PD69100_GET_VERSION, KEY_REQUEST, {GLOBAL, 0x1E, 0x21}},
    {PD69100_GET_DEVICE, KEY_REQUEST, {GLOBAL, 0x87, ARG8}},
};

constexpr u8 g_pd69100_statusPart[PD69100_PARTS] = {0x31, 0x32, 0x33, 0x47, 0x48};

// Starts at 255, which is not below LAST_ECHO, so the first echo sent is 0.
u32 g_pd69100_echo = ANY_ECHO;

// Counts 0 to 254 and starts over, so 253 is followed by 254 and then 0. If another thread
// advances the counter first, the exchange loads its value into `last` and the loop works out the
// next one from there.
u8 pd69100_echo_next()
{
    u32 last = sys_read_once(g_pd69100_echo), next;

    do {
        next = last < LAST_ECHO ? last + 1 : 0;
    } while (!__atomic_compare_exchange_n(&g_pd69100_echo, &last, next, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
    return u8(next);
}

sys_err_t _pd69100_message_build(u32 id, bool isRequest, const pd69100_arguments_t &arguments, pd69100_msg_t &message)
{
    // Data bytes that the layout does not reach keep this filler: PD69100_GET_SYSTEM sends 0x07,
    // 0x3D and nine times 0xFF.
    memset(message.bytes(), UNUSED_BYTE, sizeof(message));
    message.echo = pd69100_echo_next();

    const pd69100_layout_t *layout = std::ranges::find(layouts, id, &pd69100_layout_t::id);
    // The kind must match too, since pd69100_cmd_set reads its answer as a report and
    // pd69100_cmd_get as telemetry.
    if (layout == std::end(layouts) || (layout->key == KEY_REQUEST) != isRequest) {
        POE_DBG(SYS_DBG_INFO, "Host <-> PoE: command is not supported\n");
        return SYS_ERR_CHIP_NOT_SUPPORTED;
    }
    message.key = layout->key;

    u8 *next = message.data;
    const u32 *argument = arguments.data();
    for (u16 item : layout->items) {
        if (item == ARG16) {
            // Sent high byte first, so 300 goes out as 0x01 0x2C. Bits above the low 16 are
            // dropped.
            next = std::ranges::copy(be16(u16(*argument++)).octet, next).out;
        } else if (item == ARG_PART) {
            if (*argument >= PD69100_PARTS)
                return SYS_ERR_CHIP_NOT_SUPPORTED;
            *next++ = g_pd69100_statusPart[*argument++];
        } else {
            *next++ = u8(item == ARG8 ? *argument++ : item);
        }
    }
    return SYS_ERR_OK;
}

struct pd69100_text_t {
    static constexpr u32 ITEM = sizeof("0x00 ") - 1;
    char text[POE_RAW_MESSAGE_SIZE * ITEM + 1];

    explicit pd69100_text_t(const pd69100_msg_t &message)
    {
        // Each item takes five characters, and its terminator is overwritten by the next item. The
        // last terminator lands in the extra byte of `text`.
        for (u32 i = 0; i < POE_RAW_MESSAGE_SIZE; i++)
            os_snprintf(&text[i * ITEM], ITEM + 1, "0x%02x ", message.bytes()[i]);
        text[POE_RAW_MESSAGE_SIZE * ITEM - 1] = '\0';
    }
};

void pd69100_message_debug(const pd69100_msg_t &tx, const pd69100_msg_t &rx, u32 attempts)
{
    POE_DBG(SYS_DBG_INFO, "Retry counts: %u / %u\n", attempts, MAX_RETRIES);
    POE_DBG(SYS_DBG_INFO, "SMI TX: %s\n", pd69100_text_t(tx).text);
    POE_DBG(SYS_DBG_INFO, "SMI RX: %s\n", pd69100_text_t(rx).text);
}

sys_err_t pd69100_message_exchange(const pd69100_msg_t &tx, pd69100_msg_t &rx)
{
    SYS_ERR_CHK(poe_smi_exchange(tx.bytes(), rx.bytes(), sizeof(tx)));
    return SYS_ERR_OK;
}

// Gives null once the message has its answer, else the reason to try again.
const char *_pd69100_message_attempt(pd69100_msg_t &tx, pd69100_msg_t &rx)
{
    // Keeps the last try's answer from passing for a new one. The filler itself fails the check,
    // as 13 bytes of 0xFF add up to 0x0CF3, not 0xFFFF.
    memset(rx.bytes(), UNUSED_BYTE, sizeof(rx));
    // Taken anew for each try, because the echo has changed.
    tx.checksum = pd69100_message_checksum(tx);
    if (pd69100_message_exchange(tx, rx) != SYS_ERR_OK)
        return "Host <-> PoE: communication failed\n";

    u16 received = rx.checksum;
    // The answer is logged and handed back with 0 in this field.
    rx.checksum = 0;
    if (received != pd69100_message_checksum(rx))
        return "PoE -> Host: checksum validation failed\n";

    // A report that answers a request does not count, so a refused request is tried again until
    // the tries run out. A command insists on its own echo.
    bool answers = tx.key == KEY_REQUEST ? rx.key == KEY_TELEMETRY && (rx.echo == tx.echo || rx.echo == ANY_ECHO)
                                         : rx.key == KEY_REPORT && rx.echo == tx.echo;
    if (!answers)
        return "PoE -> Host: invalid response from PoE controller\n";
    // Only this refusal is worth another try, since the message was damaged on its way. Other
    // report codes are left to pd69100_cmd_set.
    if (rx.key == KEY_REPORT && rx.report.code == REPORT_KEY_ERROR && rx.report.detail == REPORT_DETAIL_CHECKSUM)
        return "PoE controller: command received with wrong checksum\n";
    return nullptr;
}

sys_err_t _pd69100_message_send(pd69100_msg_t &tx, pd69100_msg_t &rx)
{
    // Failure 16 still leads to a pause and another try, and failure 17 ends the loop, so the
    // pauses add up to 16 * 50 = 800 ms. A pause that returns false ends it early.
    for (u32 failures = 1; const char *reason = _pd69100_message_attempt(tx, rx); failures++) {
        POE_DBG(SYS_DBG_INFO, "%s", reason);
        pd69100_message_debug(tx, rx, failures);
        if (failures > MAX_RETRIES || !sys_sleep_ms(RETRY_PAUSE_MS))
            return SYS_ERR_FAILED;
        // With a new echo, a late answer to the previous try is no longer taken for this one's.
        tx.echo = pd69100_echo_next();
    }
    return SYS_ERR_OK;
}

// Expects a code other than REPORT_EXECUTED, which would fall into the first range. Codes between
// the ranges, such as 0x8000 or 0x9000, give the unknown error.
constexpr const char *_pd69100_refusal_text(u16 code)
{
    if (code <= REPORT_LAST_SUBJECT_ERROR)
        return "PoE controller: execution failed with conflict subject bytes\n";
    if (code >= REPORT_FIRST_DATA_ERROR && code <= REPORT_LAST_DATA_ERROR)
        return "PoE controller: execution failed with incorrect data bytes\n";
    if (code == REPORT_KEY_ERROR)
        return "PoE controller: execution failed with conflict key bytes\n";
    return "PoE controller: unknown error\n";
}

} // namespace

u16 pd69100_message_checksum(const pd69100_msg_t &message)
{
    // 13 bytes add up to 3315 at most, so the sum cannot wrap.
    u16 sum = message.key + message.echo;

    for (u8 byte : message.data)
        sum += byte;
    return sum;
}

sys_err_t pd69100_cmd_set(pd69100_command_t id, const pd69100_arguments_t &arguments)
{
    pd69100_msg_t tx, rx;

    if (sys_err_t err = _pd69100_message_build(id, false, arguments, tx))
        return err;
    if (sys_err_t err = _pd69100_message_send(tx, rx))
        return err;
    if (rx.report.code == REPORT_EXECUTED)
        return SYS_ERR_OK;

    POE_DBG(SYS_DBG_INFO, "%s", _pd69100_refusal_text(rx.report.code));
    // The count of 0 sets a refusal apart in the log from failed tries, which are counted from 1.
    pd69100_message_debug(tx, rx, 0);
    return SYS_ERR_FAILED;
}

sys_err_t pd69100_cmd_get(pd69100_request_t id, pd69100_msg_t *reply, const pd69100_arguments_t &arguments)
{
    pd69100_msg_t tx, rx;

    if (sys_err_t err = _pd69100_message_build(id, true, arguments, tx))
        return err;
    // Telemetry has no result code to judge here. The caller reads the union member that belongs
    // to `id`.
    if (sys_err_t err = _pd69100_message_send(tx, rx))
        return err;

    *reply = rx;
    return SYS_ERR_OK;
}
