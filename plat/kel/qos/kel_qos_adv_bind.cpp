// Binds policy maps to ports, and keeps the ports' trust in advanced mode.
#include "plat/common/sys_notifier.h"
#include "plat/kel/qos/kel_qos.h"
#include "plat/kel/qos/kel_qos_adv_private.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

namespace {

u32 trust_type = KEL_QOS_TRUST_COS;
u32 trust_state = SYS_DISABLED;

sys_logic_portmask_t _kel_qos_boundPorts_ret()
{
    sys_logic_portmask_t ports{};

    for (u32 lport : logic_ports())
        ports.set(lport, g_acl_binded_head[lport].qosPolicy != nullptr);
    return ports;
}

// The trust of the ports without a policy.
u32 _kel_qos_defaultTrust_ret()
{
    return _kel_qos_isTrusting_ret() ? trust_type : KEL_QOS_TRUST_NONE;
}

u32 _kel_qos_portAdvTrust_ret(u32 lport)
{
    return g_acl_binded_head[lport].qosPolicy ? trust_type : _kel_qos_defaultTrust_ret();
}

// Needs g_vlan_lock too: whether a port is programmed depends on its VLAN mode and its trunk role. Outside advanced
// mode the ports trust as the mode has it, and what is set here waits for advanced mode.
sys_err_t _kel_qos_advTrust_apply(const sys_logic_portmask_t &ports)
{
    u32 mode;

    SYS_ERR_CHK(kel_qos_mode_get(&mode));
    if (mode != KEL_QOS_MODE_ADVANCED)
        return SYS_ERR_OK;
    for (u32 lport : ports)
        SYS_ERR_CHK(_kel_qos_portTrustType_set(lport, _kel_qos_portAdvTrust_ret(lport)));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_advTrustState_apply()
{
    bool trustless = _kel_qos_defaultTrust_ret() == KEL_QOS_TRUST_NONE;
    sys_firstErr_t first;

    SYS_ERR_CHK(_kel_qos_advTrust_apply(trustless ? logic_ports() - _kel_qos_boundPorts_ret() : logic_ports()));
    for (kel_qos_policy_t &policy : _kel_qos_policies_ret())
        first.note(kel_acl_entry_4qos_trust_follow(policy));
    return first.code;
}

// A port that has left a trunk gets the trust that was kept from it as a member, and one that joins the trunk's, in
// tunnel mode too. The notifier drops the result, so every port is written whatever fails before it.
sys_err_t _kel_qos_adv_trunkEvent_handler(u32 event, void *data)
{
    sys_firstErr_t first;
    u32 mode;

    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    SYS_ERR_CHK(kel_qos_mode_get(&mode));
    if (mode != KEL_QOS_MODE_ADVANCED)
        return SYS_ERR_OK;

    const sys_logic_portmask_t changed = event == SYS_NT_TRK_MBR_JOIN
                                             ? sys_logic_portmask_t::of(sys_trunk_lport_ret(change.trunkId))
                                             : front_ports(change.portmask);
    SYS_LOCK(g_user_acl_sem);
    for (u32 lport : logic_ports())
        first.note(
            _kel_qos_portTrustType_set(lport, _kel_qos_portAdvTrust_ret(lport),
                                       changed.test(lport) ? KEL_QOS_TRUST_BY_MEMBERSHIP : KEL_QOS_TRUST_BY_OBSERVER));
    return first.code;
}

} // namespace

bool _kel_qos_isTrusting_ret()
{
    return trust_state == SYS_ENABLED;
}

sys_err_t kel_qos_policy_bind(const char *name, const sys_logic_portmask_t *ports)
{
    kel_qos_policy_t *policy;

    SYS_NULL_CHK(ports);
    SYS_LOCK(g_vlan_lock);
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_policy_get(name, &policy));

    const sys_logic_portmask_t added = logic_ports(*ports) - policy->boundPorts;
    if (added.none())
        return SYS_ERR_OK;

    SYS_ERR_CHK(kel_qos_bind_chk({.ports = &added}));
    SYS_ERR_CHK(kel_acl_entry_4qos_bind(*policy, added));
    QOS_ADV_TRACE("bind portmask %x to policy %s\n", added.words[0], name);
    // Not only the added ones: a request that failed part way has bound ports without giving them their trust.
    return _kel_qos_advTrust_apply(logic_ports(*ports));
}

sys_err_t kel_qos_policy_unbind(const sys_logic_portmask_t *ports)
{
    SYS_NULL_CHK(ports);
    SYS_LOCK(g_vlan_lock);
    SYS_LOCK(g_user_acl_sem);

    SYS_ERR_CHK(kel_acl_entry_4qos_unbind(logic_ports(*ports)));
    QOS_ADV_TRACE("unbind portmask %x\n", ports->words[0]);
    return _kel_qos_advTrust_apply(logic_ports(*ports));
}

sys_err_t kel_qos_policyBindedPortmask_get(const char *name, sys_logic_portmask_t *ports)
{
    kel_qos_policy_t *policy;

    SYS_NULL_CHK(ports);
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_policy_get(name, &policy));
    *ports = policy->boundPorts;
    return SYS_ERR_OK;
}

sys_err_t kel_qos_portBindedPolicy_get(u32 lport, char *name)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(name);
    SYS_LOCK(g_user_acl_sem);

    const kel_qos_policy_t *policy = g_acl_binded_head[lport].qosPolicy;
    sys_text_copy({name, KEL_QOS_NAME_SIZE}, policy ? policy->name : "");
    return SYS_ERR_OK;
}

sys_err_t kel_qos_advTrustType_set(u32 type)
{
    SYS_PARAM_CHK(type >= KEL_QOS_TRUST_END, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);
    SYS_LOCK(g_user_acl_sem);

    sys_write_once(trust_type, type);
    return _kel_qos_advTrust_apply(logic_ports());
}

sys_err_t kel_qos_advTrustType_get(u32 *type)
{
    SYS_NULL_CHK(type);

    *type = sys_read_once(trust_type);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_advTrustState_set(u32 state)
{
    SYS_PARAM_CHK(state > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);
    SYS_LOCK(g_user_acl_sem);

    sys_write_once(trust_state, state);
    return _kel_qos_advTrustState_apply();
}

sys_err_t kel_qos_advTrustState_get(u32 *state)
{
    SYS_NULL_CHK(state);

    *state = sys_read_once(trust_state);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_portAdvTrust_get(u32 lport, u32 *type)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(type);
    SYS_LOCK(g_user_acl_sem);

    *type = _kel_qos_portAdvTrust_ret(lport);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_advMode_set(u32 mode)
{
    sys_firstErr_t first;

    SYS_LOCK(g_user_acl_sem);
    if (mode == KEL_QOS_MODE_ADVANCED) {
        SYS_ERR_CHK(_kel_qos_advTrustState_apply());
    } else {
        first.note(kel_acl_entry_4qos_unbind(logic_ports()));
        first.note(_kel_qos_tables_clear());
    }
    first.note(_kel_qos_advTrust_apply(logic_ports()));
    return first.code;
}

sys_err_t kel_qos_adv_init()
{
    // This feature starts before the user ACLs, whose mutex it shares.
    SYS_ERR_CHK(g_user_acl_sem.create());
    SYS_ERR_CHK(sys_notifier_observer_register("qos adv", SYS_NT_TRUNK, SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE,
                                               _kel_qos_adv_trunkEvent_handler, SYS_NT_PRI_MID));
    return SYS_ERR_OK;
}
