// The parts of actions that the families have in common: flooding, tagging and the meter table.
#include <algorithm>

#include "plat/kel/acl/kel_acl_private.h"
#include "siblings/qon/mcast_fwd.h"

namespace {

sys_err_t _kel_acl_floodPorts_write(u32 flood, i32 index, const sys_logic_portmask_t &lports)
{
    sys_physic_portmask_t chipPorts;

    SYS_ERR_CHK(sys_logic_to_physic_portmask(&lports, &chipPorts));
    if (flood == ACL_FLOOD_WITH_CPU)
        chipPorts.set(sys_cpu_port_ret(SYS_UNIT));
    SYS_ERR_XLATE_CHK(qon_l2_mcastFwdPortmaskEntry_set(SYS_UNIT, index, &chipPorts));
    return SYS_ERR_OK;
}

qon_acl_tagStatus_t _kel_acl_tagStatus_ret(const kel_acl_entryAction_t &action, u32 tag, u32 untag)
{
    return action.has(tag) ? QON_TAG_TAGGED : action.has(untag) ? QON_TAG_UNTAGGED : QON_TAG_KEEP;
}

// The chip keeps an entry until it is freed, so that one that the driver does not give back before it is unloaded
// is lost to every later load. A refusal is logged.
void _kel_acl_floodIdx_release()
{
    for (u32 flood = 0; flood < ACL_FLOOD_END; flood++) {
        i32 &held = g_acl_db.mcastFwdHeld[flood];

        if (held != ACL_FLOOD_IDX_NONE && SYS_ERR_XLATE(qon_l2_mcastFwdIndex_free(SYS_UNIT, held)) == SYS_ERR_OK) {
            sys_write_once(g_acl_db.mcastFwdIdx[flood], ACL_FLOOD_IDX_NONE);
            held = ACL_FLOOD_IDX_NONE;
        }
    }
}

} // namespace

sys_err_t _kel_acl_floodIdx_take(kel_acl_flood_t flood)
{
    i32 &held = g_acl_db.mcastFwdHeld[flood];

    if (g_acl_db.mcastFwdIdx[flood] != ACL_FLOOD_IDX_NONE)
        return SYS_ERR_OK;

    if (held == ACL_FLOOD_IDX_NONE) {
        SYS_ERR_XLATE_CHK(qon_l2_mcastFwdIndex_alloc(SYS_UNIT, &held));
        sys_at_release<_kel_acl_floodIdx_release>();
    }
    if (sys_err_t err = _kel_acl_floodPorts_write(flood, held, front_ports()))
        return err;

    sys_write_once(g_acl_db.mcastFwdIdx[flood], held);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_floodPortMask_set(sys_logic_portmask_t portmask)
{
    ACL_READY_CHK();

    for (u32 flood = 0; flood < ACL_FLOOD_END; flood++) {
        i32 index = sys_read_once(g_acl_db.mcastFwdIdx[flood]);
        if (index == ACL_FLOOD_IDX_NONE)
            continue;
        if (sys_err_t err = _kel_acl_floodPorts_write(flood, index, portmask))
            return err;
    }
    return SYS_ERR_OK;
}

void _kel_acl_commonAction_fill(const kel_acl_entryAction_t &action, qon_acl_action_t *chip)
{
    if (action.has(KEL_ACL_ACTION_MIRROR))
        chip->mirror = qon_acl_step_t::on(action.mirrorIdx);
    if (action.has(KEL_ACL_ACTION_RATE_LIMIT))
        chip->meter = qon_acl_step_t::on(action.meterIdx);
    if (action.has(KEL_ACL_ACTION_PRIORITY))
        chip->priority = qon_acl_step_t::on(action.pri);
    if (action.has(KEL_ACL_ACTION_CVID))
        chip->innerVlan = qon_acl_step_t::on(action.cvid);
    if (action.has(KEL_ACL_ACTION_SVID))
        chip->outerVlan = qon_acl_step_t::on(action.svid);
}

void _kel_acl_tagAction_fill(const kel_acl_entryAction_t &action, qon_acl_action_t *chip)
{
    chip->tag.inner = _kel_acl_tagStatus_ret(action, KEL_ACL_ACTION_CTAG, KEL_ACL_ACTION_C_UNTAG);
    chip->tag.outer = _kel_acl_tagStatus_ret(action, KEL_ACL_ACTION_STAG, KEL_ACL_ACTION_S_UNTAG);
    chip->tag.enable = chip->tag.inner != QON_TAG_KEEP || chip->tag.outer != QON_TAG_KEEP;
}

bool _kel_acl_meterFree_find(u32 meterBlk, u32 *meterIdx)
{
    std::span meters = _kel_acl_meters_ret(meterBlk);
    auto unused = std::ranges::find(meters, 0u, &kel_acl_meterEntry_t::usage);

    if (unused == meters.end())
        return false;

    *meterIdx = meterBlk * g_acl_db.meterBlkEntryMax + (unused - meters.begin());
    return true;
}
