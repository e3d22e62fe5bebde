// Turns a bound policy map into entries of the ACL engine: one for each permit ACE that a class matches, and while
// the trust state is off a default entry behind them, which gives all other frames the lowest priority.
#include <algorithm>

#include "plat/kel/qos/kel_qos_adv_private.h"
#include "plat/kel/rate/kel_rate.h"
#include "plat/kel/sys/kel_chip.h"

namespace {

constexpr u32 PROTO = KEL_ACL_PROTO_QOS_ADV;
constexpr u8 LOWEST_PRIORITY = 0;
constexpr u32 PRIORITY_MAX = 0xFF;
constexpr u32 HOV_MAX_KBPS = 0xFFFF * KEL_RATE_UNIT_KBPS;
constexpr u32 JUT_MAX_DEFAULT_BURST = 100000;
constexpr kel_acl_entryAction_t DEFAULT_ACTION{.actionMask = KEL_ACL_ACTION_PRIORITY, .pri = LOWEST_PRIORITY};

// So an action that names no meter asks the engine for one.
static_assert(KEL_QOS_METER_NONE == KEL_ACL_RATE_NEW);

// What happens to a port of a policy.
enum class change_t { UNBIND, BIND, REFRESH };

// ---- Actions and meters

sys_err_t _kel_qos_meter_pack(const auto &policer, u16 meterId, kel_acl_entryAction_t *action)
{
    if (policer.exceedAction == KEL_QOS_EXCEED_NONE)
        return SYS_ERR_OK;

    u32 units = kel_rate_kbps2Units_ret(policer.rate);
    action->actionMask |= KEL_ACL_ACTION_RATE_LIMIT;
    action->rateIdx = meterId;

    if (kel_chip_is_jut()) {
        u32 burst = policer.burst ? kel_rate_kbps2Units_ret(policer.burst) : std::min(units, JUT_MAX_DEFAULT_BURST);
        action->meter = {
            .type = QON_METER_TYPE_DLB, .lb0Rate = units, .lb1Rate = units, .lb0Burst = burst, .lb1Burst = burst};
    } else {
        SYS_PARAM_CHK(policer.rate > HOV_MAX_KBPS, SYS_ERR_OUT_OF_RANGE);
        action->rate = units;
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_qosAction_pack(const kel_qos_classAction_t &wanted, u32 lport, kel_acl_entryAction_t *action)
{
    kel_qos_aggPolicer_t *aggregate;

    *action = {};
    if (wanted.action == KEL_QOS_ACTION_QUEUE || (wanted.action == KEL_QOS_ACTION_NONE && !_kel_qos_isTrusting_ret())) {
        action->actionMask = KEL_ACL_ACTION_PRIORITY;
        // It is for the chip to refuse a queue that it lacks, so none may wrap around to one that it has.
        action->pri = wanted.action == KEL_QOS_ACTION_QUEUE ? std::min(wanted.queue, PRIORITY_MAX) : LOWEST_PRIORITY;
        QOS_ADV_TRACE("prio:%d\n", action->pri);
    }

    if (wanted.policerType == KEL_QOS_POLICER_SINGLE) {
        SYS_ERR_CHK(_kel_qos_meter_pack(wanted, wanted.portMeterId[lport], action));
        QOS_ADV_TRACE("single rateId:%d\n", action->rateIdx);
    } else if (wanted.policerType == KEL_QOS_POLICER_AGGREGATE) {
        SYS_ERR_CHK(_kel_qos_aggPolicer_get(wanted.aggPolicerName, &aggregate));
        SYS_ERR_CHK(_kel_qos_meter_pack(aggregate->policer, aggregate->policer.meterId, action));
        QOS_ADV_TRACE("agg rateId:%d\n", action->rateIdx);
    }
    return SYS_ERR_OK;
}

// Remembers the meter that an entry of the class holds, for the entries that are to share it.
sys_err_t _kel_qos_meter_hold(kel_qos_classAction_t &action, u32 lport, u16 meterId)
{
    kel_qos_aggPolicer_t *aggregate;

    if (action.policerType == KEL_QOS_POLICER_SINGLE) {
        action.portMeterId[lport] = meterId;
    } else if (action.meterId == KEL_QOS_METER_NONE) {
        SYS_ERR_CHK(_kel_qos_aggPolicer_get(action.aggPolicerName, &aggregate));
        aggregate->policer.meterId = action.meterId = meterId;
        aggregate->classRefCnt++;
    }
    return SYS_ERR_OK;
}

// Before the entries go: a meter's id is good only while one of them is sure to hold it.
void _kel_qos_meter_forget(kel_qos_classAction_t &action, u32 lport)
{
    kel_qos_aggPolicer_t *aggregate;

    if (action.policerType == KEL_QOS_POLICER_SINGLE) {
        action.portMeterId[lport] = KEL_QOS_METER_NONE;
    } else if (action.policerType == KEL_QOS_POLICER_AGGREGATE && action.meterId != KEL_QOS_METER_NONE) {
        action.meterId = KEL_QOS_METER_NONE;
        if (_kel_qos_aggPolicer_get(action.aggPolicerName, &aggregate) == SYS_ERR_OK && --aggregate->classRefCnt == 0)
            aggregate->policer.meterId = KEL_QOS_METER_NONE;
    }
}

// ---- The entries of one port

sys_err_t _kel_acl_usr_qosEntryPort_bind(kel_qos_class_t &classMap, const kel_acl_usr_ace_t &ace,
                                         const kel_acl_entryKey_t &key, const sys_logic_portmask_t &spm, u32 lport)
{
    kel_acl_entryField_t fields = _kel_acl_usr_entryInfo_pack(ace, spm);
    kel_acl_entryAction_t action;

    QOS_ADV_TRACE("apply ace %u\n", ace.seq);
    SYS_ERR_CHK(_kel_acl_usr_qosAction_pack(classMap.action, lport, &action));
    QOS_ADV_TRACE("rateId %d\n", action.rateIdx);
    SYS_ERR_CHK(kel_acl_entry_add(PROTO, &key, &action, &fields, SYS_ENABLED));
    if (!action.has(KEL_ACL_ACTION_RATE_LIMIT))
        return SYS_ERR_OK;

    if (action.rateIdx == KEL_ACL_RATE_NEW) {
        SYS_ERR_CHK(kel_acl_entryAction_get(PROTO, &key, &action));
        QOS_ADV_TRACE("update rateId:%d\n", action.rateIdx);
    }
    return _kel_qos_meter_hold(classMap.action, lport, action.rateIdx);
}

sys_err_t _kel_acl_usr_qosEntryPort_unbind(const kel_acl_entryKey_t &key)
{
    QOS_ADV_TRACE("remove qos entry\n");
    return kel_acl_entry_del(PROTO, &key);
}

sys_err_t _kel_acl_usr_qosEntryPort_update(const kel_acl_entryKey_t &key, const sys_logic_portmask_t &spm)
{
    QOS_ADV_TRACE("update QoS entry SPM\n");
    return kel_acl_entrySpm_set(PROTO, &key, &spm);
}

// What a change of one port means for entries that serve `users` so far.
struct plan_t {
    bool add;
    bool remove; // with neither, only the source ports change
    sys_logic_portmask_t spm;
};

sys_err_t _kel_qos_plan_get(sys_logic_portmask_t users, u32 lport, change_t change, plan_t *plan)
{
    users.reset(lport);
    plan->add = users.none() && change == change_t::BIND;
    plan->remove = users.none() && change == change_t::UNBIND;
    users.set(lport, change != change_t::UNBIND);
    return _kel_acl_usr_portmask_expand(users, &plan->spm);
}

// A binding stops at its first failure. The other changes get as far as they can.
bool _kel_qos_goesOn_ret(change_t change, const sys_firstErr_t &first)
{
    return change != change_t::BIND || first.code == SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_qosCmapPort_bind(const kel_qos_member_t &member, u32 lport, change_t change)
{
    kel_qos_class_t &classMap = member.classMap;
    sys_firstErr_t first;
    plan_t plan;

    QOS_ADV_TRACE("allocate for class %s(%d) port %d bind %d\n", classMap.name, member.classIdx, lport,
                  change != change_t::UNBIND);
    SYS_ERR_CHK(_kel_qos_plan_get(classMap.singlePolicer() ? sys_logic_portmask_t{} : member.policy.boundPorts, lport,
                                  change, &plan));
    if (plan.remove)
        _kel_qos_meter_forget(classMap.action, lport);

    _kel_qos_classAces_visit(classMap, [&](u8 order, const kel_acl_usr_ace_t &ace) {
        kel_acl_entryKey_t key = _kel_acl_usr_qosKey_pack(member, order, ace, lport);

        if (!_kel_qos_goesOn_ret(change, first))
            return;
        if (plan.add)
            first.note(_kel_acl_usr_qosEntryPort_bind(classMap, ace, key, plan.spm, lport));
        else if (plan.remove)
            first.note(_kel_acl_usr_qosEntryPort_unbind(key));
        else
            first.note(_kel_acl_usr_qosEntryPort_update(key, plan.spm));
    });
    return first.code;
}

sys_err_t _kel_acl_usr_qosDefault_add(kel_qos_policy_t &policy, const sys_logic_portmask_t &spm)
{
    kel_acl_entryKey_t key = _kel_qos_defaultKey_ret(policy);
    kel_acl_entryField_t fields{.spm = spm};

    fields.select(KEL_ACL_FIELD_SPM);
    SYS_ERR_CHK(kel_acl_entry_add(PROTO, &key, &DEFAULT_ACTION, &fields, SYS_ENABLED));
    policy.defaultEntry = true;
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_qosDefault_del(kel_qos_policy_t &policy)
{
    kel_acl_entryKey_t key = _kel_qos_defaultKey_ret(policy);

    SYS_ERR_CHK(_kel_acl_usr_qosEntryPort_unbind(key));
    policy.defaultEntry = false;
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_qosDefaultPort_bind(kel_qos_policy_t &policy, u32 lport, change_t change)
{
    kel_acl_entryKey_t key = _kel_qos_defaultKey_ret(policy);
    plan_t plan;

    SYS_ERR_CHK(_kel_qos_plan_get(policy.boundPorts, lport, change, &plan));
    if (plan.add && !_kel_qos_isTrusting_ret()) {
        SYS_ERR_CHK(_kel_acl_usr_qosDefault_add(policy, plan.spm));
    } else if (policy.defaultEntry && plan.remove) {
        SYS_ERR_CHK(_kel_acl_usr_qosDefault_del(policy));
    } else if (policy.defaultEntry) {
        SYS_ERR_CHK(_kel_acl_usr_qosEntryPort_update(key, plan.spm));
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_qosPmapPort_bind(kel_qos_policy_t &policy, u32 lport, change_t change)
{
    sys_firstErr_t first;
    u16 classIdx = 0;

    QOS_ADV_TRACE("do allocate for policy %s(%d) port %d bind %d\n", policy.name, policy.index, lport,
                  change != change_t::UNBIND);
    for (kel_qos_class_t &classMap : policy.classes)
        if (_kel_qos_goesOn_ret(change, first))
            first.note(_kel_acl_usr_qosCmapPort_bind({policy, classMap, classIdx++}, lport, change));
    if (_kel_qos_goesOn_ret(change, first))
        first.note(_kel_acl_usr_qosDefaultPort_bind(policy, lport, change));
    return first.code;
}

// Without an action of their own, a class's entries give the lowest priority while the trust state is off. Their
// actions are written again where they lie, with the meters that they hold.
sys_err_t _kel_acl_usr_qosCmapTrust_follow(const kel_qos_member_t &member)
{
    kel_qos_class_t &classMap = member.classMap;
    sys_firstErr_t first;

    if (classMap.action.action != KEL_QOS_ACTION_NONE)
        return SYS_ERR_OK;
    for (u32 lport : member.policy.boundPorts) {
        _kel_qos_classAces_visit(classMap, [&](u8 order, const kel_acl_usr_ace_t &ace) {
            kel_acl_entryKey_t key = _kel_acl_usr_qosKey_pack(member, order, ace, lport);
            kel_acl_entryAction_t action;

            if (first.code)
                return;
            first.note(_kel_acl_usr_qosAction_pack(classMap.action, lport, &action));
            if (first.code == SYS_ERR_OK)
                first.note(kel_acl_entryAction_set(PROTO, &key, &action));
        });
        // The ports share the entries of any other class.
        if (first.code || !classMap.singlePolicer())
            break;
    }
    return first.code;
}

// ---- Room for a binding

struct need_t {
    u32 entries;
    u32 meters;
};

// It errs on the high side: ACEs that deny count too, and so does what the policy has already.
sys_err_t _kel_acl_usr_qosBindCnt_get(const kel_qos_policy_t &policy, u32 ports, need_t *need)
{
    sys_bitset<KEL_QOS_AGG_POLICERS> aggregates{};

    *need = {};
    for (const kel_qos_class_t &classMap : policy.classes) {
        kel_qos_aggPolicer_t *aggregate;

        for (u32 order = 0; order < KEL_ACL_USR_END; order++) {
            const char *name = _kel_qos_matchedName_ret(classMap, order);
            kel_acl_usr_acl_t *acl;

            if (!name)
                continue;
            SYS_ERR_CHK(_kel_acl_usr_find(name, &acl));
            SYS_PARAM_CHK(acl->aceList.empty(), SYS_ERR_ACL_EMPTY_ATTACH);

            u32 aces = acl->aceList.count();
            QOS_ADV_TRACE("policy %s class %s acl %s type %d cnt %d\n", policy.name, classMap.name, name, acl->type,
                          aces);
            need->entries += classMap.singlePolicer() ? ports * aces : aces;
        }

        if (classMap.singlePolicer()) {
            need->meters += ports;
        } else if (classMap.action.policerType == KEL_QOS_POLICER_AGGREGATE) {
            SYS_ERR_CHK(_kel_qos_aggPolicer_get(classMap.action.aggPolicerName, &aggregate));
            aggregates.set(aggregate->index);
        }
    }
    need->meters += aggregates.count();
    return SYS_ERR_OK;
}

sys_err_t _pie_logic_4qos_chk(const need_t &need)
{
    need_t available;

    SYS_ERR_CHK(kel_acl_typeAvailable_get(PROTO, &available.entries));
    SYS_ERR_CHK(kel_acl_typeMeterAvailable_get(PROTO, &available.meters));
    SYS_DBG(SYS_COMP_ACL, SYS_DBG_INFO, "available cnt:%d meter %d\n", available.entries, available.meters);
    SYS_PARAM_CHK(available.entries < need.entries || available.meters < need.meters, SYS_ERR_ACL_ENTRIES_INSUFFICIENT);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_qosPmapPlist_bind(kel_qos_policy_t &policy, const sys_logic_portmask_t &ports)
{
    need_t need;

    SYS_ERR_CHK(_kel_acl_usr_qosBindCnt_get(policy, ports.count(), &need));
    SYS_PARAM_CHK(need.entries == 0, SYS_ERR_ACL_EMPTY);
    need.entries += !_kel_qos_isTrusting_ret();
    QOS_ADV_TRACE("request cnt %u meter %u\n", need.entries, need.meters);
    SYS_ERR_CHK(_pie_logic_4qos_chk(need));

    for (u32 lport : ports) {
        if (sys_err_t err = _kel_acl_usr_qosPmapPort_bind(policy, lport, change_t::BIND)) {
            SYS_ERR_NORET(_kel_acl_usr_qosPmapPort_bind(policy, lport, change_t::UNBIND));
            return err;
        }
        g_acl_binded_head[lport].qosPolicy = &policy;
        policy.boundPorts.set(lport);
    }
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_acl_entry_4qos_bind(kel_qos_policy_t &policy, const sys_logic_portmask_t &ports)
{
    QOS_ADV_TRACE("qos policy %s\n", policy.name);
    SYS_PARAM_CHK(policy.classes.empty(), SYS_ERR_POLICY_EMPTY);
    for (u32 lport : ports) {
        SYS_PARAM_CHK(g_acl_binded_head[lport].aclNum != 0, SYS_ERR_ACL_OTHER_BOUND);
        SYS_PARAM_CHK(g_acl_binded_head[lport].qosPolicy != nullptr, SYS_ERR_ACL_POLICY_CONFLICT);
    }
    return _kel_acl_usr_qosPmapPlist_bind(policy, ports);
}

sys_err_t kel_acl_entry_4qos_unbind(const sys_logic_portmask_t &ports)
{
    for (u32 lport = sys_logic_port_num_ret(); lport-- > 0;) {
        kel_qos_policy_t *policy = g_acl_binded_head[lport].qosPolicy;

        if (!policy || !ports.test(lport))
            continue;
        SYS_ERR_CHK(_kel_acl_usr_qosPmapPort_bind(*policy, lport, change_t::UNBIND));
        policy->boundPorts.reset(lport);
        g_acl_binded_head[lport].qosPolicy = nullptr;
    }
    return SYS_ERR_OK;
}

sys_err_t kel_acl_entry_4qos_trust_follow(kel_qos_policy_t &policy)
{
    const bool trusting = _kel_qos_isTrusting_ret();
    sys_logic_portmask_t spm;
    u16 classIdx = 0;

    if (policy.boundPorts.none() || policy.defaultEntry != trusting)
        return SYS_ERR_OK;
    SYS_ERR_CHK(_kel_acl_usr_portmask_expand(policy.boundPorts, &spm));
    if (!trusting)
        SYS_ERR_CHK(_pie_logic_4qos_chk({.entries = 1}));

    QOS_ADV_TRACE("policy %s follows trust state %d\n", policy.name, trusting);
    for (kel_qos_class_t &classMap : policy.classes)
        SYS_ERR_CHK(_kel_acl_usr_qosCmapTrust_follow({policy, classMap, classIdx++}));
    // Last, for the default entry tells which state the others carry.
    return trusting ? _kel_acl_usr_qosDefault_del(policy) : _kel_acl_usr_qosDefault_add(policy, spm);
}

sys_err_t _kel_acl_usr_qosPmapPort_update(kel_qos_policy_t &policy, u32 lport)
{
    return _kel_acl_usr_qosPmapPort_bind(policy, lport, change_t::REFRESH);
}
