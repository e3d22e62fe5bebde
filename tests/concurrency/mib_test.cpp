/*
 * Races a thread that sets and clears a port's packet counter against one that reads it while the
 * clock moves on.
 */
#include "tests/support/mib.h"

namespace {

using MibUnderClears = Switch;

constexpr u32 ROUNDS = 200;
constexpr u64 COUNT = 1000;

TEST_F(MibUnderClears, NeitherThePassNorAReaderSeesAFalseWrap)
{
    os_host::run_in_parallel({
        [] {
            for (u32 i = 0; i < ROUNDS; i++) {
                set_count(chip_port(0), QON_STAT_IN_UCAST, COUNT);
                ask(TOV_MIB_CNTR_CLR, tov_mib_ioctl_t{0});
                ASSERT_EQ(counter(TOV_MIB_IFHCINUCASTPKTS_GET, 0), 0);
            }
        },
        [] {
            for (u32 i = 0; i < ROUNDS; i++) {
                if (i % 20 == 0)
                    os_host::tick(30s);
                // Taking the drop to zero for a counter wrap would add a huge amount, so it would
                // show as a reading above COUNT.
                ASSERT_LE(counter(TOV_MIB_IFHCINUCASTPKTS_GET, 0), COUNT);
            }
        },
    });
}

} // namespace
