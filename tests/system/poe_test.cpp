#include "sim/board/poe.h"

#include <tov/poe.h>

#include "tests/system/guest.h"

namespace {

using Poe = Guest;

// A per-port command for port 0.
tov_poe_ioctl_t ask_port(tov_cmd_t cmd, u32 value = 0)
{
    return ask(cmd, tov_poe_ioctl_t{.ports = {sys_logic_portmask_t::of(0), {value}}});
}

TEST_F(Poe, ProcessesAndBothThreadsShareANoisyLineWithoutLosingACount)
{
    constexpr u32 ROUNDS = 30;
    const sim_poe_noise_t loss{.kind = SIM_POE_SILENT, .times = SIM_FOREVER, .every = 11};
    auto status = [] { return ask_port(TOV_POE_PORTSTATUS_GET).portStatus.port[0]; };
    auto overloads = [] { return ask_port(TOV_POE_PORTADMINSTATS_GET).portStats.port[0].counter[SIM_POE_OVERLOADS]; };
    auto repeat = [](std::function<void(u32)> step) {
        return [step] {
            for (u32 round = 0; round < ROUNDS; round++)
                step(round);
        };
    };

    system_ready();
    ask_port(TOV_POE_PORTADMINENABLE_SET, SYS_ENABLED);
    SIM_CALL(sim_poe_attach, 0, POE_CLASS_4, 9000);
    ASSERT_TRUE(eventually([&] { return status().state == POE_PORT_POWERED; }));

    SIM_CALL(sim_poe_noise_set, &loss);
    run_in_processes({
        repeat([&](u32) {
            SIM_CALL(sim_poe_count, 0, SIM_POE_OVERLOADS, 1);
            EXPECT_EQ(status().pdClass, POE_CLASS_4);
        }),
        repeat([](u32 round) {
            ask_port(TOV_POE_PORTPRIORITY_SET, round % 2 ? POE_PRIORITY_HIGH : POE_PRIORITY_CRITICAL);
            ask_port(TOV_POE_PORTPOWER_GET);
        }),
        repeat([](u32) {
            ask(TOV_POE_POWER_GET, tov_poe_ioctl_t{});
            read_file("/proc/poe");
        }),
    });

    // The module is unloaded with the line still noisy.
    EXPECT_TRUE(eventually([&] { return overloads() == ROUNDS; }, 60s)) << overloads();
    EXPECT_EQ(SIM_CALL(sim_poe_interleaved_ret), 0u);
}

} // namespace
