/*
 * Compares two views of the same rules: the engine's database, g_acl_db, and the simulated chip's
 * tables, sim_acl. A frame lookup asks the chip for a rule index, which is then split into block
 * and slot to find the engine's record. The full comparison walks blocks, their entries and the
 * rules of each entry, filling a Census on the way; leftover rules and usage counts are judged
 * from it afterwards, so the walk has to come first.
 */
#include "tests/support/acl.h"

#include <map>

#include "plat/kel/acl/kel_acl_private.h"

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

#define CHECK(condition, where) \
    if (!(condition))           \
    return AssertionFailure() << #condition << " does not hold at " << (where)

namespace {

bool is_clear(const sim_acl_rule_t &rule)
{
    static const sim_acl_rule_t cleared{};
    return memcmp(&rule, &cleared, sizeof(rule)) == 0;
}

// Tally of what the entries use, filled while the blocks are walked and compared with the engine's
// own counts only after the last block.
struct Census {
    sys_bitset<SIM_ACL_RULES> rules;
    u32 entries[KEL_ACL_PROTO_END];
    std::map<u32, u32> meterUsers;
    sys_bitset<SIM_ACL_COUNTERS> counters;
};

AssertionResult action_equals(const kel_acl_entry_t &entry, u32 index, Census &census)
{
    const qon_acl_action_t &chip = sim_acl.rule[index].action;
    const kel_acl_entryAction_t &action = entry.action;

    CHECK((chip.forward.type == QON_FORWARD_DROP) == action.has(KEL_ACL_ACTION_DROP), index);
    CHECK(chip.meter.enable == action.has(KEL_ACL_ACTION_RATE_LIMIT), index);
    if (chip.meter.enable) {
        CHECK(chip.meter.value == action.meterIdx, index);
        census.meterUsers[action.meterIdx]++;
    }
    if (entry.logTaken) {
        // No two entries may share a log counter. The chip's counter may be off while the entry
        // holds one, but when it is on it must be that one.
        CHECK(!census.counters.test(action.logIdx), index);
        CHECK(!chip.counter.enable || chip.counter.value == action.logIdx, index);
        census.counters.set(action.logIdx);
    }
    return AssertionSuccess();
}

AssertionResult entry_equals(const kel_acl_protoInfo_t &info, const kel_acl_entry_t &entry, u32 index, Census &census)
{
    CHECK(entry.proto == info.proto && index % info.entryNum == 0, index);
    CHECK(entry.hwIdx == info.hwIdx(index / ACL_BLK_SIZE, index % ACL_BLK_SIZE), index);

    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        for (u32 selector = 0; selector < info.entryNum; selector++) {
            u32 part = info.part(index, groupBlk, selector);
            const sim_acl_rule_t &rule = sim_acl.rule[part];

            // Marked before the skip below, so that the sweep for leftover rules also passes over
            // an entry whose frame is not written.
            census.rules.set(part);
            if (!entry.written.frame)
                continue;
            CHECK(rule.valid == (entry.status == SYS_ENABLED), part);
            CHECK(rule.data.selector == selector && sim_acl_rule_fits(part), part);
            // With two rules per block and two blocks, only rule 0 of each block joins the next
            // rule, and only rule 0 of the first block joins the next block.
            CHECK(rule.operation.joinNextRule == (selector + 1 < info.entryNum), part);
            CHECK(rule.operation.joinNextBlock == (selector == 0 && groupBlk + 1 < info.blkNum), part);
        }
    }
    census.entries[info.proto]++;
    return action_equals(entry, index, census);
}

AssertionResult block_equals(u32 index, Census &census)
{
    const kel_acl_blk_t &blk = g_acl_db.blk[index];
    u32 entries = 0;

    for (u32 slot = 0; slot < ACL_BLK_SIZE; slot++) {
        if (!blk.entry[slot].valid)
            continue;

        // A valid entry may be recorded only in the base block of its group; its rules in the
        // group's other blocks are reached through info.part().
        CHECK(blk.proto != ACL_PROTO_NONE && blk.base == index, index);
        kel_acl_protoInfo_t info = _kel_acl_protoInfo_ret(blk.proto);
        CHECK(sim_acl_block_phase(index) == info.phase, index);
        if (AssertionResult result = entry_equals(info, blk.entry[slot], index * ACL_BLK_SIZE + slot, census); !result)
            return result;
        entries++;
    }
    CHECK(blk.usage == entries, index);
    return AssertionSuccess();
}

AssertionResult counts_equal(Census &census)
{
    u32 counters = 0;

    for (u32 proto = 0; proto < KEL_ACL_PROTO_END; proto++)
        CHECK(g_acl_db.proto[proto].entryUsage == census.entries[proto], proto);
    for (u32 meter = 0; _kel_acl_meter_exists(meter); meter++) {
        auto users = census.meterUsers.find(meter);
        CHECK(_kel_acl_meter_ret(meter).usage == (users == census.meterUsers.end() ? 0 : users->second), meter);
    }
    for (const kel_acl_logBlk_t &logBlk : g_acl_db.logBlk)
        counters += logBlk.usage;
    CHECK(counters == census.counters.count(), counters);

    for (const auto &[id, refCnt] : g_acl_db.usrTmplte) {
        u32 selectors = 0;
        for (const kel_acl_blk_t &blk : g_acl_db.blk)
            selectors += std::ranges::count(blk.tmplteId, id);
        // On this chip the counts are not compared. Elsewhere a template that three selectors use,
        // in whatever blocks, needs a count of 3.
        CHECK(kel_chip_is_jut() || refCnt == selectors, id);
    }
    return AssertionSuccess();
}

} // namespace

std::optional<sim_acl_hit_t> acl_lookup(const sim_acl_frame_t &frame, u32 proto)
{
    sim_acl_hit_t hit;

    if (!sim_acl_lookup(g_acl_db.proto[proto].phase, &frame, &hit))
        return {};
    return hit;
}

std::optional<kel_acl_entry_t> acl_hit(const sim_acl_frame_t &frame, u32 proto)
{
    std::optional<sim_acl_hit_t> hit = acl_lookup(frame, proto);

    if (!hit)
        return {};

    const kel_acl_entry_t &entry = g_acl_db.blk[hit->index / ACL_BLK_SIZE].entry[hit->index % ACL_BLK_SIZE];
    EXPECT_TRUE(entry.valid) << "the engine knows nothing of rule " << hit->index;
    return entry;
}

std::vector<kel_acl_entry_t> acl_entries(u32 proto)
{
    // Sorts the blocks by the chip's logical number: block 4 with number 1 comes before block 2
    // with number 5. The slots within a block follow in rising order.
    std::multimap<u32, u32> blksByLogicId;
    std::vector<kel_acl_entry_t> entries;

    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++)
        if (g_acl_db.blk[blk].proto == proto)
            blksByLogicId.emplace(sim_acl.block[blk].logicId, blk);
    for (auto [logicId, blk] : blksByLogicId)
        for (const kel_acl_entry_t &entry : g_acl_db.blk[blk].entry)
            if (entry.valid)
                entries.push_back(entry);
    return entries;
}

u32 acl_index(u32 proto, const kel_acl_entryKey_t &key)
{
    kel_acl_entry_t entry{};

    EXPECT_EQ(kel_acl_entry_get(proto, &key, &entry), SYS_ERR_OK) << "protocol " << proto << " key " << key.words[0];
    // hwIdx counts from the protocol's first block, so that block's offset is added. A missing
    // entry fails the test but does not stop it here.
    return _kel_acl_protoInfo_ret(proto).blkMin * ACL_BLK_SIZE + entry.hwIdx;
}

sim_acl_rule_t &acl_rule(u32 proto, const kel_acl_entryKey_t &key)
{
    return sim_acl.rule[acl_index(proto, key)];
}

kel_acl_pieUsage_t acl_usage()
{
    kel_acl_pieUsage_t usage{};

    EXPECT_EQ(kel_acl_pieUsage_get(&usage), SYS_ERR_OK);
    return usage;
}

size_t acl_free_vlan_ranges()
{
    std::vector<u32> taken;
    kel_acl_vlanRange_t range{4000, 4000};

    // The upper end grows so that each range is new. If three fit, 4000-4000, 4000-4001 and
    // 4000-4002 are taken, the next is refused, and 3 is returned once they are deleted.
    for (u32 index; kel_acl_hov_vlanRange_add(&range, &index) == SYS_ERR_OK; range.upper++)
        taken.push_back(index);
    std::ranges::for_each(taken, kel_acl_hov_vlanRange_del);
    return taken.size();
}

u32 acl_meters_used()
{
    u32 count = 0;

    // A meter that three entries share adds one, not three.
    for (u32 meter = 0; _kel_acl_meter_exists(meter); meter++)
        count += _kel_acl_meter_ret(meter).usage > 0;
    return count;
}

AssertionResult acl_chip_equals_shadow()
{
    Census census{};

    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++)
        if (AssertionResult result = block_equals(blk, census); !result)
            return result;
    for (u32 index = 0; index < g_acl_db.totalEntry; index++)
        CHECK(census.rules.test(index) || is_clear(sim_acl.rule[index]), index);
    return counts_equal(census);
}
