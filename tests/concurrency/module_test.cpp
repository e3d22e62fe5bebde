// The whole module at once, for the sanitizers and the lock-order check to judge. --gtest_random_seed picks other
// steps.
#include <random>

#include "plat/kel/auth/kel_auth.h"
#include "sim/chip/l2.h"
#include "sim/chip/link.h"
#include "tests/support/groups.h"
#include "tests/support/packet.h"
#include "tests/support/trunk.h"

namespace {

using Random = std::mt19937;

// Few ports, so that the threads meet on them.
constexpr u32 BUSY_PORTS = 6;
constexpr u32 BUSY_TRUNKS = 2;

// Small numbers get past the first checks.
u32 plausible(Random &random)
{
    switch (random() % 8) {
    case 0:
        return trunk(random() % BUSY_TRUNKS);
    case 1:
    case 2:
        return random() % LOGIC_PORTS;
    default:
        return random() % 3;
    }
}

void issue_a_command_of(const Group &group, Random &random)
{
    const std::vector<tov_cmd_t> commands = group.commands();
    std::array<u32, LARGEST_ARGUMENT / sizeof(u32)> argument{};

    std::generate_n(argument.begin(), 1 + random() % 12, [&] { return plausible(random); });
    command(commands[random() % commands.size()], argument);
}

void issue_any_command(Random &random)
{
    issue_a_command_of(GROUPS[random() % GROUPS.size()], random);
}

void read_the_views(Random &random)
{
    std::vector<std::string> paths = os_host::proc_names();

    std::ranges::shuffle(paths, random);
    for (const std::string &path : paths)
        os_host::proc_read(path);
}

void change_a_trunk(Random &random)
{
    const tov_cmd_t cmd = random() % 4 ? TOV_TRUNK_STATICGROUP_SET : TOV_TRUNK_LACPGROUP_SET;
    const u32 id = random() % BUSY_TRUNKS;

    trunk_command(cmd, id, {{u32(random() % (1 << BUSY_PORTS) & random())}});
}

void flap_a_link(Random &random)
{
    const u32 lport = random() % BUSY_PORTS;

    sim_link_set(chip_port(lport), random() % 3 != 0);
}

void receive_a_frame(Random &random)
{
    const Bytes frame = Frame{.smac = host_mac(random() % 64)};
    sim_nic_rx_t rx{{chip_port(random() % BUSY_PORTS), u32(random()), u32(random() % 128)}, u32(frame.size())};

    std::ranges::copy(frame, rx.frame);
    if (random() % 2)
        sim_nic_inject(&rx);
    else
        sim_l2_receive(&rx);
    os_host::net_send("intfm", frame);
}

// Moving the clock lets the module's threads join in, but it also orders the threads and so hides races: do it seldom.
std::function<void()> repeat(u32 times, std::function<void(Random &)> step)
{
    static u32 threads;

    return [=, seed = u32(GTEST_FLAG_GET(random_seed)) << 16 | threads++] {
        Random random(seed);

        for (u32 i = 0; i < times; i++) {
            step(random);
            if (random() % 16 == 0)
                os_host::tick(30ms);
        }
    };
}

class ModuleUnderLoad : public SwitchOn {};

RUN_ON(ModuleUnderLoad, EACH_FAMILY);

TEST_P(ModuleUnderLoad, CommandsViewsTrunksLinksAndFramesMix)
{
    system_ready();
    ASSERT_EQ(kel_auth_init(), SYS_ERR_OK);

    // Races lie mostly within a feature, so each group has its turn with several threads on it.
    for (const Group &group : GROUPS) {
        const auto issue_a_command = [&](Random &random) { issue_a_command_of(group, random); };

        os_host::run_in_parallel({
            repeat(200, issue_a_command),
            repeat(200, issue_a_command),
            repeat(200, issue_a_command),
            repeat(100, issue_any_command),
            repeat(1, read_the_views),
            repeat(10, change_a_trunk),
            repeat(20, flap_a_link),
            repeat(20, receive_a_frame),
        });
    }
}

} // namespace
