// Where entries lie, and how they move on the chip together with their shadow records.
#include <algorithm>

#include "plat/kel/acl/kel_acl_private.h"

namespace {

// Entries are addressed by position, a running number over the groups of blocks that a protocol
// owns, and this code turns positions into chip indexes and shifts entries between them. A caller
// builds the protocol's info and its groups first, then looks for a free slot, moves a hole or
// packs the entries together. Both kinds of shifting go through _kel_acl_entry_move, which moves
// the chip's rules first and the shadow records in g_acl_db after them. The usage counts of blocks
// and protocols follow the shadow records, so they change in the same functions.
u32 _kel_acl_groupStart_ret(u32 position)
{
    return position - position % ACL_BLK_SIZE;
}

// The end is exclusive. With blocks of 128, position 130 lies in the group that runs from 128 up
// to, but not including, 256.
u32 _kel_acl_groupEnd_ret(u32 position)
{
    return _kel_acl_groupStart_ret(position) + ACL_BLK_SIZE;
}

void _kel_acl_record_move(const kel_acl_protoInfo_t &info, u32 from, u32 to)
{
    kel_acl_entry_t &source = _kel_acl_slot_ret(info, from);
    kel_acl_entry_t &destination = _kel_acl_slot_ret(info, to);

    // An empty source changes neither the counts nor the destination.
    if (!source.valid)
        return;

    // The destination must be empty, because a valid record there would be overwritten while its
    // count stayed. The protocol's own count does not change, since a move neither adds nor
    // removes an entry.
    g_acl_db.blk[info.blk(from)].usage--;
    g_acl_db.blk[info.blk(to)].usage++;

    sys_spin_guard guard(g_acl_shadow_lock);
    destination = source;
    // The index travels inside the record and has to be corrected, as _kel_acl_entry_remove
    // derives the block to count down from it.
    destination.hwIdx = to;
    source = {};
}

sys_err_t _kel_acl_rules_move(const kel_acl_protoInfo_t &info, u32 groupBlk, u32 from, u32 to, u32 len)
{
    from = info.part(from, groupBlk);
    to = info.part(to, groupBlk);
    ACL_TRACE("move from %d to %d", from, to);

    qon_acl_move_t move{len, _kel_acl_rule_ret(from), _kel_acl_rule_ret(to)};
    SYS_ERR_XLATE_CHK(qon_acl_rule_move(SYS_UNIT, info.phase, &move));
    return SYS_ERR_OK;
}

// Moves a run of `len` chip entries between two positions. Neither end of it may cross a group's border.
sys_err_t _kel_acl_entry_move(const kel_acl_protoInfo_t &info, const kel_acl_groups_t &groups, u32 fromPosition,
                              u32 toPosition, u32 len)
{
    u32 from = groups.hwIdx(info, fromPosition);
    u32 to = groups.hwIdx(info, toPosition);

    // This also protects the shadow: a record moved onto itself would be wiped when
    // _kel_acl_record_move clears the source.
    if (from == to)
        return SYS_ERR_OK;

    ACL_TRACE("move %d to blk:%d idx:%d len:%d", from, info.blk(to), to % ACL_BLK_SIZE, len);
    ACL_TRACE("dstHwIdx:%d", to);
    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        // A failure at block 2 moves blocks 1 and 0 back, with from and to swapped, and a failure
        // at block 0 has nothing to undo. The caller gets the error that stopped the move.
        if (sys_err_t err = _kel_acl_rules_move(info, groupBlk, from, to, len)) {
            // The halves of an entry only match while they face each other.
            while (groupBlk-- > 0)
                _kel_acl_rules_move(info, groupBlk, to, from, len);
            return err;
        }
    }
    // The shadow follows only once each block of the group has moved, so after a failure it still
    // describes the old places.
    _kel_acl_entryInfo_update(info, from, to, len);
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_acl_protoInfo_fill(u32 proto, u32 blkMin, u32 blkMax, kel_acl_protoInfo_t *info)
{
    const kel_acl_proto_t &record = g_acl_db.proto[proto];

    // The check comes before the first write, so a failure leaves info as it was.
    if (record.aggregate >= ACL_AGGREGATE_END) {
        ACL_ERROR("aggregator is incorrect");
        return SYS_ERR_ACL_AGGREGATOR;
    }

    info->proto = proto;
    info->phase = record.phase;
    info->blkMin = blkMin;
    info->blkMax = blkMax;
    info->blkNum = record.aggregate == ACL_AGGREGATE_QUADRUPLE ? ACL_GROUP_BLKS : 1;
    // An entry that needs 8 chip entries in a group of 4 blocks takes 2 in each of them. With
    // blocks of 128, 64 such entries then fit.
    info->tmplteNum = info->entryNum = record.chipEntries(1) / info->blkNum;
    info->blkEntryMax = ACL_BLK_SIZE / info->entryNum;
    return SYS_ERR_OK;
}

kel_acl_protoInfo_t _kel_acl_protoInfo_ret(u32 proto)
{
    kel_acl_protoInfo_t info{};

    g_acl_mapper->protoInfo_get(proto, &info);
    return info;
}

// Collects the first block of each group in the order that positions count them. On one chip the
// order comes from the protocol's logicBlk table, so it need not follow the block numbers;
// otherwise the range from blkMin to blkMax is searched in ascending order.
kel_acl_groups_t _kel_acl_groups_ret(const kel_acl_protoInfo_t &info)
{
    const kel_acl_proto_t &proto = g_acl_db.proto[info.proto];
    kel_acl_groups_t groups{};

    if (kel_chip_is_jut()) {
        for (u32 logicId = 0; logicId < proto.blkUsage; logicId += info.blkNum)
            groups.blk[groups.count++] = proto.logicBlk[logicId];
    } else {
        for (u32 blk = info.blkMin; blk <= info.blkMax; blk += info.blkNum)
            if (g_acl_db.blk[blk].proto == info.proto)
                groups.blk[groups.count++] = blk;
    }
    return groups;
}

// Gives a position, not a chip index. A full block is refused from its count alone. The search can
// still fail when blk does not begin one of the groups, and that gives a different error.
sys_err_t _kel_acl_freeSlot_get(const kel_acl_protoInfo_t &info, const kel_acl_groups_t &groups, u32 blk, u32 *position)
{
    if (g_acl_db.blk[blk].usage >= info.blkEntryMax)
        return SYS_ERR_ACL_BLOCK_INDEX;

    for (u32 at = 0; at < groups.end(); at += info.entryNum) {
        if (groups.blkAt(at) == blk && !groups.slot(at).valid) {
            ACL_TRACE("find block %d entry id %d is empty", blk, at % ACL_BLK_SIZE);
            *position = at;
            return SYS_ERR_OK;
        }
    }
    ACL_ERROR("Can't find entry index in block %d", blk);
    return SYS_ERR_ENTRY_INDEX;
}

// Searches the shadow only. The pointer leads into g_acl_db, so it stops naming the entry as soon
// as that entry is moved or removed.
kel_acl_entry_t *_kel_acl_entry_lookup(u32 proto, const kel_acl_entryKey_t *key)
{
    for (kel_acl_blk_t &blk : std::span(g_acl_db.blk, g_acl_db.maxBlock)) {
        if (blk.proto != proto || blk.usage == 0)
            continue;
        for (kel_acl_entry_t &entry : blk.entry)
            if (entry.valid && entry.key == *key)
                return &entry;
    }
    return nullptr;
}

void _kel_acl_entry_add(const kel_acl_protoInfo_t &info, const kel_acl_entry_t &entry)
{
    kel_acl_entry_t &slot = _kel_acl_slot_ret(info, entry.hwIdx);

    // Writing over a valid slot replaces its entry, so the counts rise only for an empty one.
    if (!slot.valid) {
        g_acl_db.blk[info.blk(entry.hwIdx)].usage++;
        g_acl_db.proto[info.proto].entryUsage++;
    }

    sys_spin_guard guard(g_acl_shadow_lock);
    slot = entry;
    slot.valid = 1;
}

// The entry must be a valid record of the shadow itself. Its block is read from hwIdx, which is
// why the counts are settled before the record is cleared.
void _kel_acl_entry_remove(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry)
{
    g_acl_db.blk[info.blk(entry->hwIdx)].usage--;
    g_acl_db.proto[info.proto].entryUsage--;

    sys_spin_guard guard(g_acl_shadow_lock);
    *entry = {};
}

void _kel_acl_entryInfo_update(const kel_acl_protoInfo_t &info, u32 from, u32 to, u32 len)
{
    ACL_TRACE("src:%d dst:%d", from, to);
    ACL_TRACE("[Dst] blk %d idx %d [Src] blk %d idx %d", info.blk(to), to % ACL_BLK_SIZE, info.blk(from),
              from % ACL_BLK_SIZE);

    // The runs may overlap, so the record nearest to the destination goes first.
    for (u32 done = 0; done < len; done += info.entryNum) {
        // With 2 chip entries per record, moving 6 from index 10 to 12 takes the offsets 4, 2 and
        // 0, so 14 goes to 16 before 12 goes to 14. len must be a multiple of entryNum.
        u32 offset = from < to ? len - info.entryNum - done : done;
        _kel_acl_record_move(info, from + offset, to + offset);
    }
}

// Shifts the entries between hole and target by one step towards the hole, so that target becomes
// free and the entries keep their order. The slot at hole must be empty at the start. After an
// error, the runs already shifted stay where they are.
sys_err_t _kel_acl_hole_move(const kel_acl_protoInfo_t &info, const kel_acl_groups_t &groups, u32 hole, u32 target)
{
    u32 step = info.entryNum;

    // At a group's border the run is the one entry that crosses it.
    while (hole > target) {
        // With blocks of 128 and a step of 2, a hole at 130 with target 124 takes three moves: 128
        // to 130, 126 across the border to 128, and 124 to 126.
        u32 first = hole % ACL_BLK_SIZE == 0 ? hole - step : std::max(target, _kel_acl_groupStart_ret(hole));
        SYS_ERR_CHK(_kel_acl_entry_move(info, groups, first, first + step, hole - first));
        hole = first;
    }
    while (hole < target) {
        u32 next = hole + step;
        // The mirror case: from hole 124 to target 130, the entry at 126 moves to 124, the one at
        // 128 crosses to 126, and the one at 130 moves to 128.
        u32 last = next % ACL_BLK_SIZE == 0 ? next : std::min(target, _kel_acl_groupEnd_ret(hole) - step);
        SYS_ERR_CHK(_kel_acl_entry_move(info, groups, next, hole, last - hole));
        hole = last;
    }
    return SYS_ERR_OK;
}

// Packs the entries to the front without changing their order. packed is the next position to fill
// and never passes at, so nothing unread is overwritten.
sys_err_t _kel_acl_typeEntry_integrate(const kel_acl_protoInfo_t &info)
{
    kel_acl_groups_t groups = _kel_acl_groups_ret(info);
    u32 packed = 0;

    ACL_TRACE("type:%d", info.proto);
    for (u32 at = 0; at < groups.end();) {
        // A run must stay inside one group at both ends. With blocks of 128, at 130 and packed 100
        // leave room for min(126, 28), that is 28.
        u32 room = std::min(_kel_acl_groupEnd_ret(at) - at, _kel_acl_groupEnd_ret(packed) - packed);
        u32 len = 0;

        while (len < room && groups.slot(at + len).valid)
            len += info.entryNum;
        if (len == 0) {
            at += info.entryNum;
            continue;
        }

        SYS_ERR_CHK(_kel_acl_entry_move(info, groups, at, packed, len));
        at += len;
        packed += len;
    }
    return SYS_ERR_OK;
}
