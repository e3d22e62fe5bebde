#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/nic/kel_nic.h"
#include "tests/support/l2.h"
#include "tests/support/port.h"
#include "tests/support/psecure.h"
#include "tests/support/trunk.h"

namespace {

constexpr u32 AUTH = KEL_L2_LIMIT_AUTH, PSECURE = KEL_L2_LIMIT_PSECURE;

// What the two modules have received since the last call of heard(): "psecure:2<1" for a move from port 1 to port 2.
std::string received;
kel_nic_action_t verdict = KEL_NIC_ACTION_TAKE;

template <u32 Module> sys_err_t receive(drv_nic_pkt_t *packet, void *)
{
    received += (Module == AUTH ? "auth:" : "psecure:") + std::to_string(packet->rx.port);
    if (packet->reason & DRV_NIC_REASON_PORT_MOVE)
        received += "<" + std::to_string(packet->rx.movePort);
    return kel_nic_pkt_free(packet);
}

kel_nic_action_t classify(drv_nic_pkt_t *, void *)
{
    return verdict;
}

constexpr kel_nic_handler_t handlers[] = {{.receive = receive<AUTH>, .classify = classify},
                                          {.receive = receive<PSECURE>, .classify = classify}};

class LearningLimit : public SwitchOn {
protected:
    void SetUp() override
    {
        SwitchOn::SetUp();
        for (u32 module : {AUTH, PSECURE})
            ASSERT_EQ(kel_l2_limit_handler_register(module, &handlers[module]), SYS_ERR_OK);
    }

    static void take(u32 module, u32 lport, u32 limit, u32 exceed, u32 move)
    {
        EXPECT_EQ(kel_l2_limit_portCtrl_set(module, lport, SYS_ENABLED), SYS_ERR_OK);
        EXPECT_EQ(kel_l2_limit_portLimitNum_set(module, lport, limit), SYS_ERR_OK);
        EXPECT_EQ(kel_l2_limit_portExceedAction_set(module, lport, exceed), SYS_ERR_OK);
        EXPECT_EQ(kel_l2_limit_portMoveAction_set(module, lport, move), SYS_ERR_OK);
        EXPECT_EQ(kel_l2_limit_portEnable_set(module, lport, SYS_ENABLED), SYS_ERR_OK);
    }

    // A port's line in /proc, behind its number.
    static std::string shown(u32 lport)
    {
        std::istringstream text(proc("l2/limit"));
        std::string line;

        for (u32 skipped = 0; skipped <= lport + 2; skipped++)
            std::getline(text, line);
        return line.substr(4);
    }

    static std::string heard() { return std::exchange(received, ""); }
};
RUN_ON(LearningLimit, EACH_FAMILY);

TEST_P(LearningLimit, AuthenticationTakesAPortFromPortSecurityAndGivesItBack)
{
    EXPECT_THAT(proc("l2/limit"), testing::StartsWith("LP  Module  LimNum Exceed   Move     StaMove\n"
                                                      "--- ------- ------ -------- -------- --------\n"
                                                      "0   N/A     -      fwd      fwd      trap     \n"));
    take(PSECURE, 25, 3, QON_L2_ACTION_DROP, QON_L2_ACTION_FORWARD);
    EXPECT_EQ(shown(25), "psecure 3      drop     fwd      trap     ");
    EXPECT_EQ(sim_l2.limit.at(chip_port(25)), 3u);

    take(AUTH, 25, 0, QON_L2_ACTION_TRAP, QON_L2_ACTION_TRAP);
    take(PSECURE, 25, 5, QON_L2_ACTION_COPY, QON_L2_ACTION_DROP);
    kel_l2_limit_staticPortMoveAction_set(PSECURE, 25, QON_L2_ACTION_DROP);
    EXPECT_EQ(shown(25), "authmgr 0      trap     trap     trap     ");

    kel_l2_limit_portCtrl_set(AUTH, 25, SYS_DISABLED);
    EXPECT_EQ(shown(25), "psecure 5      copy     drop     trap     ");

    // A module that does not control the port only has the owner's value written again.
    kel_l2_limit_portLimitNum_set(AUTH, 25, 9);
    kel_l2_limit_portCtrl_set(PSECURE, 25, SYS_DISABLED);
    EXPECT_EQ(shown(25), "N/A     5      copy     drop     trap     ");
    EXPECT_EQ(shown(24), "N/A     -      fwd      fwd      trap     ");
}

TEST_P(LearningLimit, OnAFreePortEverySetterReachesTheChip)
{
    kel_l2_limit_portLimitNum_set(PSECURE, 1, 7);
    kel_l2_limit_staticPortMoveAction_set(AUTH, 1, QON_L2_ACTION_DROP);
    EXPECT_EQ(shown(1), sim_board.is_jut() ? "N/A     7      fwd      fwd      trap     "
                                           : "N/A     7      fwd      fwd      drop     ");

    kel_l2_limit_portEnable_set(PSECURE, 1, SYS_DISABLED);
    EXPECT_EQ(sim_l2.limit.at(chip_port(1)), QON_L2_NO_LIMIT);
}

// A chip that an earlier load of the driver left with a port held to one address, which no module controls now.
class LearningLimitAfterAnEarlierLoad : public SwitchOn {
    void prepare() override
    {
        const u32 port = chip_port(LIMITED);

        sim_l2.limit.at(port) = 1;
        sim_l2.exceedAction.at(port) = QON_L2_ACTION_DROP;
        sim_l2.moveAction.at(port) = QON_L2_ACTION_TRAP;
    }

protected:
    static constexpr u32 LIMITED = 3;
};
RUN_ON(LearningLimitAfterAnEarlierLoad, EACH_FAMILY);

TEST_P(LearningLimitAfterAnEarlierLoad, APortStartsAsAFirstLoadHasIt)
{
    EXPECT_EQ(limit_row(LIMITED), "N/A - fwd fwd");
    for (u16 host = 1; host <= 2; host++)
        EXPECT_EQ(learn(LIMITED, host_mac(host)), QON_L2_ACTION_FORWARD) << host;
}

TEST_P(LearningLimit, ATrunkIsWrittenMemberByMemberUpToTheFirstFailure)
{
    auto limits = [] { return std::pair(sim_l2.limit.at(chip_port(5)), sim_l2.limit.at(chip_port(6))); };
    static_trunk(0, {5, 6});

    EXPECT_EQ(kel_l2_limit_portLimitNum_set(AUTH, trunk(0), 4), SYS_ERR_OK);
    EXPECT_EQ(kel_l2_limit_portLimitNum_set(AUTH, 5, 9), SYS_ERR_OK);
    EXPECT_EQ(limits(), std::pair(4u, 4u));

    fail("qon_l2_limitLearningNum_set", {.on_call = 2, .code = QON_ERR_OUT_OF_RANGE});
    EXPECT_EQ(kel_l2_limit_portLimitNum_set(AUTH, trunk(0), 8), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(limits(), std::pair(8u, 4u));
}

// A port that joins a trunk learns as its trunk does; one that leaves gets back what was set for itself, or what the
// chip had at start where nothing was.
TEST_P(LearningLimit, TrunkMembersTakeTheTrunksControlsAndGetTheirOwnBackWhenTheyLeave)
{
    using Controls = std::array<u32, 4>; // limit, exceed, move, static move
    const auto controls = [](u32 lport) {
        const u32 port = chip_port(lport);
        return Controls{sim_l2.limit.at(port), sim_l2.exceedAction.at(port), sim_l2.moveAction.at(port),
                        sim_board.is_jut() ? sim_l2.jutStaticMoveAction.at() : sim_l2.hovStaticMoveAction.at(port)};
    };
    // Jut chips have one static move action for all ports, which stays at trap.
    const auto staticMove = [](u32 action) { return sim_board.is_jut() ? QON_L2_ACTION_TRAP : action; };
    constexpr u32 FWD = QON_L2_ACTION_FORWARD, DROP = QON_L2_ACTION_DROP, TRAP = QON_L2_ACTION_TRAP,
                  COPY = QON_L2_ACTION_COPY;

    take(PSECURE, 5, 3, DROP, FWD);
    kel_l2_limit_staticPortMoveAction_set(PSECURE, 5, DROP);
    take(PSECURE, 9, 2, COPY, DROP);
    take(PSECURE, trunk(0), 4, TRAP, TRAP);
    kel_l2_limit_staticPortMoveAction_set(PSECURE, trunk(0), FWD);
    take(AUTH, trunk(1), 6, DROP, COPY);
    const Controls own9{2, COPY, DROP, TRAP}, atStart{QON_L2_NO_LIMIT, FWD, FWD, TRAP};
    EXPECT_EQ(controls(5), (Controls{3, DROP, FWD, staticMove(DROP)}));
    EXPECT_EQ(controls(9), own9);

    static_trunk(0, {5, 7});
    lacp_trunk(1, {9});
    struct {
        u32 lport;
        Controls expected;
    } joined[] = {{5, {4, TRAP, TRAP, staticMove(FWD)}},
                  {7, {4, TRAP, TRAP, staticMove(FWD)}},
                  {9, {6, DROP, COPY, TRAP}},
                  {8, atStart}};
    for (auto [lport, expected] : joined)
        EXPECT_EQ(controls(lport), expected) << lport;

    // What is set for a member is kept for when it leaves.
    EXPECT_EQ(kel_l2_limit_portLimitNum_set(PSECURE, 5, 8), SYS_ERR_OK);
    EXPECT_EQ(controls(5)[0], 4u);
    lacp_join(1, 9);
    EXPECT_EQ(controls(9), joined[2].expected);

    static_trunk(0, {7});
    lacp_trunk(1, {});
    struct {
        u32 lport;
        Controls expected;
    } left[] = {{5, {8, DROP, FWD, staticMove(DROP)}}, {7, joined[1].expected}, {9, own9}};
    for (auto [lport, expected] : left)
        EXPECT_EQ(controls(lport), expected) << lport;

    static_trunk(0, {});
    EXPECT_EQ(controls(7), atStart);
    EXPECT_EQ(controls(5), left[0].expected);
}

// Nobody hears of a trunk observer's failure: a control that the chip refuses for one member must not keep that
// member's other controls, or the other members, from following.
TEST_P(LearningLimit, ARefusedWriteLeavesTheOtherMembersAndControlsFollowing)
{
    using Controls = std::array<u32, 3>; // limit, exceed, move
    const auto controls = [](u32 lport) {
        const u32 port = chip_port(lport);
        return Controls{sim_l2.limit.at(port), sim_l2.exceedAction.at(port), sim_l2.moveAction.at(port)};
    };
    constexpr u32 FWD = QON_L2_ACTION_FORWARD, DROP = QON_L2_ACTION_DROP, TRAP = QON_L2_ACTION_TRAP;
    const Controls ofTrunk{4, TRAP, DROP}, atStart{QON_L2_NO_LIMIT, FWD, FWD};

    take(PSECURE, trunk(0), 4, TRAP, DROP);
    take(PSECURE, 6, 2, DROP, TRAP);

    // The members are written in the order of their numbers, each from its limit on.
    const struct {
        std::initializer_list<u32> members;
        u32 refused;          // this many limits into the change
        Controls expected[3]; // of ports 5, 6 and 7
    } steps[] = {
        {{5, 6, 7}, 1, {{QON_L2_NO_LIMIT, TRAP, DROP}, ofTrunk, ofTrunk}},
        {{}, 2, {atStart, {4, DROP, TRAP}, atStart}},
    };
    for (const auto &[members, refused, expected] : steps) {
        SCOPED_TRACE(members.size());
        fail("qon_l2_limitLearningNum_set", {.on_call = refused, .code = QON_ERR_TIMEOUT});
        static_trunk(0, members);
        for (u32 lport : {5, 6, 7})
            EXPECT_EQ(controls(lport), expected[lport - 5]) << lport;
    }
}

TEST_P(LearningLimit, ModulesAndPortsAreBounded)
{
    for (auto set : {kel_l2_limit_portCtrl_set, kel_l2_limit_portEnable_set}) {
        EXPECT_EQ(set(KEL_L2_LIMIT_MODULES, 0, SYS_ENABLED), SYS_ERR_INPUT);
        EXPECT_EQ(set(PSECURE, SYS_MAX_LOGIC_PORTS, SYS_ENABLED), SYS_ERR_PORT_ID);
    }
    EXPECT_EQ(kel_l2_limit_handler_register(KEL_L2_LIMIT_MODULES, &handlers[AUTH]), SYS_ERR_INPUT);
}

TEST_P(LearningLimit, AFrameOverTheLimitGoesToTheFirstModuleOfItsPortThatHasAHandler)
{
    link_up({1, 2});
    take(PSECURE, 1, 1, QON_L2_ACTION_TRAP, QON_L2_ACTION_FORWARD);
    frame_from(1, host_mac(1));
    receive_frame(2, Frame{}, {DRV_NIC_REASON_LEARN_LIMIT});
    EXPECT_EQ(heard(), "");

    frame_from(1, host_mac(2));
    EXPECT_EQ(heard(), "psecure:1");
    kel_l2_limit_portCtrl_set(AUTH, 1, SYS_ENABLED);
    frame_from(1, host_mac(2));
    EXPECT_EQ(heard(), "auth:1");
    kel_l2_limit_handler_register(AUTH, nullptr);
    frame_from(1, host_mac(2));
    EXPECT_EQ(heard(), "psecure:1");

    verdict = KEL_NIC_ACTION_DROP;
    frame_from(1, host_mac(2));
    EXPECT_EQ(heard(), "");

    // The module lets go of the port while the frame is queued.
    verdict = KEL_NIC_ACTION_TAKE;
    trap_frame(1, Frame{}, {DRV_NIC_REASON_LEARN_LIMIT});
    settle();
    EXPECT_EQ(sim_nic_packets_ret(), 1u);
    kel_l2_limit_portCtrl_set(PSECURE, 1, SYS_DISABLED);
    advance(HANDLER_LATENCY);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(sim_nic_packets_ret(), 0u);
}

TEST_P(LearningLimit, AMoveGoesToTheModuleOfThePortWhereTheAddressIsKnown)
{
    link_up({1, 2, 3});
    take(PSECURE, 1, 9, QON_L2_ACTION_FORWARD, QON_L2_ACTION_TRAP);
    take(AUTH, 2, 9, QON_L2_ACTION_FORWARD, QON_L2_ACTION_TRAP);
    learn(1, host_mac(1), 20);
    ASSERT_EQ(mac_add(mac_entry(host_mac(2), 2, KEL_L2_TYPE_AUTHENTICATED)), SYS_ERR_OK);
    ASSERT_EQ(mac_add(mac_entry(host_mac(3), 3, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);

    frame_from(2, host_mac(1), 20);
    EXPECT_EQ(heard(), "psecure:2<1");
    frame_from(3, host_mac(2));
    EXPECT_EQ(heard(), "auth:3<2");
    EXPECT_EQ(frame_from(1, host_mac(3)), QON_L2_ACTION_TRAP);
    EXPECT_EQ(heard(), "");

    // Only jut chips say where an address was; on the others it must be in the table, and on a port that exists.
    ASSERT_EQ(mac_add(mac_entry(host_mac(4), 256 + 1, KEL_L2_TYPE_SYSTEM)), SYS_ERR_OK);
    for (u16 host : {4, 5}) {
        receive_frame(3, Frame{.smac = host_mac(host)}, {.reason = DRV_NIC_REASON_PORT_MOVE, .movePort = 1});
        EXPECT_EQ(heard(), sim_board.is_jut() ? "psecure:3<1" : "");
    }

    // A chip port that the board does not use.
    sim_nic_rx_t stray{{.port = chip_port(3), .reason = DRV_NIC_REASON_PORT_MOVE, .movePort = 40}, 60};
    EXPECT_TRUE(sim_nic_inject(&stray));
    advance(2 * HANDLER_LATENCY);
    EXPECT_EQ(heard(), "");
}

} // namespace
