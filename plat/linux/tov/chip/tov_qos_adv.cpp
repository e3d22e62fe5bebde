#include <tov/qos_adv.h>

#include "plat/kel/qos/kel_qos_adv.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_qos_adv_ioctl_t> commands[] = {
    {TOV_QOS_ADV_CLASS_ADD, [](auto &a) { return kel_qos_class_add(a.name, &a.match); }},
    {TOV_QOS_ADV_CLASS_DEL, [](auto &a) { return kel_qos_class_del(a.name); }},
    {TOV_QOS_ADV_CLASSMATCH_ADD, [](auto &a) { return kel_qos_classMatch_add(a.name, a.match.aclName); }},
    {TOV_QOS_ADV_CLASSMATCH_DEL, [](auto &a) { return kel_qos_classMatch_del(a.name, a.match.aclName); }},
    {TOV_QOS_ADV_POLICY_ADD, [](auto &a) { return kel_qos_policy_add(a.name); }},
    {TOV_QOS_ADV_POLICY_DEL, [](auto &a) { return kel_qos_policy_del(a.name); }},
    {TOV_QOS_ADV_POLICYCLASS_ADD, [](auto &a) { return kel_qos_policyClass_add(a.name, a.className); }},
    {TOV_QOS_ADV_POLICYCLASS_DEL, [](auto &a) { return kel_qos_policyClass_del(a.name, a.className); }},
    {TOV_QOS_ADV_POLICYCLASSACTION_SET,
     [](auto &a) { return kel_qos_policyClassAction_set(a.name, a.className, &a.action); }},
    {TOV_QOS_ADV_POLICY_BIND, [](auto &a) { return kel_qos_policy_bind(a.name, &a.ports); }},
    {TOV_QOS_ADV_POLICY_UNBIND, [](auto &a) { return kel_qos_policy_unbind(&a.ports); }},
    {TOV_QOS_ADV_AGGPOLICER_ADD, [](auto &a) { return kel_qos_aggPolicer_add(a.name, &a.policer); }},
    {TOV_QOS_ADV_AGGPOLICER_DEL, [](auto &a) { return kel_qos_aggPolicer_del(a.name); }},
    {TOV_QOS_ADV_ADVTRUSTTYPE_SET, [](auto &a) { return kel_qos_advTrustType_set(a.value); }},
    {TOV_QOS_ADV_ADVTRUSTSTATE_SET, [](auto &a) { return kel_qos_advTrustState_set(a.value); }},
    {TOV_QOS_ADV_ENTRYCOUNT_GET, [](auto &a) { return kel_qos_entryCount_get(a.entryType, a.name, &a.count); }},
    {TOV_QOS_ADV_ENTRYNAME_GETBYIDX,
     [](auto &a) { return kel_qos_entryName_getByIdx(a.entryType, a.index, a.name, a.className); }},
    {TOV_QOS_ADV_CLASSMATCH_GET, [](auto &a) { return kel_qos_classMatch_get(a.name, &a.match); }},
    {TOV_QOS_ADV_POLICYCLASSACTION_GET,
     [](auto &a) { return kel_qos_policyClassAction_get(a.name, a.className, &a.action); }},
    {TOV_QOS_ADV_POLICYBINDEDPORTMASK_GET, [](auto &a) { return kel_qos_policyBindedPortmask_get(a.name, &a.ports); }},
    {TOV_QOS_ADV_PORTBINDEDPOLICY_GET, [](auto &a) { return kel_qos_portBindedPolicy_get(a.lport, a.name); }},
    {TOV_QOS_ADV_AGGPOLICER_GET, [](auto &a) { return kel_qos_aggPolicer_get(a.name, &a.policer); }},
};

constexpr tov_group<tov_qos_adv_ioctl_t> group = {SYS_COMP_QOS, commands};

sys_err_t tov_qos_adv_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_qos_adv_init()
{
    SYS_ERR_CHK(kel_qos_adv_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_QOS_ADV, tov_qos_adv_cmd_mux));
    return SYS_ERR_OK;
}
