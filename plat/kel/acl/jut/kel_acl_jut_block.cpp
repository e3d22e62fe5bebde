// bruna: claiming block groups for a protocol and giving them back.
#include <algorithm>

#include "plat/kel/acl/jut/kel_acl_jut.h"

namespace {

// The chip numbers of the templates that one block of a protocol's groups selects.
void _kel_acl_jut_selectors_fill(const kel_acl_protoInfo_t &info, u32 groupBlk, kel_acl_blk_t *blk)
{
    const u32 *ids = g_acl_db.proto[info.proto].tmplteId[groupBlk];

    std::transform(ids, ids + info.tmplteNum, blk->tmplteId, _kel_acl_chipTemplate_ret);
}

sys_err_t _kel_acl_jut_chipBlk_write(u32 blk, u32 phase, u32 group, u32 logicId)
{
    const u32 *ids = g_acl_db.blk[blk].tmplteId;

    SYS_ERR_XLATE_CHK(qon_pie_phase_set(SYS_UNIT, blk, phase));
    SYS_ERR_XLATE_CHK(qon_acl_templateSelector_set(SYS_UNIT, blk, ids[0], ids[1], ids[2]));
    SYS_ERR_XLATE_CHK(qon_pie_blockGrouping_set(SYS_UNIT, blk, group, logicId));
    return SYS_ERR_OK;
}

// Gives back the protocol's last group. Its blocks are free even if the chip refuses to reset them:
// they hold no rule, and the next claim writes every setting.
sys_err_t _kel_acl_jut_blk_destroy(const kel_acl_protoInfo_t &info, u32 base)
{
    kel_acl_proto_t &proto = g_acl_db.proto[info.proto];
    sys_err_t first = SYS_ERR_OK;

    if (g_acl_db.blk[base].usage != 0) {
        ACL_ERROR("%s destroy blk:%u failed. Because not empty. usage %u", proto.name, base, g_acl_db.blk[base].usage);
        return SYS_ERR_ACL_BLOCK_IN_USE;
    }

    for (u32 index = base; index < base + info.blkNum; index++) {
        kel_acl_blk_t &blk = g_acl_db.blk[index];

        ACL_TRACE("Destroy block %u for type %s\n", index, proto.name);
        blk.proto = ACL_PROTO_NONE;
        blk.base = 0;
        blk.phase = QON_PHASE_DISABLE;
        std::ranges::fill(blk.tmplteId, 0);
        proto.blkUsage--;

        sys_err_t err = _kel_acl_jut_chipBlk_write(index, QON_PHASE_JUT_VLAN, 0, 0);
        first = first ? first : err;
    }
    return first;
}

// Makes the free group at `base` the protocol's last one.
sys_err_t _kel_acl_jut_blk_create(const kel_acl_protoInfo_t &info, u32 base)
{
    kel_acl_proto_t &proto = g_acl_db.proto[info.proto];
    u32 firstLogicId = proto.blkUsage;

    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        kel_acl_blk_t &blk = g_acl_db.blk[base + groupBlk];

        blk.proto = info.proto;
        blk.base = base;
        blk.phase = info.phase;
        _kel_acl_jut_selectors_fill(info, groupBlk, &blk);
        proto.logicBlk[proto.blkUsage++] = base + groupBlk;
    }

    sys_scope_exit giveBack([&] { _kel_acl_jut_blk_destroy(info, base); });
    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++)
        SYS_ERR_CHK(_kel_acl_jut_chipBlk_write(base + groupBlk, info.phase, proto.priority, firstLogicId + groupBlk));
    giveBack.dismiss();
    return SYS_ERR_OK;
}

bool _kel_acl_jut_group_free(const kel_acl_protoInfo_t &info, u32 base)
{
    return std::ranges::all_of(std::span(g_acl_db.blk + base, info.blkNum),
                               [](const kel_acl_blk_t &blk) { return blk.proto == ACL_PROTO_NONE; });
}

} // namespace

sys_err_t _kel_acl_jut_blk_lookup(const kel_acl_protoInfo_t &info, u32 *blk)
{
    SYS_PARAM_CHK(!_kel_acl_jut_phase_served(info.phase), SYS_ERR_ACL_PHASE);

    for (*blk = info.blkMin; *blk <= info.blkMax; *blk += info.blkNum)
        if (g_acl_db.blk[*blk].proto == info.proto && g_acl_db.blk[*blk].usage < info.blkEntryMax)
            return SYS_ERR_OK;

    for (*blk = info.blkMin; *blk + info.blkNum - 1 <= info.blkMax; *blk += info.blkNum)
        if (_kel_acl_jut_group_free(info, *blk))
            return _kel_acl_jut_blk_create(info, *blk);
    return SYS_ERR_ACL_BLOCK_FULL;
}

sys_err_t _kel_acl_jut_proto_defrag(const kel_acl_protoInfo_t &info)
{
    SYS_ERR_CHK(_kel_acl_typeEntry_integrate(info));

    kel_acl_groups_t groups = _kel_acl_groups_ret(info);
    while (groups.count * info.blkEntryMax >= g_acl_db.proto[info.proto].entryUsage + info.blkEntryMax)
        SYS_ERR_CHK(_kel_acl_jut_blk_destroy(info, groups.blk[--groups.count]));
    return SYS_ERR_OK;
}
