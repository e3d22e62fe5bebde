/*
 * Turns fuzz bytes into steps against the driver and its simulated hardware. Input hands out the
 * bytes, and each run function loops until they are used up: one byte picks a step, the next ones
 * its arguments. The prepare functions bring the system up once, before the first input. Each run
 * ends by moving the clock or settling, so that work an input started is done within its own run.
 */
#include "tests/fuzz/targets.h"

#include <cstring>

#include <tov/dos.h>
#include <tov/psecure.h>
#include <tov/system.h>

#include "os/host/host.h"
#include "plat/kel/auth/kel_auth.h"
#include "sim/board/poe.h"
#include "sim/board/sfp.h"
#include "sim/chip/l2.h"
#include "sim/chip/link.h"
#include "sim/net/nic.h"
#include "tests/support/groups.h"

using namespace std::chrono_literals;

namespace {

// Past its end it gives zeros.
class Input {
public:
    explicit Input(std::span<const u8> bytes) : bytes_(bytes) {}

    // Ends the run loops. Each round takes at least one byte, so they stop.
    explicit operator bool() const { return !bytes_.empty(); }

    void fill(void *to, size_t size)
    {
        // Copies what is left and no more. The rest of the target stays as it was, so callers that
        // want zeros must clear it first, as take() does.
        size = std::min(size, bytes_.size());
        std::copy_n(bytes_.begin(), size, static_cast<u8 *>(to));
        bytes_ = bytes_.subspan(size);
    }

    template <typename T = u8> T take()
    {
        T value{};
        fill(&value, sizeof(value));
        return value;
    }

    // One byte reaches only 0 to 255, so a larger limit draws two. With a limit of 16 the byte 37
    // gives 5. The limit must not be zero.
    u32 below(size_t limit) { return (limit > 256 ? take<u16>() : take()) % limit; }
    u32 chip_port() { return sim_board.ports[below(SIM_FRONT_PORTS)].chipPort; }

    os_host::Bytes bytes()
    {
        // The length is one byte, so a run has at most 255 bytes.
        os_host::Bytes some(take());
        fill(some.data(), some.size());
        return some;
    }

private:
    std::span<const u8> bytes_;
};

template <typename Argument> void issue(tov_cmd_t cmd, Argument argument)
{
    os_host::ioctl("tov", cmd, &argument, sizeof(argument));
}

// An argument is zeros with a few changes, as most fields must be small to get past the checks.
void command_of(const Group &group, Input &input)
{
    constexpr size_t EXTRA_SIZE = 64;
    // Allocated once and shared by all commands, so that long runs don't use up user memory.
    static void *const extra = os_host::user_alloc(EXTRA_SIZE);
    const std::vector<tov_cmd_t> commands = group.commands();
    const tov_cmd_t cmd = commands[input.below(commands.size())];
    // At least one word, even for a group without an argument, or below() would divide by zero.
    std::vector<u32> words(std::max<u32>(group.size / sizeof(u32), 1));

    for (u32 changes = input.below(16); changes > 0; changes--) {
        u32 at = input.below(words.size());

        switch (input.below(8)) {
        case 0:
            words[at] = input.take<u32>();
            break;
        case 1:
            // Spills over into the following words but stops at the end: at word 8 of 10, at most
            // 8 bytes are written.
            input.fill(&words[at], std::min<size_t>(input.take(), (words.size() - at) * sizeof(u32)));
            break;
        case 2:
            input.fill(extra, input.below(EXTRA_SIZE));
            // Makes the field a pointer to readable user memory. The argument's fields are 32 bits
            // wide, so the address must fit in them.
            words[at] = u32(reinterpret_cast<uintptr_t>(extra));
            break;
        default:
            // Five of the eight choices come here and give a value of 0 to 255.
            words[at] = input.take();
        }
    }
    os_host::ioctl("tov", cmd, words.data(), group.size);
}

void view(Input &input)
{
    const std::vector<std::string> paths = os_host::proc_names();
    const std::string &path = paths[input.below(paths.size())];

    // A zero length byte, or the end of the input, means a read. Anything else is written to the
    // view.
    if (os_host::Bytes text = input.bytes(); text.empty())
        os_host::proc_read(path);
    else
        os_host::proc_write(path, {text.begin(), text.end()});
}

void start_system()
{
    kel_auth_init();
    issue(TOV_SYS_STATUS_SET, tov_sys_ioctl_t{.value = KEL_SYS_STATUS_READY});
    for (u32 port : sim_board.frontPorts)
        sim_link_set(port, true);
    os_host::advance(1s);
}

void run_commands(std::span<const u8> bytes)
{
    for (Input input(bytes); input;) {
        // Numbers past the groups stand for the three other steps: a link change, a view, and the
        // clock.
        u32 step = input.below(GROUPS.size() + 3);

        if (step < GROUPS.size()) {
            command_of(GROUPS[step], input);
        } else if (step == GROUPS.size()) {
            // Drawn in a statement of its own, as the order in which call arguments are evaluated
            // is unspecified and the same input must give the same steps.
            u32 port = input.chip_port();
            sim_link_set(port, input.below(2));
        } else if (step == GROUPS.size() + 1) {
            view(input);
        } else {
            os_host::advance(100ms);
        }
    }
    // The fuzzer looks for complaints right after the run, so pending work must finish here to be
    // blamed on the right input.
    os_host::settle();
}

void start_guarded_system()
{
    start_system();
    issue(TOV_DOS_TCPSYNACTION_SET, tov_dos_ioctl_t{.value = KEL_DOS_TCPSYN_BLOCK});
    issue(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
    // Twelve ports cover each pair of lport % 3 and lport / 3 once: port 7, for example, gets 1
    // and 2.
    for (u32 lport = 0; lport < 12; lport++)
        issue(TOV_PSECURE_PORT_SET, tov_psecure_ioctl_t{.port = {lport, {SYS_ENABLED, lport % 3, 4, lport / 3}}});
}

void run_frames(std::span<const u8> bytes)
{
    for (Input input(bytes); input;) {
        const u32 step = input.below(4);
        // Braces evaluate their items from left to right, so the bytes go to the same fields with
        // each compiler.
        sim_nic_rx_t rx{{input.chip_port(), input.take<u32>(), input.take<u16>(), input.take(), input.below(4096)}};
        const os_host::Bytes frame = input.bytes();

        // The end of the copy less its start is the frame's length, at most 255.
        rx.length = std::ranges::copy(frame, rx.frame).out - rx.frame;
        if (step == 0)
            sim_nic_inject(&rx);
        else if (step == 1)
            sim_l2_receive(&rx);
        else if (step == 2)
            os_host::net_send("intfm", frame);
        else
            os_host::deliver(os_nf_family(input.below(2)), frame, input.take<os_packet_mark>());
    }
    os_host::advance(20ms);
    os_host::net_received("intfm");
}

void run_devices(std::span<const u8> bytes)
{
    auto group = [](tov_group_t id) -> const Group & { return *std::ranges::find(GROUPS, id, &Group::id); };

    for (Input input(bytes); input;) {
        // The cages are numbered after the copper ports.
        const u32 cage = SIM_COPPER_PORTS + input.below(SIM_FRONT_PORTS - SIM_COPPER_PORTS);

        switch (input.below(5)) {
        case 0: {
            // The added 1 lets an answer fill the whole buffer, and a length of 0 is possible too.
            // The second value is false for one draw in eight.
            sim_poe_raw_t raw{input.below(sizeof(raw.bytes) + 1), input.below(8) != 0};
            input.fill(raw.bytes, raw.length);
            sim_poe_answer_add(&raw);
            break;
        }
        case 1: {
            // Starts zeroed, so a page that the input fills in part ends in zeros.
            sim_sfp_eeprom_t eeprom{};
            input.fill(eeprom.a0, input.take());
            input.fill(eeprom.a2, input.take());
            sim_sfp_insert_eeprom(cage, &eeprom);
            break;
        }
        case 2:
            sim_sfp_remove(cage);
            break;
        case 3:
            command_of(group(TOV_GROUP_POE), input);
            break;
        default:
            command_of(group(input.below(2) ? TOV_GROUP_OPTICAL : TOV_GROUP_PORT), input);
        }
    }
    os_host::advance(1s);
    os_host::proc_read("optical");
}

} // namespace

// The names are what TARGET and the corpus tests look up, and also the corpus directories. A new
// target also needs the array size in the header raised.
const FuzzTarget FUZZ_TARGETS[] = {
    {"commands", start_system, run_commands},
    {"frames", start_guarded_system, run_frames},
    {"devices", start_system, run_devices},
};
