#include <random>
#include <thread>

#include <tov/l2.h>
#include <tov/l3.h>
#include <tov/system.h>
#include <tov/trunk.h>
#include <tov/vlan.h>

#include "plat/kel/auth/kel_auth.h"
#include "sim/chip/link.h"
#include "sim/net/nic.h"
#include "tests/support/groups.h"
#include "tests/system/guest.h"

namespace {

using Random = std::mt19937;
using Argument = std::array<u32, LARGEST_ARGUMENT / sizeof(u32)>;

// Runs each step over and over in a process of its own.
void side_by_side(std::chrono::seconds time, const std::vector<std::function<void(Random &)>> &steps)
{
    const auto end = std::chrono::steady_clock::now() + time;
    std::vector<std::function<void()>> jobs;

    for (size_t i = 0; i < steps.size(); i++) {
        jobs.push_back([&, i] {
            for (Random random(i); std::chrono::steady_clock::now() < end;)
                steps[i](random);
        });
    }
    run_in_processes(jobs);
}

// Small numbers get past the first checks.
Argument plausible(Random &random)
{
    Argument argument{};

    for (u32 i = 0; i < 12; i++)
        argument[i] = random() % (random() % 2 ? 3 : 36);
    return argument;
}

// The kernel's own memory lies from 0x80000000, that of modules from 0xC0000000.
bool is_kernel_address(u32 word)
{
    return (word >= 0x80100000 && word < 0x90000000 && word % 4 == 0) || (word >= 0xC0001000 && word < 0xC4000000);
}

void flap_a_link(Random &random)
{
    SIM_CALL(sim_link_set, random() % 8, random() % 2);
    std::this_thread::sleep_for(10ms);
}

void receive_a_frame(Random &random)
{
    sim_nic_rx_t rx{.arrival = {.port = u32(random() % 8), .reason = u32(random()), .aclIndex = u32(random() % 128)},
                    .length = 64};

    std::generate_n(rx.frame, rx.length, [&] { return random(); });
    SIM_CALL(sim_nic_inject, &rx);
    std::this_thread::sleep_for(10ms);
}

void read_a_view(Random &random)
{
    constexpr const char *views[] = {
        "trunk",   "optical",      "psecure",  "storm",     "qos",       "acl_entry",   "acl_block",
        "vlan",    "hosts",        "dos",      "poe",       "stp",       "nt.observer", "mirror/group",
        "l2/info", "l2/mac-ucast", "l2/limit", "auth/info", "rate/info", "rate/port",   "board/env/info"};

    read_file(std::string("/proc/") + views[random() % std::size(views)]);
}

void change_a_trunk(Random &random)
{
    sys_logic_portmask_t members{{u32(random() % 256)}};

    command(TOV_TRUNK_STATICGROUP_SET, tov_trunk_ioctl_t{.group = {u32(random() % 2), u32(&members)}});
}

// Of the switch's features; the board's commands wait for slow devices.
void issue_a_command(Random &random)
{
    const Group &group = GROUPS[random() % GROUPS.size()];
    const std::vector<tov_cmd_t> commands = group.commands();

    if (group.id != TOV_GROUP_POE && group.id != TOV_GROUP_BOARD && group.id != TOV_GROUP_DEBUG &&
        group.id != TOV_GROUP_SYS)
        command(commands[random() % commands.size()], plausible(random));
}

class Stress : public GuestOn {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(GuestOn::SetUp());
        system_ready();
        EXPECT_EQ(SIM_CALL(kel_auth_init), SYS_ERR_OK);
    }
};

RUN_ON(Stress, EACH_FAMILY);

TEST_P(Stress, NoArgumentOfAnyCommandHarmsTheKernelOrShowsItsAddresses)
{
    Random random;
    Argument zeros{}, ones, noise;

    ones.fill(~0u);
    // One of the commands makes its caller unkillable, so they get a process of their own.
    run_in_processes({[&] {
        for (tov_cmd_t cmd = 0; cmd <= TOV_GROUP_END * TOV_GROUP_COMMANDS; cmd++) {
            auto group = std::ranges::find(GROUPS, tov_cmd_group(cmd), &Group::id);
            bool has_argument = group != GROUPS.end() && group->size > 0;

            if (sys_err_t result = command_at(cmd, nullptr); has_argument) {
                EXPECT_EQ(result, -EFAULT) << std::hex << cmd;
            }
            if (!has_argument || !group->has(cmd % TOV_GROUP_COMMANDS))
                continue;

            std::ranges::generate(noise, [&] { return random() & 0x7F7F7F7F; });
            for (Argument argument : {zeros, ones, noise, plausible(random), plausible(random)}) {
                command(cmd, argument);
                EXPECT_EQ(std::ranges::count_if(argument, is_kernel_address), 0) << std::hex << cmd;
            }
        }
    }});
}

TEST_P(Stress, CommandsViewsLinksAndFramesMix)
{
    side_by_side(15s, {issue_a_command, issue_a_command, change_a_trunk, read_a_view, flap_a_link, receive_a_frame});
}

TEST_F(Guest, RandomBytesInTheMappedTablesHarmNothing)
{
    Mapping<sys_l2_db_t> l2("/dev/l2db", sizeof(sys_l2_db_t), PROT_READ | PROT_WRITE);
    Mapping<sys_l3_db_t> l3("/dev/l3db", sizeof(sys_l3_db_t), PROT_READ | PROT_WRITE);
    auto scribble = [](auto &area) {
        return [&area](Random &random) {
            auto *words = reinterpret_cast<volatile u32 *>(&area);
            // Counts and chain heads lie at the start; small numbers make chains that loop.
            words[random() % std::min<size_t>(sizeof(area) / 4, 4 << random() % 20)] = random() >> random() % 32;
        };
    };
    auto use_l2 = [](Random &random) {
        constexpr tov_cmd_t commands[] = {TOV_L2_MAC_ADD, TOV_L2_MAC_ADD, TOV_L2_MAC_SEARCH, TOV_L2_MAC_DEL,
                                          TOV_L2_DB_GEN};
        tov_l2_ioctl_t argument{
            .entry = {1, {2, 0, 0, 0, 0, u8(random())}, {}, u32(random() % 28), KEL_L2_TYPE_STATIC}};
        command(commands[random() % std::size(commands)], argument);
    };
    auto use_l3 = [](Random &random) {
        constexpr tov_cmd_t commands[] = {TOV_L3_INTFIP_ADD, TOV_L3_INTFIP_DEL, TOV_L3_INTFGRATUITOUSARP_SEND};
        command(commands[random() % std::size(commands)], plausible(random));
        read_file("/proc/l2/info");
    };

    ASSERT_TRUE(l2 && l3);
    system_ready();
    side_by_side(8s, {scribble(*l2), scribble(*l3), use_l2, use_l2, use_l3});
}

TEST_F(Guest, TwentyLoadsLeaveNothingBehind)
{
    for (u32 round = 1; round < 20; round++) {
        system_ready();
        ASSERT_NO_FATAL_FAILURE(unload());
        ASSERT_NO_FATAL_FAILURE(load());
    }
}

} // namespace
