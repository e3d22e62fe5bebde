// What only bruna's ACL engine does.
#include <functional>

#include "sim/chip/mcast_fwd.h"
#include "tests/kel/acl_fixture.h"

namespace {

using Action = kel_acl_entryAction_t;
using Fields = kel_acl_entryField_t;
using Step = qon_acl_step_t;

constexpr u32 VOICE = KEL_ACL_PROTO_VOICE_VLAN; // in the VLAN phase
constexpr u32 METERS_IN_BLOCK = 32;

// Member by member, as the record has padding.
auto members(const qon_acl_action_t &a)
{
    auto step = [](const Step &s) { return std::array<u32, 3>{s.enable, s.type, s.value}; };

    // A new action member has to be added here, or the comparison will not see it. Of the meter
    // only the enable flag is taken, so its index, which depends on what is free, does not matter.
    return std::tuple(
        step(a.forward), step(a.counter), step(a.mirror), step(a.innerVlan), step(a.outerVlan), step(a.priority),
        step(a.cpuPriority), step(a.remark), step(a.bruna.innerRemark), step(a.bruna.outerRemark),
        std::array{a.tag.enable, a.tag.inner, a.tag.outer},
        std::array{a.bypass.enable, a.bypass.rateControl, a.bypass.stp, a.bypass.ingressDrop, a.bypass.vlanFilter},
        std::array{a.meter.enable, a.bruna.meterYellow, a.bruna.meterRed});
}

// Runs on both bruna models. Its helpers read an entry's block and meter from the chip's rule, and
// count the meters that a protocol could still get.
class AclJut : public EmptyAcl {
protected:
    // Works on a copy of the action, so an id written back by the engine does not reach the
    // caller. Unlike add() it sets no inner VLAN of its own.
    static sys_err_t set_action(u32 proto, u32 number, Action action)
    {
        kel_acl_entryKey_t name = key(number);
        return kel_acl_entryAction_set(proto, &name, &action);
    }

    static u32 block_of(u32 proto, u32 number) { return acl_index(proto, key(number)) / BLOCK; }
    static u16 meter_of(u32 proto, u32 number) { return acl_rule(proto, key(number)).action.meter.value; }
    // Depends on the protocol that asks: a meter block claimed by one protocol is lost to the
    // others as a whole, even if 31 of its 32 meters are free.
    static u32 meters_left(u32 proto) { return available(proto, kel_acl_typeMeterAvailable_get); }
};

RUN_ON(AclJut, std::vector<Board>{{"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

TEST_P(AclJut, StartPreparesThePortsAndTheFixedTemplates)
{
    bool hasEgress = sim_board.chip.chipId == KEL_CHIP_ID_X3B;

    for (u32 phase : {QON_PHASE_JUT_VLAN, QON_PHASE_JUT_INGRESS, QON_PHASE_JUT_EGRESS}) {
        bool egress = phase == QON_PHASE_JUT_EGRESS;
        // Is 1 in the VLAN and ingress phases on both models, and in egress on X3B alone.
        u32 outer = !egress || hasEgress;

        EXPECT_THAT(sim_acl.vlanSel[phase], testing::ElementsAre(outer, outer, outer, 0, outer)) << phase;
        // Lookup is on for the front ports in the first two phases. Ports without a front
        // connector and the whole egress phase stay off.
        for (u32 port = 0; port < SYS_MAX_CHIP_PORTS; port++)
            EXPECT_EQ(sim_acl.portLookup[port][phase], !egress && sim_board.frontPorts.test(port)) << port;
    }
    EXPECT_TRUE(sim_acl.meterExcludesIfg);
}

TEST_P(AclJut, BlocksAreLookedUpInTheOrderOfTheirClaimWhereverTheyLie)
{
    // Claims a block first, so that IPV4 gets a higher one. Once VOICE is deleted, a free block
    // lies below the one in use.
    ASSERT_EQ(add(VOICE, 1), SYS_ERR_OK);
    u32 low = block_of(VOICE, 1);
    // Entries 1 to 128 fill one block exactly, so the next add has to claim another.
    fill(IPV4, BLOCK, 1);
    u32 high = block_of(IPV4, 1);
    ASSERT_LT(low, high);
    ASSERT_EQ(del(VOICE, 1), SYS_ERR_OK);

    // The first block shifts as one run, after its last entry has crossed into the new one.
    u32 moves = calls("qon_acl_rule_move");
    // Has no fields and so matches all frames; its number puts it in front of the others.
    ASSERT_EQ(add(IPV4, 0, Fields{}, {}), SYS_ERR_OK);
    EXPECT_EQ(calls("qon_acl_rule_move") - moves, 2u);
    // Entry 128 was pushed out of the full block and is now the first one in the lower block.
    EXPECT_EQ(acl_index(IPV4, key(BLOCK)), low * BLOCK);
    // The frame fits both entry 0 in the higher block and entry 128 in the lower. Entry 0 wins, as
    // the lookup goes by logicId and not by the place of the block.
    EXPECT_EQ(acl_hit(frame(IPV4, BLOCK)).value().key, key(0));

    const sim_acl_block_t &block = sim_acl.block[low];
    auto settings = [&] { return std::array{block.phase, block.group, block.logicId, block.templates[0]}; };
    EXPECT_THAT(settings(), testing::ElementsAre(QON_PHASE_JUT_INGRESS, 2, 1, 1));

    // Makes room in the first block again: entry 128 returns to its last index, and the emptied
    // block loses its settings.
    ASSERT_EQ(del(IPV4, 0), SYS_ERR_OK);
    EXPECT_EQ(acl_index(IPV4, key(BLOCK)), (high + 1) * BLOCK - 1);
    EXPECT_THAT(settings(), testing::ElementsAre(QON_PHASE_JUT_VLAN, 0, 0, 0));
    EXPECT_EQ(acl_usage().reserved[IPV4], BLOCK);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, PairsOfBlocksStartAtEvenPlacesAndNoBlockMakesWayForThem)
{
    // Leaves the first block free, and the last one.
    ASSERT_EQ(add(VOICE, 1), SYS_ERR_OK);
    // Asked while VOICE still holds its block, so that block is not counted. Taking off another
    // BLOCK leaves the last one free.
    u32 entries = available(IPV4) - BLOCK;
    fill(IPV4, entries);
    ASSERT_EQ(del(VOICE, 1), SYS_ERR_OK);
    // Two blocks are free, but they are the first and the last, and a QOS entry needs two that
    // adjoin.
    EXPECT_EQ(add(QOS, 0), SYS_ERR_ACL_BLOCK_FULL);

    // Deletes the 256 highest numbers, from the end backwards, which empties the last two blocks
    // of IPV4.
    for (u32 count = 1; count <= 2 * BLOCK; count++)
        ASSERT_EQ(del(IPV4, entries - count), SYS_ERR_OK);
    ASSERT_EQ(add(QOS, 0), SYS_ERR_OK);

    u32 base = block_of(QOS, 0);
    // Three blocks are free at the end. The pair takes the last two, as starting one earlier would
    // be an odd place.
    EXPECT_EQ(base, sim_acl_blocks() - 2);
    // The two blocks of the pair have different templates, as the entry's fields are spread over
    // two chip rules.
    EXPECT_THAT(sim_acl.block[base].templates, testing::ElementsAre(0, 3, 0));
    EXPECT_THAT(sim_acl.block[base + 1].templates, testing::ElementsAre(4, 0, 0));
    EXPECT_EQ(sim_acl.block[base + 1].logicId, 1u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, EveryChipFailureAtAGroupsBorderIsReportedAndKeepsTheOrder)
{
    // Entries 1 to 64 fill half of a block, so the new entry 0 has to shift them all.
    fill(QOS, BLOCK / 2, 1);
    const std::vector<u32> before = numbers(QOS);
    const u32 meters = meters_left(QOS);

    for (const char *function :
         {"qon_pie_phase_set", "qon_acl_templateSelector_set", "qon_pie_blockGrouping_set", "qon_acl_rule_move",
          "qon_acl_rule_del", "qon_acl_ruleOperation_set", "qon_acl_ruleEntryField_write", "qon_pie_meterEntry_set",
          "qon_acl_ruleAction_set", "qon_acl_ruleValidate_set"}) {
        // Runs through the calls of one function, failing the first, then the second and so on. If
        // an add makes three calls and a delete two, calls 1 to 3 fail the add, 4 and 5 the
        // delete, and 6 is not reached and ends the loop.
        for (u32 call = 1;; call++) {
            SCOPED_TRACE(std::string(function) + " call " + std::to_string(call));
            u32 start = calls(function);
            // Evaluated anew at each use, so it tells whether the fault has struck by then.
            auto struck = [&] { return calls(function) - start >= call; };

            fail(function, {.on_call = call, .code = QON_ERR_TIMEOUT});
            sys_err_t result = add(QOS, 0, metered(100));
            // Checks both directions: a fault that struck must be reported, and without one the
            // add must succeed.
            ASSERT_EQ(result != SYS_ERR_OK, struck());
            if (result == SYS_ERR_OK) {
                // The fault is still armed if the add did not reach it, and may strike in the
                // delete.
                result = del(QOS, 0);
                // A meter that nothing uses does no harm when the chip fails to clear it.
                bool reported = struck() && std::string(function) != "qon_pie_meterEntry_set";
                ASSERT_EQ(result, reported ? SYS_ERR_TIMEOUT : SYS_ERR_OK);
            } else {
                // A failed add must leave neither the entry nor a changed order, and no further
                // block reserved.
                ASSERT_EQ(numbers(QOS), before);
                ASSERT_EQ(acl_usage().reserved[QOS], 2 * BLOCK);
            }
            bool last = !struck();
            sim_faults_clear();
            ASSERT_TRUE(acl_chip_equals_shadow());
            // No entry has this frame, so a hit would come from a rule left valid without its
            // proper fields.
            ASSERT_FALSE(acl_lookup(frame(IPV4, 0)));

            // Whatever hole is left, an entry of the lowest priority goes to the end, and a delete tidies up.
            ASSERT_EQ(add(QOS, 1000), SYS_ERR_OK);
            ASSERT_TRUE(std::ranges::is_sorted(numbers(QOS)));
            // Also succeeds where the add had failed and entry 0 is not stored.
            ASSERT_EQ(del(QOS, 0), SYS_ERR_OK);
            ASSERT_EQ(del(QOS, 1000), SYS_ERR_OK);
            ASSERT_EQ(numbers(QOS), before);
            ASSERT_EQ(acl_usage().reserved[QOS], 2 * BLOCK);
            // Includes the meter that the failed add may already have taken.
            ASSERT_EQ(meters_left(QOS), meters);
            ASSERT_TRUE(matches(QOS, 1) && matches(QOS, BLOCK / 2));
            if (last)
                break;
        }
    }
}

TEST_P(AclJut, ClearGoesOnAfterAFailureAndReportsIt)
{
    kel_acl_entryKey_t name = key(1);

    // Unlike a delete, a clear reports an entry that is not there.
    EXPECT_EQ(kel_acl_entry_clr(QOS, &name), SYS_ERR_ENTRY_NOT_FOUND);
    ASSERT_EQ(add(QOS, 1), SYS_ERR_OK);
    u32 index = acl_index(QOS, name);

    fail("qon_acl_rule_del", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(kel_acl_entry_clr(QOS, &name), SYS_ERR_TIMEOUT);
    // The two chip rules of a QOS entry lie at the same place in neighbouring blocks, BLOCK apart.
    // Deleting the first one failed, and the second was still deleted.
    EXPECT_TRUE(sim_acl.rule[index].valid);
    EXPECT_FALSE(sim_acl.rule[index + BLOCK].valid);

    // The entry must still be known after the failed clear, or this would report it as not found.
    EXPECT_EQ(kel_acl_entry_clr(QOS, &name), SYS_ERR_OK);
    EXPECT_FALSE(sim_acl.rule[index].valid);
    ASSERT_EQ(add(QOS, 1), SYS_ERR_OK);
    EXPECT_TRUE(matches(QOS, 1));
}

TEST_P(AclJut, FieldsThatOnlyBrunaHasOrLooksForElsewhere)
{
    // Lacks the value that each case looks for, so it must miss; a field that the engine dropped
    // would let it hit.
    const sim_acl_frame_t any{.port = chip_port(3)};
    using Change = std::function<void(sim_acl_frame_t &)>;
    // Where a mask is given, the frame has more bits set than the entry asks for: attackHit 3
    // under mask 1 is 1, and pktFlag 3 under mask 2 is 2. The source port is a logical one in the
    // entry and a chip port in the frame.
    const struct {
        u32 proto;
        kel_acl_field_t bit;
        Fields fields;
        Change match;
    } cases[] = {
        {VOICE, KEL_ACL_FIELD_SPN, {.spn = 25}, [](auto &f) { f.port = chip_port(25); }},
        {VOICE, KEL_ACL_FIELD_DMAC_HIT, {.dmacHit = 1}, [](auto &f) { f.dmacHit = 1; }},
        {VOICE, KEL_ACL_FIELD_ATTACK_HIT, {.attackHit = 1, .attackHitMask = 1}, [](auto &f) { f.attackHit = 3; }},
        {VOICE, KEL_ACL_FIELD_45, {.field45 = 2, .field45Mask = 2}, [](auto &f) { f.pktFlag = 3; }},
        {VOICE, KEL_ACL_FIELD_VID, {.vid = 300}, [](auto &f) { f.vid = 300; }},
        {RSV, KEL_ACL_FIELD_STP_DROP, {.stpDrop = 1, .stpDropMask = 1}, [](auto &f) { f.stpDrop = 1; }},
        {RSV, KEL_ACL_FIELD_VLAN_GROUP, {.vlanGroup = 0x104}, [](auto &f) { f.vlanGroup = 0x104; }},
    };

    // Copies each case, as the selection below changes the fields.
    for (auto [proto, bit, fields, match] : cases) {
        sim_acl_frame_t matching = any;

        match(matching);
        // bruna has no VLAN range field, and ignores it.
        fields.select(bit, KEL_ACL_FIELD_VLAN_RANGE);
        ASSERT_EQ(add(proto, 1, fields, {}), SYS_ERR_OK) << bit;
        EXPECT_TRUE(acl_lookup(matching, proto)) << bit;
        EXPECT_FALSE(acl_lookup(any, proto)) << bit;
        ASSERT_EQ(del(proto, 1), SYS_ERR_OK);
    }
}

TEST_P(AclJut, SixteenRangeCheckersAndNoSourcePortWithoutPacketInfo)
{
    Fields fields{.l4SportRangeIdx = 3, .l4DportRangeIdx = 15};

    fields.select(KEL_ACL_FIELD_L4_SPORT_RANGE, KEL_ACL_FIELD_L4_DPORT_RANGE);
    ASSERT_EQ(add(IPV4, 1, fields, {}), SYS_ERR_OK);
    // Source and destination ranges share one mask with a bit for each checker: 1 << 3 is 0x0008
    // and 1 << 15 is 0x8000.
    EXPECT_EQ(acl_rule(IPV4, key(1)).mask.portRanges, 0x8008);

    fields = {};
    fields.select(KEL_ACL_FIELD_SPN);
    // The source port works for VOICE above, but the templates of IPV4 have no place for it. The
    // entry is refused and not stored without the field.
    EXPECT_EQ(add(IPV4, 2, fields, {}), SYS_ERR_ACL_FIELD_NOT_IN_TEMPLATE);
    EXPECT_EQ(numbers(IPV4), std::vector{1u});
}

TEST_P(AclJut, ActionsOfEachPhase)
{
    constexpr u32 REMARKS = KEL_ACL_ACTION_DSCP_REMARK | KEL_ACL_ACTION_OUTER_REMARK | KEL_ACL_ACTION_INNER_REMARK;
    constexpr u32 BYPASSES =
        KEL_ACL_ACTION_BYPASS_STP | KEL_ACL_ACTION_SKIP_VLAN_FILTER | KEL_ACL_ACTION_BYPASS_IGR_DROP;
    const Step trap = Step::on(cpu_port(), QON_FORWARD_REDIRECT);
    const Step copy = Step::on(cpu_port(), QON_FORWARD_COPY);
    // The chip action names just the steps that are expected; those left out are zero and are
    // compared as well. The cases show the priority among forwarding actions, and those that
    // depend on the phase: route and STP bypass take effect for VOICE only, and the CPU priority
    // follows the priority for IPV4 only.
    const struct {
        u32 proto;
        u32 flags;
        qon_acl_action_t chip;
        u32 routeType = 0;
    } cases[] = {
        {IPV4, KEL_ACL_ACTION_PERMIT, {}},
        {IPV4, KEL_ACL_ACTION_FORCE_PERMIT, {Step::on(0, QON_FORWARD_PERMIT)}},
        {IPV4,
         KEL_ACL_ACTION_FORCE_PERMIT | KEL_ACL_ACTION_DROP | KEL_ACL_ACTION_TRAP,
         {Step::on(0, QON_FORWARD_DROP)}},
        {IPV4, KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_COPY2CPU, {trap}},
        {IPV4, KEL_ACL_ACTION_PORT_SHUTDOWN, {trap}},
        {IPV4,
         KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_PRIORITY,
         {.forward = copy, .priority = Step::on(6), .cpuPriority = Step::on(6)}},
        {VOICE, KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_PRIORITY, {.forward = copy, .priority = Step::on(6)}},
        {IPV4, KEL_ACL_ACTION_REDIRECT | KEL_ACL_ACTION_COPY, {Step::on(chip_port(25), QON_FORWARD_REDIRECT)}},
        {IPV4, KEL_ACL_ACTION_COPY, {Step::on(chip_port(25), QON_FORWARD_COPY)}},
        {IPV4, KEL_ACL_ACTION_ROUTE, {}},
        {VOICE, KEL_ACL_ACTION_ROUTE, {Step::on(77, QON_FORWARD_ROUTE)}},
        {VOICE, KEL_ACL_ACTION_ROUTE, {Step::on(77, QON_FORWARD_ROUTE_DEFAULT)}, 1},
        {IPV4,
         KEL_ACL_ACTION_MIRROR | KEL_ACL_ACTION_PRIORITY_CPU,
         {.mirror = Step::on(2), .cpuPriority = Step::on(6)}},
        {IPV4, REMARKS, {.remark = Step::on(5, QON_REMARK_DSCP), .bruna = {Step::on(5), Step::on(5)}}},
        {IPV4, KEL_ACL_ACTION_OUTER_REMARK, {.bruna = {.outerRemark = Step::on(5)}}},
        {VOICE,
         KEL_ACL_ACTION_CVID | KEL_ACL_ACTION_SVID | KEL_ACL_ACTION_C_UNTAG | KEL_ACL_ACTION_STAG,
         {.innerVlan = Step::on(10), .outerVlan = Step::on(20), .tag = {1, QON_TAG_UNTAGGED, QON_TAG_TAGGED}}},
        {IPV4, BYPASSES, {}},
        {VOICE, BYPASSES, {.bypass = {.enable = 1, .stp = 1, .vlanFilter = 1}}},
        {IPV4, KEL_ACL_ACTION_BYPASS_RATE, {.bypass = {.enable = 1, .rateControl = 1}}},
        {IPV4, KEL_ACL_ACTION_RATE_LIMIT, {.meter = {1}, .bruna = {.meterYellow = 1, .meterRed = 1}}},
    };

    // One entry for each phase serves all the cases. As every case replaces the action, a step
    // left over from the case before would show.
    ASSERT_EQ(add(IPV4, 1), SYS_ERR_OK);
    ASSERT_EQ(add(VOICE, 1), SYS_ERR_OK);
    for (auto [proto, flags, chip, routeType] : cases) {
        // All operands but the meter's are given in every case, so the flags alone decide what
        // reaches the chip.
        Action action{.rateIdx = KEL_ACL_RATE_NEW,
                      .actionMask = flags,
                      .routeIdx = 77,
                      .routeType = routeType,
                      .cvid = 10,
                      .svid = 20,
                      .port = 25,
                      .mirrorIdx = 2,
                      .remark = 5,
                      .pri = 6};

        // Counting is on for every rule here, though no case asks for it.
        chip.counter.enable = 1;
        ASSERT_EQ(set_action(proto, 1, action), SYS_ERR_OK) << std::hex << flags;
        EXPECT_EQ(members(acl_lookup(frame(proto, 1), proto).value().action), members(chip)) << std::hex << flags;
    }

    // LOGIC_PORTS is one past the last logical port. The action is refused, and the comparison
    // with the shadow below shows that both sides still agree.
    EXPECT_EQ(set_action(IPV4, 1, {.actionMask = KEL_ACL_ACTION_COPY, .port = LOGIC_PORTS}), SYS_ERR_PORT_ID);
    EXPECT_EQ(set_action(IPV4, 2, {}), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(add(KEL_ACL_PROTO_VOICE_REMARK, 1), SYS_ERR_ACL_PHASE);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, TrapDoesNotAddTheCpuToAFlood)
{
    ASSERT_EQ(add(IPV4, 1, {.actionMask = KEL_ACL_ACTION_FLOOD | KEL_ACL_ACTION_TRAP}), SYS_ERR_OK);

    Step forward = acl_rule(IPV4, key(1)).action.forward;
    EXPECT_EQ(forward.type, QON_FORWARD_FLOOD);
    // The flood goes through a multicast entry, whose index is the value of the step. Its ports
    // are exactly the front ports, so the trap has added nothing.
    EXPECT_EQ(sim_mcast_fwd.ports[forward.value], sim_board.frontPorts);
}

TEST_P(AclJut, AMeterBlockServesOneProtocolUntilItsLastMeterIsGivenBack)
{
    const u32 all = meters_left(IPV4);

    ASSERT_EQ(add(QOS, 1, metered(100)), SYS_ERR_OK);
    u16 shared = meter_of(QOS, 1);
    // Names the meter of the first entry. The rate of 0 given here does not replace the stored
    // 100, as the check after the delete shows.
    ASSERT_EQ(add(QOS, 2, metered(0, shared)), SYS_ERR_OK);
    EXPECT_EQ(meter_of(QOS, 2), shared);
    // Two entries share one meter, so QOS has one less, while IPV4 loses the whole block of 32.
    EXPECT_EQ(meters_left(QOS), all - 1);
    EXPECT_EQ(meters_left(IPV4), all - METERS_IN_BLOCK);

    // Three refusals with different codes: a meter held by another protocol, one that nobody
    // holds, and an index past the end.
    EXPECT_EQ(add(IPV4, 1, metered(0, shared)), SYS_ERR_FAILED);
    EXPECT_EQ(add(QOS, 3, metered(0, shared + 1)), SYS_ERR_ACL_RATE_ID);
    EXPECT_EQ(add(QOS, 3, metered(0, SIM_ACL_METERS)), SYS_ERR_INPUT);

    ASSERT_EQ(del(QOS, 1), SYS_ERR_OK);
    // Entry 2 still uses the meter, so deleting entry 1 must not clear it.
    EXPECT_EQ(sim_acl.meter[shared].lb0Rate, 100u);
    // An action without a rate limit gives up the last use. The meter is cleared and its block is
    // open to other protocols again.
    ASSERT_EQ(set_action(QOS, 2, {}), SYS_ERR_OK);
    EXPECT_EQ(sim_acl.meter[shared].lb0Rate, 0u);
    EXPECT_EQ(meters_left(IPV4), all);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, EveryEntryCountsItsHitsAndTakesItsCountAlong)
{
    kel_acl_entryKey_t name = key(5), unknown = key(6);
    u64 packets = 0;

    ASSERT_EQ(add(IPV4, 5), SYS_ERR_OK);
    // The highest value of 32 bits, so the next hit must carry: 0xFFFFFFFF + 1 is 0x100000000, not
    // 0.
    acl_rule(IPV4, name).counter[QON_ACL_COUNTER_PACKETS] = 0xFFFFFFFF;
    acl_lookup(frame(IPV4, 5));
    // Sorts in front of entry 5 and moves it to another index. The count has to move along, as it
    // is read after this.
    ASSERT_EQ(add(IPV4, 1), SYS_ERR_OK);
    EXPECT_EQ(kel_acl_entryCounter_get(IPV4, &name, &packets), SYS_ERR_OK);
    EXPECT_EQ(packets, 0x100000000u);

    EXPECT_EQ(kel_acl_entryCounter_clr(IPV4, &name), SYS_ERR_OK);
    EXPECT_EQ(kel_acl_entryCounter_get(IPV4, &name, &packets), SYS_ERR_OK);
    EXPECT_EQ(packets, 0u);

    EXPECT_EQ(kel_acl_entryCounter_get(IPV4, &unknown, &packets), SYS_ERR_ENTRY_NOT_FOUND);
    // Clearing the count of an unknown entry succeeds, whereas reading it is an error.
    EXPECT_EQ(kel_acl_entryCounter_clr(IPV4, &unknown), SYS_ERR_OK);
    // The chip's error comes back as the matching system error and not as a general failure.
    fail("qon_acl_statCnt_get", {.code = QON_ERR_PORT_ID});
    EXPECT_EQ(kel_acl_entryCounter_get(IPV4, &name, &packets), SYS_ERR_PORT_ID);
}

} // namespace
