// The arbitration of spanning-tree states.
#include <random>

#include "plat/kel/port/kel_port.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

constexpr u32 STP = KEL_PORT_PROTO_STP, LACP = KEL_PORT_PROTO_LACP, ZERF = KEL_PORT_PROTO_ZERF;
constexpr u32 MSTI = 15;

class PortState : public Switch {
protected:
    static u32 cell(u32 proto, u32 lport)
    {
        return ask(TOV_PORT_STATE_GET, tov_port_ioctl_t{.stp = {proto, lport, 0, MSTI}}).stp.state;
    }
};

TEST_F(PortState, ChipGetsTheMostRestrictiveWishAndOnlyWhenThatChanges)
{
    struct {
        u32 proto, wish, chip, writes;
    } steps[] = {
        {STP, 3, 3, 0},  {STP, 2, 2, 1},  {ZERF, 1, 1, 1}, {STP, 3, 1, 0}, {ZERF, 3, 3, 1},
        {LACP, 0, 1, 1}, {LACP, 3, 3, 1}, {STP, 0, 1, 1},  {STP, 5, 3, 1},
    };

    for (auto &step : steps) {
        SCOPED_TRACE(&step - steps);
        u32 before = calls("qon_stp_mstpState_set");

        EXPECT_EQ(kel_port_state_set(step.proto, 4, step.wish, MSTI), SYS_ERR_OK);
        EXPECT_EQ(port_stp_state(4, MSTI), step.chip);
        EXPECT_EQ(cell(step.proto, 4), step.wish);
        EXPECT_EQ(cell(KEL_PORT_PROTO_APPLIED, 4), step.chip);
        EXPECT_EQ(calls("qon_stp_mstpState_set") - before, step.writes);
        EXPECT_EQ(port_stp_state(4, 0), KEL_PORT_STATE_FORWARDING);
    }
}

TEST_F(PortState, TrunkMembersObeyAllWishesAlsoAfterAFailedWriteIsRetried)
{
    const u32 members[] = {1, 2, 3};
    std::map<std::pair<u32, u32>, u32> wishes = {{{STP, trunk(0)}, 3}, {{ZERF, trunk(0)}, 3}};
    std::minstd_rand random;

    static_trunk(0, {1, 2, 3});
    for (u32 member : members)
        wishes[{LACP, member}] = 3;

    for (int round = 0; round < 300; round++) {
        u32 proto = random() % 3, wish = random() % 2 ? 3 : random() % 3;
        u32 lport = proto == LACP ? members[random() % 3] : trunk(0);

        wishes[{proto, lport}] = wish;
        fail("qon_stp_mstpState_set", {.on_call = u32(1 + random() % 4), .code = QON_ERR_TIMEOUT});
        sys_err_t result = kel_port_state_set(proto, lport, wish, MSTI);
        sim_faults_clear();
        if (result == SYS_ERR_TIMEOUT)
            result = kel_port_state_set(proto, lport, wish, MSTI);
        ASSERT_EQ(result, SYS_ERR_OK);

        for (u32 member : members) {
            u32 lowest = std::min({wishes[{STP, trunk(0)}], wishes[{ZERF, trunk(0)}], wishes[{LACP, member}]});

            ASSERT_EQ(port_stp_state(member, MSTI), std::max(lowest, 1u)) << "round " << round << ", port " << member;
            ASSERT_EQ(cell(KEL_PORT_PROTO_APPLIED, member), port_stp_state(member, MSTI)) << "round " << round;
        }
    }
    EXPECT_THAT(proc("stp"), Not(HasSubstr("*ERROR*")));
}

} // namespace
