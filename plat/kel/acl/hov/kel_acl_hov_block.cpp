// vardo and selko: handing out blocks, keeping them in order, and their templates and chains.
#include <algorithm>
#include <bit>

#include "plat/kel/acl/hov/kel_acl_hov.h"

namespace {

constexpr u32 SELKO_CHAIN_MAX = 1 << QON_BLOCK_GROUP_8;

// ---- Templates

// The row that holds a user template, or with ACL_TMPL_NONE a free row. ACL_TMPL_USER_ROWS when there is none.
u32 _kel_acl_usrTemplate_find(u32 id)
{
    return std::ranges::find(g_acl_db.usrTmplte, id, &kel_acl_usrTmplte_t::id) - g_acl_db.usrTmplte;
}

sys_err_t _kel_acl_usrTemplate_create(u32 id, u32 *row)
{
    const kel_acl_template_t *definition = std::ranges::find(g_acl_templateDef, id, &kel_acl_template_t::id);

    *row = _kel_acl_usrTemplate_find(ACL_TMPL_NONE);
    if (*row == ACL_TMPL_USER_ROWS) {
        ACL_ERROR("user-defined template is full");
        return SYS_ERR_ACL_TEMPLATE_FULL;
    }
    if (definition == std::end(g_acl_templateDef)) {
        ACL_ERROR("Can't find tmplteType:%d", id);
        return SYS_ERR_ACL_TEMPLATE_ID;
    }

    SYS_ERR_XLATE_CHK(qon_pie_template_set(SYS_UNIT, ACL_TMPL_FIXED + *row, &definition->fields));
    g_acl_db.usrTmplte[*row] = {id, 0};
    ACL_TRACE("user-defined template %d create type:%d", *row, id);
    return SYS_ERR_OK;
}

// Gives the chip's number for a template. A user template stays in the chip while a selector refers to it.
sys_err_t _kel_acl_template_take(u32 id, u32 *chipId)
{
    SYS_PARAM_CHK(id >= ACL_TMPL_NONE, SYS_ERR_INPUT);

    *chipId = id;
    if (id < ACL_TMPL_USER_FIRST)
        return SYS_ERR_OK;

    u32 row = _kel_acl_usrTemplate_find(id);
    if (row == ACL_TMPL_USER_ROWS)
        SYS_ERR_CHK(_kel_acl_usrTemplate_create(id, &row));
    g_acl_db.usrTmplte[row].refCnt++;
    *chipId = ACL_TMPL_FIXED + row;
    ACL_TRACE("tmplteType:%d id:%d use %d", id, row, g_acl_db.usrTmplte[row].refCnt);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usrTemplate_destroy(u32 id)
{
    constexpr qon_pie_template_t empty{};
    u32 row = _kel_acl_usrTemplate_find(id);

    if (row == ACL_TMPL_USER_ROWS) {
        ACL_ERROR("tmplteType:%d can't find", id);
        return SYS_ERR_INPUT;
    }

    kel_acl_usrTmplte_t &loaded = g_acl_db.usrTmplte[row];
    loaded.refCnt--;
    ACL_TRACE("tmplteType:%d use %d", id, loaded.refCnt);
    if (loaded.refCnt == 0) {
        loaded.id = ACL_TMPL_NONE;
        SYS_ERR_XLATE_CHK(qon_pie_template_set(SYS_UNIT, ACL_TMPL_FIXED + row, &empty));
    }
    return SYS_ERR_OK;
}

// The blocks' records name the templates taken so far, also after a failure.
sys_err_t _kel_acl_blkTmplte_set(const kel_acl_protoInfo_t &info, u32 first)
{
    ACL_TRACE("Set blk %d", first);
    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        u32 chipIds[QON_ACL_SELECTORS] = {};

        for (u32 selector = 0; selector < info.tmplteNum; selector++) {
            u32 id = g_acl_db.proto[info.proto].tmplteId[groupBlk][selector];

            SYS_ERR_CHK(_kel_acl_template_take(id, &chipIds[selector]));
            g_acl_db.blk[first + groupBlk].tmplteId[selector] = id;
            ACL_TRACE(" template %d: %d", selector, chipIds[selector]);
        }
        SYS_ERR_XLATE_CHK(qon_acl_templateSelector_set(SYS_UNIT, first + groupBlk, chipIds[0], chipIds[1], chipIds[2]));
    }
    return SYS_ERR_OK;
}

// ---- Chains, which make the chip treat a protocol's blocks as one

using chains_t = sys_bitset<ACL_BLKS>[QON_BLOCK_GROUP_END];

void _kel_acl_chains_add(const kel_acl_protoInfo_t &info, chains_t &chains)
{
    kel_acl_groups_t groups = _kel_acl_groups_ret(info);

    if (groups.count < 2)
        return;

    u32 first = groups.blk[0];
    u32 count = groups.blk[groups.count - 1] + info.blkNum - first;
    if (kel_chip_is_vardo()) {
        for (u32 blk = first; blk + 1 < first + count; blk++)
            chains[QON_BLOCK_GROUP_NEXT].set(blk);
        return;
    }

    // Type n chains 2^n blocks from a multiple of that size, and needs the smaller types too.
    u32 size = std::bit_ceil(count);
    if (size <= SELKO_CHAIN_MAX && first % size == 0)
        for (u32 type = QON_BLOCK_GROUP_2; 1u << type <= size; type++)
            chains[type].set(first);
}

sys_err_t _kel_acl_chains_write(u32 type, const sys_bitset<ACL_BLKS> &blks, u32 enable)
{
    for (u32 blk : blks) {
        ACL_TRACE("blk %d type:%d", blk, type);
        SYS_ERR_XLATE_CHK(qon_acl_blockGroupEnable_set(SYS_UNIT, blk, type, enable));
        g_acl_db.blkGrp[type].set(blk, enable);
    }
    return SYS_ERR_OK;
}

// Brings the chip's chains in line with the owners of the blocks.
sys_err_t _kel_acl_blkGrp_update()
{
    chains_t wanted{};

    for (u32 proto = 0; proto < KEL_ACL_PROTO_END; proto++)
        if (g_acl_db.proto[proto].exists())
            _kel_acl_chains_add(_kel_acl_protoInfo_ret(proto), wanted);

    for (u32 type = 0; type < QON_BLOCK_GROUP_END; type++)
        SYS_ERR_CHK(_kel_acl_chains_write(type, g_acl_db.blkGrp[type] - wanted[type], SYS_DISABLED));
    for (u32 type = 0; type < QON_BLOCK_GROUP_END; type++)
        SYS_ERR_CHK(_kel_acl_chains_write(type, wanted[type] - g_acl_db.blkGrp[type], SYS_ENABLED));
    return SYS_ERR_OK;
}

// ---- Block groups

bool _kel_acl_group_isFree(const kel_acl_protoInfo_t &info, u32 first)
{
    return first % info.blkNum == 0 && first + info.blkNum - 1 <= info.blkMax &&
           std::ranges::all_of(std::span(g_acl_db.blk + first, info.blkNum),
                               [](const kel_acl_blk_t &blk) { return blk.proto == ACL_PROTO_NONE; });
}

// An empty group is free afterwards even if the chip fails: its rules are clear, and the next owner sets the rest.
// It stays charged for meters that entries elsewhere still use.
sys_err_t _kel_acl_blk_destroy(const kel_acl_protoInfo_t &info, u32 first)
{
    ACL_TRACE("type:%d blk:%d", info.proto, first);
    if (g_acl_db.blk[first].usage != 0) {
        ACL_ERROR("blk %d entry %d isn't empty", first, g_acl_db.blk[first].usage);
        return SYS_ERR_ACL_BLOCK_IN_USE;
    }

    sys_err_t result = SYS_ERR_OK;
    auto note = [&](sys_err_t err) { result = result ? result : err; };

    for (u32 index = first; index < first + info.blkNum; index++) {
        kel_acl_blk_t &blk = g_acl_db.blk[index];

        ACL_TRACE("blk:%d", index);
        for (u32 &id : blk.tmplteId) {
            if (id >= ACL_TMPL_USER_FIRST)
                note(_kel_acl_usrTemplate_destroy(id));
            id = 0;
        }
        note(sys_check_xlate(qon_acl_templateSelector_set(SYS_UNIT, index, 0, 0, 0)));
        blk.base = 0;
        blk.proto = ACL_PROTO_NONE;
    }
    return result;
}

sys_err_t _kel_acl_blk_create(const kel_acl_protoInfo_t &info, u32 first)
{
    if (sys_err_t err = _kel_acl_blkTmplte_set(info, first)) {
        _kel_acl_blk_destroy(info, first);
        return err;
    }

    for (kel_acl_blk_t &blk : std::span(g_acl_db.blk + first, info.blkNum)) {
        blk.base = first;
        blk.proto = info.proto;
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_blk_move(u32 src, u32 dst)
{
    kel_acl_protoInfo_t info = _kel_acl_protoInfo_ret(g_acl_db.blk[src].proto);
    qon_acl_move_t move{info.blkNum * ACL_BLK_SIZE, info.hwIdx(src, 0), info.hwIdx(dst, 0)};

    ACL_TRACE("Move block from %d to %d", src, dst);
    if (!_kel_acl_group_isFree(info, dst)) {
        ACL_ERROR("Block move fail");
        return SYS_ERR_FAILED;
    }

    SYS_ERR_CHK(_kel_acl_blk_create(info, dst));
    if (sys_err_t err = sys_check_xlate(qon_acl_rule_move(SYS_UNIT, info.phase, &move))) {
        _kel_acl_blk_destroy(info, dst);
        return err;
    }

    _kel_acl_entryInfo_update(info, move.from, move.to, ACL_BLK_SIZE);
    _kel_acl_meterCharges_swap(src, dst);
    SYS_ERR_CHK(_kel_acl_blk_destroy(info, src));
    return SYS_ERR_OK;
}

// ---- The order of the blocks

// A layout of one phase with room for one more group.
struct plan_t {
    u32 next;                     // the first block that is not planned yet
    u32 place[KEL_ACL_PROTO_END]; // where each protocol's next group goes; ACL_BLK_NONE while it is not planned
    u8 target[ACL_BLKS];          // by a group's first block; ACL_BLK_NONE elsewhere
};

// Plans a protocol after those planned so far, with all its groups and `extra` more.
sys_err_t _kel_acl_blkPrioDB_set(const kel_acl_protoInfo_t &info, plan_t *plan, u32 extra)
{
    u32 count = (_kel_acl_groups_ret(info).count + extra) * info.blkNum;
    // selko can only chain runs whose length is a power of two, from a multiple of that length.
    u32 taken = kel_chip_is_selko() && count <= SELKO_CHAIN_MAX ? std::bit_ceil(count) : count;
    u32 alignment = kel_chip_is_selko() ? taken : info.blkNum;
    u32 first = (plan->next + alignment - 1) / alignment * alignment;

    if (first + taken - 1 > info.blkMax) {
        ACL_TRACE("blk full j %d(%d) blkUsage %d(%d)", first, plan->next, taken, count);
        return SYS_ERR_ACL_BLOCK_FULL;
    }

    ACL_TRACE("blk %d type %d", first, info.proto);
    plan->place[info.proto] = first;
    plan->next = first + taken;
    return SYS_ERR_OK;
}

// The protocols stay in their order, and one that is new to the phase goes before the first of a greater priority.
sys_err_t _kel_acl_plan_make(const kel_acl_protoInfo_t &info, plan_t *plan)
{
    auto planned = [&](u32 proto) { return plan->place[proto] != ACL_BLK_NONE; };

    plan->next = info.blkMin;
    std::ranges::fill(plan->place, ACL_BLK_NONE);
    std::ranges::fill(plan->target, ACL_BLK_NONE);

    for (u32 blk = info.blkMin; blk <= info.blkMax; blk++) {
        u32 owner = g_acl_db.blk[blk].proto;

        if (owner == ACL_PROTO_NONE || g_acl_db.blk[blk].base != blk)
            continue;

        kel_acl_protoInfo_t ownerInfo = _kel_acl_protoInfo_ret(owner);
        if (!planned(info.proto) && g_acl_db.proto[owner].priority > g_acl_db.proto[info.proto].priority)
            SYS_ERR_CHK(_kel_acl_blkPrioDB_set(info, plan, 1));
        if (!planned(owner))
            SYS_ERR_CHK(_kel_acl_blkPrioDB_set(ownerInfo, plan, owner == info.proto));

        plan->target[blk] = plan->place[owner];
        plan->place[owner] += ownerInfo.blkNum;
        ACL_TRACE("%d %d", blk, plan->target[blk]);
    }

    if (!planned(info.proto))
        SYS_ERR_CHK(_kel_acl_blkPrioDB_set(info, plan, 1));
    return SYS_ERR_OK;
}

// Makes room for a new group of the protocol, behind those that it has, and gives the group's first block.
sys_err_t _kel_acl_blkPrio_check(const kel_acl_protoInfo_t &info, u32 *first)
{
    plan_t plan;

    if (sys_err_t err = _kel_acl_plan_make(info, &plan))
        return err;

    // In this order every target is free in time and no group passes another, so lookups stay right throughout.
    for (u32 blk = 0; blk < ACL_BLKS; blk++)
        if (plan.target[blk] < blk)
            SYS_ERR_CHK(_kel_acl_blk_move(blk, plan.target[blk]));
    for (u32 blk = ACL_BLKS; blk-- > 0;)
        if (plan.target[blk] > blk && plan.target[blk] != ACL_BLK_NONE)
            SYS_ERR_CHK(_kel_acl_blk_move(blk, plan.target[blk]));

    *first = plan.place[info.proto];
    ACL_TRACE("target:%d", *first);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_group_add(const kel_acl_protoInfo_t &info, u32 *first)
{
    SYS_ERR_CHK(_kel_acl_blkPrio_check(info, first));
    ACL_TRACE("new blk idx:%d", *first);
    SYS_ERR_CHK(_kel_acl_blk_create(info, *first));
    return _kel_acl_blkGrp_update();
}

} // namespace

sys_err_t _kel_acl_blk_lookup(const kel_acl_protoInfo_t &info, u32 *blk)
{
    kel_acl_groups_t groups = _kel_acl_groups_ret(info);

    ACL_TRACE("blk type:%d min:%d max:%d", info.proto, info.blkMin, info.blkMax);
    for (u32 first : std::span(groups.blk, groups.count)) {
        if (g_acl_db.blk[first].usage < info.blkEntryMax) {
            ACL_TRACE("Type %d find block %d", info.proto, first);
            *blk = first;
            return SYS_ERR_OK;
        }
    }

    // The plan is the same whichever blocks are free, so the first that will do decides.
    for (u32 first = info.blkMin; first <= info.blkMax; first++) {
        if (_kel_acl_group_isFree(info, first)) {
            ACL_TRACE("type:%d idx:%d", info.proto, first);
            return _kel_acl_group_add(info, blk);
        }
    }
    return SYS_ERR_ACL_BLOCK_FULL;
}

sys_err_t _kel_acl_type_integrate(const kel_acl_protoInfo_t &info)
{
    kel_acl_groups_t groups = _kel_acl_groups_ret(info);
    u32 needed = (g_acl_db.proto[info.proto].entryUsage + info.blkEntryMax - 1) / info.blkEntryMax;

    if (groups.count != needed)
        SYS_ERR_CHK(_kel_acl_typeEntry_integrate(info));
    for (u32 first : std::span(groups.blk, groups.count))
        if (g_acl_db.blk[first].usage == 0)
            SYS_ERR_NORET(_kel_acl_blk_destroy(info, first));
    return _kel_acl_blkGrp_update();
}
