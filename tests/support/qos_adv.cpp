/*
 * Builds the arguments of the advanced QoS commands and sends them. Policies, classes and policers
 * are tied together by name, so adv_argument() starts nearly every request here. make_policy()
 * does the whole setup in order, after which bind_policy() can put the policy on ports.
 */
#include "tests/support/qos_adv.h"

tov_qos_adv_ioctl_t adv_argument(const std::string &name, const std::string &className)
{
    tov_qos_adv_ioctl_t argument{};

    put_name(argument.name, name);
    put_name(argument.className, className);
    return argument;
}

sys_err_t adv_command(tov_cmd_t cmd, const std::string &name, const std::string &className)
{
    return command(cmd, adv_argument(name, className));
}

kel_qos_classAction_t to_queue(u32 queue)
{
    return {KEL_QOS_ACTION_QUEUE, queue};
}

// The rate and burst travel in the action itself, unlike in aggregated(), which only names a
// policer.
kel_qos_classAction_t policed(u32 queue, u32 kbps, u32 burst)
{
    return {.action = KEL_QOS_ACTION_QUEUE,
            .queue = queue,
            .policerType = KEL_QOS_POLICER_SINGLE,
            .rate = kbps,
            .burst = burst,
            .exceedAction = 1};
}

kel_qos_classAction_t aggregated(u32 queue, const std::string &policer)
{
    // Names just the first three fields; the rest, the rate included, stay zero.
    kel_qos_classAction_t action{KEL_QOS_ACTION_QUEUE, queue, KEL_QOS_POLICER_AGGREGATE};

    put_name(action.aggPolicerName, policer);
    return action;
}

sys_err_t set_policer(const std::string &name, u32 kbps, u32 exceedAction)
{
    tov_qos_adv_ioctl_t argument = adv_argument(name);

    argument.policer = {.rate = kbps, .exceedAction = exceedAction};
    return command(TOV_QOS_ADV_AGGPOLICER_ADD, argument);
}

sys_err_t set_class_action(const std::string &policy, const std::string &className, const kel_qos_classAction_t &action)
{
    tov_qos_adv_ioctl_t argument = adv_argument(policy, className);

    argument.action = action;
    return command(TOV_QOS_ADV_POLICYCLASSACTION_SET, argument);
}

void make_policy(const std::string &name, const std::vector<PolicyClass> &classes)
{
    // The order matters: the policy and the class have to exist before they are joined, and the
    // action belongs to the joined pair.
    ask(TOV_QOS_ADV_POLICY_ADD, adv_argument(name));
    for (const PolicyClass &member : classes) {
        ask(TOV_QOS_ADV_CLASS_ADD, adv_argument(member.name));
        for (const std::string &acl : member.acls) {
            // A fresh argument for each ACL, so that each request carries one ACL name and none
            // left over from the one before.
            tov_qos_adv_ioctl_t argument = adv_argument(member.name);

            // The name's place in the match depends on the ACL's type, which is looked up by name
            // first; an ACL must therefore exist already.
            put_name(argument.match.aclName[ask(TOV_ACL_ENTRY_TYPEBYNAME_GET, acl_argument(acl)).type], acl);
            ask(TOV_QOS_ADV_CLASSMATCH_ADD, argument);
        }
        ask(TOV_QOS_ADV_POLICYCLASS_ADD, adv_argument(name, member.name));
        // This helper returns its error, so the result is checked here.
        EXPECT_EQ(set_class_action(name, member.name, member.action), SYS_ERR_OK);
    }
}

sys_err_t bind_policy(const std::string &name, const sys_logic_portmask_t &lports)
{
    tov_qos_adv_ioctl_t argument = adv_argument(name);

    argument.ports = lports;
    return command(TOV_QOS_ADV_POLICY_BIND, argument);
}

sys_err_t unbind_policy(const sys_logic_portmask_t &lports)
{
    // Goes by ports alone and leaves the policy name empty.
    return command(TOV_QOS_ADV_POLICY_UNBIND, tov_qos_adv_ioctl_t{.ports = lports});
}
