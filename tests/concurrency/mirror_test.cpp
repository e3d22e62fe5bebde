/*
 * Mirrors to a trunk while three threads flap its member links, empty and refill it, and switch
 * the egress mode. Once things settle, the chip's mirror entry must show both the surviving member
 * port and the last mode written.
 */
#include <tov/mirror.h>

#include "sim/chip/link.h"
#include "sim/chip/mirror.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

using MirrorUnderLinkChanges = Switch;

constexpr u32 ROUNDS = 200;

TEST_F(MirrorUnderLinkChanges, RewritesLoseNoSetting)
{
    const kel_mirror_group_t group{.type = KEL_MIRROR_TYPE_LOCAL, .dstLport = trunk(0)};

    static_trunk(0, {4, 5});
    ask(TOV_MIRROR_GROUP_SET, tov_mirror_ioctl_t{.group = group});
    os_host::run_in_parallel({
        [] {
            for (u32 i = 0; i < ROUNDS; i++) {
                // Rounds 0 and 1 take ports 4 and 5 down, rounds 2 and 3 bring them up. Rounds 198
                // and 199 leave both up.
                sim_link_set(chip_port(4 + i % 2), i / 2 % 2);
                os_host::tick(1ms);
            }
        },
        [] {
            for (u32 i = 0; i < ROUNDS / 10; i++) {
                static_trunk(0, {});
                static_trunk(0, {4, 5});
            }
        },
        [] {
            for (u32 i = 0; i < ROUNDS; i++) {
                ask(TOV_MIRROR_EGRMODE_SET, tov_mirror_ioctl_t{.dstLport = trunk(0), .egrMode = i % 2});
                // No other thread writes the mode, so a different value here means that a rewrite
                // lost it.
                EXPECT_EQ(ask(TOV_MIRROR_GROUP_GET, tov_mirror_ioctl_t{}).group.egrMode, i % 2);
            }
        },
    });

    settle();
    link_down(4);
    EXPECT_EQ(sim_mirror.entry.at(0).dstPort, chip_port(5));
    // Round 199 wrote mode 1 last.
    EXPECT_EQ(sim_mirror.entry.at(0).egrMode, KEL_MIRROR_EGR_MIRRORED_ONLY);
}

} // namespace
