// Adding and deleting entries in their order of priority, on any family.
#include "plat/common/sys_log.h"
#include "plat/kel/acl/kel_acl_private.h"

namespace {

// The position that the new entry is to have, once the entries between it and the free one have moved.
u32 _kel_acl_entryPrio_check(const kel_acl_protoInfo_t &info, const kel_acl_groups_t &groups,
                             const kel_acl_entry_t &entry, u32 hole)
{
    auto prio_cmp = _kel_acl_cb_ret(info.proto).prio_cmp;
    u32 last = groups.end();

    if (!prio_cmp)
        return hole;

    for (u32 at = 0; at < groups.end(); at += info.entryNum) {
        const kel_acl_entry_t &stored = groups.slot(at);

        if (!stored.valid)
            continue;
        // Moving an entry needs no new meter: a meter stays charged to the block that took it.
        if (prio_cmp(&entry, &stored) > 0)
            return at < hole ? at : at - info.entryNum;
        last = at;
    }

    if (last < groups.end() && hole < last)
        return last;
    if (last == groups.end())
        ACL_TRACE("cmp entry is null");
    else
        ACL_TRACE("No less prio entry");
    return hole;
}

// Frees the new entry's slot, using up a free one of block `blk`, and sets its `hwIdx`.
sys_err_t _kel_acl_entryIdx_lookup(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry, u32 blk)
{
    kel_acl_groups_t groups = _kel_acl_groups_ret(info);
    u32 hole;

    SYS_ERR_CHK(_kel_acl_freeSlot_get(info, groups, blk, &hole));
    u32 target = _kel_acl_entryPrio_check(info, groups, *entry, hole);
    entry->hwIdx = groups.hwIdx(info, target);

    ACL_TRACE("dst:%d src:%d", entry->hwIdx, groups.hwIdx(info, hole));
    SYS_ERR_CHK(_kel_acl_hole_move(info, groups, hole, target));
    ACL_TRACE("entry id %d", entry->hwIdx);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entry_insert(const kel_acl_protoInfo_t &info, kel_acl_entry_t entry,
                                const kel_acl_entryField_t *fields, u32 enable)
{
    sys_scope_exit giveBack([&] { SYS_ERR_NORET(g_acl_mapper->proto_defrag(info)); });
    u32 blk;

    SYS_ERR_HDL(g_acl_mapper->blk_lookup(info, &blk));
    SYS_ERR_HDL(_kel_acl_entryIdx_lookup(info, &entry, blk));
    SYS_ERR_HDL(_kel_acl_entry_set(info, &entry, fields, enable));
    giveBack.dismiss();
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_stored_del(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry)
{
    SYS_ERR_HDL(_kel_acl_entry_erase(info, entry));

    // The entry is gone whatever happens here, and the next delete tries again. Only bruna reports it.
    sys_err_t err = SYS_ERR_NORET(g_acl_mapper->proto_defrag(info));
    return kel_chip_is_jut() ? err : SYS_ERR_OK;
}

sys_err_t _kel_acl_missing_del()
{
    ACL_TRACE("entry not find");
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_acl_any_entry_add(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryAction_t *action,
                                 const kel_acl_entryField_t *fields, u32 enable)
{
    ACL_TRACE("blk type:%d", proto);
    SYS_ERR_CHK(_kel_acl_geometry_chk(proto, {fields, key, action}));

    auto rewrite = [&](auto info, auto *entry) { return _kel_acl_entry_rewrite(info, entry, *action, fields, enable); };
    auto insert = [&] {
        return _kel_acl_entry_insert(_kel_acl_protoInfo_ret(proto), {.proto = proto, .key = *key, .action = *action},
                                     fields, enable);
    };
    sys_err_t err = _kel_acl_on_entry(proto, key, rewrite, insert);

    if (err == SYS_ERR_ACL_BLOCK_FULL)
        SYS_LOG(SYS_LOG_ACLMGR_TCAM_FULL);
    return err;
}

sys_err_t _kel_acl_any_entry_del(u32 proto, const kel_acl_entryKey_t *key)
{
    SYS_ERR_CHK(_kel_acl_geometry_chk(proto, {key}));
    return _kel_acl_on_entry(proto, key, _kel_acl_stored_del, _kel_acl_missing_del);
}
