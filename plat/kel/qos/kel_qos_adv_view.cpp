// The entries of advanced QoS as others see them: their order and texts for the ACL engine, and /proc/qos.
#include "os/proc.h"
#include "plat/kel/qos/kel_qos_adv_private.h"
#include "plat/kel/rate/kel_rate.h"
#include "plat/kel/sys/kel_chip.h"

namespace {

// The port plays no part: entries for one port lie among those that the ports share.
// Policies have no order, as no port has two.
i32 _kel_acl_usr_qosPrio_cmp(const kel_acl_entry_t *entry, const kel_acl_entry_t *stored)
{
    auto a = entry->key.as<kel_qos_key_t>();
    auto b = stored->key.as<kel_qos_key_t>();

    if (a.policyIdx != b.policyIdx || a.type == kel_qos_key_t::DEFAULT_TYPE)
        return false;
    if (b.type == kel_qos_key_t::DEFAULT_TYPE)
        return true;
    if (a.classIdx != b.classIdx)
        return a.classIdx < b.classIdx;
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
}

i32 _kel_acl_usr_qosEntryInfo_dump(const kel_acl_entry_t *entry)
{
    auto key = entry->key.as<kel_qos_key_t>();

    SYS_DBG(SYS_COMP_ACL, SYS_DBG_INFO, "  port:%d pmapId:%d classId:%d order:%d prio:%x type:%d\n", key.port,
            key.policyIdx, key.classIdx, key.order, key.seq, key.type);
    return SYS_ERR_OK;
}

i32 _kel_acl_usr_qosEntryStr_get(const kel_acl_entry_t *entry, char *buf, u32 size)
{
    auto key = entry->key.as<kel_qos_key_t>();
    u32 position = 0;

    sys_util_snprintf(buf, size, &position, "port:%d pmapId:%d classId:%d order:%d prio:%x type:%d", key.port,
                      key.policyIdx, key.classIdx, key.order, key.seq, key.type);
    if (entry->action.rateIdx != KEL_ACL_RATE_NEW)
        sys_util_snprintf(buf, size, &position, " rateId:%d", entry->action.rateIdx);
    return SYS_ERR_OK;
}

void _kel_qos_entry_dump(seq_file *file, const char *indent, const kel_acl_entryKey_t &key, bool withPort)
{
    kel_acl_entry_t entry;
    const kel_acl_entryAction_t &action = entry.action;

    if (kel_acl_entry_get(KEL_ACL_PROTO_QOS_ADV, &key, &entry) != SYS_ERR_OK)
        return;

    os_seq_printf(file, "%s[idx %u type %u", indent, entry.hwIdx, key.as<kel_qos_key_t>().type);
    if (withPort)
        os_seq_printf(file, " lp %u", key.as<kel_qos_key_t>().port);
    if (action.has(KEL_ACL_ACTION_PRIORITY))
        os_seq_printf(file, " prio %u", action.pri);
    if (action.has(KEL_ACL_ACTION_RATE_LIMIT)) {
        os_seq_printf(file, " meterId %u", action.meterIdx);
        os_seq_printf(file, " rate %uKbps",
                      (kel_chip_is_jut() ? action.meter.lb0Rate : action.rate) * KEL_RATE_UNIT_KBPS);
    }
    os_seq_printf(file, "]\n");
}

void _kel_qos_classAction_dump(seq_file *file, const kel_qos_classAction_t &action)
{
    if (action.action == KEL_QOS_ACTION_TRUST)
        os_seq_printf(file, "     trust\n");
    else if (action.action == KEL_QOS_ACTION_QUEUE)
        os_seq_printf(file, "     set egress queue %d\n", action.queue);

    if (action.policerType == KEL_QOS_POLICER_SINGLE)
        os_seq_printf(file, "     police sin %d exceed-action %d\n", action.rate, action.exceedAction);
    else if (action.policerType == KEL_QOS_POLICER_AGGREGATE)
        os_seq_printf(file, "     police agg %s\n", action.aggPolicerName);
}

void _kel_qos_classEntries_dump(seq_file *file, const kel_qos_member_t &member)
{
    constexpr const char *INDENT = "       ";

    _kel_qos_classAces_visit(member.classMap, [&](u8 order, const kel_acl_usr_ace_t &ace) {
        auto key = [&](u32 lport) { return _kel_acl_usr_qosKey_pack(member, order, ace, lport); };

        if (!member.classMap.singlePolicer())
            return _kel_qos_entry_dump(file, INDENT, key(kel_qos_key_t::SHARED_PORT), false);
        // The entries that a trunk member has in its own right match nothing.
        for (u32 lport : member.policy.boundPorts)
            if (!sys_port_isTrunkMember_ret(lport))
                _kel_qos_entry_dump(file, INDENT, key(lport), true);
    });
}

void _kel_qos_policy_dump(seq_file *file, const kel_qos_policy_t &policy)
{
    u16 classIdx = 0;

    os_seq_printf(file, "Policy %s (%d class)\n", policy.name, policy.classes.count());
    for (kel_qos_class_t &classMap : policy.classes) {
        os_seq_printf(file, "  class %s\n", classMap.name);
        _kel_qos_classAction_dump(file, classMap.action);
        if (policy.boundPorts.any())
            _kel_qos_classEntries_dump(file, {policy, classMap, classIdx++});
    }
    if (policy.defaultEntry)
        _kel_qos_entry_dump(file, "  ", _kel_qos_defaultKey_ret(policy), false);
}

} // namespace

constinit const kel_acl_cb_t g_qos_adv_aclCallbacks = {_kel_acl_usr_qosPrio_cmp, _kel_acl_usr_qosEntryInfo_dump,
                                                       _kel_acl_usr_qosEntryStr_get};

sys_err_t kel_acl_qosAdvProc_dump(seq_file *file)
{
    SYS_LOCK(g_user_acl_sem);

    os_seq_printf(file, "Advanced trust state: %s\n", _kel_qos_isTrusting_ret() ? "Enabled" : "Disabled");
    for (const kel_qos_policy_t &policy : _kel_qos_policies_ret())
        _kel_qos_policy_dump(file, policy);
    os_seq_printf(file, "\n\n");
    return SYS_ERR_OK;
}
