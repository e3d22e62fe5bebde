// Writing, changing and erasing one entry where it lies, on any family.
#include "plat/kel/acl/kel_acl_private.h"

namespace {

void _kel_acl_meter_release(const kel_acl_entry_t &entry)
{
    if (entry.action.has(KEL_ACL_ACTION_RATE_LIMIT))
        g_acl_mapper->meter_give(&entry);
}

void _kel_acl_resources_release(const kel_acl_entry_t &entry)
{
    _kel_acl_meter_release(entry);
    if (entry.logTaken)
        g_acl_mapper->counter_give(&entry);
}

// On vardo and selko an add can switch an entry on, but never off.
sys_err_t _kel_acl_addEnable_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry, u32 enable)
{
    return enable == SYS_ENABLED || kel_chip_is_jut() ? _kel_acl_entryEnable_set(info, entry, enable) : SYS_ERR_OK;
}

sys_err_t _kel_acl_missing_report()
{
    ACL_ERROR("entry isn't exist");
    return SYS_ERR_ENTRY_NOT_FOUND;
}

sys_err_t _kel_acl_missingFields_report(u32 proto)
{
    if (!kel_chip_is_jut())
        return _kel_acl_missing_report();

    ACL_ERROR("%s set entry field not found", g_acl_db.proto[proto].name);
    return SYS_ERR_ENTRY_NOT_FOUND;
}

sys_err_t _kel_acl_missingEnable_report(u32 proto, u32 enable)
{
    if (!kel_chip_is_jut())
        return _kel_acl_missing_report();

    ACL_ERROR("%s set entry to %s not found", g_acl_db.proto[proto].name, enable ? "enabled" : "disabled");
    return SYS_ERR_ENTRY_NOT_FOUND;
}

} // namespace

sys_err_t _kel_acl_entry_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                             const kel_acl_entryField_t *fields, u32 enable)
{
    ACL_TRACE("entry %d", entry->hwIdx);

    sys_scope_exit wipe([&] { _kel_acl_entryRules_clear(info, entry); });
    SYS_ERR_CHK(_kel_acl_entryField_set(info, entry, fields));
    SYS_ERR_CHK(g_acl_mapper->action_write(entry, info.phase));

    sys_scope_exit release([&] { _kel_acl_resources_release(*entry); });
    SYS_ERR_CHK(_kel_acl_addEnable_set(info, entry, enable));

    release.dismiss();
    wipe.dismiss();
    _kel_acl_entry_add(info, *entry);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entry_rewrite(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                 const kel_acl_entryAction_t &action, const kel_acl_entryField_t *fields, u32 enable)
{
    ACL_TRACE("entry exist");
    SYS_ERR_CHK(_kel_acl_entryField_set(info, entry, fields));
    SYS_ERR_CHK(_kel_acl_entryAction_replace(info, entry, action));
    SYS_ERR_CHK(_kel_acl_addEnable_set(info, entry, enable));
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entryAction_replace(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                       const kel_acl_entryAction_t &action)
{
    kel_acl_entry_t changed = *entry;

    changed.action = action;
    if (entry->logTaken)
        changed.action.logIdx = entry->action.logIdx;
    if (sys_err_t err = g_acl_mapper->action_write(&changed, info.phase))
        return err;

    _kel_acl_meter_release(*entry);
    _kel_acl_entry_add(info, changed);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entryEnable_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry, u32 enable)
{
    ACL_TRACE("idx:%d enable:%d", entry->hwIdx, enable);
    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        for (u32 selector = 0; selector < info.entryNum; selector++) {
            u32 rule = _kel_acl_rule_ret(info.part(entry->hwIdx, groupBlk, selector));
            SYS_ERR_XLATE_CHK(qon_acl_ruleValidate_set(SYS_UNIT, info.phase, rule, enable == SYS_ENABLED));
        }
    }
    entry->status = enable;
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_blkRules_clear(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry, u32 groupBlk)
{
    u32 first = info.part(entry->hwIdx, groupBlk);
    u32 last = first + info.entryNum - 1;
    qon_acl_clear_t range{_kel_acl_rule_ret(first), _kel_acl_rule_ret(last)};

    ACL_TRACE("start:%d end:%d", first, last);
    SYS_ERR_HDL(SYS_ERR_XLATE(qon_acl_rule_del(SYS_UNIT, info.phase, &range)));
    entry->written.frame = false;
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entryRules_clear(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry)
{
    // From the back: a first half that is left over matches nothing, but a second half would match on its own.
    for (u32 groupBlk = info.blkNum; groupBlk-- > 0;)
        if (sys_err_t err = _kel_acl_blkRules_clear(info, entry, groupBlk))
            return err;

    entry->written.fields = {};
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entry_erase(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry)
{
    if (sys_err_t err = _kel_acl_entryRules_clear(info, entry))
        return err;

    _kel_acl_resources_release(*entry);
    _kel_acl_entry_remove(info, entry);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_any_entry_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entry_t *entry)
{
    ACL_ARGS_CHK(proto, key, entry);

    auto copy = [&](const kel_acl_protoInfo_t &, const kel_acl_entry_t *stored) {
        *entry = *stored;
        return SYS_ERR_OK;
    };
    return _kel_acl_on_entry(proto, key, copy, _kel_acl_notFound_ret);
}

sys_err_t _kel_acl_any_entrySpm_set(u32 proto, const kel_acl_entryKey_t *key, const sys_logic_portmask_t *ports)
{
    ACL_ARGS_CHK(proto, key, ports);

    auto write = [&](auto info, auto *entry) { return _kel_acl_entrySpm_write(info, entry, *ports); };
    return _kel_acl_on_entry(proto, key, write, _kel_acl_missing_report);
}

sys_err_t _kel_acl_any_entryInfo_set(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryField_t *fields)
{
    ACL_TRACE("blk type:%d", proto);
    ACL_ARGS_CHK(proto, key, fields);

    auto write = [&](auto info, auto *entry) { return _kel_acl_entryField_set(info, entry, fields); };
    SYS_ERR_HDL(_kel_acl_on_entry(proto, key, write, [&] { return _kel_acl_missingFields_report(proto); }));
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_any_entryEnable_set(u32 proto, const kel_acl_entryKey_t *key, u32 enable)
{
    kel_acl_protoInfo_t info;

    ACL_ARGS_CHK(proto, key);
    SYS_ERR_CHK(g_acl_mapper->protoInfo_get(proto, &info));

    auto write = [&](auto, auto *entry) { return _kel_acl_entryEnable_set(info, entry, enable); };
    return _kel_acl_on_entry(proto, key, write, [&] { return _kel_acl_missingEnable_report(proto, enable); });
}

sys_err_t _kel_acl_any_entryAction_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action)
{
    kel_acl_entry_t entry;

    ACL_ARGS_CHK(proto, key, action);
    SYS_ERR_CHK(kel_acl_entry_get(proto, key, &entry));
    *action = entry.action;
    return SYS_ERR_OK;
}
