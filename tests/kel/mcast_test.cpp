// Snooping control.
#include "plat/kel/mcast/kel_mcast.h"
#include "plat/kel/nic/kel_nic.h"
#include "sim/chip/l2.h"
#include "sim/chip/mcast.h"
#include "sim/chip/mcast_fwd.h"
#include "sim/chip/vlan.h"
#include "tests/support/packet.h"
#include "tests/support/port.h"
#include "tests/support/reserved.h"

namespace {

constexpr u32 FORWARD = QON_L2_ACTION_FORWARD, DROP = QON_L2_ACTION_DROP, TRAP = QON_L2_ACTION_TRAP;
constexpr u32 IPV4 = QON_L2_MISS_IPV4_MCAST, IPV6 = QON_L2_MISS_IPV6_MCAST, NOT_IP = QON_L2_MISS_MCAST;

using Pair = std::pair<u32, u32>; // IPv4, IPv6

// Tests of this fixture look at one setting from two sides: the driver's getters, and the
// simulated chip's own tables. The helpers hide where a family keeps its miss actions, so that a
// test body can run on each family.
class Mcast : public SwitchOn {
protected:
    // Returns a reference into the simulated chip, so a caller that needs the state from before a
    // call has to copy it first.
    static qon_vlan_profile_t &profile() { return sim_vlan.profile.at(0); }

    static u32 miss_action(u32 type)
    {
        // Jut boards hold one action per frame type in VLAN profile 0, and it covers the whole
        // switch. The type argument picks the field.
        if (sim_board.is_jut())
            return type == IPV4   ? profile().ipmc_bdgLuMisAct
                   : type == IPV6 ? profile().ip6mc_bdgLuMisAct
                                  : profile().l2mc_bdgLuMisAct;

        // Elsewhere each port has an action of its own. Port 0 is the yardstick, and a front port
        // that differs shows that a setter stopped halfway or skipped a port.
        u32 action = sim_l2.missAction.at(chip_port(0), type);
        for (u32 port : sim_board.frontPorts)
            EXPECT_EQ(sim_l2.missAction.at(port, type), action) << "chip port " << port;
        return action;
    }

    // As the getter reports them: the actions asked for.
    static Pair reported_miss_actions()
    {
        // Starts from a value that is no action, so a getter that returns success without writing
        // its result cannot pass by luck.
        Pair reported{~0u, ~0u};

        EXPECT_EQ(kel_mcast_lookupMissAction_get(IPV4, &reported.first), SYS_ERR_OK);
        EXPECT_EQ(kel_mcast_lookupMissAction_get(IPV6, &reported.second), SYS_ERR_OK);
        return reported;
    }

    // As the chip holds them; the getter must agree.
    static Pair miss_actions()
    {
        Pair held{miss_action(IPV4), miss_action(IPV6)};

        EXPECT_EQ(reported_miss_actions(), held);
        return held;
    }

    // Whether the chip drops a frame that its lookup missed while unknown multicast goes to the router ports: bruna
    // by the reserved rule, which looks at the lookup's result; the others by each port's action for a miss.
    static bool drops_missed(u32 type, const sim_acl_frame_t &frame)
    {
        // Reserved rule of the IP version under test. It takes part on both kinds of board: as the
        // rule to hit on jut, and as one that has to stay off elsewhere.
        const u32 rule = type == IPV4 ? ACL_RSV_UNKNOWN_IPV4_DROP : ACL_RSV_UNKNOWN_IPV6_DROP;

        if (sim_board.is_jut())
            return reserved_hit(frame) == rule && fate_of(frame) == Fate::DROP;
        // Boards with per-port miss actions must do without the rule. The frame is not consulted
        // on this path, so the answer holds for the type as a whole.
        EXPECT_EQ(reserved_rule(rule), Fate::OFF);
        return miss_action(type) == DROP;
    }

    // First is the IPv4 mode, second the IPv6 mode. The getter hands out the IPv6 mode for
    // KEL_MCAST_IP_ANY, which is why that constant is asked for here.
    static Pair lookup_modes()
    {
        Pair modes{~0u, ~0u};

        EXPECT_EQ(kel_mcast_lookupMode_get(KEL_MCAST_IP_V4, &modes.first), SYS_ERR_OK);
        EXPECT_EQ(kel_mcast_lookupMode_get(KEL_MCAST_IP_ANY, &modes.second), SYS_ERR_OK);
        return modes;
    }

    // Condenses the reserved rules into one bit each, set for a rule in force whatever its action.
    // Comparing whole sets also catches a rule that changed without being meant to.
    static sys_bitset<ACL_RSV_END> active_rules()
    {
        sys_bitset<ACL_RSV_END> active{};
        for (u32 type = 0; type < ACL_RSV_END; type++)
            active.set(type, reserved_rule(type) != Fate::OFF);
        return active;
    }
};

RUN_ON(Mcast, EACH_FAMILY);

class McastRouterPorts : public Mcast {};

RUN_ON(McastRouterPorts,
       std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

TEST_P(Mcast, EachSwitchFlipsExactlyItsReservedRules)
{
    // Rules listed under on follow the switch, those under off do the opposite: enabling IGMP sets
    // 16 and 18 to 21 and clears 17. Two empty lists mean that the set of active rules must not
    // move, as for the router port switches on boards other than jut.
    struct {
        sys_err_t (*set)(u32 enable);
        std::vector<u32> on, off;
    } switches[] = {
        {[](u32 enable) { return kel_igmp_enable_set(enable, 0); }, {16, 18, 19, 20, 21}, {17}},
        {kel_mld_enable_set, {29, 30, 31, 32, 33, 34, 35, 36}, {41}},
        {kel_igmp_unKnown_routerPortFlood_set, sim_board.is_jut() ? std::vector<u32>{23} : std::vector<u32>{}},
        {kel_mld_unKnown_routerPortFlood_set, sim_board.is_jut() ? std::vector<u32>{28} : std::vector<u32>{}},
    };
    // Seeded with what the start left active and then updated switch by switch, so the effects of
    // earlier switches stay in the expectation and one switch undoing another is noticed.
    auto expected = active_rules();
    const Pair actions = miss_actions();

    // On, off and on again covers both directions, whatever state the start left a switch in.
    for (u32 enable : {SYS_ENABLED, SYS_DISABLED, SYS_ENABLED}) {
        for (auto &[set, on, off] : switches) {
            for (u32 rule : on)
                expected.set(rule, enable);
            for (u32 rule : off)
                expected.set(rule, !enable);

            EXPECT_EQ(set(enable), SYS_ERR_OK);
            // Refused values come before the comparison on purpose: the rules must look as the
            // valid call left them.
            EXPECT_EQ(set(2), SYS_ERR_INPUT);
            EXPECT_EQ(active_rules(), expected);
            // Asks the getter alone. With the router port switch on, boards other than jut hold
            // DROP in the chip while the getter goes on reporting the requested action, so
            // miss_actions() would complain here.
            EXPECT_EQ(reported_miss_actions(), actions);
        }
    }
}

TEST_P(Mcast, RouterPortFloodWritesOnlyChangesAndRepeatsAFailedOne)
{
    // The chip call in which the switch ends on this family, and so the one to make fail.
    const char *write = sim_board.is_jut() ? "qon_acl_ruleAction_set" : "qon_l2_portLookupMissAction_set";
    const sim_acl_frame_t missed{.port = chip_port(3), .dmac = {0x01, 0x00, 0x5E, 1, 2, 3}, .ethertype = 0x0800};

    fail(write);
    EXPECT_EQ(kel_igmp_unKnown_routerPortFlood_set(SYS_ENABLED), SYS_ERR_FAILED);
    // The same value again has to reach the chip, because the failed attempt must not be
    // remembered as done.
    EXPECT_EQ(kel_igmp_unKnown_routerPortFlood_set(SYS_ENABLED), SYS_ERR_OK);
    EXPECT_TRUE(drops_missed(IPV4, missed));

    // The armed fault is a probe: the value is already in place, so success shows that the chip
    // was not written. As nothing used the fault up, it has to be cleared before the next steps.
    fail(write);
    EXPECT_EQ(kel_igmp_unKnown_routerPortFlood_set(SYS_ENABLED), SYS_ERR_OK);
    sim_faults_clear(); // the one that the request did not reach
    if (!sim_board.is_jut()) {
        // Failing the second write leaves one port changed and the others not. Repeating the
        // request must bring the rest along, which drops_missed() checks by comparing the front
        // ports with each other.
        fail(write, {.on_call = 2});
        EXPECT_EQ(kel_igmp_unKnown_routerPortFlood_set(SYS_DISABLED), SYS_ERR_FAILED);
        EXPECT_EQ(kel_igmp_unKnown_routerPortFlood_set(SYS_DISABLED), SYS_ERR_OK);
        EXPECT_FALSE(drops_missed(IPV4, missed));
    }
}

// While unknown multicast goes to the router ports, a group that the chip's lookup finds keeps its traffic; what is
// asked for a miss meanwhile is reported, and the chip has it once the unknown multicast is let go.
TEST_P(McastRouterPorts, GroupThatTheChipFindsKeepsItsTraffic)
{
    const sim_acl_frame_t ipv4{.port = chip_port(3),
                               .dmac = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03},
                               .vid = 10,
                               .ethertype = 0x0800,
                               .dip = 0xEF010203};
    // For IPv6 the MAC is 33:33 followed by the last four bytes of the group, here 0, 0, 0 and 7.
    const sim_acl_frame_t ipv6{.port = chip_port(3),
                               .dmac = {0x33, 0x33, 0, 0, 0, 7},
                               .vid = 10,
                               .ethertype = 0x86DD,
                               .dip6 = {0xFF, 0x3E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}};
    const struct {
        const char *name;
        sys_err_t (*send)(u32 enable);
        u32 type;
        sim_acl_frame_t missed;
    } versions[] = {
        {"IPv4", kel_igmp_unKnown_routerPortFlood_set, IPV4, ipv4},
        {"IPv6", kel_mld_unKnown_routerPortFlood_set, IPV6, ipv6},
    };
    // On bruna a known group's entry lets its frames pass the rules of unknown IPv4 groups.
    EXPECT_EQ(kel_mcast_known_group_acl_entry_set(0, 10, ipv4.dmac.octet, ipv4.dip), SYS_ERR_OK);

    for (const auto &version : versions) {
        SCOPED_TRACE(version.name);
        sim_acl_frame_t found = version.missed;
        // The sole difference between the two frames, so a different fate can come only from the
        // result of the lookup.
        found.dmacHit = 1;
        // TRAP is asked for first because it differs both from the DROP that the switch brings and
        // from the FORWARD asked for later.
        EXPECT_EQ(kel_mcast_lookupMissAction_set(version.type, TRAP), SYS_ERR_OK);

        EXPECT_EQ(version.send(SYS_ENABLED), SYS_ERR_OK);
        EXPECT_TRUE(drops_missed(version.type, version.missed));
        // Either fate will do, since neither drops nor traps the frame. Which one it is depends on
        // the family and the IP version.
        EXPECT_THAT(fate_of(found), testing::AnyOf(Fate::OFF, Fate::PASS));

        // A request made while the switch is on must be stored without reaching the frames: the
        // missed frame is still dropped, yet the getter already says FORWARD.
        EXPECT_EQ(kel_mcast_lookupMissAction_set(version.type, FORWARD), SYS_ERR_OK);
        EXPECT_TRUE(drops_missed(version.type, version.missed));
        EXPECT_EQ(version.type == IPV4 ? reported_miss_actions().first : reported_miss_actions().second, FORWARD);

        EXPECT_EQ(version.send(SYS_DISABLED), SYS_ERR_OK);
        EXPECT_FALSE(drops_missed(version.type, version.missed));
        // miss_actions() also compares getter and chip, so this proves that the stored request
        // arrived in the chip.
        EXPECT_EQ(version.type == IPV4 ? miss_actions().first : miss_actions().second, FORWARD);
    }
}

TEST_P(Mcast, SettersOfTheLookupMissActions)
{
    // The steps share one switch and their order matters: each starts from the actions left by the
    // one before. The second shows this, as disabling with 2 leaves TRAP in place where disabling
    // with 1 then gives DROP.
    struct {
        sys_err_t (*set)();
        // Both actions are compared after every step, including the one a setter must leave alone.
        // KEL_MCAST_IP_ANY changes just the IPv6 action in kel_mcast_unKnown_drop_set. In
        // kel_mcast_ipMcastPkt2CpuEnable_set a first argument of 0 means IPv4 and the others used,
        // 1 and 9, mean IPv6; a second argument of 1 traps, whatever the third says.
        Pair actions;
    } steps[] = {
        {[] { return kel_igmp_enable_set(SYS_ENABLED, 1); }, {TRAP, TRAP}},
        {[] { return kel_igmp_enable_set(SYS_DISABLED, 2); }, {TRAP, TRAP}},
        {[] { return kel_igmp_enable_set(SYS_DISABLED, 1); }, {DROP, DROP}},
        {[] { return kel_mcast_unKnown_drop_set(KEL_MCAST_IP_ANY, 0); }, {DROP, TRAP}},
        {[] { return kel_mcast_unKnown_drop_set(KEL_MCAST_IP_V4, 0); }, {TRAP, TRAP}},
        {[] { return kel_mcast_unKnown_drop_set(KEL_MCAST_IP_V6, 1); }, {TRAP, DROP}},
        {[] { return kel_mcast_ipMcastPkt2CpuEnable_set(0, 0, KEL_MCAST_UNKNOWN_FLOOD); }, {FORWARD, DROP}},
        {[] { return kel_mcast_ipMcastPkt2CpuEnable_set(9, 1, KEL_MCAST_UNKNOWN_DROP); }, {FORWARD, TRAP}},
        {[] { return kel_mcast_ipMcastPkt2CpuEnable_set(0, 0, KEL_MCAST_UNKNOWN_ROUTER_PORT); }, {DROP, TRAP}},
        {[] { return kel_mcast_ipMcastPkt2CpuEnable_set(1, 0, 7); }, {DROP, FORWARD}},
    };

    for (auto &step : steps) {
        EXPECT_EQ(step.set(), SYS_ERR_OK) << "step " << &step - steps;
        EXPECT_EQ(miss_actions(), step.actions) << "step " << &step - steps;
    }

    // Unicast misses are not for this setter to change. Jut boards report a failure, the others
    // report success and do nothing, so the result alone does not tell whether anything was
    // written.
    const u32 unicast = sim_l2.missAction.at(chip_port(0), QON_L2_MISS_UCAST);
    EXPECT_EQ(kel_mcast_lookupMissAction_set(QON_L2_MISS_UCAST, TRAP),
              sim_board.is_jut() ? SYS_ERR_FAILED : SYS_ERR_OK);
    EXPECT_EQ(sim_l2.missAction.at(chip_port(0), QON_L2_MISS_UCAST), unicast);
}

TEST_P(Mcast, UnknownActionTrapsOnlyWhatTheCpuNeeds)
{
    // With KEL_MCAST_UNKNOWN_ROUTER_PORT a version is trapped if its trap flag is set, unless
    // noTrap is 1; 0x100 does not stop the trap. With DROP or FLOOD, the cases expect a trap just
    // on boards other than jut, and there just for a version in lookup mode 1 with its flag set.
    // Hence {1, 0} with FLOOD gives TRAP and FORWARD in one column, but FORWARD twice in the
    // other.
    struct {
        Pair modes;
        u32 action, trapIpv4, trapIpv6, noTrap;
        Pair hov, jut;
    } cases[] = {
        {{0, 2}, KEL_MCAST_UNKNOWN_DROP, 1, 1, 0, {DROP, DROP}, {DROP, DROP}},
        {{2, 0}, KEL_MCAST_UNKNOWN_FLOOD, 1, 1, 0, {FORWARD, FORWARD}, {FORWARD, FORWARD}},
        {{0, 0}, KEL_MCAST_UNKNOWN_ROUTER_PORT, 1, 0, 0, {TRAP, DROP}, {TRAP, DROP}},
        {{0, 0}, KEL_MCAST_UNKNOWN_ROUTER_PORT, 0, 1, 0x100, {DROP, TRAP}, {DROP, TRAP}},
        {{1, 1}, KEL_MCAST_UNKNOWN_ROUTER_PORT, 1, 1, 1, {DROP, DROP}, {DROP, DROP}},
        {{1, 0}, KEL_MCAST_UNKNOWN_FLOOD, 1, 1, 0, {TRAP, FORWARD}, {FORWARD, FORWARD}},
        {{1, 1}, KEL_MCAST_UNKNOWN_DROP, 0, 1, 0, {DROP, TRAP}, {DROP, DROP}},
    };

    for (auto &c : cases) {
        SCOPED_TRACE(&c - cases);
        // The modes go in before the action, because on boards other than jut the resulting action
        // depends on them.
        kel_igmp_lookupMode_set(c.modes.first);
        kel_mld_lookupMode_set(c.modes.second);

        EXPECT_EQ(kel_mcast_igmp_unKnownMcast_action_set(c.action, 2, c.trapIpv4, c.trapIpv6, c.noTrap), SYS_ERR_OK);
        EXPECT_EQ(miss_actions(), sim_board.is_jut() ? c.jut : c.hov);
        // Multicast that is not IP ends like IPv6 on jut boards. On the others it is forwarded for
        // FLOOD and dropped otherwise, even where both IP versions are trapped.
        EXPECT_EQ(miss_action(NOT_IP), sim_board.is_jut()                    ? c.jut.second
                                       : c.action == KEL_MCAST_UNKNOWN_FLOOD ? FORWARD
                                                                             : DROP);
    }
}

TEST_P(Mcast, BadArgumentsAreRefused)
{
    u32 value;
    // Taken before the refused calls and compared after them: an error must leave the chip and the
    // reported actions as they were.
    const Pair actions = miss_actions();

    // Both arguments are bad here, and the error is the one for the second, so that is the check
    // which comes first. The next call has a good second argument and gets as far as the type.
    EXPECT_EQ(kel_mcast_unKnown_drop_set(5, 2), SYS_ERR_INPUT);
    EXPECT_EQ(kel_mcast_unKnown_drop_set(3, 1), SYS_ERR_MCAST_IP_TYPE);
    EXPECT_EQ(kel_mcast_lookupMode_get(3, &value), SYS_ERR_MCAST_IP_TYPE);
    EXPECT_EQ(kel_mcast_lookupMode_get(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(kel_mcast_lookupMissAction_get(2, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(kel_mcast_lookupMissAction_set(IPV6, 9), SYS_ERR_INPUT);
    EXPECT_EQ(kel_mcast_ipMcastPkt2CpuEnable_set(0, 2, 0), SYS_ERR_INPUT);
    EXPECT_EQ(kel_mcast_enable_set(2), SYS_ERR_INPUT);
    // One argument at a time is out of range while the others are 0, so each refusal can be laid
    // to a single check. The first two end at 2, the trap flags at 1.
    for (auto [action, other, ipv4, ipv6] : {std::array{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}})
        EXPECT_EQ(kel_mcast_igmp_unKnownMcast_action_set(action, other, ipv4, ipv6, 0), SYS_ERR_INPUT);
    EXPECT_EQ(miss_actions(), actions);
}

TEST_P(Mcast, LeakyAndFreeIndexesAreTheChips)
{
    u32 count = 0;

    EXPECT_EQ(kel_mcast_mcastLeakyEnable_set(SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(sim_vlan.mcastLeaky.at(), SYS_ENABLED);
    EXPECT_EQ(kel_mcast_fwdIndexFreeCount_get(&count), SYS_ERR_OK);
    // One entry is missing from the free count besides the allocated ones: with three allocated,
    // the count is four below the size of the table.
    EXPECT_EQ(count, SIM_MCAST_FWD_ENTRIES - 1 - sim_mcast_fwd.allocated.count());
}

TEST_P(Mcast, RouterPacketLeavesAsACopyOrReportsWhyNot)
{
    const Bytes query = Frame{.dmac = {0x01, 0x00, 0x5E, 0, 0, 1}};
    // A payload of 45 bytes is one short of Ethernet's minimum of 46, which makes the flood of
    // this packet fail further down.
    drv_nic_pkt_t *packet = packet_of(query), *runt = packet_of(Frame{.payload = Bytes(45)});
    link_up({1, 2, 3});

    // The third argument names the ports to leave out: with links on 1, 2 and 3 and port 2 given,
    // the frame goes out on 1 and 3.
    EXPECT_EQ(kel_mcast_routerPacket_flood(packet, 1, ports({2}), 5), SYS_ERR_OK);
    settle();
    auto sent = sent_frames();
    ASSERT_EQ(sent.size(), 1u);
    // The mask keeps the comparison to the three ports that have a link.
    EXPECT_EQ(sent[0].ports & chip_ports({1, 2, 3}), chip_ports({1, 3}));
    // The caller's packet is untouched and still the caller's, after success as after failure,
    // which is why both packets are freed at the end of the test.
    EXPECT_EQ(frame_of(packet), query);

    EXPECT_EQ(kel_mcast_routerPacket_flood(runt, 1, {}, 5), SYS_ERR_FAILED);
    // Priorities end at 7.
    EXPECT_EQ(kel_mcast_routerPacket_flood(packet, 1, {}, 8), SYS_ERR_PRIORITY);
    EXPECT_EQ(kel_mcast_routerPacket_flood(nullptr, 1, {}, 5), SYS_ERR_NULL_POINTER);
    EXPECT_TRUE(sent_frames().empty());
    kel_nic_pkt_free(packet);
    kel_nic_pkt_free(runt);
}

class McastHov : public Mcast {};

RUN_ON(McastHov, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2B"}});

TEST_P(McastHov, LookupModesAreRememberedAsGivenOnceTheChipHasThem)
{
    // IPv6 mode 2 goes to the chip without touching the care bytes; mode 1 below does need them.
    EXPECT_EQ(kel_mld_lookupMode_set(2), SYS_ERR_OK);
    EXPECT_EQ(sim_mcast.ipv6Mode, 2u);
    EXPECT_EQ(calls("qon_l2_ip6CareByte_set"), 0u);

    // Mode 1 makes more than one care byte write. When the second fails, the remembered modes must
    // stay at 0 and 2, although the first write has already gone through.
    fail("qon_l2_ip6CareByte_set", {.on_call = 2});
    EXPECT_EQ(kel_mld_lookupMode_set(1), SYS_ERR_FAILED);
    EXPECT_EQ(lookup_modes(), Pair(0, 2));

    // Modes beyond the known ones are accepted. The getter returns 7 and 8 as given, while the
    // chip runs with 2 for IPv4 and 1 for IPv6.
    EXPECT_EQ(kel_igmp_lookupMode_set(7), SYS_ERR_OK);
    EXPECT_EQ(kel_mld_lookupMode_set(8), SYS_ERR_OK);
    EXPECT_EQ(lookup_modes(), Pair(7, 8));
    EXPECT_EQ(Pair(sim_mcast.ipv4Mode, sim_mcast.ipv6Mode), Pair(2, 1));
    EXPECT_THAT(sim_mcast.careBytes, testing::ElementsAre(0x3210, 0x5210));
}

TEST_P(McastHov, KnownGroupsNeedNothing)
{
    // An index of 999 and a null address succeed because these boards need no entry for a known
    // group; the usage count of 0 confirms that none was made.
    EXPECT_EQ(kel_mcast_known_group_acl_entry_set(999, 1, nullptr, 0), SYS_ERR_OK);
    EXPECT_EQ(kel_mcast_known_group_acl_entry_reset(999), SYS_ERR_OK);
    EXPECT_EQ(acl_usage().used[KEL_ACL_PROTO_IGMP], 0u);
}

class McastJut : public Mcast {
protected:
    // Indexes 0 to 255 belong to known groups. The two rules for unknown groups come right behind
    // them.
    static constexpr u32 KNOWN_GROUPS = 256;
    static constexpr sys_ipv4_t GROUP = 0xEF010203, SAME_MAC = 0xEF810203, OTHER_RANGE = 0xE0000105;

    // Masking with 0x7F keeps 23 bits of the group: 0x81 and 0x01 in the second byte both come out
    // as 1.
    static sys_mac_t mac_of(sys_ipv4_t dip) { return {0x01, 0x00, 0x5E, u8(dip >> 16 & 0x7F), u8(dip >> 8), u8(dip)}; }

    // The default VLAN is the 10 that known() writes into its entries, so a test has to name
    // another one to miss them.
    static Fate fate(sys_ipv4_t dip, u16 vid = 10)
    {
        return fate_of({.port = chip_port(3), .dmac = mac_of(dip), .vid = vid, .ethertype = 0x0800, .dip = dip});
    }

    static sys_err_t known(u32 index, sys_ipv4_t dip)
    {
        return kel_mcast_known_group_acl_entry_set(index, 10, mac_of(dip).octet, dip);
    }
};

RUN_ON(McastJut, std::vector<Board>{{"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

TEST_P(McastJut, LookupModesChangeOnlyTheirWordOfTheProfile)
{
    qon_vlan_profile_t expected = profile();

    // The driver remembers mode 2 as given, while the profile holds it as 1. That is why the
    // expected profile and lookup_modes() disagree below.
    EXPECT_EQ(kel_igmp_lookupMode_set(2), SYS_ERR_OK);
    EXPECT_EQ(kel_igmp_lookupMode_set(3), SYS_ERR_INPUT);
    EXPECT_EQ(kel_mld_lookupMode_set(0), SYS_ERR_OK);
    // The profile is read before it is changed. If the read fails, neither the profile nor the
    // remembered mode may move.
    fail("qon_vlan_profile_get");
    EXPECT_EQ(kel_mld_lookupMode_set(1), SYS_ERR_FAILED);

    expected.ipmcBdgMode = 1;
    expected.ip6mcBdgMode = 0;
    // Comparing the whole profile shows that the fields next to the two modes kept their values.
    EXPECT_EQ(memcmp(&profile(), &expected, sizeof(expected)), 0);
    EXPECT_EQ(lookup_modes(), Pair(2, 0));

    EXPECT_EQ(kel_mld_lookupMode_set(1), SYS_ERR_OK);
    EXPECT_EQ(profile().ip6mcBdgMode, 1u);
}

TEST_P(McastJut, UnknownRulesFollowTheIpv4MissAction)
{
    // The state before any request is PASS, so TRAP as the first action in the loop is a real
    // change.
    EXPECT_EQ(fate(GROUP), Fate::PASS);

    for (auto [action, expected] : {std::pair{TRAP, Fate::TRAP}, {FORWARD, Fate::PASS}, {DROP, Fate::DROP}}) {
        EXPECT_EQ(kel_mcast_lookupMissAction_set(IPV4, action), SYS_ERR_OK);
        // Setting the IPv6 action to something else each time shows that it does not leak into the
        // IPv4 rules.
        EXPECT_EQ(kel_mcast_lookupMissAction_set(IPV6, TRAP), SYS_ERR_OK);
        EXPECT_EQ(fate(SAME_MAC), expected);
        EXPECT_EQ(fate(OTHER_RANGE), expected);
        EXPECT_EQ(fate(0xE0000205), Fate::OFF);
    }

    // COPY is refused, and the rules keep the DROP of the last round.
    EXPECT_EQ(kel_mcast_lookupMissAction_set(IPV4, QON_L2_ACTION_COPY), SYS_ERR_INPUT);
    EXPECT_EQ(fate(GROUP), Fate::DROP);
}

TEST_P(McastJut, KnownGroupMatchesBeforeTheUnknownRules)
{
    kel_mcast_lookupMissAction_set(IPV4, DROP);

    // Only the low 16 bits of the index count: 0x100FF lands on entry 255, the same one that the
    // loop rewrites and the reset removes below.
    EXPECT_EQ(known(0x10000 + KNOWN_GROUPS - 1, GROUP), SYS_ERR_OK);
    EXPECT_EQ(known(0, OTHER_RANGE), SYS_ERR_OK);
    EXPECT_EQ(fate(GROUP), Fate::PASS);
    EXPECT_EQ(fate(OTHER_RANGE), Fate::PASS);
    // An entry matches its VLAN as well as its group, so VLAN 11 and the neighbouring address both
    // fall through to the unknown rules.
    EXPECT_EQ(fate(GROUP, 11), Fate::DROP);
    EXPECT_EQ(fate(GROUP + 1), Fate::DROP);

    // The address counts from the first set after the mode has changed, in either direction.
    for (u32 mode : {KEL_MCAST_LOOKUP_GROUP, KEL_MCAST_LOOKUP_MAC}) {
        kel_igmp_lookupMode_set(mode);
        EXPECT_EQ(fate(SAME_MAC), mode ? Fate::PASS : Fate::DROP);
        EXPECT_EQ(known(KNOWN_GROUPS - 1, GROUP), SYS_ERR_OK);
        EXPECT_EQ(fate(SAME_MAC), mode ? Fate::DROP : Fate::PASS);
        EXPECT_EQ(fate(GROUP), Fate::PASS);
    }

    EXPECT_EQ(kel_mcast_known_group_acl_entry_reset(KNOWN_GROUPS - 1), SYS_ERR_OK);
    EXPECT_EQ(fate(GROUP), Fate::DROP);
    // The space is taken up front: 256 entries and two unknown rules make 258, however many groups
    // are known at the moment.
    EXPECT_EQ(acl_usage().used[KEL_ACL_PROTO_IGMP], KNOWN_GROUPS + 2);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(McastJut, KnownGroupsCannotReachTheUnknownRules)
{
    kel_mcast_lookupMissAction_set(IPV4, DROP);

    // Indexes 256 and 257 are the unknown rules and 258 is nobody's. Setting is refused for all
    // three, while the reset tells the rules (out of range) from the empty place (not found).
    for (u32 beyond : {0, 1, 2}) {
        EXPECT_EQ(known(KNOWN_GROUPS + beyond, GROUP), SYS_ERR_OUT_OF_RANGE);
        EXPECT_EQ(kel_mcast_known_group_acl_entry_reset(KNOWN_GROUPS + beyond),
                  beyond < 2 ? SYS_ERR_OUT_OF_RANGE : SYS_ERR_ENTRY_NOT_FOUND);
    }
    EXPECT_EQ(kel_mcast_known_group_acl_entry_set(0, 10, nullptr, GROUP), SYS_ERR_NULL_POINTER);
    // Both unknown rules still drop, so none of the refused calls overwrote or removed them.
    EXPECT_EQ(fate(GROUP), Fate::DROP);
    EXPECT_EQ(fate(OTHER_RANGE), Fate::DROP);
}

class McastStart : public Switch {
protected:
    Board board() const override { return {"X3B"}; }
    // Stops short of loading the driver, so that a test can change the board first and then call
    // load() itself.
    void SetUp() override { power_on(); }
};

TEST_F(McastStart, UnknownChipLeavesTheFrontsWithoutTables)
{
    kel_ipMcast_entry_t entry{};
    // Must come before load(), which is when the driver looks at the chip.
    sim_board.chip.chipId = 0;
    load();

    EXPECT_EQ(kel_mcast_init(), SYS_ERR_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(kel_ipmcast_init(), SYS_ERR_OK);
    // The calls include null pointers and still report SYS_ERR_NOT_INIT, so the check for a
    // started driver comes before the checks of the arguments.
    for (sys_err_t result :
         {kel_igmp_enable_set(1, 1), kel_igmp_lookupMode_set(0), kel_mld_lookupMode_set(0),
          kel_mcast_lookupMissAction_set(0, 0), kel_mcast_lookupMissAction_get(0, &entry.vid),
          kel_mcast_igmp_unKnownMcast_action_set(0, 0, 0, 0, 0), kel_igmp_enable_get(nullptr),
          kel_mcast_known_group_acl_entry_set(0, 1, nullptr, 0), kel_mcast_known_group_acl_entry_reset(0),
          kel_ipMcastEntry_add(&entry), kel_ipMcastEntry_getFirst(&entry), kel_ip6_careByte_set(0, 0)})
        EXPECT_EQ(result, SYS_ERR_NOT_INIT);
}

TEST_F(McastStart, MoreKnownGroupsThanTheAclHoldsStopTheStart)
{
    // Asks for far more group entries than the ACL can reserve. The start ends there, and a front
    // that would have been set up later is left uninitialised.
    sim_board.defaults[DEFDB_MCAST_GROUP_MAX] = 0xFFFF;
    load();

    EXPECT_THAT(debug_log(), HasSubstr("Init TOV Core Driver Module....FAILED"));
    EXPECT_EQ(kel_ip6_careByte_set(0, 0), SYS_ERR_NOT_INIT);
}

} // namespace
