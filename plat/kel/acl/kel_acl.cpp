// The engine's front: entry operations go to the chip family, questions about the whole database end here.
#include <algorithm>

#include "plat/common/sys_log.h"
#include "plat/kel/acl/kel_acl_private.h"

namespace {

// What vardo is counted on to have for a protocol of paired blocks.
constexpr u32 VARDO_PAIR_BLKS = 6;

#define ACL_SLOT_RETURN(slot, ...)                    \
    do {                                              \
        ACL_READY_CHK();                              \
        SYS_ERR_CHK(g_acl_mapper->slot(__VA_ARGS__)); \
        return SYS_ERR_OK;                            \
    } while (0)

u32 _kel_acl_blks_count(u32 owner, u32 first, u32 end)
{
    u32 count = 0;

    for (u32 blk = first; blk < std::min(end, g_acl_db.maxBlock); blk++)
        count += g_acl_db.blk[blk].proto == owner;
    return count;
}

u32 _kel_acl_freeEntries_count(const kel_acl_protoInfo_t &info)
{
    bool vardoPairs = kel_chip_is_vardo() && info.blkNum == ACL_GROUP_BLKS;
    u32 end = vardoPairs ? VARDO_PAIR_BLKS : info.blkMax + 1;
    u32 count = 0;

    for (u32 blk = info.blkMin; blk < end; blk += info.blkNum) {
        if (g_acl_db.blk[blk].proto == info.proto)
            count += info.blkEntryMax - g_acl_db.blk[blk].usage;
        else if (_kel_acl_blks_count(ACL_PROTO_NONE, blk, blk + info.blkNum) == info.blkNum)
            count += info.blkEntryMax;
    }

    if (vardoPairs) {
        // The blocks of other protocols can make way, if there is room for them further on.
        u32 occupied = end - _kel_acl_blks_count(info.proto, 0, end) - _kel_acl_blks_count(ACL_PROTO_NONE, 0, end);
        if (_kel_acl_blks_count(ACL_PROTO_NONE, end, g_acl_db.maxBlock) >= occupied)
            count += occupied * info.blkEntryMax / ACL_GROUP_BLKS;
    }
    return count;
}

u32 _kel_acl_freeMeters_count(const kel_acl_protoInfo_t &info)
{
    u32 count = 0;

    for (u32 index = 0; index < g_acl_db.meterBlkMax; index++) {
        const kel_acl_meterBlk_t &meterBlk = g_acl_db.meterBlk[index];
        bool open = kel_chip_is_jut() ? meterBlk.proto == ACL_PROTO_NONE || meterBlk.proto == info.proto
                                      : meterBlk.aclBlk == ACL_METER_BLK_UNBOUND;
        if (open)
            count += std::ranges::count(_kel_acl_meters_ret(index), 0u, &kel_acl_meterEntry_t::usage);
    }
    return count;
}

sys_err_t _kel_acl_available_get(u32 proto, u32 *count, u32 (*counter)(const kel_acl_protoInfo_t &))
{
    kel_acl_protoInfo_t info;

    ACL_ARGS_CHK(proto, count);
    SYS_ERR_CHK(g_acl_mapper->protoInfo_get(proto, &info));
    return _kel_acl_locked([&] {
        *count = counter(info);
        return SYS_ERR_OK;
    });
}

} // namespace

sys_err_t _kel_acl_args_chk(u32 proto, std::initializer_list<const void *> pointers, sys_site_t site)
{
    ACL_READY_CHK();
    if (proto >= KEL_ACL_PROTO_END)
        return sys_check_param(SYS_ERR_INPUT, site);
    if (std::ranges::find(pointers, nullptr) != pointers.end())
        return sys_check_param(SYS_ERR_NULL_POINTER, site);
    if (g_acl_db.proto[proto].phase >= QON_PHASE_END)
        return sys_check_param(SYS_ERR_OUT_OF_RANGE, site);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_geometry_chk(u32 proto, std::initializer_list<const void *> pointers, sys_site_t site)
{
    kel_acl_protoInfo_t info;

    if (sys_err_t err = _kel_acl_args_chk(proto, pointers, site))
        return err;
    return g_acl_mapper->protoInfo_get(proto, &info);
}

kel_acl_cb_t _kel_acl_cb_ret(u32 proto)
{
    const kel_acl_cb_t &cb = g_acl_db.cb[proto];

    return {sys_read_once(cb.prio_cmp), sys_read_once(cb.info_dump), sys_read_once(cb.entry2str)};
}

sys_err_t kel_acl_cb_register(u32 proto, const kel_acl_cb_t *cb)
{
    SYS_NULL_CHK(cb);
    SYS_PARAM_CHK(proto >= KEL_ACL_PROTO_END, SYS_ERR_INPUT);

    sys_write_once(g_acl_db.cb[proto].prio_cmp, cb->prio_cmp);
    sys_write_once(g_acl_db.cb[proto].info_dump, cb->info_dump);
    sys_write_once(g_acl_db.cb[proto].entry2str, cb->entry2str);
    SYS_LOG(SYS_LOG_ACLMGR_PROTO_REGISTER, proto);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_entry_add(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryAction_t *action,
                            const kel_acl_entryField_t *fields, u32 enable)
{
    ACL_SLOT_RETURN(entry_add, proto, key, action, fields, enable);
}

sys_err_t kel_acl_entry_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entry_t *entry)
{
    ACL_SLOT_RETURN(entry_get, proto, key, entry);
}

sys_err_t kel_acl_entry_del(u32 proto, const kel_acl_entryKey_t *key)
{
    ACL_SLOT_RETURN(entry_del, proto, key);
}

sys_err_t kel_acl_entry_clr(u32 proto, const kel_acl_entryKey_t *key)
{
    ACL_SLOT_RETURN(entry_clr, proto, key);
}

sys_err_t kel_acl_entrySpm_set(u32 proto, const kel_acl_entryKey_t *key, const sys_logic_portmask_t *ports)
{
    ACL_SLOT_RETURN(entrySpm_set, proto, key, ports);
}

sys_err_t kel_acl_entryInfo_set(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryField_t *fields)
{
    ACL_SLOT_RETURN(entryInfo_set, proto, key, fields);
}

sys_err_t kel_acl_entryEnable_set(u32 proto, const kel_acl_entryKey_t *key, u32 enable)
{
    ACL_SLOT_RETURN(entryEnable_set, proto, key, enable);
}

sys_err_t kel_acl_entryAction_set(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action)
{
    ACL_SLOT_RETURN(entryAction_set, proto, key, action);
}

sys_err_t kel_acl_entryAction_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action)
{
    ACL_SLOT_RETURN(entryAction_get, proto, key, action);
}

sys_err_t kel_acl_entryCounter_get(u32 proto, const kel_acl_entryKey_t *key, u64 *packets)
{
    ACL_SLOT_RETURN(entryCounter_get, proto, key, packets);
}

sys_err_t kel_acl_entryCounter_clr(u32 proto, const kel_acl_entryKey_t *key)
{
    ACL_SLOT_RETURN(entryCounter_clr, proto, key);
}

sys_err_t kel_acl_entryAction_byIdx_get(u32 aclIdx, kel_acl_entryAction_t *action)
{
    ACL_READY_CHK();
    SYS_NULL_CHK(action);
    SYS_PARAM_CHK(aclIdx >= g_acl_db.totalEntry, SYS_ERR_INPUT);

    const kel_acl_entry_t &entry = g_acl_db.blk[aclIdx / ACL_BLK_SIZE].entry[aclIdx % ACL_BLK_SIZE];
    sys_spin_guard guard(g_acl_shadow_lock);
    if (!entry.valid)
        return SYS_ERR_ENTRY_NOT_FOUND;

    *action = entry.action;
    return SYS_ERR_OK;
}

sys_err_t kel_acl_typeAvailable_get(u32 proto, u32 *count)
{
    if (sys_err_t err = _kel_acl_available_get(proto, count, _kel_acl_freeEntries_count))
        return err;

    ACL_TRACE("Avaliable acl entry %u for type %s\n", *count, g_acl_db.proto[proto].name);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_typeMeterAvailable_get(u32 proto, u32 *count)
{
    if (sys_err_t err = _kel_acl_available_get(proto, count, _kel_acl_freeMeters_count))
        return err;

    ACL_TRACE("Avaliable meter entry %u\n", *count);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_pieUsage_get(kel_acl_pieUsage_t *usage)
{
    SYS_NULL_CHK(usage);
    ACL_READY_CHK();

    return _kel_acl_locked([&] {
        *usage = {.total = g_acl_db.totalEntry};
        for (u32 id = 0; id < KEL_ACL_PROTO_END; id++) {
            const kel_acl_proto_t &proto = g_acl_db.proto[id];
            usage->reserved[id] = _kel_acl_blks_count(id, 0, g_acl_db.maxBlock) * g_acl_db.blkSize;
            usage->used[id] = proto.chipEntries(proto.entryUsage);
        }
        return SYS_ERR_OK;
    });
}
