// Adding and deleting entries, on every family.
#include <map>
#include <random>
#include <set>

#include "tests/kel/acl_fixture.h"

namespace {

using testing::Each;
using testing::ElementsAreArray;

// Keeps a model of the entry numbers that each protocol should hold, and compares the table with
// it after random changes and after injected chip failures.
class AclPlacement : public EmptyAcl {
protected:
    // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void expect_model()
    {
        ASSERT_TRUE(acl_chip_equals_shadow());
        for (auto &[proto, stored] : model) {
            // The order of RSV and IPSG entries is free. For the other protocols it must be
            // ascending, which is how the set yields its numbers.
            if (proto == RSV || proto == IPSG)
                ASSERT_THAT(numbers(proto), testing::UnorderedElementsAreArray(stored)) << "protocol " << proto;
            else
                ASSERT_THAT(numbers(proto), ElementsAreArray(stored)) << "protocol " << proto;
        }
    }

    void expect_all_match()
    {
        for (auto &[proto, stored] : model)
            for (u32 number : stored)
                ASSERT_TRUE(matches(proto, number)) << "protocol " << proto << " entry " << number;
    }

    // Adds or deletes one entry, and keeps the model in step with the result.
    sys_err_t random_step(u32 addPercent)
    {
        constexpr u32 protos[] = {MAC, IPV4, IPV6, QOS, IPSG, RSV};
        u32 proto = protos[random() % std::size(protos)];
        std::set<u32> &stored = model[proto];

        // Adding a number that is already stored is allowed: the key exists, and the set keeps it
        // once.
        if (random() % 100 < addPercent) {
            u32 number = random() % 4096;
            // Few enough for the meters never to run out, which would bend the order.
            sys_err_t result = add(proto, number, number % 100 == 0 ? metered() : kel_acl_entryAction_t{});
            if (result == SYS_ERR_OK)
                stored.insert(number);
            return result;
        }
        if (stored.empty())
            return SYS_ERR_OK;

        u32 number = *std::next(stored.begin(), random() % stored.size());
        sys_err_t result = del(proto, number);
        // Asks the library whether the entry is gone instead of relying on the result of the
        // delete, so the model follows the table even when the delete reports an error.
        if (kel_acl_entryKey_t name = key(number); kel_acl_entry_get(proto, &name, &scratch) != SYS_ERR_OK)
            stored.erase(number);
        return result;
    }

    void expect_everything_returned(u32 meters)
    {
        // exchange empties the model while the loop walks the old set, so the model matches the
        // table again once all deletes succeed.
        for (auto &[proto, stored] : model)
            for (u32 number : std::exchange(stored, {}))
                ASSERT_EQ(del(proto, number), SYS_ERR_OK);

        EXPECT_TRUE(acl_chip_equals_shadow());
        EXPECT_THAT(acl_usage().reserved, Each(0));
        // The caller took this count before its first add, so a meter that a deleted or failed
        // entry kept would show here.
        EXPECT_EQ(available(QOS, kel_acl_typeMeterAvailable_get), meters);
    }

    // The fixed seed repeats the same steps on each run, so a step number from a failure message
    // can be reproduced.
    std::mt19937 random{1};
    std::map<u32, std::set<u32>> model;
    kel_acl_entry_t scratch;
};

RUN_ON(AclPlacement, EACH_ACL_CHIP);

TEST_P(AclPlacement, RandomChangesUpToAFullTableAndBack)
{
    u32 meters = available(QOS, kel_acl_typeMeterAvailable_get);
    u32 refused = 0;

    // Runs until 200 adds were refused, not for a fixed number of steps, so that it goes on
    // changing a full table whatever the size of the chip.
    for (u32 step = 0; refused < 200; step++) {
        sys_err_t result = random_step(80);
        refused += result == SYS_ERR_ACL_BLOCK_FULL;
        ASSERT_THAT(result, testing::AnyOf(SYS_ERR_OK, SYS_ERR_ACL_BLOCK_FULL));
        if (step % 100 == 0) {
            ASSERT_NO_FATAL_FAILURE(expect_model()) << "step " << step;
        }
    }
    ASSERT_NO_FATAL_FAILURE(expect_all_match());

    // With 20 percent adds the table shrinks. Early adds may still find it full, so that result
    // stays allowed.
    for (u32 step = 0; step < 1000; step++) {
        ASSERT_THAT(random_step(20), testing::AnyOf(SYS_ERR_OK, SYS_ERR_ACL_BLOCK_FULL));
        if (step % 100 == 0) {
            ASSERT_NO_FATAL_FAILURE(expect_model()) << "step " << step;
        }
    }
    ASSERT_NO_FATAL_FAILURE(expect_all_match());
    expect_everything_returned(meters);

    // Blocks that hold nothing must have given up their templates and their chaining too.
    for (const sim_acl_block_t &block : sim_acl.block) {
        EXPECT_THAT(block.templates, Each(0));
        EXPECT_THAT(block.chained, Each(0));
    }
    for (const qon_pie_template_t &loaded : sim_acl.userTemplate)
        EXPECT_TRUE(bruna() || loaded.field[0] == QON_TMPL_NONE);
}

// Each call fails in turn while an add takes a block, moves other blocks and shifts entries across a border.
TEST_P(AclPlacement, AddThatTheChipRefusesLeavesNothingBehind)
{
    const char *functions[] = {"qon_acl_rule_move",
                               "qon_acl_templateSelector_set",
                               "qon_pie_template_set",
                               "qon_acl_ruleOperation_set",
                               "qon_acl_ruleEntryField_write",
                               "qon_acl_ruleAction_set",
                               "qon_acl_ruleValidate_set",
                               "qon_pie_meterEntry_set",
                               "qon_acl_meterMode_set",
                               "qon_acl_blockGroupEnable_set",
                               "qon_pie_phase_set",
                               "qon_pie_blockGrouping_set"};
    u32 meters = available(QOS, kel_acl_typeMeterAvailable_get);
    kel_acl_entryAction_t action = metered();
    u32 failures = 0;

    // A meter and a log counter make the add reach the meter functions in the list as well.
    action.actionMask |= KEL_ACL_ACTION_LOG_COUNTER;
    // BLOCK / 2 entries fill one group of two blocks exactly, so the add of number 1 below needs a
    // second group and pushes entries over the border.
    for (u32 number = 10; number < 10 + BLOCK / 2; number++) {
        ASSERT_EQ(add(QOS, number), SYS_ERR_OK);
        model[QOS].insert(number);
    }

    for (const char *function : functions) {
        // Fails the first call of the function, then the second, and so on, until the add finishes
        // without reaching the chosen one. If the add makes two such calls, calls 1 and 2 count as
        // failures and call 3 ends the loop.
        for (u32 call = 1; call < 10; call++) {
            SCOPED_TRACE(std::string(function) + " call " + std::to_string(call));
            // Anew, so that it stands in the way again.
            ASSERT_EQ(del(IPSG, 1), SYS_ERR_OK);
            ASSERT_EQ(add(IPSG, 1), SYS_ERR_OK);
            model[IPSG] = {1};

            u32 before = calls(function);
            fail(function, {.on_call = call, .code = QON_ERR_TIMEOUT});
            sys_err_t result = add(QOS, 1, action);
            // Comes before the checks and the delete, so that a fault that was not reached can't
            // strike them instead.
            sim_faults_clear();

            if (calls(function) - before < call) {
                ASSERT_EQ(result, SYS_ERR_OK);
                ASSERT_EQ(del(QOS, 1), SYS_ERR_OK);
                break;
            }
            failures++;
            ASSERT_NE(result, SYS_ERR_OK);
            ASSERT_NO_FATAL_FAILURE(expect_model());
            ASSERT_NO_FATAL_FAILURE(expect_all_match());
            // Still the one group from before: the blocks taken for the failed add were given
            // back.
            ASSERT_EQ(acl_usage().reserved[QOS], 2 * BLOCK);
        }
    }
    // Guards against a pass in which the add hardly reached the listed functions.
    EXPECT_GT(failures, 15u);
    expect_everything_returned(meters);
}

TEST_P(AclPlacement, DeleteThatTheChipRefusesKeepsTheEntry)
{
    fill(IPV6, 3);
    // Fails one call only, so the same delete succeeds when it is repeated.
    fail("qon_acl_rule_del", {.code = QON_ERR_TIMEOUT});

    EXPECT_EQ(del(IPV6, 1), SYS_ERR_TIMEOUT);
    EXPECT_TRUE(matches(IPV6, 1));
    EXPECT_EQ(del(IPV6, 1), SYS_ERR_OK);
    EXPECT_FALSE(acl_lookup(frame(IPV6, 1)));
    // Deleting a key that is no longer there counts as success.
    EXPECT_EQ(del(IPV6, 1), SYS_ERR_OK);
}

TEST_P(AclPlacement, EntriesMoveAsRuns)
{
    auto moves = [](u32 proto, u32 number) {
        u32 before = calls("qon_acl_rule_move");
        EXPECT_EQ(add(proto, number), SYS_ERR_OK);
        return calls("qon_acl_rule_move") - before;
    };

    // The entries are 10, 20 up to 700. The first 64, up to 640, fill one group and the last six
    // start the next.
    fill(QOS, 70, 10, 10);
    fill(IPSG, 5, 10);
    u32 first = acl_index(QOS, key(10));

    // IPSG entries have no order to keep, so a lower number moves nothing. 4000 goes behind all
    // others and moves nothing either.
    EXPECT_EQ(moves(IPSG, 1), 0u);
    EXPECT_EQ(moves(QOS, 4000), 0u);
    EXPECT_EQ(moves(QOS, 675), 2u) << "one run, in both blocks of the group";
    // Three steps in two blocks each: the run in the second group, entry 640 across the border,
    // and the run from 20 to 630.
    EXPECT_EQ(moves(QOS, 15), 6u) << "a run in each group, and the entry between them";
    EXPECT_EQ(acl_index(QOS, key(10)), first);
}

// The ports that an entry is given after its add, as its owners give a trunk's new members, are what the chip moves
// with it, whatever moves it: entries placed ahead of it, a block taken from another protocol, a delete.
TEST_P(AclPlacement, PortsGivenAfterTheAddStayWithTheEntryWhereverItMoves)
{
    const sys_logic_portmask_t given = ports({5});
    auto acts_on = [](u32 number) {
        std::vector<u32> lports;
        for (u32 lport : {3, 5}) {
            sim_acl_frame_t sent = frame(QOS, number);
            sent.port = chip_port(lport);
            // The VLAN value in the action equals the entry's number, which proves that this entry
            // was hit and not another that also fits the frame.
            if (std::optional<sim_acl_hit_t> hit = acl_lookup(sent, QOS); hit && hit->action.innerVlan.value == number)
                lports.push_back(lport);
        }
        return lports;
    };

    ASSERT_NO_FATAL_FAILURE(fill(QOS, BLOCK / 2, 10, 2)); // every port
    ASSERT_NO_FATAL_FAILURE(fill(IPSG, 1, 1));
    // Covers 10, 12 up to 136, the same 64 entries that were filled above.
    for (u32 number = 10; number < 10 + BLOCK; number += 2) {
        const kel_acl_entryKey_t name = key(number);
        ASSERT_EQ(kel_acl_entrySpm_set(QOS, &name, &given), SYS_ERR_OK);
    }
    const u32 before = acl_index(QOS, key(10));

    ASSERT_NO_FATAL_FAILURE(fill(QOS, BLOCK / 2, 11, 2)); // between them
    ASSERT_NO_FATAL_FAILURE(fill(QOS, 1, 1));             // ahead of all, past the other protocol's block
    ASSERT_EQ(del(QOS, 11), SYS_ERR_OK);
    // Without this the test could pass although nothing had moved.
    EXPECT_NE(acl_index(QOS, key(10)), before);

    for (u32 number = 10; number < 10 + BLOCK; number += 2)
        EXPECT_THAT(acts_on(number), testing::ElementsAre(5)) << "entry " << number;
    EXPECT_THAT(acts_on(13), testing::ElementsAre(3, 5)) << "an entry given no ports matches all";
}

TEST_P(AclPlacement, FullTableIsLoggedAndRecoversAfterOneDelete)
{
    u32 room = available(MAC);

    // Takes the numbers 0 to room - 1, so room itself is a new key.
    fill(MAC, room);
    EXPECT_EQ(available(MAC), 0u);
    EXPECT_EQ(add(MAC, room), SYS_ERR_ACL_BLOCK_FULL);
    // Another protocol is refused too, since no block is left for it to take.
    EXPECT_EQ(add(IPV4, 0), SYS_ERR_ACL_BLOCK_FULL);
    EXPECT_EQ(system_log("TCAM full. ACL entry can't be set to ASIC").size(), 2u);

    EXPECT_EQ(add(MAC, 7), SYS_ERR_OK) << "a key that exists needs no room";
    EXPECT_EQ(del(MAC, room - 5), SYS_ERR_OK);
    EXPECT_EQ(add(MAC, room), SYS_ERR_OK);
    // The free place was five from the end, yet the new entry has to come last.
    EXPECT_EQ(numbers(MAC).back(), room);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclPlacement, UsageCountsChipEntries)
{
    // On selko only 16 blocks count toward the free room, while the total still covers all blocks
    // of the device.
    u32 blocks = selko() ? 16 : sim_board.device.max_num_of_pie_block;

    fill(IPV6, 10);
    fill(QOS, 3);

    kel_acl_pieUsage_t usage = acl_usage();
    EXPECT_EQ(usage.total, sim_board.device.max_num_of_pie_block * BLOCK);
    // An IPV6 entry takes two chip entries, so 10 of them use 20.
    EXPECT_EQ(std::pair(usage.reserved[IPV6], usage.used[IPV6]), std::pair(BLOCK, 20u));
    // A QOS entry takes four, two in each block of its group, so 3 of them use 12.
    EXPECT_EQ(std::pair(usage.reserved[QOS], usage.used[QOS]), std::pair(2 * BLOCK, 12u));
    // A block holds 64 such entries, which leaves 54 beside the 10 in use. The other protocols'
    // blocks and its own are the 3 taken off: with 16 blocks, 54 + 13 * 64 = 886.
    EXPECT_EQ(available(IPV6), 54 + (blocks - 3) * 64);
    // vardo: the rest of its group, one free pair among the first six blocks, and half a pair for the block that can
    // move.
    EXPECT_EQ(available(QOS), vardo() ? 61 + 64 + 32 : 61 + (blocks / 2 - 2) * 64);
}

} // namespace
