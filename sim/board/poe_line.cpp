// The controller's end of the line: framing, the boot loader, and what can go wrong on the way.
#include <cstring>

#include "sim/board/poe.h"

namespace {

// Bytes 13 and 14 of a frame hold the sum of bytes 0 to 12, high byte first.
constexpr u32 ECHO = 1, CHECKSUM = 13;
constexpr u32 REPORT_BAD_CHECKSUM = 0xFFFFFFFF;
constexpr u8 DAMAGE = 0x10;

enum phase_t : u32 {
    RUNNING,
    LOADER,
    PROGRAMMING,
};

// Decides who gets the next byte: the message framing, the loader's commands or its records. Only
// "ENTR" or a message that asks for it leads to the loader, and only "RST" leads back.
phase_t mode;
// Both describe the current stay in the boot loader and are cleared on restart.
bool flash_erased;
bool flash_programmed;

// What has arrived of the current message, command or record.
u8 input[128];
u32 input_length;

sim_ring<sim_poe_frame_t, 512> frames;
sim_ring<sim_poe_raw_t, 64> raw_answers;

// `skip` is how many answers still pass unharmed before the noise strikes again.
struct line_t {
    sim_poe_noise_t noise;
    u32 skip;
};

constinit line_t line = {.noise = {.times = 0}};

constexpr u32 NO_NOISE = ~0u;

// The kind of noise that strikes the next answer.
u32 next_noise()
{
    // With on_answer 3, every 2 and times 2, the skip starts at 2: answers 1 and 2 pass, 3 is
    // struck, 4 passes, 5 is struck, and then the noise is over.
    if (line.noise.times == 0)
        return NO_NOISE;
    if (line.skip > 0) {
        line.skip--;
        return NO_NOISE;
    }

    // SIM_FOREVER is never counted down.
    line.noise.times -= line.noise.times != SIM_FOREVER;
    line.skip = line.noise.every - 1;
    return line.noise.kind;
}

u16 sum_of(const u8 *frame)
{
    u16 sum = 0;

    for (u8 byte : std::span(frame, CHECKSUM))
        sum += byte;
    return sum;
}

void seal(u8 *frame, u8 echo)
{
    // The echo lies within the summed bytes, so it has to be in place before the sum is taken.
    frame[ECHO] = echo;

    u16 sum = sum_of(frame);
    frame[CHECKSUM] = sum >> 8;
    frame[CHECKSUM + 1] = u8(sum);
}

void answer(std::span<u8> bytes, u8 echo, u32 noise)
{
    sim_poe_raw_t raw;

    // A queued answer goes out in place of the real one and is not damaged, but silence loses it
    // too, and it is used up all the same.
    if (raw_answers.pop(&raw)) {
        if (raw.sealed)
            seal(raw.bytes, echo);
        bytes = {raw.bytes, raw.length};
    } else if (noise == SIM_POE_DAMAGED) {
        // This comes after sealing, so the checksum of a 15-byte frame, whose byte 7 changes, no
        // longer matches.
        bytes[bytes.size() / 2] ^= DAMAGE;
    }
    if (noise != SIM_POE_SILENT)
        sim_uart_deliver(bytes);
}

// ---- The boot loader

void say(const char *text)
{
    // Sized for the longest line that is said; a longer text needs a larger buffer here.
    u8 bytes[sizeof("TPE\r\n")];
    size_t length = strlen(text);

    memcpy(bytes, text, length);
    answer({bytes, length}, 0, next_noise());
}

// Takes the input if it is just this text.
bool heard(const char *text)
{
    // The whole input has to match, so a command behind stray bytes goes unheard until the input
    // is cleared.
    if (input_length != strlen(text) || memcmp(input, text, input_length) != 0)
        return false;

    input_length = 0;
    return true;
}

void loader_enter()
{
    mode = LOADER;
    say("TPE\r\n");
}

void loader_restart()
{
    // An erase without a finished download leaves the controller asking for one; a finished
    // download brings back the default version, 223. Without an erase nothing changes.
    if (flash_erased) {
        sim_poe_health.downloadRequired = !flash_programmed;
        if (flash_programmed)
            sim_poe_health.version = sim_poe_health_t{}.version;
    }
    flash_erased = flash_programmed = false;
    mode = RUNNING;
}

void loader_record()
{
    // The newline is already in the input, so the carriage return is the byte before it. The
    // length is tested first, which keeps the index in range.
    bool wellFormed = input_length > sizeof("S3\r") && input[0] == 'S' && input[input_length - 2] == '\r';

    // Only the length is reset; the record's bytes stay readable below.
    input_length = 0;
    if (wellFormed && input[1] == '3') {
        say("T*\r\n");
    } else if (wellFormed && input[1] == '7') {
        flash_programmed = true;
        say("TP\r\n");
    }
}

void loader_receive(u8 byte)
{
    sim_poe.loaderInput.push() = char(byte);

    // Tested ahead of the mode, so that a restart also gets out of programming. In that mode the
    // other commands are just bytes of a record.
    if (heard("RST")) {
        loader_restart();
    } else if (mode == PROGRAMMING) {
        if (byte == '\n')
            loader_record();
    } else if (heard("E")) {
        sim_poe.erases++;
        flash_erased = true;
        for (const char *text : {"TOE\r\n", "TE\r\n", "TPE\r\n"})
            say(text);
    } else if (heard("P") && flash_erased) {
        // A "P" before any erase is taken from the input but gets no answer.
        mode = PROGRAMMING;
        say("TOP\r\n");
    }
}

// ---- Messages

void message_receive()
{
    sim_poe_frame_t &message = frames.push(), reply;
    // Drawn once for each message, even one with a bad checksum, so that the count of answers
    // stays true.
    u32 noise = next_noise();
    bool wantsLoader = false;

    memcpy(message.bytes, input, sizeof(message));
    input_length = 0;

    if (sum_of(message.bytes) != (message.bytes[CHECKSUM] << 8 | message.bytes[CHECKSUM + 1]))
        sim_poe_report(REPORT_BAD_CHECKSUM, reply);
    else if (noise == SIM_POE_REFUSED || noise == SIM_POE_SILENT)
        sim_poe_report(line.noise.report, reply);
    else
        wantsLoader = sim_poe_execute(message, reply);

    u8 echo = message.bytes[ECHO];
    // The echo has to differ from the message's own: 5 is answered with 0, and 0 with 1.
    seal(reply.bytes, noise == SIM_POE_WRONG_ECHO ? u8(echo == 0) : echo);
    answer(reply.bytes, echo, noise);
    if (wantsLoader)
        loader_enter();
}

} // namespace

void sim_poe_receive(u8 byte)
{
    // A full buffer without a command or a record's end is dropped, and this byte starts afresh.
    if (input_length == sizeof(input))
        input_length = 0;
    input[input_length++] = byte;

    if (mode != RUNNING)
        loader_receive(byte);
    else if (heard("ENTR"))
        loader_enter();
    else if (input_length == SIM_POE_FRAME_SIZE)
        message_receive();
}

// After a pause the controller gives up on what it has half received.
void sim_poe_line_idle()
{
    // The mode stays, so a pause does not leave the boot loader.
    input_length = 0;
}

void sim_poe_noise_set(const sim_poe_noise_t *noise)
{
    os_spin_guard guard(sim_lock);

    // An on_answer of 1 gives a skip of 0, which strikes the very next answer.
    line = {*noise, noise->on_answer - 1};
}

qon_err_t sim_poe_answer_add(const sim_poe_raw_t *raw)
{
    SIM_SDK_CHK(raw->length > sizeof(raw->bytes), QON_ERR_INPUT);
    os_spin_guard guard(sim_lock);

    raw_answers.push() = *raw;
    return QON_ERR_OK;
}

bool sim_poe_frame_read(sim_poe_frame_t *frame)
{
    os_spin_guard guard(sim_lock);
    return frames.pop(frame);
}

u32 sim_poe_erases_ret()
{
    os_spin_guard guard(sim_lock);
    return sim_poe.erases;
}

u32 sim_poe_interleaved_ret()
{
    os_spin_guard guard(sim_lock);
    return sim_poe.interleaved;
}
