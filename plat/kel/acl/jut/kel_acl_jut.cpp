// bruna: the start, the operations that differ from those of the other families, and the ops table.
#include "plat/kel/acl/jut/kel_acl_jut.h"

namespace {

// ---- Start

sys_err_t _kel_acl_jut_fixedTemplate_init(u32 id)
{
    SYS_ERR_CHK(_kel_acl_templatePreDef_read(id));
    if (id == ACL_TMPL_IPV6_SRC)
        return SYS_ERR_OK;

    for (u32 phase : {KEL_ACL_PHASE_VNGRESS, KEL_ACL_PHASE_INGRESS, KEL_ACL_PHASE_EGRESS})
        if (phase != QON_PHASE_END)
            SYS_ERR_XLATE_CHK(qon_pie_templateVlanSel_set(SYS_UNIT, phase, id, QON_PIE_VLAN_OUTER));
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_jut_templates_init()
{
    for (u32 id = 0; id < ACL_TMPL_FIXED; id++)
        SYS_ERR_CHK(_kel_acl_jut_fixedTemplate_init(id));
    for (const kel_acl_template_t &row : g_acl_templateDef)
        if (row.id != ACL_TMPL_NONE)
            SYS_ERR_XLATE_CHK(qon_pie_template_set(SYS_UNIT, _kel_acl_chipTemplate_ret(row.id), &row.fields));
    return SYS_ERR_OK;
}

// No protocol works in the egress phase, so it stays off.
sys_err_t _kel_acl_jut_ports_init()
{
    for (u32 lport : front_ports()) {
        for (u32 phase : {QON_PHASE_JUT_VLAN, QON_PHASE_JUT_INGRESS}) {
            SYS_ERR_CHK(sys_port_chip_apply(lport, [&](u32 port) {
                return qon_acl_portPhaseLookupEnable_set(SYS_UNIT, port, phase, SYS_ENABLED);
            }));
        }
    }
    return SYS_ERR_OK;
}

// The chip keeps the rules and blocks of an earlier load of the driver: each block is left free and empty, as the
// engine gives a block back. A refusal is logged, and the other blocks are still reset.
void _kel_acl_jut_blocks_reset()
{
    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++) {
        u32 first = blk * ACL_BLK_SIZE;
        const qon_acl_clear_t rules{first | QON_ACL_RULE_PHYSICAL, (first + ACL_BLK_SIZE - 1) | QON_ACL_RULE_PHYSICAL};

        SYS_ERR_XLATE(qon_pie_phase_set(SYS_UNIT, blk, QON_PHASE_JUT_VLAN));
        SYS_ERR_XLATE(qon_acl_templateSelector_set(SYS_UNIT, blk, 0, 0, 0));
        SYS_ERR_XLATE(qon_pie_blockGrouping_set(SYS_UNIT, blk, 0, 0));
        SYS_ERR_XLATE(qon_acl_rule_del(SYS_UNIT, QON_PHASE_JUT_VLAN, &rules));
    }
}

sys_err_t _kel_acl_jut_init()
{
    SYS_ERR_CHK(_kel_acl_capacity_init());
    _kel_acl_jut_blocks_reset();
    for (u32 blk = 0; blk < g_acl_db.maxBlock; blk++)
        SYS_ERR_XLATE_CHK(qon_pie_blockLookupEnable_set(SYS_UNIT, blk, SYS_ENABLED));
    SYS_ERR_CHK(_kel_acl_jut_templates_init());
    SYS_ERR_CHK(_kel_acl_floodIdx_take(ACL_FLOOD_WITHOUT_CPU));
    SYS_ERR_CHK(_kel_acl_floodIdx_take(ACL_FLOOD_WITH_CPU));
    SYS_ERR_CHK(_kel_acl_jut_ports_init());
    SYS_ERR_XLATE_CHK(qon_pie_meterIncludeIfg_set(SYS_UNIT, SYS_DISABLED));

    sys_publish(g_acl_init, 1);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_jut_protoInfo_get(u32 proto, kel_acl_protoInfo_t *info)
{
    SYS_PARAM_CHK(proto >= KEL_ACL_PROTO_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(info);
    return _kel_acl_protoInfo_fill(proto, 0, g_acl_db.maxBlock - 1, info);
}

// ---- The slots

// Goes on after a failure, and returns the first one.
sys_err_t _kel_acl_jut_stored_clr(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry)
{
    sys_err_t first = SYS_ERR_OK;

    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        sys_err_t err = _kel_acl_blkRules_clear(info, entry, groupBlk);
        first = first ? first : err;
    }
    if (first == SYS_ERR_OK)
        entry->written.fields = {};
    return first;
}

sys_err_t _kel_acl_jut_entry_clr(u32 proto, const kel_acl_entryKey_t *key)
{
    ACL_ARGS_CHK(proto, key);

    return _kel_acl_on_entry(proto, key, _kel_acl_jut_stored_clr, [&] {
        ACL_ERROR("%s clear entry not found", g_acl_db.proto[proto].name);
        return SYS_ERR_ENTRY_NOT_FOUND;
    });
}

sys_err_t _kel_acl_jut_entryAction_set(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action)
{
    ACL_ARGS_CHK(proto, key, action);

    const char *name = g_acl_db.proto[proto].name;
    auto replace = [&](const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry) {
        ACL_TRACE("%s entry %u set action %x", name, entry->hwIdx, entry->action.actionMask);
        return _kel_acl_entryAction_replace(info, entry, *action);
    };
    return _kel_acl_on_entry(proto, key, replace, [&] {
        ACL_ERROR("%s entry set action isn't exist", name);
        return SYS_ERR_ENTRY_NOT_FOUND;
    });
}

sys_err_t _kel_acl_jut_entryCounter_get(u32 proto, const kel_acl_entryKey_t *key, u64 *packets)
{
    ACL_ARGS_CHK(proto, key, packets);

    auto read = [&](const kel_acl_protoInfo_t &info, const kel_acl_entry_t *entry) {
        u32 rule = _kel_acl_rule_ret(entry->hwIdx);
        return SYS_ERR_XLATE(qon_acl_statCnt_get(SYS_UNIT, info.phase, rule, QON_ACL_COUNTER_PACKETS, packets));
    };
    return _kel_acl_on_entry(proto, key, read, _kel_acl_notFound_ret);
}

// Neither an unknown key nor a refusal by the chip is an error.
sys_err_t _kel_acl_jut_entryCounter_clr(u32 proto, const kel_acl_entryKey_t *key)
{
    ACL_ARGS_CHK(proto, key);

    auto clear = [](const kel_acl_protoInfo_t &info, const kel_acl_entry_t *entry) {
        u32 rule = _kel_acl_rule_ret(entry->hwIdx);
        SYS_ERR_XLATE(qon_acl_statCnt_clear(SYS_UNIT, info.phase, rule, QON_ACL_COUNTER_PACKETS));
        return SYS_ERR_OK;
    };
    return _kel_acl_on_entry(proto, key, clear, [] { return SYS_ERR_OK; });
}

void _kel_acl_jut_meter_give(const kel_acl_entry_t *entry)
{
    _kel_acl_jut_meterBlkEntry_give(entry->proto, entry->action.meterIdx);
}

} // namespace

const kel_acl_mapper_t _acl_jut_mapper = {
    .init = _kel_acl_jut_init,
    .protoInfo_get = _kel_acl_jut_protoInfo_get,
    .entry_add = _kel_acl_any_entry_add,
    .entry_get = _kel_acl_any_entry_get,
    .entry_del = _kel_acl_any_entry_del,
    .entry_clr = _kel_acl_jut_entry_clr,
    .entrySpm_set = _kel_acl_any_entrySpm_set,
    .entryInfo_set = _kel_acl_any_entryInfo_set,
    .entryEnable_set = _kel_acl_any_entryEnable_set,
    .entryAction_set = _kel_acl_jut_entryAction_set,
    .entryAction_get = _kel_acl_any_entryAction_get,
    .entryCounter_get = _kel_acl_jut_entryCounter_get,
    .entryCounter_clr = _kel_acl_jut_entryCounter_clr,
    .blk_lookup = _kel_acl_jut_blk_lookup,
    .proto_defrag = _kel_acl_jut_proto_defrag,
    .action_write = _kel_acl_jut_action_set,
    .meter_give = _kel_acl_jut_meter_give,
};
