/*
 * Has ioctl commands, LLDP data, LED switching, the proc view and the moving clock share a serial
 * line to the PoE controller that sometimes stays silent. Port 0 carries the values that are
 * checked, and the disturbing steps are kept off its class and counters. At the end no exchanges
 * may have interleaved and each overload must have been counted once.
 */
#include "tests/support/poe.h"

#include "plat/linux/board/poe/poe.h"

namespace {

class PoeConcurrency : public Switch {};

TEST_F(PoeConcurrency, CommandsAndBothThreadsShareANoisyLineWithoutLosingACount)
{
    constexpr u32 ROUNDS = 60;

    system_ready();
    poe_set(TOV_POE_LIMITMODE_SET, POE_LIMIT_CLASS);
    poe_set(TOV_POE_THRESHOLD_SET, 1);
    poe_plug(0, POE_CLASS_4, 9000);
    poe_noise({.kind = SIM_POE_SILENT, .times = SIM_FOREVER, .every = 41});

    auto repeat = [](std::function<void(u32)> step) {
        // The step is copied, as the returned function outlives this call.
        return [step] {
            for (u32 round = 0; round < ROUNDS; round++)
                step(round);
        };
    };
    os_host::run_in_parallel({
        repeat([](u32) {
            sim_poe_count(0, SIM_POE_OVERLOADS, 1);
            EXPECT_EQ(poe_get(TOV_POE_PORTSTATUS_GET, {0}).portStatus.port[0].pdClass, POE_CLASS_4);
        }),
        repeat([](u32 round) {
            // Goes round ports 1 to 8 and so never replugs port 0, whose class the first thread
            // checks.
            poe_plug(1 + round % 8, POE_CLASS_1, 1000);
            EXPECT_EQ(board_lldp_poePortL2Data_set(0, 100 + round, 1, 1, 1, 1), SYS_ERR_OK);
        }),
        repeat([](u32 round) {
            EXPECT_EQ(poe_set(TOV_POE_ENABLE_SET, round % 2), SYS_ERR_OK);
            EXPECT_EQ(board_poe_ledMode_switch(round % 2), SYS_ERR_OK);
            // Clears port 1, not port 0, whose total is checked at the end.
            poe_get(TOV_POE_PORTADMINSTATSCLEAR_SET, {1});
            poe_get(TOV_POE_PORTPOWERSTATUS_GET, {0, 1});
            proc("poe");
            os_host::tick(1s);
        }),
    });
    advance(20s);

    EXPECT_EQ(sim_poe.interleaved, 0);
    EXPECT_EQ(poe_get(TOV_POE_PORTADMINSTATS_GET, {0}).portStats.port[0].counter[SIM_POE_OVERLOADS], ROUNDS);
}

} // namespace
