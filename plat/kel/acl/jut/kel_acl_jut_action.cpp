// bruna: turns an action record into the chip's rule action.
#include <bit>

#include "plat/kel/acl/jut/kel_acl_jut.h"

namespace {

using action_t = kel_acl_entryAction_t;

constexpr u32 TO_CPU = KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_PORT_SHUTDOWN;

// The name of the lowest of the flags.
const char *_kel_acl_jut_actionName_ret(u32 flags)
{
    return _kel_acl_text_ret(g_action_fields_text, std::countr_zero(flags));
}

// A trace whose first argument is the action's name.
#define ACTION_TRACE(flags, format, ...) \
    ACL_TRACE(format, _kel_acl_jut_actionName_ret(flags) __VA_OPT__(, ) __VA_ARGS__)

void _kel_acl_jut_unsupported_report(u32 flag, u32 phase, sys_dbg_level_t level)
{
    SYS_DBG(SYS_COMP_ACL, level, "Action: %s not support in %s phase", _kel_acl_jut_actionName_ret(flag),
            g_phase_text[phase]);
}

// ---- Forwarding

void _kel_acl_jut_forward_set(u32 flags, qon_acl_forward_t type, u32 target, qon_acl_action_t *chip)
{
    ACTION_TRACE(flags, "Action: %s");
    chip->forward = qon_acl_step_t::on(target, type);
}

void _kel_acl_jut_flood_fill(const action_t &action, qon_acl_action_t *chip)
{
    bool withCpu = action.has(KEL_ACL_ACTION_COPY2CPU);
    u32 index = g_acl_db.mcastFwdIdx[withCpu ? ACL_FLOOD_WITH_CPU : ACL_FLOOD_WITHOUT_CPU];

    if (withCpu)
        ACTION_TRACE(KEL_ACL_ACTION_FLOOD, "Action: %s include CPU muiticast idx %u", index);
    else
        ACTION_TRACE(KEL_ACL_ACTION_FLOOD, "Action: %s exclude CPU muiticast idx %u", index);
    chip->forward = qon_acl_step_t::on(index, QON_FORWARD_FLOOD);
}

sys_err_t _kel_acl_jut_toPort_fill(u32 flag, qon_acl_forward_t type, u32 lport, qon_acl_action_t *chip)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    ACTION_TRACE(flag, "Action: %s to lp %u pp %u", lport, phys.port);
    chip->forward = qon_acl_step_t::on(phys.port, type);
    chip->bruna.forwardUnit = phys.unit;
    return SYS_ERR_OK;
}

void _kel_acl_jut_route_fill(const action_t &action, u32 phase, qon_acl_action_t *chip)
{
    if (phase != QON_PHASE_JUT_VLAN) {
        _kel_acl_jut_unsupported_report(KEL_ACL_ACTION_ROUTE, phase, SYS_DBG_INFO);
        return;
    }

    ACTION_TRACE(KEL_ACL_ACTION_ROUTE, "Action: %s to route idx %u", action.routeIdx);
    chip->forward =
        qon_acl_step_t::on(action.routeIdx, action.routeType == 0 ? QON_FORWARD_ROUTE : QON_FORWARD_ROUTE_DEFAULT);
}

sys_err_t _kel_acl_jut_forward_fill(const action_t &action, u32 phase, qon_acl_action_t *chip)
{
    u32 cpuPort = sys_cpu_port_ret(SYS_UNIT);

    if (action.has(KEL_ACL_ACTION_FORCE_PERMIT))
        _kel_acl_jut_forward_set(KEL_ACL_ACTION_FORCE_PERMIT, QON_FORWARD_PERMIT, 0, chip);

    if (action.has(KEL_ACL_ACTION_DROP)) {
        _kel_acl_jut_forward_set(KEL_ACL_ACTION_DROP, QON_FORWARD_DROP, 0, chip);
    } else if (action.has(KEL_ACL_ACTION_FLOOD)) {
        _kel_acl_jut_flood_fill(action, chip);
    } else if (action.has(TO_CPU)) {
        _kel_acl_jut_forward_set(action.actionMask & TO_CPU, QON_FORWARD_REDIRECT, cpuPort, chip);
    } else if (action.has(KEL_ACL_ACTION_COPY2CPU)) {
        _kel_acl_jut_forward_set(KEL_ACL_ACTION_COPY2CPU, QON_FORWARD_COPY, cpuPort, chip);
        if (phase == QON_PHASE_JUT_INGRESS && action.has(KEL_ACL_ACTION_PRIORITY))
            chip->cpuPriority = qon_acl_step_t::on(action.pri);
    } else if (action.has(KEL_ACL_ACTION_REDIRECT)) {
        return _kel_acl_jut_toPort_fill(KEL_ACL_ACTION_REDIRECT, QON_FORWARD_REDIRECT, action.port, chip);
    } else if (action.has(KEL_ACL_ACTION_COPY)) {
        return _kel_acl_jut_toPort_fill(KEL_ACL_ACTION_COPY, QON_FORWARD_COPY, action.port, chip);
    } else if (action.has(KEL_ACL_ACTION_ROUTE)) {
        _kel_acl_jut_route_fill(action, phase, chip);
    }
    return SYS_ERR_OK;
}

// ---- The other actions

sys_err_t _kel_acl_jut_meter_take(u32 proto, action_t *action)
{
    if (action->rateIdx == KEL_ACL_RATE_NEW) {
        ACTION_TRACE(KEL_ACL_ACTION_RATE_LIMIT, "Action: %s take new meter entry");
        SYS_ERR_CHK(_kel_acl_jut_meterBlkEntry_take(proto, &action->meter, action));
    } else {
        ACTION_TRACE(KEL_ACL_ACTION_RATE_LIMIT, "Action: %s take exist meter entry");
        action->meterIdx = action->rateIdx;
        SYS_ERR_CHK(_kel_acl_jut_meterBlkEntry_take(proto, nullptr, action));
    }
    ACTION_TRACE(KEL_ACL_ACTION_RATE_LIMIT, "Action: %s add meter entry cnt on %d meterId %d", action->rateIdx,
                 action->meterIdx);
    return SYS_ERR_OK;
}

void _kel_acl_jut_marks_fill(const action_t &action, qon_acl_action_t *chip)
{
    if (action.has(KEL_ACL_ACTION_PRIORITY_CPU))
        chip->cpuPriority = qon_acl_step_t::on(action.pri);
    if (action.has(KEL_ACL_ACTION_DSCP_REMARK))
        chip->remark = qon_acl_step_t::on(action.remark, QON_REMARK_DSCP);
    if (action.has(KEL_ACL_ACTION_OUTER_REMARK))
        chip->bruna.outerRemark = qon_acl_step_t::on(action.remark);
    if (action.has(KEL_ACL_ACTION_INNER_REMARK))
        chip->bruna.innerRemark = qon_acl_step_t::on(action.remark);
    chip->bruna.meterYellow = chip->bruna.meterRed = action.has(KEL_ACL_ACTION_RATE_LIMIT);
}

// Whether the action has a flag that only the VLAN phase can obey, and is in that phase.
bool _kel_acl_jut_vlanPhase_has(const action_t &action, u32 flag, u32 phase)
{
    if (!action.has(flag))
        return false;
    if (phase != QON_PHASE_JUT_VLAN) {
        _kel_acl_jut_unsupported_report(flag, phase, SYS_DBG_WARNING);
        return false;
    }
    ACTION_TRACE(flag, "Action: %s");
    return true;
}

void _kel_acl_jut_bypass_fill(const action_t &action, u32 phase, qon_acl_action_t *chip)
{
    auto &bypass = chip->bypass;

    if (action.has(KEL_ACL_ACTION_BYPASS_IGR_DROP))
        _kel_acl_jut_unsupported_report(KEL_ACL_ACTION_BYPASS_IGR_DROP, phase, SYS_DBG_INFO);
    bypass.rateControl = action.has(KEL_ACL_ACTION_BYPASS_RATE);
    bypass.stp = _kel_acl_jut_vlanPhase_has(action, KEL_ACL_ACTION_BYPASS_STP, phase);
    bypass.vlanFilter = _kel_acl_jut_vlanPhase_has(action, KEL_ACL_ACTION_SKIP_VLAN_FILTER, phase);
    bypass.enable = bypass.rateControl || bypass.stp || bypass.vlanFilter;
}

template <auto Member> u32 member(const action_t &action)
{
    return action.*Member;
}

// The traces of the actions that do not depend on the phase.
constexpr struct {
    u32 flags; // of several, the lowest that is set applies
    const char *format = "Action: %s";
    u32 (*value)(const action_t &) = nullptr;
} plain_traces[] = {
    {KEL_ACL_ACTION_PERMIT},
    {KEL_ACL_ACTION_MIRROR, "Action: %s to mirror idx %u", member<&action_t::mirrorIdx>},
    {KEL_ACL_ACTION_PRIORITY, "Action: %s to new pri %u", member<&action_t::pri>},
    {KEL_ACL_ACTION_PRIORITY_CPU, "Action: %s to new cpu pri %u\n", member<&action_t::pri>},
    {KEL_ACL_ACTION_CVID, "Action: %s to new cvid %u", member<&action_t::cvid>},
    {KEL_ACL_ACTION_SVID, "Action: %s to new svid %u", member<&action_t::svid>},
    {KEL_ACL_ACTION_DSCP_REMARK, "Action: %s to new dscp %u", member<&action_t::remark>},
    {KEL_ACL_ACTION_OUTER_REMARK, "Action: %s to new opri %u", member<&action_t::remark>},
    {KEL_ACL_ACTION_INNER_REMARK, "Action: %s to new ipri %u", member<&action_t::remark>},
    {KEL_ACL_ACTION_CTAG | KEL_ACL_ACTION_C_UNTAG},
    {KEL_ACL_ACTION_STAG | KEL_ACL_ACTION_S_UNTAG},
    {KEL_ACL_ACTION_BYPASS_RATE, "Action: %s bypass bandwidth control and storm control"},
};

void _kel_acl_jut_plainActions_trace(const action_t &action)
{
    for (const auto &[flags, format, value] : plain_traces)
        if (action.has(flags))
            ACL_TRACE(format, _kel_acl_jut_actionName_ret(action.actionMask & flags), value ? value(action) : 0);
}

} // namespace

sys_err_t _kel_acl_jut_action_set(kel_acl_entry_t *entry, u32 phase)
{
    action_t &action = entry->action;
    bool metered = action.has(KEL_ACL_ACTION_RATE_LIMIT);
    qon_acl_action_t chip{};

    ACL_TRACE("%s: phase %u entry index:%d action mask %x\n", g_acl_db.proto[entry->proto].name, phase, entry->hwIdx,
              action.actionMask);
    SYS_PARAM_CHK(!_kel_acl_jut_phase_served(phase), SYS_ERR_ACL_PHASE);

    SYS_ERR_CHK(_kel_acl_jut_forward_fill(action, phase, &chip));
    if (metered)
        SYS_ERR_CHK(_kel_acl_jut_meter_take(entry->proto, &action));
    _kel_acl_jut_plainActions_trace(action);
    _kel_acl_commonAction_fill(action, &chip);
    _kel_acl_tagAction_fill(action, &chip);
    _kel_acl_jut_marks_fill(action, &chip);
    _kel_acl_jut_bypass_fill(action, phase, &chip);

    // Every rule has a counter of its own.
    ACTION_TRACE(KEL_ACL_ACTION_LOG_COUNTER, "Action: %s");
    action.logIdx = entry->hwIdx;
    chip.counter.enable = 1;

    sys_err_t err = sys_check_xlate(qon_acl_ruleAction_set(SYS_UNIT, phase, _kel_acl_rule_ret(entry->hwIdx), &chip));
    if (err && metered)
        _kel_acl_jut_meterBlkEntry_give(entry->proto, action.meterIdx);
    return err;
}
