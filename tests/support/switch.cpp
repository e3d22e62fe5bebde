/*
 * Takes each test from power-on through the driver's load to its unload, then checks that nothing
 * is left in the host. Faults and board changes go in between the simulator's start and the
 * driver's. The free functions read what the driver has put out, and translate logical ports by
 * the simulated board.
 */
#include "tests/support/switch.h"

#include <algorithm>

#include "os/module.h"
#include "plat/kel/sys/kel_sys.h"

void Switch::power_on()
{
    ASSERT_EQ(tov_sim_init(board().chip, board().wiring), 0);
    prepare();
}

int Switch::load()
{
    int result = tov_core_init();
    // Only a negative result counts as not loaded, and unload then leaves out tov_core_exit.
    loaded_ = result >= 0;
    settle();
    return result;
}

void Switch::unload()
{
    // A fault still armed could otherwise strike during the driver's exit.
    sim_faults_clear();
    // The flag is cleared in the same step, so TearDown does not exit the driver again after a
    // test that has unloaded it.
    if (std::exchange(loaded_, false))
        tov_core_exit();
}

void Switch::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(power_on());
    ASSERT_EQ(load(), 0) << debug_log();
    // Takes the lines of the start, so that a test's first call returns only what came later.
    debug_log();
}

void Switch::TearDown()
{
    unload();
    // Hooks and files must be gone through the driver's unload alone; the names further down are
    // compared once the simulator has ended too.
    EXPECT_EQ(os_host::hook_count(), 0u);
    EXPECT_EQ(os_host::open_file_count(), 0u);

    tov_sim_exit();
    EXPECT_THAT(os_host::thread_names(), testing::IsEmpty());
    EXPECT_THAT(os_host::proc_names(), testing::IsEmpty());
    EXPECT_THAT(os_host::device_names(), testing::IsEmpty());
    EXPECT_THAT(os_host::net_names(), testing::IsEmpty());
    EXPECT_EQ(sim_complaints_ret(), 0u) << kernel_log();
}

void PrintTo(const Board &board, std::ostream *out)
{
    *out << board.chip << (board.wiring == SIM_BOARD_OFFSET ? "_offset" : "");
}

const Model &model(const char *chip)
{
    // clang-format off
    static constexpr Model models[] = {
        //      strict  port ingress  port egress  port storm  chip storm  chip queue
        {"X1A", true,   false,        false,       false,      false,      true},
        {"X1B", true,   false,        false,       false,      false,      true},
        {"X2A", false,  true,         false,       true,       false,      true},
        {"X2B", false,  true,         false,       true,       false,      true},
        {"X3A", true,   false,        true,        false,      true,       true},
        {"X3B", true,   true,         true,        false,      false,      false},
    };
    // clang-format on
    auto found = std::ranges::find_if(models, [&](const Model &row) { return !strcmp(row.chip, chip); });

    EXPECT_NE(found, std::end(models)) << "no row for " << chip;
    // An unknown chip has failed the test above, but the caller still gets a valid reference.
    return found == std::end(models) ? models[0] : *found;
}

std::string proc(const std::string &path)
{
    std::optional<std::string> text = os_host::proc_read(path);

    EXPECT_TRUE(text) << "there is no /proc/" << path;
    return text.value_or("");
}

void system_ready()
{
    EXPECT_EQ(kel_sys_status_set(KEL_SYS_STATUS_READY), SYS_ERR_OK);
    settle();
}

std::vector<Message> messages(std::optional<tov_msg_id_t> id)
{
    std::vector<Message> taken;

    for (Message message; sim_message_read(&message);)
        if (!id || message.id == *id)
            taken.push_back(message);
    return taken;
}

std::string debug_log()
{
    // Kept for the whole process, so reading goes on where the last call stopped, even in another
    // test. A number for which no line can be had is passed over.
    static u32 next;
    std::string text;

    for (sys_dbg_line_t line; next < sim_debug_lines_ret(); next++) {
        if (sim_debug_line_get(next, &line)) {
            text += line.text;
            text += text.ends_with('\n') ? "" : "\n";
        }
    }
    return text;
}

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;

    // The search resumes behind each match, so overlaps count once: "aa" is found once in "aaa".
    // An empty part must not be passed, as the position would never move.
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        count++;
    return count;
}

testing::AssertionResult started_fully(const std::string &log)
{
    // The line must stand there exactly once, so the log should cover a single load.
    if (occurrences(log, "Init TOV Core Driver Module....OK") != 1 || occurrences(log, "FAILED") != 0)
        return testing::AssertionFailure() << "the chip side's start failed";
    return testing::AssertionSuccess();
}

sys_logic_portmask_t ports(std::initializer_list<u32> lports)
{
    sys_logic_portmask_t mask{};

    for (u32 lport : lports)
        mask.set(lport);
    return mask;
}

u32 chip_port(u32 lport)
{
    return sim_board.ports[lport].chipPort;
}

sys_physic_portmask_t chip_ports(std::initializer_list<u32> lports)
{
    sys_physic_portmask_t mask{};

    for (u32 lport : lports)
        mask.set(chip_port(lport));
    return mask;
}

u32 cpu_port()
{
    return sim_board.device.cpuPort;
}
