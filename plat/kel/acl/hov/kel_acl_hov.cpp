// vardo and selko: the start, the operations that differ from those of bruna, and the ops table.
#include "plat/kel/acl/hov/kel_acl_hov.h"

namespace {

constexpr u32 SELKO_INGRESS_BLKS = 16;
constexpr u32 SELKO_LOG_BLK_SIZE = 128;
// The field of selko's MAC template that holds the tag of the engine's choice.
constexpr u32 SELKO_TAG_FIELD = 2;

// ---- Start

sys_err_t _kel_acl_hov_counts_init()
{
    bool vardo = kel_chip_is_vardo();

    SYS_ERR_CHK(_kel_acl_capacity_init());
    g_acl_db.cuteline = vardo ? g_acl_db.maxBlock : SELKO_INGRESS_BLKS;
    g_acl_db.logBlkMax = vardo ? 1 : ACL_LOG_BLKS;
    g_acl_db.logBlkEntryMax = vardo ? ACL_LOG_BLK_SIZE : SELKO_LOG_BLK_SIZE;
    SYS_PARAM_CHK(g_acl_db.cuteline > g_acl_db.maxBlock, SYS_ERR_OUT_OF_RANGE);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_hov_templates_init()
{
    for (u32 id = 0; id < ACL_TMPL_FIXED; id++)
        SYS_ERR_CHK(_kel_acl_templatePreDef_read(id));
    for (kel_acl_usrTmplte_t &row : g_acl_db.usrTmplte)
        row.id = ACL_TMPL_NONE;

    if (kel_chip_is_selko()) {
        g_acl_templatePreDef[ACL_TMPL_MAC].fields.field[SELKO_TAG_FIELD] = QON_TMPL_OTAG;
        SYS_ERR_XLATE_CHK(qon_acl_partition_set(SYS_UNIT, g_acl_db.cuteline));
        SYS_ERR_XLATE_CHK(qon_acl_templateFieldIntentVlanTag_set(SYS_UNIT, QON_PIE_VLAN_OUTER));
    }
    return SYS_ERR_OK;
}

// The chip keeps the rules and blocks of an earlier load of the driver: each block is left free and empty, as the
// engine gives a block back. A refusal is logged, and the other blocks are still reset. After the partition.
void _kel_acl_hov_blocks_reset()
{
    bool selko = kel_chip_is_selko();

    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++) {
        bool egress = blk >= g_acl_db.cuteline;
        u32 first = (egress ? blk - g_acl_db.cuteline : blk) * ACL_BLK_SIZE;
        const qon_acl_clear_t rules{first, first + ACL_BLK_SIZE - 1};

        SYS_ERR_XLATE(qon_acl_rule_del(SYS_UNIT, egress ? QON_PHASE_HOV_EGRESS : QON_PHASE_HOV_INGRESS, &rules));
        SYS_ERR_XLATE(qon_acl_templateSelector_set(SYS_UNIT, blk, 0, 0, 0));
        // vardo chains a block to the next, selko chains runs of 2, 4 or 8 from a multiple of that size.
        for (u32 type = selko ? QON_BLOCK_GROUP_2 : QON_BLOCK_GROUP_NEXT;
             type < (selko ? QON_BLOCK_GROUP_END : QON_BLOCK_GROUP_2); type++)
            if (blk % (1u << type) == 0)
                SYS_ERR_XLATE(qon_acl_blockGroupEnable_set(SYS_UNIT, blk, type, SYS_DISABLED));
    }
}

sys_err_t _kel_acl_hov_init()
{
    SYS_ERR_CHK(_kel_acl_hov_counts_init());
    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++) {
        SYS_ERR_XLATE_CHK(qon_acl_blockPwrEnable_set(SYS_UNIT, blk, SYS_ENABLED));
        SYS_ERR_XLATE_CHK(qon_pie_blockLookupEnable_set(SYS_UNIT, blk, SYS_ENABLED));
    }
    SYS_ERR_CHK(_kel_acl_hov_templates_init());
    _kel_acl_hov_blocks_reset();
    SYS_ERR_CHK(_kel_acl_hov_meters_init());

    ACL_TRACE("Total Phy Block: %u Total Entries: %u Entries Per Block %u", g_acl_db.maxBlock, g_acl_db.totalEntry,
              ACL_BLK_SIZE);
    ACL_TRACE("Total meter block %u, entries per block %u", g_acl_db.meterBlkMax, g_acl_db.meterBlkEntryMax);
    sys_publish(g_acl_init, 1);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_hov_protoInfo_get(u32 proto, kel_acl_protoInfo_t *info)
{
    SYS_PARAM_CHK(proto >= KEL_ACL_PROTO_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(info);

    switch (g_acl_db.proto[proto].phase) {
    case QON_PHASE_HOV_INGRESS:
        return _kel_acl_protoInfo_fill(proto, 0, g_acl_db.cuteline - 1, info);
    case QON_PHASE_HOV_EGRESS:
        return _kel_acl_protoInfo_fill(proto, g_acl_db.cuteline, g_acl_db.maxBlock - 1, info);
    default:
        ACL_TRACE("phase is incorrect");
        return SYS_ERR_ACL_PHASE;
    }
}

// ---- The slots

sys_err_t _kel_acl_stored_clr(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry)
{
    ACL_TRACE("entry find");
    return _kel_acl_entryRules_clear(info, entry);
}

sys_err_t _kel_acl_hov_entry_clr(u32 proto, const kel_acl_entryKey_t *key)
{
    ACL_TRACE("blk type:%d", proto);
    SYS_ERR_CHK(_kel_acl_geometry_chk(proto, {key}));
    return _kel_acl_on_entry(proto, key, _kel_acl_stored_clr, [] { return SYS_ERR_OK; });
}

sys_err_t _kel_acl_storedAction_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                    kel_acl_entryAction_t *action)
{
    if (info.proto == KEL_ACL_PROTO_RSV) {
        action->logIdx = entry->action.logIdx;
        action->actionMask |= KEL_ACL_ACTION_LOG_COUNTER;
    }
    SYS_ERR_HDL(_kel_acl_entryAction_replace(info, entry, *action));
    if (info.proto == KEL_ACL_PROTO_RSV)
        action->rateIdx = entry->action.rateIdx;
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_missingAction_set(u32 proto)
{
    ACL_ERROR("blkType %d entry isn't exist", proto);
    return SYS_ERR_ENTRY_NOT_FOUND;
}

sys_err_t _kel_acl_hov_entryAction_set(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action)
{
    ACL_ARGS_CHK(proto, key, action);

    auto replace = [&](auto info, auto *entry) { return _kel_acl_storedAction_set(info, entry, action); };
    return _kel_acl_on_entry(proto, key, replace, [&] { return _kel_acl_missingAction_set(proto); });
}

// Makes the chip SDK call `call(log counter)` for the entry with the key.
template <typename Call> sys_err_t _kel_acl_on_counter(u32 proto, const kel_acl_entryKey_t *key, Call call)
{
    auto work = [&](auto, const kel_acl_entry_t *entry) -> sys_err_t {
        if (!entry->logTaken || !entry->action.has(KEL_ACL_ACTION_LOG_COUNTER))
            return SYS_ERR_FAILED;
        return sys_errXlate_ret(call(entry->action.logIdx));
    };
    return _kel_acl_on_entry(proto, key, work, _kel_acl_notFound_ret);
}

sys_err_t _kel_acl_hov_entryCounter_get(u32 proto, const kel_acl_entryKey_t *key, u64 *packets)
{
    SYS_ERR_CHK(_kel_acl_geometry_chk(proto, {key, packets}));

    return _kel_acl_on_counter(proto, key, [&](u32 logIdx) {
        u32 count = 0;
        qon_err_t result = qon_acl_statPktCnt_get(SYS_UNIT, logIdx, &count);

        *packets = count;
        return result;
    });
}

sys_err_t _kel_acl_hov_entryCounter_clr(u32 proto, const kel_acl_entryKey_t *key)
{
    SYS_ERR_CHK(_kel_acl_geometry_chk(proto, {key}));
    return _kel_acl_on_counter(proto, key, [](u32 logIdx) { return qon_acl_statPktCnt_clear(SYS_UNIT, logIdx); });
}

} // namespace

const kel_acl_mapper_t _acl_hov_mapper = {
    .init = _kel_acl_hov_init,
    .protoInfo_get = _kel_acl_hov_protoInfo_get,
    .entry_add = _kel_acl_any_entry_add,
    .entry_get = _kel_acl_any_entry_get,
    .entry_del = _kel_acl_any_entry_del,
    .entry_clr = _kel_acl_hov_entry_clr,
    .entrySpm_set = _kel_acl_any_entrySpm_set,
    .entryInfo_set = _kel_acl_any_entryInfo_set,
    .entryEnable_set = _kel_acl_any_entryEnable_set,
    .entryAction_set = _kel_acl_hov_entryAction_set,
    .entryAction_get = _kel_acl_any_entryAction_get,
    .entryCounter_get = _kel_acl_hov_entryCounter_get,
    .entryCounter_clr = _kel_acl_hov_entryCounter_clr,
    .blk_lookup = _kel_acl_blk_lookup,
    .proto_defrag = _kel_acl_type_integrate,
    .action_write = _kel_acl_hov_action_write,
    .meter_give = _kel_acl_meterEntry_del,
    .counter_give = _kel_acl_logEntry_del,
};
