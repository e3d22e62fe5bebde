// The engine's files in /proc. Each is written under g_acl_sem, so no block changes hands meanwhile.
#include "os/proc.h"
#include "plat/kel/acl/kel_acl_private.h"

namespace {

// Prints the state of the ACL engine as text, one view each for protocols, blocks, chip rules,
// range checkers, meters and templates. A public dump function picks a printer, by chip family
// where the layouts differ, and hands it to _kel_acl_view_show, which checks readiness and runs it
// under the lock. The range and meter views print what g_acl_db records, the rule and template
// views read the chip, and the block view mixes both. A printer stops at the first failing call
// and returns its error, so the text written up to then stays in the output.
constexpr u32 ENTRY_TEXT_SIZE = 128;

// ---- acl_proto

void _kel_acl_logicBlks_show(seq_file *file, const kel_acl_proto_t &proto)
{
    // Usage is counted per protocol here, while the lines below break it down per block. The first
    // blkUsage slots of logicBlk are the ones in use, so the logic id is simply the slot number.
    os_seq_printf(file, " entry usage: %u\n", proto.entryUsage);
    os_seq_printf(file, " block usage: %u\n", proto.blkUsage);
    for (u32 logicId = 0; logicId < proto.blkUsage; logicId++) {
        u32 blk = proto.logicBlk[logicId];

        // A block that is not the first of its quadruple group has its entries counted with the
        // group, so the line names the block before it instead of a usage. With two blocks to a
        // group, logic id 1 on block 7 is reported as aggregated with block 6.
        if (proto.aggregate == ACL_AGGREGATE_QUADRUPLE && logicId % ACL_GROUP_BLKS)
            os_seq_printf(file, "  logic Id %u use Block Id %u (Aggreagate with block %u)\n", logicId, blk, blk - 1);
        else
            os_seq_printf(file, "  logic Id %u use Block Id %u Entry usage: %u\n", logicId, blk,
                          g_acl_db.blk[blk].usage);
    }
}

sys_err_t _kel_acl_protos_show(seq_file *file)
{
    for (u32 id = 0; id < KEL_ACL_PROTO_END; id++) {
        const kel_acl_proto_t &proto = g_acl_db.proto[id];
        kel_acl_protoInfo_t info;

        // Ids without a protocol behind them are skipped before protoInfo_get is asked about them.
        if (!proto.exists())
            continue;
        SYS_ERR_CHK(g_acl_mapper->protoInfo_get(id, &info));

        os_seq_printf(file, "\nProtocol: %s\n", proto.name);
        os_seq_printf(file, " phase:       %s\n", g_phase_text[proto.phase]);
        os_seq_printf(file, " priority:    %u\n", proto.priority);
        os_seq_printf(file, " aggregate:   %s\n", g_aggregateType_text[proto.aggregate]);
        os_seq_printf(file, " blkNum:      %u\n", info.blkNum);
        os_seq_printf(file, " tmplteNum:   %u\n", info.tmplteNum);
        os_seq_printf(file, " entryNum:    %u\n", info.entryNum);
        os_seq_printf(file, " blkEntryMax: %u\n", info.blkEntryMax);
        // Templates are chosen per block of a group and per selector, so a protocol with blkNum 2
        // and tmplteNum 3 prints six lines, from 0-0 to 1-2.
        for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++)
            for (u32 selector = 0; selector < info.tmplteNum; selector++)
                os_seq_printf(file, " template %u-%u: %u\n", groupBlk, selector,
                              _kel_acl_chipTemplate_ret(proto.tmplteId[groupBlk][selector]));
        if (kel_chip_is_jut())
            _kel_acl_logicBlks_show(file, proto);
    }
    return SYS_ERR_OK;
}

// ---- acl_block

// `phaseBase` is the index, within its phase, of the first chip entry of the entry's block.
sys_err_t _kel_acl_jutEntry_show(seq_file *file, const kel_acl_protoInfo_t &info, const kel_acl_entry_t &entry,
                                 u32 phaseBase, const char *text)
{
    // The chip calls below address an entry by phase and rule number, not by the physical index
    // kept in hwIdx, hence the conversion.
    u32 rule = _kel_acl_rule_ret(entry.hwIdx);
    // Position inside the block. If a block held 128 entries, hwIdx 300 would be index 44 of block
    // 2; with a phaseBase of 128 the plain case below would print "idx 44 172 300", which is
    // block, phase and physical index.
    u32 index = entry.hwIdx % ACL_BLK_SIZE;
    u32 key = entry.key.as<u16>();
    u32 hit = 0;
    u64 packets = 0;

    // Both chip reads come before the first print, so a failure leaves no half-written entry in
    // the output.
    SYS_ERR_XLATE_CHK(qon_acl_ruleHitIndication_get(SYS_UNIT, info.phase, rule, 0, &hit));
    SYS_ERR_XLATE_CHK(qon_acl_statCnt_get(SYS_UNIT, info.phase, rule, QON_ACL_COUNTER_PACKETS, &packets));

    switch (g_acl_db.proto[info.proto].aggregate) {
    case ACL_AGGREGATE_QUADRUPLE:
        os_seq_printf(file, " idx %u Aggregate 4 key %u sts %u hit %u cnt %llu %s\n", index, key, entry.status, hit,
                      packets, text);
        // One aggregated entry covers blkNum times entryNum chip entries, for instance 2 x 2 = 4
        // lines. info.part is asked twice for each of them, once starting from the index in the
        // phase and once from the physical index. Hit and counter appear once, in the line above,
        // since they were read for the rule as a whole.
        for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++)
            for (u32 selector = 0; selector < info.entryNum; selector++)
                os_seq_printf(file, " \t|---> block %u idx %u %u %u\n", info.blk(entry.hwIdx) + groupBlk,
                              index + selector, info.part(phaseBase + index, groupBlk, selector),
                              info.part(entry.hwIdx, groupBlk, selector));
        break;
    case ACL_AGGREGATE_DOUBLE:
        os_seq_printf(file, " idx %u Aggregate 2 key %u sts %u hit %u cnt %llu %s\n", index, key, entry.status, hit,
                      packets, text);
        // The parts of a double entry lie next to each other in one block, so adding the selector
        // to all three indexes is enough and no block number is printed.
        for (u32 selector = 0; selector < info.entryNum; selector++)
            os_seq_printf(file, " \t |---> idx %u %u %u\n", index + selector, phaseBase + index + selector,
                          entry.hwIdx + selector);
        break;
    default:
        os_seq_printf(file, " idx %u %u %u key %u sts %u hit %u cnt %llu %s\n", index, phaseBase + index, entry.hwIdx,
                      key, entry.status, hit, packets, text);
    }
    return SYS_ERR_OK;
}

// Walks the entries recorded in g_acl_db, not the chip's own valid bits. phaseBase matters to the
// jut layout alone; the other layout prints just the block and physical indexes.
sys_err_t _kel_acl_blkEntries_show(seq_file *file, const kel_acl_blk_t &blk, u32 phaseBase)
{
    kel_acl_protoInfo_t info = _kel_acl_protoInfo_ret(blk.proto);
    auto entry2str = _kel_acl_cb_ret(blk.proto).entry2str;

    for (const kel_acl_entry_t &entry : blk.entry) {
        if (!entry.valid)
            continue;

        // Starts out empty because a protocol may have no entry2str; its entries are then printed
        // without a description.
        char text[ENTRY_TEXT_SIZE] = "";
        sys_err_t described = entry2str ? entry2str(&entry, text, sizeof(text)) : SYS_ERR_OK;
        // KEL_ACL_ENTRY_HIDDEN is an answer, not a failure: the callback asks for this entry to be
        // left out. It has to be tested before SYS_ERR_CHK, which would otherwise end the whole
        // dump here.
        if (described == KEL_ACL_ENTRY_HIDDEN)
            continue;
        SYS_ERR_CHK(described);

        if (kel_chip_is_jut())
            SYS_ERR_CHK(_kel_acl_jutEntry_show(file, info, entry, phaseBase, text));
        else
            os_seq_printf(file, " idx %u %u key %u sts %u %s\n", entry.hwIdx % ACL_BLK_SIZE, entry.hwIdx,
                          entry.key.as<u16>(), entry.status, text);
    }
    return SYS_ERR_OK;
}

// Expects a block that is in use, because blk.proto serves as an index into the protocol table.
// The caller filters out ACL_PROTO_NONE first.
sys_err_t _kel_acl_blkHead_show(seq_file *file, u32 index)
{
    const kel_acl_blk_t &blk = g_acl_db.blk[index];
    const kel_acl_proto_t &owner = g_acl_db.proto[blk.proto];

    // A quadruple block is headed by its pair, counted from base and not from index. With base 6
    // the heading names 6 and 7.
    if (owner.aggregate == ACL_AGGREGATE_QUADRUPLE)
        os_seq_printf(file, "\nblk %u and %u are aggregate\n", blk.base, blk.base + 1);
    else
        os_seq_printf(file, "\nblk %u\n", index);
    os_seq_printf(file, " proto:         %s\n", owner.name);
    os_seq_printf(file, " base:          %u\n", blk.base);
    // blk.usage counts entries as the protocol sees them; chipEntries turns that into the number
    // of chip entries they take up.
    os_seq_printf(file, " chip usage:    %u\n", owner.chipEntries(blk.usage));
    os_seq_printf(file, " proto usage:   %u\n", blk.usage);

    if (kel_chip_is_jut()) {
        u32 group = 0, logicId = 0;

        // Group and logic id are asked from the chip, so they show the grouping actually
        // programmed, whatever g_acl_db holds.
        SYS_ERR_XLATE_CHK(qon_pie_blockGrouping_get(SYS_UNIT, index, &group, &logicId));
        os_seq_printf(file, " phase:         %s\n", g_phase_text[blk.phase]);
        os_seq_printf(file, " aggregate:     %s\n", g_aggregateType_text[owner.aggregate]);
        os_seq_printf(file, " group id:      %u\n", group);
        os_seq_printf(file, " logic id:      %u\n", logicId);
    }

    for (u32 selector = 0; selector < g_acl_db.tmplteSelMax; selector++)
        os_seq_printf(file, " tmplete %u:     %u\n", selector, blk.tmplteId[selector]);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_blks_show(seq_file *file)
{
    // Counts the used blocks seen so far in each phase. The count is what turns a block into its
    // position within the phase.
    u32 phaseBlks[QON_PHASE_END + 1] = {};
    // True while the line being written lists free blocks. Neighbouring free blocks share one
    // line: if 5, 6 and 7 are free and 8 is used, the output is "blk 5, 6, 7 NOT USE", closed when
    // block 8 is reached.
    bool inFreeRun = false;

    if (kel_chip_is_hov())
        os_seq_printf(file, "cuteline:    %d\n", g_acl_db.cuteline);
    os_seq_printf(file, "max block:   %d\n", g_acl_db.maxBlock);
    os_seq_printf(file, "total entry: %d\n\n", g_acl_db.totalEntry);
    os_seq_printf(file, "Entry idx is index in Block, Phase, Physical\n\n");

    for (u32 index = 0; index < g_acl_db.maxBlock; index++) {
        const kel_acl_blk_t &blk = g_acl_db.blk[index];

        if (blk.proto == ACL_PROTO_NONE) {
            os_seq_printf(file, "%s %u", inFreeRun ? "," : "blk", index);
            inFreeRun = true;
            continue;
        }
        if (inFreeRun)
            os_seq_printf(file, " NOT USE\n");
        inFreeRun = false;

        SYS_ERR_CHK(_kel_acl_blkHead_show(file, index));
        // The count is taken before it is raised, so the first used block of a phase starts at 0.
        // With blocks 0 and 3 in one phase, 1 in another and 2 free, the bases are 0, 0 and
        // ACL_BLK_SIZE for blocks 0, 1 and 3: free blocks do not move the count.
        SYS_ERR_CHK(_kel_acl_blkEntries_show(file, blk, phaseBlks[blk.phase]++ * ACL_BLK_SIZE));
        os_seq_printf(file, "\n");
    }
    // The last block may itself be free, and then no used block follows to close the line.
    if (inFreeRun)
        os_seq_printf(file, "NOT USE\n");
    return SYS_ERR_OK;
}

// ---- acl_entry

sys_err_t _kel_acl_blkRules_show(seq_file *file, u32 blk, std::span<u8> image)
{
    // The protocol supplies the phase and the index mapping, so the block must have an owner;
    // _kel_acl_rules_show does not pass free ones.
    kel_acl_protoInfo_t info = _kel_acl_protoInfo_ret(g_acl_db.blk[blk].proto);
    u32 half = image.size() / 2;

    os_seq_printf(file, "\nBlock: %u in phase %u %s\n", blk, info.phase, g_phase_text[info.phase]);
    for (u32 index = 0; index < ACL_BLK_SIZE; index++) {
        u32 rule = _kel_acl_rule_ret(info.hwIdx(blk, index));
        u32 valid = 0;

        // Validity comes from the chip, unlike in the block view, which trusts entry.valid in
        // g_acl_db. Comparing the two views shows where record and chip differ.
        SYS_ERR_XLATE_CHK(qon_acl_ruleValidate_get(SYS_UNIT, info.phase, rule, &valid));
        if (!valid)
            continue;

        // The buffer is shared by all rules, so it is cleared to keep bytes of the previous rule
        // from showing up in this one.
        memset(image.data(), 0, image.size());
        SYS_ERR_XLATE_CHK(qon_acl_ruleEntry_read(SYS_UNIT, info.phase, rule, image.data()));
        os_seq_printf(file, "\nIdx:%u (%u)\n", index, blk * ACL_BLK_SIZE + index);
        for (u32 byte = 0; byte < half; byte++)
            os_seq_printf(file, "%2d|%02x:%02x\n", byte, image[byte], image[half + byte]);
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_rules_show(seq_file *file)
{
    u32 size = 0;

    // The chip reports how large a rule image is, so the buffer can only be allocated once this
    // has succeeded. One allocation then serves the whole dump.
    SYS_ERR_XLATE_CHK(qon_acl_ruleEntrySize_get(SYS_UNIT, KEL_ACL_PHASE_INGRESS, &size));
    sys_buffer<u8> image(SYS_COMP_ACL, size);
    if (!image)
        return SYS_ERR_NO_MEMORY;

    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++) {
        if (g_acl_db.blk[blk].proto == ACL_PROTO_NONE)
            os_seq_printf(file, "\nblk %u type:NOT USE\n", blk);
        else
            SYS_ERR_CHK(_kel_acl_blkRules_show(file, blk, {image.get(), size}));
    }
    return SYS_ERR_OK;
}

// ---- acl_range

// The VLAN and the L4 port ranges differ only in their name and in the setting beside their bounds.
template <typename Range, u32 Rows>
void _kel_acl_hovRangeKind_show(seq_file *file, const char *kind, const kel_acl_checker_t<Range> (&rows)[Rows],
                                const char *setting, u32 Range::*value)
{
    for (u32 index = 0; index < Rows; index++) {
        const auto &[range, refCnt] = rows[index];

        os_seq_printf(file, "\n%s Range Entry %u Usage %u\n", kind, index, refCnt);
        // A released row can still hold its last range, so the bounds are printed only while
        // someone holds a reference.
        if (refCnt) {
            os_seq_printf(file, " %s:%u\n", setting, range.*value);
            os_seq_printf(file, " lower:%u upper:%u\n", range.lower, range.upper);
        }
    }
}

sys_err_t _kel_acl_hovRanges_show(seq_file *file)
{
    _kel_acl_hovRangeKind_show(file, "VLAN", g_acl_db.vlanRange, "type", &kel_acl_vlanRange_t::type);
    _kel_acl_hovRangeKind_show(file, "L4 Port", g_acl_db.l4PortRange, "direction", &kel_acl_hovL4Range_t::direction);
    return SYS_ERR_OK;
}

// This layout keeps all range types in one table, so the type is printed per row instead of being
// fixed by the table.
sys_err_t _kel_acl_jutRanges_show(seq_file *file)
{
    for (u32 index = 0; index < KEL_ACL_RANGE_CHECKS; index++) {
        const auto &[range, refCnt] = g_acl_db.rangeChk[index];

        os_seq_printf(file, "\nRange Entry %u Usage: %u\n", index, refCnt);
        if (refCnt) {
            os_seq_printf(file, " Type: %s\n", _kel_acl_text_ret(g_rangeChk_text, range.type));
            os_seq_printf(file, " Lower: %u Upper: %u\n", range.lower, range.upper);
        }
    }
    return SYS_ERR_OK;
}

// ---- acl_meter

sys_err_t _kel_acl_hovMeters_show(seq_file *file)
{
    // Burst sizes belong to a meter mode and not to a block, so they are listed once, ahead of the
    // blocks. If _kel_acl_burstSizes_ret has none for the chip, just the mode names appear.
    for (u32 mode = 0; mode < QON_METER_MODE_END; mode++) {
        os_seq_printf(file, "meter mode: %s\n", g_meterMode_text[mode]);
        for (const auto &[name, size] : _kel_acl_burstSizes_ret())
            os_seq_printf(file, " %s:%u\n", name, g_acl_db.meterBurst[mode].*size);
    }

    for (u32 index = 0; index < g_acl_db.meterBlkMax; index++) {
        const kel_acl_meterBlk_t &meterBlk = g_acl_db.meterBlk[index];

        // Not by its binding: the one meter block of vardo is in use without any.
        if (meterBlk.mode == QON_METER_MODE_END) {
            os_seq_printf(file, "Meter Block: %u not used\n", index);
            continue;
        }
        os_seq_printf(file, "Meter Block: %u mode %s\n", index, g_meterMode_text[meterBlk.mode]);
        for (u32 meter = 0; meter < g_acl_db.meterBlkEntryMax; meter++)
            os_seq_printf(file, " meter entry %u usage:%u\n", meter, meterBlk.entry[meter].usage);
    }
    return SYS_ERR_OK;
}

void _kel_acl_jutMeter_show(seq_file *file, u32 index, const kel_acl_meterEntry_t &meter)
{
    const qon_pie_meterEntry_t &settings = meter.settings;

    // The settings of an unused meter are left out, as no one relies on them.
    if (meter.usage == 0)
        os_seq_printf(file, " entry %d not in use\n", index);
    else
        os_seq_printf(file, " entry %d usage: %u type: %s, mode: %s, color aware %u, lb0(r-b): %u-%u, lb1:%u-%u\n",
                      index, meter.usage, _kel_acl_text_ret(g_meterType_text, settings.type),
                      _kel_acl_text_ret(g_meterMode_text, settings.mode), settings.colorAware, settings.lb0Rate,
                      settings.lb0Burst, settings.lb1Rate, settings.lb1Burst);
}

sys_err_t _kel_acl_jutMeters_show(seq_file *file)
{
    for (u32 index = 0; index < g_acl_db.meterBlkMax; index++) {
        const kel_acl_meterBlk_t &meterBlk = g_acl_db.meterBlk[index];

        // Here the usage count decides whether a block is in use, not the mode as in the other
        // layout. The test also comes before meterBlk.proto is used as an index.
        if (meterBlk.usage == 0) {
            os_seq_printf(file, "Meter Block: %u not used\n", index);
            continue;
        }
        os_seq_printf(file, "\nMeter Block: %u, entry %u used by proto %s\n", index, meterBlk.usage,
                      g_acl_db.proto[meterBlk.proto].name);
        for (u32 meter = 0; meter < g_acl_db.meterBlkEntryMax; meter++)
            _kel_acl_jutMeter_show(file, meter, meterBlk.entry[meter]);
    }
    return SYS_ERR_OK;
}

// ---- acl_template

sys_err_t _kel_acl_templates_show(seq_file *file)
{
    // First pass: which template ids each block selects. The second pass lists the fields of every
    // template, so a reader can look up an id from the first list in the second.
    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++) {
        u32 templates[QON_ACL_SELECTORS] = {};

        os_seq_printf(file, "\nBlock %d:\n", blk);
        SYS_ERR_XLATE_CHK(qon_acl_templateSelector_get(SYS_UNIT, blk, templates));
        for (u32 selector = 0; selector < g_acl_db.tmplteSelMax; selector++)
            os_seq_printf(file, "\tTemplate idx %d: %d\n", selector, templates[selector]);
    }

    for (u32 id = 0; id < g_acl_db.tmplteMax; id++) {
        qon_pie_template_t fields{};

        SYS_ERR_XLATE_CHK(qon_pie_template_get(SYS_UNIT, id, &fields));
        os_seq_printf(file, "\nTemplate %d field info:\n", id);
        for (u32 index = 0; index < g_acl_db.tmplteFieldNum; index++) {
            os_seq_printf(file, "\tfield %d: ", index);
            // Values from QON_TMPL_INVALID upwards have no name, so the test keeps them from
            // indexing g_tmpl_fields_text.
            if (fields.field[index] < QON_TMPL_INVALID)
                os_seq_printf(file, "%s\n", g_tmpl_fields_text[fields.field[index]]);
            else
                os_seq_printf(file, "no match");
        }
    }
    return SYS_ERR_OK;
}

// Common entry of all views. Readiness is checked before the lock is taken, and the printer runs
// entirely inside it, chip reads included.
sys_err_t _kel_acl_view_show(seq_file *file, sys_err_t (*show)(seq_file *))
{
    ACL_READY_CHK();
    return _kel_acl_locked([&] { return show(file); });
}

} // namespace

// Pairs each printable name with a member pointer, so a caller can walk the burst sizes of the
// current chip without knowing which ones it has.
std::span<const kel_acl_burstSize_t> _kel_acl_burstSizes_ret()
{
    using burst_t = qon_acl_meterBurst_t;
    // Static because the returned span merely points at the array; an automatic one would be gone
    // by the time the caller reads it.
    static constexpr kel_acl_burstSize_t vardo[] = {
        {"slb_lb0bs", &burst_t::slb_lb0bs},
        {"slb_lb1bs", &burst_t::slb_lb1bs},
    };
    static constexpr kel_acl_burstSize_t selko[] = {
        {"dlb_lb0bs", &burst_t::dlb_lb0bs}, {"dlb_lb1bs", &burst_t::dlb_lb1bs}, {"srtcm_cbs", &burst_t::srtcm_cbs},
        {"srtcm_ebs", &burst_t::srtcm_ebs}, {"trtcm_cbs", &burst_t::trtcm_cbs}, {"trtcm_pbs", &burst_t::trtcm_pbs},
    };

    if (kel_chip_is_vardo())
        return vardo;
    if (kel_chip_is_selko())
        return selko;
    // Other chips get an empty span, which callers can loop over without a special case.
    return {};
}

int kel_acl_proto_proc_dump(seq_file *file)
{
    return _kel_acl_view_show(file, _kel_acl_protos_show);
}

int kel_acl_block_proc_dump(seq_file *file)
{
    return _kel_acl_view_show(file, _kel_acl_blks_show);
}

int kel_acl_entry_proc_dump(seq_file *file)
{
    return _kel_acl_view_show(file, _kel_acl_rules_show);
}

int kel_acl_range_proc_dump(seq_file *file)
{
    // The two families store ranges in different tables, so the printer must match the chip.
    return _kel_acl_view_show(file, kel_chip_is_jut() ? _kel_acl_jutRanges_show : _kel_acl_hovRanges_show);
}

int kel_acl_meter_proc_dump(seq_file *file)
{
    return _kel_acl_view_show(file, kel_chip_is_jut() ? _kel_acl_jutMeters_show : _kel_acl_hovMeters_show);
}

int kel_acl_tmpl_proc_dump(seq_file *file)
{
    return _kel_acl_view_show(file, _kel_acl_templates_show);
}
