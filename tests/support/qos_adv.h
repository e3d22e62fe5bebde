// Advanced QoS, as a management program sets it up.
#pragma once

#include <tov/qos_adv.h>

#include "tests/support/user_acl.h"

tov_qos_adv_ioctl_t adv_argument(const std::string &name, const std::string &className = "");
// A command that takes nothing but one or two names.
sys_err_t adv_command(tov_cmd_t cmd, const std::string &name, const std::string &className = "");

kel_qos_classAction_t to_queue(u32 queue);
kel_qos_classAction_t policed(u32 queue, u32 kbps, u32 burst = 0);
kel_qos_classAction_t aggregated(u32 queue, const std::string &policer);

sys_err_t set_policer(const std::string &name, u32 kbps, u32 exceedAction = 1);
sys_err_t set_class_action(const std::string &policy, const std::string &className,
                           const kel_qos_classAction_t &action);

struct PolicyClass {
    std::string name;
    std::vector<std::string> acls; // which exist, in the order of matching
    kel_qos_classAction_t action;
};

// Makes the classes too. It must succeed.
void make_policy(const std::string &name, const std::vector<PolicyClass> &classes);

sys_err_t bind_policy(const std::string &name, const sys_logic_portmask_t &lports);
sys_err_t unbind_policy(const sys_logic_portmask_t &lports);
