/*
 * Checks that a mirror session whose destination is a trunk moves to another member in the chip as
 * the members' links come and go.
 */
#include "sim/chip/mirror.h"

#include "sim/chip/link.h"
#include "tests/system/guest.h"

namespace {

using Mirror = Guest;

TEST_F(Mirror, TrunkDestinationFollowsTheLinksOfItsMembers)
{
    constexpr u32 SESSION = 1;
    const kel_mirror_group_t group{
        .type = KEL_MIRROR_TYPE_LOCAL, .dstLport = trunk(0), .igrSrcPortmask = sys_logic_portmask_t::of(1)};
    // The lowest member with a link is expected: 6 while 6 and 9 are up, 4 once it joins them, and
    // 6 again when 4 goes down.
    const struct {
        u32 port;
        bool link;
        u32 chosen;
    } steps[] = {{9, true, 9}, {6, true, 6}, {4, true, 4}, {4, false, 6}, {6, false, 9}};

    system_ready();
    static_trunk(0, {4, 6, 9});
    ask(TOV_MIRROR_GROUP_SET, tov_mirror_ioctl_t{.session = SESSION, .group = group});

    for (auto &step : steps) {
        SIM_CALL(sim_link_set, step.port, step.link);
        ASSERT_TRUE(eventually([&] {
            qon_mirror_entry_t entry{};
            SIM_CALL(sim_mirror_entry_get, SESSION, &entry);
            return entry.enable && entry.dstPort == step.chosen;
        })) << "step "
            << &step - steps;
    }
}

} // namespace
