// vardo and selko: turns an action record into the chip's rule action.
#include "plat/kel/acl/hov/kel_acl_hov.h"
#include "siblings/qon/port.h"

namespace {

// Both of these take the frame to the CPU instead of its normal way, while COPY2CPU adds a copy.
// Such a mask asks has() whether at least one of its bits is set.
constexpr u32 TO_CPU = KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_PORT_SHUTDOWN;
// The log counters are not kept apart by block.
constexpr u32 LOG_OWNER = 0;

// The rule has one forward step, so the first match decides: DROP with TRAP just drops, and TRAP
// with REDIRECT goes to the CPU port. With no match, or with ROUTE alone outside the ingress
// phase, *forward stays as the caller set it up.
sys_err_t _kel_acl_forward_fill(const kel_acl_entryAction_t &action, u32 phase, qon_acl_step_t *forward)
{
    if (action.has(KEL_ACL_ACTION_DROP)) {
        *forward = qon_acl_step_t::on(0, QON_FORWARD_DROP);
    } else if (action.has(KEL_ACL_ACTION_FLOOD)) {
        // The flood takes up the single forward step, so a trap or copy asked for along with it is
        // met by choosing the flood group that includes the CPU.
        bool withCpu = action.has(KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_COPY2CPU);
        kel_acl_flood_t flood = withCpu ? ACL_FLOOD_WITH_CPU : ACL_FLOOD_WITHOUT_CPU;

        SYS_ERR_CHK(_kel_acl_floodIdx_take(flood));
        *forward = qon_acl_step_t::on(g_acl_db.mcastFwdIdx[flood], QON_FORWARD_FLOOD);
    } else if (action.has(TO_CPU | KEL_ACL_ACTION_COPY2CPU)) {
        u32 cpuPort = 0;

        SYS_ERR_XLATE_CHK(qon_port_cpuPortId_get(SYS_UNIT, &cpuPort));
        *forward = qon_acl_step_t::on(cpuPort, action.has(TO_CPU) ? QON_FORWARD_REDIRECT : QON_FORWARD_COPY);
    } else if (action.has(KEL_ACL_ACTION_REDIRECT)) {
        *forward = qon_acl_step_t::on(action.port, QON_FORWARD_REDIRECT);
    } else if (action.has(KEL_ACL_ACTION_ROUTE) && phase == QON_PHASE_HOV_INGRESS) {
        *forward = qon_acl_step_t::on(action.routeIdx, QON_FORWARD_ROUTE);
    }
    return SYS_ERR_OK;
}

// selko changes a frame in its egress phase; vardo has none, and does it on the way in.
void _kel_acl_frameChanges_fill(const kel_acl_entryAction_t &action, qon_acl_action_t *chip)
{
    // There is one remark step as well: DSCP wins over the outer priority, and the outer over the
    // inner. All three take their value from action.remark.
    if (action.has(KEL_ACL_ACTION_DSCP_REMARK))
        chip->remark = qon_acl_step_t::on(action.remark, QON_REMARK_DSCP);
    else if (action.has(KEL_ACL_ACTION_OUTER_REMARK))
        chip->remark = qon_acl_step_t::on(action.remark, QON_REMARK_OUTER_PRI);
    else if (action.has(KEL_ACL_ACTION_INNER_REMARK))
        chip->remark = qon_acl_step_t::on(action.remark, QON_REMARK_INNER_PRI);
    _kel_acl_tagAction_fill(action, chip);
}

bool _kel_acl_copy_skipsVlanFilter(const kel_acl_entryAction_t &action, const qon_acl_action_t &chip)
{
    // This reads the finished forward step, so _kel_acl_forward_fill has to run first. A frame
    // that is dropped, flooded or redirected does not qualify, even with the bit set.
    return chip.forward.type == QON_FORWARD_COPY && action.has(KEL_ACL_ACTION_SKIP_VLAN_FILTER);
}

void _kel_acl_vardoIngress_fill(const kel_acl_entryAction_t &action, qon_acl_action_t *chip)
{
    // A redirect is forced whether it leads to the CPU or to another port, but STP is skipped just
    // for the frames that go to the CPU.
    chip->vardo.force = chip->forward.type == QON_FORWARD_REDIRECT;
    chip->vardo.skipStp = chip->vardo.force && action.has(TO_CPU) && action.has(KEL_ACL_ACTION_BYPASS_STP);
    chip->vardo.skipVlanFilter = _kel_acl_copy_skipsVlanFilter(action, *chip);
    // The priority comes from _kel_acl_commonAction_fill, so this must run after it or the CPU
    // would get the initial zero.
    chip->cpuPriority = chip->priority;
    _kel_acl_frameChanges_fill(action, chip);
}

void _kel_acl_selkoIngress_fill(const kel_acl_entryAction_t &action, qon_acl_action_t *chip)
{
    auto &bypass = chip->bypass;

    bypass.stp = action.has(KEL_ACL_ACTION_BYPASS_STP);
    bypass.rateControl = action.has(KEL_ACL_ACTION_BYPASS_RATE);
    // On selko a copy gets past the VLAN filter by way of the ingress drop bypass, so either
    // request sets the same bit.
    bypass.ingressDrop = action.has(KEL_ACL_ACTION_BYPASS_IGR_DROP) || _kel_acl_copy_skipsVlanFilter(action, *chip);
    bypass.enable = bypass.stp || bypass.rateControl || bypass.ingressDrop;
}

sys_err_t _kel_acl_chipAction_write(const kel_acl_entry_t *entry, u32 phase, qon_acl_action_t *chip)
{
    // The order matters: the ingress fills below read the forward step and the priority that these
    // two calls leave in `chip`.
    SYS_ERR_CHK(_kel_acl_forward_fill(entry->action, phase, &chip->forward));
    _kel_acl_commonAction_fill(entry->action, chip);
    if (phase == QON_PHASE_HOV_EGRESS)
        _kel_acl_frameChanges_fill(entry->action, chip);
    else if (kel_chip_is_vardo())
        _kel_acl_vardoIngress_fill(entry->action, chip);
    else
        _kel_acl_selkoIngress_fill(entry->action, chip);

    SYS_ERR_XLATE_CHK(qon_acl_ruleAction_set(SYS_UNIT, phase, entry->hwIdx, chip));
    return SYS_ERR_OK;
}

// Only the ingress phase has log counters, and every reserved rule gets one.
sys_err_t _kel_acl_igrAction_set(kel_acl_entry_t *entry)
{
    kel_acl_entryAction_t &action = entry->action;
    qon_acl_action_t chip{};
    // An entry that is written again keeps its counter and the count in it. Its action must then
    // still carry the old logIdx, since no new one is taken.
    bool hadCounter = entry->logTaken;

    if (entry->proto == KEL_ACL_PROTO_RSV)
        action.actionMask |= KEL_ACL_ACTION_LOG_COUNTER;
    if (action.has(KEL_ACL_ACTION_LOG_COUNTER)) {
        if (!hadCounter)
            SYS_ERR_CHK(_kel_acl_logBlkEntry_take(LOG_OWNER, &action.logIdx));
        entry->logTaken = 1;
        chip.counter = qon_acl_step_t::on(action.logIdx);
    }

    sys_err_t err = _kel_acl_chipAction_write(entry, QON_PHASE_HOV_INGRESS, &chip);
    // A counter taken in this call goes back if the write fails. One that the entry held before
    // stays, because the entry still owns it.
    if (err && entry->logTaken && !hadCounter) {
        _kel_acl_logEntry_del(entry);
        entry->logTaken = 0;
    }
    return err;
}

sys_err_t _kel_acl_egrAction_set(kel_acl_entry_t *entry)
{
    qon_acl_action_t chip{};

    return _kel_acl_chipAction_write(entry, QON_PHASE_HOV_EGRESS, &chip);
}

} // namespace

sys_err_t _kel_acl_hov_action_write(kel_acl_entry_t *entry, u32 phase)
{
    bool metered = entry->action.has(KEL_ACL_ACTION_RATE_LIMIT);

    ACL_TRACE("entry index:%d mask %x", entry->hwIdx, entry->action.actionMask);
    // The meter is taken first, so that its ids are in the action record before the chip's action
    // is built from it. It is charged to the block that holds the entry.
    if (metered)
        SYS_ERR_CHK(_kel_acl_meterEntry_take(_kel_acl_protoInfo_ret(entry->proto).blk(entry->hwIdx), &entry->action));

    sys_err_t err = phase == QON_PHASE_HOV_INGRESS ? _kel_acl_igrAction_set(entry) : _kel_acl_egrAction_set(entry);
    // This gives up just this entry's use. A shared meter goes on for its other users, and a new
    // one becomes free again.
    if (err && metered)
        _kel_acl_meterEntry_del(entry);
    return err;
}
