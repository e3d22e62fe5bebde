// vardo and selko: meters, the rate ids by which entries share them, and log counters.
//
// A meter is charged to the ACL block that took it, wherever its users move later. On selko a meter block
// gives meters to one ACL block only.
#include <algorithm>
#include <utility>

#include "plat/common/sys_log.h"
#include "plat/kel/acl/hov/kel_acl_hov.h"

namespace {

// By meter mode: in bytes, then in packets.
constexpr u32 VARDO_BURST[QON_METER_MODE_END] = {55535, 10};
constexpr u32 SELKO_BURST[QON_METER_MODE_END] = {65535, 10};

// `Bits` when all are set.
template <u32 Bits> u32 _kel_acl_lowestClear_ret(const sys_bitset<Bits> &taken)
{
    // With bits 0, 1 and 3 set this gives 2, so numbers that were given back are used again before
    // higher ones.
    u32 bit = 0;

    while (taken.test(bit))
        bit++;
    return bit;
}

sys_err_t kel_acl_meterBurst_set(u32 mode, const qon_acl_meterBurst_t &burst)
{
    ACL_TRACE("mode:%d", mode);
    // The chip comes first, so that after a failure the database still holds the last sizes that
    // the chip accepted.
    SYS_ERR_XLATE_CHK(qon_acl_meterBurstSize_set(SYS_UNIT, mode, &burst));
    g_acl_db.meterBurst[mode] = burst;
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_meterBlkMode_set(u32 meterBlk, u32 mode)
{
    // selko has a mode for each block, vardo for each meter.
    u32 settings = kel_chip_is_selko() ? 1 : g_acl_db.meterBlkEntryMax;

    ACL_TRACE("meter blk %d mode %d", meterBlk, mode);
    // On selko the index is just the meter block. On vardo, with 32 meters to a block, block 2
    // covers the indexes 64 to 95.
    for (u32 index = 0; index < settings; index++)
        SYS_ERR_XLATE_CHK(qon_acl_meterMode_set(SYS_UNIT, meterBlk * settings + index, mode));
    return SYS_ERR_OK;
}

qon_pie_meterEntry_t _kel_acl_meterSettings_ret(u32 rate)
{
    // Both selko rates get the same value, as an action record carries a single rate.
    if (kel_chip_is_selko())
        return {.type = QON_METER_TYPE_DLB, .lb0Rate = rate, .lb1Rate = rate};
    return {.slbEnable = SYS_ENABLED, .slbRate = rate};
}

// The block's slot for a meter block, or else an empty one. It has as many slots as there are meter blocks.
u32 _kel_acl_meterSlot_ret(const kel_acl_blk_t &blk, u32 meterBlk)
{
    const u32 *slot = std::ranges::find(blk.meterBlk, meterBlk);

    // This cannot run out: each slot in use names a different meter block, so one that is not
    // found must have left a slot empty.
    if (slot == std::end(blk.meterBlk))
        slot = std::ranges::find(blk.meterBlk, ACL_METER_BLK_NONE);
    return slot - blk.meterBlk;
}

// Books a meter on the ACL block and keeps three records in step: the block's slot with its count,
// the meter's aclBlk, by which the discharge finds the block again, and the mode. On selko the
// meter block is bound as well, which hides it from other ACL blocks.
void _kel_acl_meter_charge(u32 aclBlk, u32 meterIdx)
{
    kel_acl_blk_t &blk = g_acl_db.blk[aclBlk];
    u32 meterBlk = _kel_acl_meterBlk_ret(meterIdx);
    u32 slot = _kel_acl_meterSlot_ret(blk, meterBlk);

    blk.meterBlk[slot] = meterBlk;
    blk.meterBlkCnt[slot]++;
    _kel_acl_meter_ret(meterIdx).aclBlk = aclBlk;
    g_acl_db.meterBlk[meterBlk].mode = QON_METER_MODE_BYTE;
    if (kel_chip_is_selko())
        g_acl_db.meterBlk[meterBlk].aclBlk = aclBlk;
}

void _kel_acl_meter_discharge(u32 meterIdx)
{
    // The block comes from the meter and not from the entry that goes last, since a shared meter's
    // last user may sit in another block.
    kel_acl_blk_t &blk = g_acl_db.blk[_kel_acl_meter_ret(meterIdx).aclBlk];
    u32 meterBlk = _kel_acl_meterBlk_ret(meterIdx);
    u32 slot = _kel_acl_meterSlot_ret(blk, meterBlk);

    // The count goes down on both chips, so it has to stay the first operand. On selko the last
    // meter also unbinds the meter block and opens it to other ACL blocks. vardo never binds one
    // here, and its slot may stay for later use.
    if (--blk.meterBlkCnt[slot] == 0 && kel_chip_is_selko()) {
        blk.meterBlk[slot] = ACL_METER_BLK_NONE;
        g_acl_db.meterBlk[meterBlk].aclBlk = ACL_METER_BLK_UNBOUND;
        g_acl_db.meterBlk[meterBlk].mode = QON_METER_MODE_END;
    }
}

// Programs an unused meter and gives it a rate id, which it keeps until its last user is gone.
sys_err_t _kel_acl_meterBlkEntry_take(u32 aclBlk, const qon_pie_meterEntry_t &settings, u16 *rateIdx)
{
    u32 rateId = _kel_acl_lowestClear_ret(g_acl_db.rateIdMap);
    u32 meterIdx;

    // A new meter needs both a free meter and a free rate id. Both are checked before anything is
    // changed, so a full table leaves no traces.
    if (_kel_acl_meterBlkFreeEntry_get(aclBlk, &meterIdx) != SYS_ERR_OK || rateId == ACL_METERS) {
        ACL_ERROR("meter is full");
        SYS_LOG(SYS_LOG_ACLMGR_METER_FULL);
        return SYS_ERR_ACL_METER_FULL;
    }

    SYS_ERR_CHK(_kel_acl_meterBlkMode_set(_kel_acl_meterBlk_ret(meterIdx), QON_METER_MODE_BYTE));
    ACL_TRACE("meter entry idx:%d", meterIdx);
    SYS_ERR_XLATE_CHK(qon_pie_meterEntry_set(SYS_UNIT, meterIdx, &settings));

    // The database follows once the chip has taken the settings. The meter's usage is still 0
    // here; _kel_acl_meterEntry_take has to raise it before another search for a free meter.
    _kel_acl_meter_ret(meterIdx).settings = settings;
    _kel_acl_meter_charge(aclBlk, meterIdx);
    g_acl_db.rateIdMap.set(rateId);
    g_acl_db.rateMeter[rateId] = meterIdx;
    *rateIdx = rateId;
    return SYS_ERR_OK;
}

kel_acl_logBlk_t *_kel_acl_logBlk_find(u32 owner)
{
    // Called with ACL_BLK_NONE as the owner, the same search finds a block that nobody uses.
    for (kel_acl_logBlk_t &logBlk : std::span(g_acl_db.logBlk, g_acl_db.logBlkMax))
        if (logBlk.owner == owner && logBlk.usage < g_acl_db.logBlkEntryMax)
            return &logBlk;
    return nullptr;
}

} // namespace

sys_err_t _kel_acl_hov_meters_init()
{
    for (u32 mode = 0; mode < QON_METER_MODE_END; mode++) {
        qon_acl_meterBurst_t burst{};

        // Every size in the table gets the same number, which depends on the chip and the mode
        // alone.
        for (const kel_acl_burstSize_t &row : _kel_acl_burstSizes_ret())
            burst.*row.size = kel_chip_is_vardo() ? VARDO_BURST[mode] : SELKO_BURST[mode];
        SYS_ERR_CHK(kel_acl_meterBurst_set(mode, burst));
    }
    // 0 is a valid owner, so zeroed records would look taken and have to be marked as free.
    for (kel_acl_logBlk_t &logBlk : g_acl_db.logBlk)
        logBlk.owner = ACL_BLK_NONE;
    SYS_ERR_XLATE_CHK(qon_pie_meterIncludeIfg_set(SYS_UNIT, SYS_DISABLED));
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_meterBlkFreeEntry_get(u32 aclBlk, u32 *meterIdx)
{
    ACL_TRACE("blk:%d", aclBlk);
    // Blocks that this ACL block is already charged for come first. On selko this fills a bound
    // meter block before another is bound. The search reserves nothing: asked twice, it gives the
    // same meter.
    for (u32 slot = 0; slot < g_acl_db.meterBlkMax; slot++) {
        u32 meterBlk = g_acl_db.blk[aclBlk].meterBlk[slot];

        if (meterBlk != ACL_METER_BLK_NONE && _kel_acl_meterFree_find(meterBlk, meterIdx)) {
            ACL_TRACE("find exist meter %d in index %d entry %d", meterBlk, slot,
                      *meterIdx % g_acl_db.meterBlkEntryMax);
            return SYS_ERR_OK;
        }
    }
    for (u32 meterBlk = 0; meterBlk < g_acl_db.meterBlkMax; meterBlk++) {
        // On selko this passes over meter blocks that belong to another ACL block. On vardo they
        // stay unbound, so several ACL blocks can draw from one.
        if (g_acl_db.meterBlk[meterBlk].aclBlk == ACL_METER_BLK_UNBOUND &&
            _kel_acl_meterFree_find(meterBlk, meterIdx)) {
            ACL_TRACE("find unused meter %d entry %d", meterBlk, *meterIdx % g_acl_db.meterBlkEntryMax);
            return SYS_ERR_OK;
        }
    }
    ACL_ERROR("metre is full");
    return SYS_ERR_ACL_METER_FULL;
}

sys_err_t _kel_acl_meterEntry_take(u32 aclBlk, kel_acl_entryAction_t *action)
{
    // The new id replaces KEL_ACL_RATE_NEW in the record, and other entries can then name it to
    // share the meter.
    if (action->rateIdx == KEL_ACL_RATE_NEW)
        SYS_ERR_CHK(_kel_acl_meterBlkEntry_take(aclBlk, _kel_acl_meterSettings_ret(action->rate), &action->rateIdx));
    SYS_PARAM_CHK(action->rateIdx >= ACL_METERS, SYS_ERR_INPUT);
    // An id that no meter stands behind is refused, as its rateMeter value may be left from an
    // earlier user.
    SYS_PARAM_CHK(!g_acl_db.rateIdMap.test(action->rateIdx), SYS_ERR_ACL_RATE_ID);

    action->meterIdx = g_acl_db.rateMeter[action->rateIdx];
    // If entry A makes rate id 0 and entry B names it, the usage is 2. Deleting A leaves 1 and the
    // meter stays; deleting B gives 0, which frees the meter and the id.
    _kel_acl_meter_ret(action->meterIdx).usage++;
    ACL_TRACE("rate id %d meter id %d", action->rateIdx, action->meterIdx);
    return SYS_ERR_OK;
}

void _kel_acl_meterEntry_del(const kel_acl_entry_t *entry)
{
    u32 meterIdx = entry->action.meterIdx;

    ACL_TRACE("rate idx:%d meter id %d", entry->action.rateIdx, meterIdx);
    ACL_TRACE("meterBlk %d meterBlkEtnryIdx %d", _kel_acl_meterBlk_ret(meterIdx), meterIdx % g_acl_db.meterBlkEntryMax);
    if (--_kel_acl_meter_ret(meterIdx).usage == 0) {
        // The discharge relies on the meter's aclBlk, which has to name the block that carries the
        // charge, also after blocks have moved.
        _kel_acl_meter_discharge(meterIdx);
        g_acl_db.rateIdMap.reset(entry->action.rateIdx);
    }
}

void _kel_acl_meterCharges_swap(u32 aclBlk, u32 otherBlk)
{
    // With blocks 3 and 5, each 3 becomes 5 and each 5 becomes 3 in one step. Two replacements in
    // a row would turn both into the same number. Other owners and the unbound mark stay as they
    // are.
    auto follow = [&](u32 &blk) { blk = blk == aclBlk ? otherBlk : blk == otherBlk ? aclBlk : blk; };

    // Swapped and not copied, since the target block may itself still be charged for meters used
    // elsewhere, and that charge must not be lost.
    std::swap(g_acl_db.blk[aclBlk].meterBlk, g_acl_db.blk[otherBlk].meterBlk);
    std::swap(g_acl_db.blk[aclBlk].meterBlkCnt, g_acl_db.blk[otherBlk].meterBlkCnt);
    for (u32 meterBlk = 0; meterBlk < g_acl_db.meterBlkMax; meterBlk++) {
        follow(g_acl_db.meterBlk[meterBlk].aclBlk);
        for (kel_acl_meterEntry_t &meter : _kel_acl_meters_ret(meterBlk))
            follow(meter.aclBlk);
    }
}

sys_err_t _kel_acl_logBlkEntry_take(u32 aclBlk, u32 *logIdx)
{
    kel_acl_logBlk_t *logBlk = _kel_acl_logBlk_find(aclBlk);

    ACL_TRACE("blk:%d", aclBlk);
    // A new log block is opened when the owner has none with room left.
    if (!logBlk)
        logBlk = _kel_acl_logBlk_find(ACL_BLK_NONE);
    if (!logBlk) {
        ACL_ERROR("log is full");
        SYS_LOG(SYS_LOG_ACLMGR_COUNTER_FULL);
        return SYS_ERR_ACL_LOG_FULL;
    }

    // A block with room has a clear bit below logBlkEntryMax. With 32 counters to a block, bit 5
    // of block 1 gives the log index 37.
    u32 counter = _kel_acl_lowestClear_ret(logBlk->bitmap);
    *logIdx = (logBlk - g_acl_db.logBlk) * g_acl_db.logBlkEntryMax + counter;
    // It still holds the count of its last user.
    SYS_ERR_XLATE_CHK(qon_acl_statPktCnt_clear(SYS_UNIT, *logIdx));

    // The counter is booked after the clear has worked, so a failure leaves the block as it was.
    logBlk->owner = aclBlk;
    logBlk->bitmap.set(counter);
    logBlk->usage++;
    return SYS_ERR_OK;
}

void _kel_acl_logEntry_del(const kel_acl_entry_t *entry)
{
    // Undoes the numbering of the take: with 32 counters to a block, 37 is bit 5 of block 1. The
    // entry's logTaken is left to the caller.
    kel_acl_logBlk_t &logBlk = g_acl_db.logBlk[entry->action.logIdx / g_acl_db.logBlkEntryMax];

    logBlk.bitmap.reset(entry->action.logIdx % g_acl_db.logBlkEntryMax);
    if (--logBlk.usage == 0)
        logBlk.owner = ACL_BLK_NONE;
}
