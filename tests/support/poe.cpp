/*
 * Sets up PoE through ioctl commands, plugs devices into the simulated ports, and looks at the
 * results in /proc and on the wire. The frames to the controller are read from a queue that
 * poe_frames() empties, and poe_commands() builds on it.
 */
#include "tests/support/poe.h"

#include <sstream>

namespace {

constexpr u8 KEY_REQUEST = 2, KEY_TELEMETRY = 3;
// Offsets in a frame: the data fills bytes 2 to 12, just before the checksum.
constexpr u32 DATA = 2, CHECKSUM = 13;

} // namespace

sys_err_t poe_set(tov_cmd_t cmd, u32 value)
{
    return command(cmd, tov_poe_ioctl_t{.value = value});
}

sys_err_t poe_set(tov_cmd_t cmd, const std::map<u32, u32> &values)
{
    tov_poe_ioctl_t argument{};

    // The mask names the ports that carry a value; the others stay zero.
    for (auto [lport, value] : values) {
        argument.ports.mask.set(lport);
        argument.ports.port[lport] = value;
    }
    return command(cmd, argument);
}

tov_poe_ioctl_t poe_get(tov_cmd_t cmd, std::initializer_list<u32> lports)
{
    return ask(cmd, tov_poe_ioctl_t{.portStatus = {ports(lports)}});
}

void poe_plug(u32 lport, u32 pdClass, u32 milliwatts)
{
    EXPECT_EQ(poe_set(TOV_POE_PORTADMINENABLE_SET, {{lport, SYS_ENABLED}}), SYS_ERR_OK);
    EXPECT_EQ(sim_poe_attach(lport, pdClass, milliwatts), QON_ERR_OK);
}

std::string poe_row(u32 lport)
{
    std::istringstream lines(proc("poe"));

    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string row;

        // Rows count ports from 1, so lport 0 is row 1. A heading does not parse as a number and
        // is passed over.
        if (u32 userPort; words >> userPort && userPort == lport + 1) {
            for (std::string word; words >> word;)
                row += (row.empty() ? "" : " ") + word;
            return row;
        }
    }
    return {};
}

std::vector<sim_poe_frame_t> poe_frames()
{
    std::vector<sim_poe_frame_t> frames;

    for (sim_poe_frame_t frame; sim_poe_frame_read(&frame);)
        frames.push_back(frame);
    return frames;
}

Strings poe_commands()
{
    Strings texts;

    // The requests skipped here are taken from the queue too, so a later poe_frames() does not see
    // them.
    for (const sim_poe_frame_t &frame : poe_frames())
        if (frame.bytes[0] != KEY_REQUEST)
            texts.push_back(poe_text(frame));
    return texts;
}

std::string poe_text(const sim_poe_frame_t &frame)
{
    char text[3 * SIM_POE_FRAME_SIZE];
    int length = std::sprintf(text, "%02x", frame.bytes[0]);
    u32 end = CHECKSUM;

    // Only the 0xFF bytes at the end go: 05 ff 01 ff ff becomes "05 ff 01".
    while (end > DATA && frame.bytes[end - 1] == 0xFF)
        end--;
    for (u32 i = DATA; i < end; i++)
        length += std::sprintf(text + length, " %02x", frame.bytes[i]);
    return text;
}

void poe_noise(sim_poe_noise_t noise)
{
    sim_poe_noise_set(&noise);
}

void poe_answer(std::initializer_list<u8> data)
{
    sim_poe_raw_t raw{.length = SIM_POE_FRAME_SIZE, .sealed = true, .bytes = {KEY_TELEMETRY}};

    // At most 11 bytes fit before the checksum.
    std::ranges::copy(data, &raw.bytes[DATA]);
    sim_poe_answer_add(&raw);
}
