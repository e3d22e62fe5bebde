// vardo and selko: the whole database as lines in the debug message cache.
#include "plat/kel/acl/hov/kel_acl_hov.h"

namespace {

sys_err_t _kel_acl_protos_dump()
{
    // The loop index is the protocol id itself, so ids without a registered protocol leave gaps in
    // the output.
    for (u32 id = 0; id < KEL_ACL_PROTO_END; id++) {
        const kel_acl_proto_t &proto = g_acl_db.proto[id];
        kel_acl_protoInfo_t info;

        if (!proto.exists())
            continue;

        ACL_TRACE("blk type %d", id);
        ACL_TRACE(" phase:%d", proto.phase);
        ACL_TRACE(" prio:%d", proto.priority);
        ACL_TRACE(" aggregator:%d", proto.aggregate);
        // The sizes are not stored in the protocol's record but come from the mapper. If it fails,
        // the whole dump ends here, and the later sections are not written.
        SYS_ERR_CHK(g_acl_mapper->protoInfo_get(id, &info));
        ACL_TRACE(" blkNum:%d", info.blkNum);
        ACL_TRACE(" tmplteNum:%d", info.tmplteNum);
        ACL_TRACE(" entryNum:%d", info.entryNum);
        ACL_TRACE(" blkEntryMax:%d", info.blkEntryMax);
        // A group may span several blocks, each with its own set of templates. With blkNum 2 and
        // tmplteNum 3 this gives six lines, from 0-0 to 1-2.
        for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++)
            for (u32 selector = 0; selector < info.tmplteNum; selector++)
                ACL_TRACE(" template %d-%d:%d", groupBlk, selector, proto.tmplteId[groupBlk][selector]);
    }
    return SYS_ERR_OK;
}

void _kel_acl_meters_dump()
{
    ACL_TRACE("ACL_METER_BLK_MAX: %d ACL_METER_BLK_ENTRY_MAX: %d", g_acl_db.meterBlkMax, g_acl_db.meterBlkEntryMax);
    for (u32 index = 0; index < g_acl_db.meterBlkMax; index++) {
        const kel_acl_meterBlk_t &meterBlk = g_acl_db.meterBlk[index];

        // QON_METER_MODE_END marks a meter block that is not in use. On vardo the release of the
        // last meter leaves the mode alone, so such a block may still be listed, with no entries
        // under it.
        if (meterBlk.mode == QON_METER_MODE_END)
            continue;

        ACL_TRACE("meter %d", index);
        ACL_TRACE(" meter mode:%d", meterBlk.mode);
        for (u32 meter = 0; meter < g_acl_db.meterBlkEntryMax; meter++)
            if (meterBlk.entry[meter].usage)
                ACL_TRACE(" meter entry %d usage:%d", meter, meterBlk.entry[meter].usage);
    }
}

void _kel_acl_logBlks_dump()
{
    for (u32 index = 0; index < g_acl_db.logBlkMax; index++) {
        const kel_acl_logBlk_t &logBlk = g_acl_db.logBlk[index];

        // ACL_BLK_NONE means that no counter of the block is taken; the owner is set with the
        // first one and cleared with the last.
        if (logBlk.owner == ACL_BLK_NONE)
            continue;

        ACL_TRACE("log blk %d is used by %d usage %d", index, logBlk.owner, logBlk.usage);
        for (u32 word = 0; word < logBlk.bitmap.WORDS; word++)
            if (logBlk.bitmap.test(word))
                ACL_TRACE(" %d) %x", word, logBlk.bitmap.words[word]);
    }
}

void _kel_acl_entry_dump(const kel_acl_entry_t &entry)
{
    const kel_acl_entryAction_t &action = entry.action;

    // The first number is the place within the block, the second the rule's index in the chip.
    // With blocks of 128 entries, index 130 would show as 2 130.
    ACL_TRACE(" entry %d %d status %d", entry.hwIdx % ACL_BLK_SIZE, entry.hwIdx, entry.status);
    // The meter is looked up through the rate id, the way by which entries share it, and not read
    // from the entry's own meterIdx.
    if (action.has(KEL_ACL_ACTION_RATE_LIMIT))
        ACL_TRACE("  rate %d meter %d", action.rateIdx, g_acl_db.rateMeter[action.rateIdx]);
    if (action.has(KEL_ACL_ACTION_LOG_COUNTER))
        ACL_TRACE("  log %d", action.logIdx);
    // The hook is optional, and a protocol without one gets just the lines above.
    if (auto info_dump = _kel_acl_cb_ret(entry.proto).info_dump)
        info_dump(&entry);
}

void _kel_acl_blk_dump(u32 index)
{
    const kel_acl_blk_t &blk = g_acl_db.blk[index];

    ACL_TRACE("blk %d", index);
    // The base is the first block of the group, so a block whose base differs from its own number
    // is a later part of a group. The search for room reads the usage of the first block.
    ACL_TRACE(" type:%d, base:%d, usage:%d", blk.proto, blk.base, blk.usage);
    for (u32 selector = 0; selector < QON_ACL_SELECTORS; selector++)
        ACL_TRACE(" tmplte %d: %d", selector, blk.tmplteId[selector]);
    for (u32 slot = 0; slot < ACL_METER_BLKS; slot++) {
        // On vardo a slot keeps its meter block after the count has dropped to 0, so a usage of 0
        // can show up here. On selko the slot is emptied at that point.
        if (blk.meterBlk[slot] != ACL_METER_BLK_NONE) {
            ACL_TRACE(" meter index %d meter blk %d", slot, blk.meterBlk[slot]);
            ACL_TRACE("  usage %d", blk.meterBlkCnt[slot]);
        }
    }
    for (const kel_acl_entry_t &entry : blk.entry)
        if (entry.valid)
            _kel_acl_entry_dump(entry);
}

void _kel_acl_templateFields_dump(const kel_acl_template_t &row)
{
    for (u32 field : row.fields.field)
        ACL_TRACE(" %d", field);
}

void _kel_acl_templates_dump()
{
    for (u32 id = 0; id < ACL_TMPL_FIXED; id++) {
        ACL_TRACE("Fix template %d field:", id);
        _kel_acl_templateFields_dump(g_acl_templatePreDef[id]);
    }
    for (u32 row = 0; row < ACL_TMPL_USER_ROWS; row++) {
        ACL_TRACE("type template %d type: %d", row, g_acl_templateDef[row].id);
        _kel_acl_templateFields_dump(g_acl_templateDef[row]);
    }
    // These are the rows loaded into the chip, where row n has the number ACL_TMPL_FIXED + n. A
    // free row shows ACL_TMPL_NONE as its type and a usage of 0.
    for (u32 row = 0; row < ACL_TMPL_USER_ROWS; row++) {
        ACL_TRACE("user template %d type:%d", row, g_acl_db.usrTmplte[row].id);
        ACL_TRACE(" usage:%d", g_acl_db.usrTmplte[row].refCnt);
    }
}

void _kel_acl_ranges_dump()
{
    for (u32 index = 0; index < KEL_ACL_VLAN_RANGES; index++) {
        // A row with a count of 0 is free, and whatever bounds it holds mean nothing, so it is
        // left out. The port ranges below work the same way.
        if (const auto &[range, refCnt] = g_acl_db.vlanRange[index]; refCnt) {
            ACL_TRACE("vlan range %d", index);
            ACL_TRACE(" usage:%d", refCnt);
            ACL_TRACE(" type:%d", range.type);
            ACL_TRACE(" lower:%d upper:%d", range.lower, range.upper);
        }
    }
    for (u32 index = 0; index < KEL_ACL_L4PORT_RANGES; index++) {
        if (const auto &[range, refCnt] = g_acl_db.l4PortRange[index]; refCnt) {
            ACL_TRACE("L4 port range %d", index);
            ACL_TRACE(" usage:%d", refCnt);
            ACL_TRACE(" direction:%d", range.direction);
            ACL_TRACE(" lower:%d upper:%d", range.lower, range.upper);
        }
    }
}

void _kel_acl_bursts_dump()
{
    for (u32 mode = 0; mode < QON_METER_MODE_END; mode++) {
        ACL_TRACE("meter mode:%d", mode);
        // Each row pairs a name with a pointer to a member, so one loop reaches every size. The
        // values are the database's copy, not read back from the chip.
        for (const auto &[name, size] : _kel_acl_burstSizes_ret())
            ACL_TRACE(" %s:%d", name, g_acl_db.meterBurst[mode].*size);
    }
}

sys_err_t _kel_acl_db_dump(kel_acl_pieUsage_t *summary)
{
    ACL_TRACE("cuteline:%d ", g_acl_db.cuteline);
    ACL_TRACE("blk:%d ", g_acl_db.maxBlock);
    ACL_TRACE("total entry:%d", g_acl_db.totalEntry);
    *summary = {.total = g_acl_db.cuteline * ACL_BLK_SIZE};

    // The summary is already reset at this point: a failure here leaves the total filled in and
    // every reserved count at 0.
    SYS_ERR_CHK(_kel_acl_protos_dump());
    _kel_acl_meters_dump();
    _kel_acl_logBlks_dump();
    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++) {
        if (u32 owner = g_acl_db.blk[blk].proto; owner != ACL_PROTO_NONE) {
            // A block counts in full however few entries it holds, and so does each block of a
            // group: a protocol with two groups of two blocks adds 4 * ACL_BLK_SIZE.
            summary->reserved[owner] += ACL_BLK_SIZE;
            _kel_acl_blk_dump(blk);
        }
    }
    _kel_acl_templates_dump();
    _kel_acl_ranges_dump();
    _kel_acl_bursts_dump();
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_acl_info_dump(kel_acl_pieUsage_t *summary)
{
    ACL_READY_CHK();
    SYS_NULL_CHK(summary);
    // One lock covers the whole dump, so its sections describe the same state and the helpers
    // above take no lock of their own. The pointer is checked before, as the dump writes to it
    // early on.
    return _kel_acl_locked([&] { return _kel_acl_db_dump(summary); });
}
