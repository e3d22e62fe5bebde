// What only vardo and selko do: blocks in order of priority, their actions, log counters and VLAN ranges.
#include <algorithm>

#include "os/console.h"
#include "tests/kel/acl_fixture.h"

namespace {

using testing::ElementsAre;
using Step = qon_acl_step_t;

const Board VARDO = {"X1A", SIM_BOARD_REFERENCE}, SELKO = {"X2A"};

// Looks at an entry from the chip's side: block_of() tells where it was placed, chained() how the
// blocks are linked, and written() what became of its action. Tests of this class run on both
// families and ask vardo() or selko() where the results differ.
class AclHov : public EmptyAcl {
protected:
    // For an entry with several chip rules this is the block of the first: QOS at 0 also takes
    // block 1.
    static u32 block_of(u32 proto, u32 number) { return acl_index(proto, key(number)) / BLOCK; }

    // Reads the links from the simulated chip, in rising order of blocks. With
    // QON_BLOCK_GROUP_NEXT a run of eight blocks yields seven of them, as its last one has no
    // successor.
    static std::vector<u32> chained(u32 type)
    {
        std::vector<u32> blocks;

        for (u32 block = 0; block < SIM_ACL_BLOCKS; block++)
            if (sim_acl.block[block].chained[type])
                blocks.push_back(block);
        return blocks;
    }

    // The operands are given whatever the flags are, and mostly differ from each other, so a wrong
    // one shows in the chip's action. The entry is not deleted afterwards: a further call with the
    // same protocol replaces the action of entry 1.
    static qon_acl_action_t written(u32 actions, u32 proto = MAC)
    {
        kel_acl_entryAction_t action{.actionMask = actions,
                                     .routeIdx = 77,
                                     .svid = 20,
                                     .port = chip_port(5),
                                     .mirrorIdx = 2,
                                     .remark = 6,
                                     .pri = 4};

        EXPECT_EQ(add(proto, 1, action), SYS_ERR_OK);
        return acl_rule(proto, key(1)).action;
    }
};

// Suites of their own, as RUN_ON ties a whole suite to its list of boards.
class AclVardo : public AclHov {};
class AclSelko : public AclHov {};

RUN_ON(AclHov, std::vector{VARDO, SELKO});
RUN_ON(AclVardo, std::vector{VARDO});
RUN_ON(AclSelko, std::vector{SELKO});

TEST_P(AclHov, BlocksAreInPriorityOrderWhateverTheOrderOfArrival)
{
    // Has to start in ascending order of the protocols' values: next_permutation reports the end
    // when it wraps round to the sorted order, and only from there have all 120 orders been tried.
    std::vector<u32> protos = {RSV, IPV4, IPV6, QOS, IPSG};

    do {
        SCOPED_TRACE(testing::PrintToString(protos));
        // A block that is given back first leaves a hole.
        ASSERT_EQ(add(RATE, 1), SYS_ERR_OK);
        // RATE goes after the third arrival, so the last two protocols are placed while its block
        // is free.
        for (u32 proto : protos) {
            ASSERT_EQ(add(proto, 1, metered()), SYS_ERR_OK);
            if (proto == protos[2])
                del(RATE, 1);
        }

        // QOS needs two blocks, hence the step from 0 to 2. The hole left by RATE must have been
        // closed or filled by now.
        ASSERT_THAT(
            (std::array{block_of(QOS, 1), block_of(IPV6, 1), block_of(IPV4, 1), block_of(IPSG, 1), block_of(RSV, 1)}),
            ElementsAre(0, 2, 3, 4, 5));
        ASSERT_TRUE(acl_chip_equals_shadow());
        for (u32 proto : protos) {
            ASSERT_TRUE(matches(proto, 1));
            ASSERT_EQ(del(proto, 1), SYS_ERR_OK);
        }
        // Five metered entries came and went in this round; a meter that was not given back would
        // show here and not in some later round.
        ASSERT_EQ(available(MAC, kel_acl_typeMeterAvailable_get), sim_board.device.max_num_of_metering);
    } while (std::ranges::next_permutation(protos).found);
}

TEST_P(AclVardo, GroupInTheLastBlockMovesToo)
{
    fill(MAC, 1);
    // One entry more than seven blocks hold, so IPV4 takes blocks 1 to 8 behind MAC, and RSV gets
    // 9, the last of the ten.
    fill(IPV4, 7 * BLOCK + 1);
    fill(RSV, 1);
    ASSERT_EQ(block_of(RSV, 0), 9u);
    EXPECT_THAT(chained(QON_BLOCK_GROUP_NEXT), ElementsAre(1, 2, 3, 4, 5, 6, 7));

    // The first delete frees block 0, the second brings IPV4 down to exactly seven blocks. IPSG
    // belongs between IPV4 and RSV, where there is no gap until the others move.
    ASSERT_EQ(del(MAC, 0), SYS_ERR_OK);
    ASSERT_EQ(del(IPV4, 0), SYS_ERR_OK);
    ASSERT_EQ(add(IPSG, 0), SYS_ERR_OK);
    // IPV4 now lies in 0 to 6, followed by IPSG in 7 and RSV in 8. Seven blocks need six links, 0
    // to 5.
    EXPECT_EQ(block_of(IPSG, 0), 7u);
    EXPECT_EQ(block_of(RSV, 0), 8u);
    EXPECT_THAT(chained(QON_BLOCK_GROUP_NEXT), ElementsAre(0, 1, 2, 3, 4, 5));
    // The first and the last remaining IPV4 entry, and the group that came from the last block,
    // still match after the move.
    EXPECT_TRUE(matches(RSV, 0) && matches(IPV4, 1) && matches(IPV4, 7 * BLOCK));
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclSelko, RunsAreAlignedAndTheirPaddingStaysFree)
{
    fill(MAC, 1);
    fill(IPV6, BLOCK + 1);
    fill(IPV4, BLOCK + 1);

    // MAC holds block 0, yet IPV6 starts at 4 and not at 1: a group of four has to begin at a
    // multiple of four. The blocks skipped stay unused.
    EXPECT_THAT((std::array{block_of(IPV6, 0), block_of(IPV6, BLOCK), block_of(IPV4, 0), block_of(IPV4, BLOCK)}),
                ElementsAre(4, 6, 8, 9));
    EXPECT_THAT(chained(QON_BLOCK_GROUP_2), ElementsAre(4, 8));
    EXPECT_THAT(chained(QON_BLOCK_GROUP_4), ElementsAre(4));

    // Leaves BLOCK entries of IPV6, which no longer need the group of four, so its link has to go.
    ASSERT_EQ(del(IPV6, 0), SYS_ERR_OK);
    EXPECT_THAT(chained(QON_BLOCK_GROUP_4), ElementsAre());
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclSelko, EgressHasItsOwnBlocksAndNoCounters)
{
    kel_acl_entryKey_t name = key(1);
    u64 count;

    // This entry takes log counter 0, which the egress entry below must neither share nor release.
    ASSERT_EQ(add(RSV, 1), SYS_ERR_OK);
    // Mixes actions that egress can do, the remark and the tag, with three that it cannot: route,
    // bypass and log counter. The add still succeeds and the latter are left out.
    qon_acl_action_t action = written(KEL_ACL_ACTION_OUTER_REMARK | KEL_ACL_ACTION_STAG | KEL_ACL_ACTION_ROUTE |
                                          KEL_ACL_ACTION_BYPASS_STP | KEL_ACL_ACTION_LOG_COUNTER,
                                      REMARK);

    // Egress blocks follow the 16 others, so the chip index starts at 16 * BLOCK, while the stored
    // hwIdx counts from the start of egress and is 0.
    EXPECT_EQ(block_of(REMARK, 1), 16u);
    EXPECT_EQ(acl_entries(REMARK).front().hwIdx, 0u);
    EXPECT_TRUE(matches(REMARK, 1));
    EXPECT_EQ(action.remark, Step::on(6, QON_REMARK_OUTER_PRI));
    EXPECT_EQ(action.tag.outer, QON_TAG_TAGGED);
    EXPECT_FALSE(action.forward.enable || action.bypass.enable || action.counter.enable);
    EXPECT_EQ(kel_acl_entryCounter_get(REMARK, &name, &count), SYS_ERR_FAILED);

    ASSERT_EQ(del(REMARK, 1), SYS_ERR_OK);
    EXPECT_TRUE(acl_chip_equals_shadow()) << "the reserved rule keeps counter 0";
}

TEST_P(AclSelko, MeterBlockServesOneBlockAndReturnsAfterItsEntryHasMovedOn)
{
    auto free_meters = [] { return available(MAC, kel_acl_typeMeterAvailable_get); };

    // Entries 1 to 127 leave one place in the first block, which entry 1000 takes.
    fill(MAC, BLOCK - 1, 1);
    ASSERT_EQ(add(MAC, 1000, metered()), SYS_ERR_OK);
    ASSERT_EQ(add(IPV4, 1, metered()), SYS_ERR_OK);
    // Two metered entries in different blocks cost a whole meter block of 32 each: 512 - 64 = 448
    // remain.
    EXPECT_EQ(free_meters(), 512u - 2 * 32);

    // Sorts to the front of a full block and pushes entry 1000 into the next one, while its meter
    // stays in the meter block of the old one.
    ASSERT_EQ(add(MAC, 0), SYS_ERR_OK);
    ASSERT_EQ(block_of(MAC, 1000), 1u);
    ASSERT_EQ(del(MAC, 1000), SYS_ERR_OK);
    ASSERT_EQ(del(IPV4, 1), SYS_ERR_OK);
    // The meter has to be given back to the meter block it came from, not to one that belongs to
    // the entry's present block.
    EXPECT_EQ(free_meters(), 512u);
    EXPECT_EQ(add(MAC, 0, metered(1, 0)), SYS_ERR_ACL_RATE_ID) << "nobody holds that id any more";
}

TEST_P(AclVardo, EntryPassesNoMeteredOneWhileTheMetersAreUsedUp)
{
    std::vector<u32> expected = {1, 2};

    // Entries 10 to 73 take 64 meters, after which a further metered entry is refused.
    for (u32 number = 10; number < 10 + 64; number++) {
        ASSERT_EQ(add(RATE, number, metered()), SYS_ERR_OK);
        expected.push_back(number);
    }

    EXPECT_EQ(add(RATE, 5, metered()), SYS_ERR_ACL_METER_FULL);
    // Needs no meter, so it is accepted at the front although the meters are used up.
    ASSERT_EQ(add(RATE, 2), SYS_ERR_OK);
    // Frees one meter. Entry 1 is added without one, so the meter is still there when entry 20
    // returns.
    ASSERT_EQ(del(RATE, 20), SYS_ERR_OK);
    ASSERT_EQ(add(RATE, 1), SYS_ERR_OK);
    ASSERT_EQ(add(RATE, 20, metered()), SYS_ERR_OK) << "the meter of the deleted one";

    // 1, 2 and then 10 to 73: the refused entry 5 left nothing behind, and entry 20 is back in its
    // sorted place.
    EXPECT_EQ(numbers(RATE), expected);
    EXPECT_TRUE(matches(RATE, 2) && matches(RATE, 20) && matches(RATE, 73));
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclHov, FirstForwardingActionWins)
{
    // Pairs of flags show which one wins: drop before trap, trap before copy to the CPU, that
    // before redirect, and redirect before route. The last case holds flags that leave the
    // forwarding step empty on these families.
    struct {
        u32 actions;
        Step forward;
    } cases[] = {
        {KEL_ACL_ACTION_DROP | KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_FLOOD, Step::on(0, QON_FORWARD_DROP)},
        {KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_COPY2CPU, Step::on(cpu_port(), QON_FORWARD_REDIRECT)},
        {KEL_ACL_ACTION_PORT_SHUTDOWN, Step::on(cpu_port(), QON_FORWARD_REDIRECT)},
        {KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_REDIRECT, Step::on(cpu_port(), QON_FORWARD_COPY)},
        {KEL_ACL_ACTION_REDIRECT | KEL_ACL_ACTION_ROUTE, Step::on(chip_port(5), QON_FORWARD_REDIRECT)},
        {KEL_ACL_ACTION_ROUTE, Step::on(77, QON_FORWARD_ROUTE)},
        {KEL_ACL_ACTION_PERMIT | KEL_ACL_ACTION_COPY | KEL_ACL_ACTION_FORCE_PERMIT, {}},
    };

    // Each pass rewrites the same entry, so the empty last case also proves that the route of the
    // case before it is cleared.
    for (auto &[actions, forward] : cases)
        EXPECT_EQ(written(actions).forward, forward) << std::hex << actions;
}

TEST_P(AclHov, EachFamilyHasItsOwnFormOfTheOtherActions)
{
    qon_acl_action_t trap = written(KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_BYPASS_STP | KEL_ACL_ACTION_PRIORITY |
                                    KEL_ACL_ACTION_MIRROR | KEL_ACL_ACTION_SVID);
    EXPECT_EQ(trap.mirror, Step::on(2));
    EXPECT_EQ(trap.outerVlan, Step::on(20));
    EXPECT_EQ(trap.priority, Step::on(4));
    // On vardo the priority is set for the CPU as well; selko leaves that step off.
    EXPECT_EQ(trap.cpuPriority, vardo() ? Step::on(4) : Step{});
    // The same STP bypass takes two forms: vardo's own skipStp, here together with force, and a
    // flag of the common bypass step on selko.
    EXPECT_EQ(trap.vardo.force && trap.vardo.skipStp, vardo());
    EXPECT_EQ(trap.bypass.enable && trap.bypass.stp, selko());

    qon_acl_action_t copy = written(KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_SKIP_VLAN_FILTER);
    // A copy to the CPU does not set force on vardo, unlike the trap above.
    EXPECT_TRUE(vardo() ? copy.vardo.skipVlanFilter && !copy.vardo.force : copy.bypass.ingressDrop);

    qon_acl_action_t change = written(KEL_ACL_ACTION_DSCP_REMARK | KEL_ACL_ACTION_INNER_REMARK | KEL_ACL_ACTION_CTAG |
                                      KEL_ACL_ACTION_C_UNTAG | KEL_ACL_ACTION_S_UNTAG);
    // Selko does these changes in egress, so an entry of MAC gets neither the remark nor the tag
    // there.
    EXPECT_EQ(change.remark, vardo() ? Step::on(6, QON_REMARK_DSCP) : Step{});
    EXPECT_EQ(change.tag.enable && change.tag.inner == QON_TAG_TAGGED && change.tag.outer == QON_TAG_UNTAGGED, vardo());
}

TEST_P(AclHov, ReservedRuleKeepsItsCounterAndLearnsItsRateId)
{
    kel_acl_entryKey_t name = key(2);
    kel_acl_entryAction_t action = metered();

    // Entries 0, 1 and 2 take the log counters of the same numbers, so entry 2 holds counter 2.
    fill(RSV, 3);
    // Writes back into action: the counter flag and index that the caller did not give, and the id
    // 0 in place of KEL_ACL_RATE_NEW.
    ASSERT_EQ(kel_acl_entryAction_set(RSV, &name, &action), SYS_ERR_OK);
    EXPECT_TRUE(action.has(KEL_ACL_ACTION_LOG_COUNTER));
    EXPECT_EQ(acl_rule(RSV, name).action.counter, Step::on(2));
    EXPECT_EQ(action.logIdx, 2u);
    EXPECT_EQ(action.rateIdx, 0);

    // The action now names rate id 0, so the second call keeps that meter. Asking for a new one
    // again could leave two in use.
    ASSERT_EQ(kel_acl_entryAction_set(RSV, &name, &action), SYS_ERR_OK);
    EXPECT_EQ(acl_meters_used(), 1u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclVardo, FullCounterTableIsLoggedAndRecoversAfterOneDelete)
{
    // Uses up the 256 log counters, one for each entry.
    fill(RSV, 256);
    EXPECT_EQ(add(RSV, 256, metered()), SYS_ERR_ACL_LOG_FULL);
    EXPECT_EQ(system_log("ASIC resource counter table full").size(), 1u);
    // An RSV entry has two chip rules here: 256 * 2 = 512, which is four blocks. The refused entry
    // must not have kept a fifth.
    EXPECT_EQ(acl_usage().reserved[RSV], 4 * BLOCK);
    EXPECT_TRUE(acl_chip_equals_shadow());

    ASSERT_EQ(del(RSV, 100), SYS_ERR_OK);
    ASSERT_EQ(add(RSV, 256), SYS_ERR_OK);
    // Counters were handed out in order, so deleting entry 100 freed counter 100, the one that is
    // left to take.
    EXPECT_EQ(stored_action(RSV, 256).logIdx, 100u);
}

TEST_P(AclHov, VlanRangeReplacesAVid)
{
    kel_acl_entryKey_t name = key(1);
    kel_acl_entryField_t one{.vid = 5}, many{};
    auto hits = [](u16 vid) { return acl_lookup({.port = chip_port(0), .vid = vid}).has_value(); };
    kel_acl_vlanRange_t range;

    // Every add stores its index in many, which ends up with the last row: 15, for VLANs 1501 to
    // 1510.
    for (u32 row = 0; row < KEL_ACL_VLAN_RANGES; row++) {
        range = {100 * row + 1, 100 * row + 10};
        ASSERT_EQ(kel_acl_hov_vlanRange_add(&range, &many.vlanRangeIdx), SYS_ERR_OK);
    }
    one.select(KEL_ACL_FIELD_VID);
    many.select(KEL_ACL_FIELD_VLAN_RANGE);
    ASSERT_EQ(add(RSV, 1, one, {}), SYS_ERR_OK);
    // Replaces the fields of the stored entry, so VLAN 5 stops matching.
    ASSERT_EQ(kel_acl_entryInfo_set(RSV, &name, &many), SYS_ERR_OK);

    // Both ends belong to the range: 1501 and 1510 hit, 1500 and 1511 miss.
    EXPECT_THAT((std::array{hits(5), hits(1500), hits(1501), hits(1510), hits(1511)}),
                ElementsAre(false, false, true, true, false));
    EXPECT_THAT(proc("acl_range"), HasSubstr("\nVLAN Range Entry 15 Usage 1\n type:0\n lower:1501 upper:1510\n"));

    u32 index;
    range = {7, 8};
    EXPECT_EQ(kel_acl_hov_vlanRange_add(&range, &index), SYS_ERR_ACL_VLAN_RANGE_FULL);
    EXPECT_EQ(system_log("ASIC resource VLAN range full").size(), 1u);
    // Frees row 4, which no entry refers to, and so makes room for the range just refused.
    EXPECT_EQ(kel_acl_hov_vlanRange_del(4), SYS_ERR_OK);
    EXPECT_EQ(kel_acl_hov_vlanRange_add(&range, &index), SYS_ERR_OK);
}

TEST_P(AclHov, ProtocolOfAnotherFamilyIsRefused)
{
    EXPECT_EQ(add(KEL_ACL_PROTO_IGMP, 1), SYS_ERR_ACL_PHASE);
    // This protocol works in egress, which selko offers and vardo does not.
    EXPECT_EQ(add(REMARK, 1), vardo() ? SYS_ERR_ACL_PHASE : SYS_ERR_OK);
}

TEST_P(AclVardo, BlockView)
{
    // Hides entry 1 from the listing. It still counts in the usage, so the view shows two entries
    // but lists one.
    constexpr kel_acl_cb_t named{.entry2str = [](const kel_acl_entry_t *entry, char *text, u32 size) -> i32 {
        os_snprintf(text, size, "number %u", entry->key.as<u32>());
        return entry->key.as<u32>() == 1 ? KEL_ACL_ENTRY_HIDDEN : SYS_ERR_OK;
    }};

    // Replaces the callbacks from SetUp, which is no loss of order, as RSV had none.
    kel_acl_cb_register(RSV, &named);
    // Keeps block 0 taken while RSV is added, so RSV lands in block 1. Deleting the MAC entry then
    // leaves an unused block in front.
    fill(MAC, 1);
    fill(RSV, 2);
    ASSERT_EQ(del(MAC, 0), SYS_ERR_OK);

    // Two entries of two chip rules each give a chip usage of 4. The listed entry has index 0 in
    // its block and 128 on the chip, the first index of block 1. Spaces and line ends are compared
    // too.
    EXPECT_EQ(proc("acl_block"), "cuteline:    10\nmax block:   10\ntotal entry: 1280\n\n"
                                 "Entry idx is index in Block, Phase, Physical\n\n"
                                 "blk 0 NOT USE\n"
                                 "\nblk 1\n proto:         System Reserve\n base:          1\n"
                                 " chip usage:    4\n proto usage:   2\n"
                                 " tmplete 0:     0\n tmplete 1:     6\n tmplete 2:     0\n"
                                 " idx 0 128 key 0 sts 1 number 0\n\n"
                                 "blk 2, 3, 4, 5, 6, 7, 8, 9NOT USE\n");
}

TEST_P(AclHov, MeterViewAndDump)
{
    kel_acl_pieUsage_t summary;

    EXPECT_THAT(proc("acl_meter"), HasSubstr("Meter Block: 0 not used\n"));
    ASSERT_EQ(add(QOS, 1, metered()), SYS_ERR_OK);

    std::string meters = proc("acl_meter");
    EXPECT_THAT(meters, testing::StartsWith(vardo() ? "meter mode: Byte\n slb_lb0bs:55535\n slb_lb1bs:55535\nmeter"
                                                    : "meter mode: Byte\n dlb_lb0bs:65535\n"));
    EXPECT_THAT(meters, HasSubstr("Meter Block: 0 mode Byte\n meter entry 0 usage:1\n meter entry 1 usage:0\n"));
    EXPECT_EQ(sim_acl.meterBurst[QON_METER_MODE_PACKET].trtcm_pbs, selko() ? 10u : 0u);

    debug_log();
    ASSERT_EQ(kel_acl_info_dump(&summary), SYS_ERR_OK);
    // On selko the total covers 16 blocks, without those of egress.
    EXPECT_EQ(summary.total, (vardo() ? 10 : 16) * BLOCK);
    // A single QOS entry already reserves a pair of blocks.
    EXPECT_EQ(summary.reserved[QOS], 2 * BLOCK);
    EXPECT_THAT(debug_log(),
                HasSubstr(" meter index 0 meter blk 0\n  usage 1\n entry 0 0 status 1\n  rate 0 meter 0\n"));
}

} // namespace
