// The arbitration of spanning-tree states.
#include <random>

#include "plat/kel/port/kel_port.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

// Three protocols store wishes for a port's spanning-tree state, and the driver gives the chip the
// lowest of them but never less than 1. The tests drive kel_port_state_set and compare the chip,
// the stored wishes and the state noted as applied. STP and ZERF wish for a trunk as a whole, LACP
// for a single member.
constexpr u32 STP = KEL_PORT_PROTO_STP, LACP = KEL_PORT_PROTO_LACP, ZERF = KEL_PORT_PROTO_ZERF;
constexpr u32 MSTI = 15;

// Reads back a stored wish, which may differ from what the chip holds. With KEL_PORT_PROTO_APPLIED
// it reads the state that the driver noted as written.
u32 cell(u32 proto, u32 lport, u32 msti = MSTI)
{
    return ask(TOV_PORT_STATE_GET, tov_port_ioctl_t{.stp = {proto, lport, 0, msti}}).stp.state;
}

using PortState = Switch;

TEST_F(PortState, ChipGetsTheMostRestrictiveWishAndOnlyWhenThatChanges)
{
    // The steps build on each other, since a wish stays until its protocol replaces it. In the
    // fourth, STP goes back to 3 while ZERF still wishes 1, so the chip stays at 1 and nothing is
    // written. A wish of 0 is stored as 0 but reaches the chip as 1, and a wish of 5 leaves the
    // decision to the other two, which are at 3.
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
        // Instance 0 gets no wish here, so a write that strayed from MSTI would show.
        EXPECT_EQ(port_stp_state(4, 0), KEL_PORT_STATE_FORWARDING);
    }
}

TEST_F(PortState, TrunkMembersObeyAllWishesAlsoAfterAFailedWriteIsRetried)
{
    const u32 members[] = {1, 2, 3};
    // The model that the driver is checked against, by protocol and port. STP and ZERF have an
    // entry for the trunk, LACP one for each member.
    std::map<std::pair<u32, u32>, u32> wishes = {{{STP, trunk(0)}, 3}, {{ZERF, trunk(0)}, 3}};
    // Default-seeded, so the sequence is the same in each run and a failing round can be repeated.
    std::minstd_rand random;

    static_trunk(0, {1, 2, 3});
    for (u32 member : members)
        wishes[{LACP, member}] = 3;

    for (int round = 0; round < 300; round++) {
        // The draw is used as the protocol itself, so the three constants must have the values 0
        // to 2. Half of the wishes are 3 outright: all three that bear on a member are then 3
        // about once in 8 rounds, against once in 64 with an even draw.
        u32 proto = random() % 3, wish = random() % 2 ? 3 : random() % 3;
        u32 lport = proto == LACP ? members[random() % 3] : trunk(0);

        wishes[{proto, lport}] = wish;
        // The fault hits one of the first four writes. A set that makes fewer writes than that
        // never meets it and returns OK at once.
        fail("qon_stp_mstpState_set", {.on_call = u32(1 + random() % 4), .code = QON_ERR_TIMEOUT});
        sys_err_t result = kel_port_state_set(proto, lport, wish, MSTI);
        // A fault that was not met must not survive into the retry or the next round.
        sim_faults_clear();
        // After a timeout some members may hold the new state and others the old one. Repeating
        // the same wish has to finish the rest, although that wish may already be stored.
        if (result == SYS_ERR_TIMEOUT)
            result = kel_port_state_set(proto, lport, wish, MSTI);
        ASSERT_EQ(result, SYS_ERR_OK);

        for (u32 member : members) {
            // Members of one trunk can differ through LACP alone: with STP 3, ZERF 2 and an LACP
            // wish of 0 for port 2, port 2 gets 1 while the others, at LACP 3, get 2.
            u32 lowest = std::min({wishes[{STP, trunk(0)}], wishes[{ZERF, trunk(0)}], wishes[{LACP, member}]});

            ASSERT_EQ(port_stp_state(member, MSTI), std::max(lowest, 1u)) << "round " << round << ", port " << member;
            ASSERT_EQ(cell(KEL_PORT_PROTO_APPLIED, member), port_stp_state(member, MSTI)) << "round " << round;
        }
    }
    EXPECT_THAT(proc("stp"), Not(HasSubstr("*ERROR*")));
}

// Trunk 0 of ports 1 and 2 has wishes of its own in three instances, and so has port 5, which joins and leaves it.
class PortStateTrunk : public SwitchOn {
protected:
    static constexpr u32 JOINER = 5;
    // Inside the trunk the trunk's STP wish replaces the joiner's own, while its LACP wish stays
    // in force. In instance 3 the joiner alone blocks, but learns as a member, so joining can also
    // loosen a state. In instance 7 its LACP wish keeps it learning either way.
    static constexpr struct {
        u32 msti, trunkStp, ownStp, ownLacp;
        u32 inTrunk, alone; // what the chip holds for the joiner
    } WISHES[] = {
        {0, KEL_PORT_STATE_BLOCKING, KEL_PORT_STATE_FORWARDING, KEL_PORT_STATE_FORWARDING, KEL_PORT_STATE_BLOCKING,
         KEL_PORT_STATE_FORWARDING},
        {3, KEL_PORT_STATE_LEARNING, KEL_PORT_STATE_BLOCKING, KEL_PORT_STATE_FORWARDING, KEL_PORT_STATE_LEARNING,
         KEL_PORT_STATE_BLOCKING},
        {7, KEL_PORT_STATE_FORWARDING, KEL_PORT_STATE_FORWARDING, KEL_PORT_STATE_LEARNING, KEL_PORT_STATE_LEARNING,
         KEL_PORT_STATE_LEARNING},
    };

    // The trunk must have been formed and the joiner still be outside it, as both tests see to.
    // The wishes stay stored through later joins and leaves.
    static void wish_all()
    {
        for (const auto &w : WISHES) {
            EXPECT_EQ(kel_port_state_set(STP, trunk(0), w.trunkStp, w.msti), SYS_ERR_OK);
            EXPECT_EQ(kel_port_state_set(STP, JOINER, w.ownStp, w.msti), SYS_ERR_OK);
            EXPECT_EQ(kel_port_state_set(LACP, JOINER, w.ownLacp, w.msti), SYS_ERR_OK);
        }
    }

    // The chip and the applied state, which the driver compares with the next wish, agree.
    static void expect_joiner(bool inTrunk)
    {
        for (const auto &w : WISHES) {
            EXPECT_EQ(port_stp_state(JOINER, w.msti), inTrunk ? w.inTrunk : w.alone) << "instance " << w.msti;
            EXPECT_EQ(cell(KEL_PORT_PROTO_APPLIED, JOINER, w.msti), port_stp_state(JOINER, w.msti))
                << "instance " << w.msti;
        }
    }
};

RUN_ON(PortStateTrunk, EACH_FAMILY);

TEST_P(PortStateTrunk, JoinerTakesTheTrunksStatesAndLeaverGetsItsOwnBack)
{
    const struct {
        const char *kind;
        void (*form)();
        void (*join)();
        void (*leave)();
    } kinds[] = {
        {"static",
         [] {
             static_trunk(0, {1, 2});
         },
         [] {
             static_trunk(0, {1, 2, JOINER});
         },
         [] {
             static_trunk(0, {1, 2});
         }},
        {"lacp",
         [] {
             lacp_trunk(0, {1, 2});
             // Port 2 stays a candidate that has not joined; the wishes given to the trunk must
             // work with one actual member.
             lacp_join(0, 1);
         },
         [] {
             lacp_trunk(0, {1, 2, JOINER});
             lacp_join(0, JOINER);
         },
         [] {
             // The port leaves before it is taken off the candidates, the reverse of the order at
             // the join.
             lacp_leave(0, JOINER);
             lacp_trunk(0, {1, 2});
         }},
        {"the trunk goes",
         [] {
             static_trunk(0, {1, 2});
         },
         [] {
             static_trunk(0, {1, 2, JOINER});
         },
         [] { ask(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {0}}); }},
    };

    for (const auto &[kind, form, join, leave] : kinds) {
        SCOPED_TRACE(kind);
        form();
        wish_all();
        // The trunk's wishes must not touch a port that is not in it yet.
        expect_joiner(false);

        join();
        expect_joiner(true);
        leave();
        expect_joiner(false);
        // Takes out the members that are left, so that the next kind forms trunk 0 from nothing.
        static_trunk(0, {});
    }
    EXPECT_THAT(proc("stp"), Not(HasSubstr("*ERROR*")));
}

// The trunk's protocol has no reason to ask again, so whatever comes next finishes it.
TEST_P(PortStateTrunk, StateThatTheChipRefusedAtAJoinOrLeaveIsWrittenAtTheNextStateSet)
{
    static_trunk(0, {1, 2});
    wish_all();

    // Joining comes first, because the second pass needs the joiner as a member.
    for (bool joining : {true, false}) {
        SCOPED_TRACE(joining ? "join" : "leave");
        // The fault lasts until it is cleared, so repeated tries within the change cannot get
        // through either.
        fail("qon_stp_mstpState_set", {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER});
        // Both arms name their type because a bare braced list cannot be an operand of the
        // conditional operator.
        static_trunk(0, joining ? std::initializer_list<u32>{1, 2, JOINER} : std::initializer_list<u32>{1, 2});
        sim_faults_clear();
        // Proves that the fault left work undone. Instance 0 serves for this as its two states
        // differ, forwarding alone and blocking in the trunk; instance 7 would look the same
        // either way.
        EXPECT_EQ(port_stp_state(JOINER, WISHES[0].msti), joining ? WISHES[0].alone : WISHES[0].inTrunk);

        // Neither port 9 nor this instance concerns the joiner, so a change of the joiner's states
        // can come only from the work still owed.
        EXPECT_EQ(kel_port_state_set(ZERF, 9, KEL_PORT_STATE_FORWARDING, MSTI), SYS_ERR_OK);
        expect_joiner(joining);
    }
    EXPECT_THAT(proc("stp"), Not(HasSubstr("*ERROR*")));
}

} // namespace
