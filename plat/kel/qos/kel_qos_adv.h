// Advanced quality of service: class maps, policy maps and policers, and the trust of the ports in advanced mode.
//
// It shares g_user_acl_sem with the user ACLs, so every function may sleep. A name without a terminator in
// KEL_QOS_NAME_SIZE bytes gives SYS_ERR_INPUT, and so does an empty one for something new.
#pragma once

#include <tov/error.h>
#include <tov/qos_adv.h>

struct kel_acl_cb_t;
struct kel_qos_class_t;
struct kel_qos_policy_t;
struct seq_file;

sys_err_t kel_qos_adv_init();
// Follows a change of the QoS mode. Called with g_vlan_lock held, after the mode has been stored.
// Any mode but the advanced one unbinds every port and empties the tables, as far as it can.
sys_err_t kel_qos_advMode_set(u32 mode);
// What a port trusts in advanced mode: the advanced type with a policy or with the state on, else none.
sys_err_t kel_qos_portAdvTrust_get(u32 lport, u32 *type);

// A class map is in one policy map at most, and cannot change while it is there.
sys_err_t kel_qos_class_add(const char *name, const kel_qos_classMatch_t *match);
sys_err_t kel_qos_class_del(const char *name);
// Only the first of the names that is not empty counts.
sys_err_t kel_qos_classMatch_add(const char *name, const kel_acl_names_t aclName);
sys_err_t kel_qos_classMatch_del(const char *name, const kel_acl_names_t aclName);
sys_err_t kel_qos_classMatch_get(const char *name, kel_qos_classMatch_t *match);

// A class loses its action when it leaves its policy map.
sys_err_t kel_qos_policy_add(const char *name);
sys_err_t kel_qos_policy_del(const char *name);
sys_err_t kel_qos_policyClass_add(const char *policyName, const char *className);
sys_err_t kel_qos_policyClass_del(const char *policyName, const char *className);
sys_err_t kel_qos_policyClassAction_set(const char *policyName, const char *className,
                                        const kel_qos_classAction_t *action);
sys_err_t kel_qos_policyClassAction_get(const char *policyName, const char *className, kel_qos_classAction_t *action);

// Replaces the settings of a policer that exists.
sys_err_t kel_qos_aggPolicer_add(const char *name, const kel_qos_policer_t *settings);
sys_err_t kel_qos_aggPolicer_del(const char *name);
sys_err_t kel_qos_aggPolicer_get(const char *name, kel_qos_policer_t *settings);

// In the order of adding. An unknown type, or an index beyond a list that has members, succeeds and writes nothing.
sys_err_t kel_qos_entryCount_get(u32 type, const char *policyName, u32 *count);
sys_err_t kel_qos_entryName_getByIdx(u32 type, u32 index, const char *policyName, char *name);

// Both go port by port: a failure leaves the ports before it done.
sys_err_t kel_qos_policy_bind(const char *name, const sys_logic_portmask_t *ports);
sys_err_t kel_qos_policy_unbind(const sys_logic_portmask_t *ports);
sys_err_t kel_qos_policyBindedPortmask_get(const char *name, sys_logic_portmask_t *ports);
// An empty name for none.
sys_err_t kel_qos_portBindedPolicy_get(u32 lport, char *name);

// What the ports with a policy trust, and with the state on all others too. The getters take no lock.
sys_err_t kel_qos_advTrustType_set(u32 type);
sys_err_t kel_qos_advTrustType_get(u32 *type);
// Outside advanced mode both are stored, and the ports are given them when the mode is entered.
// With the state off, frames that no class sends elsewhere get the lowest priority. The entries of the bound policies
// follow the state where they lie; a policy that finds no room for its default entry keeps the entries that it has,
// and follows when the state is next set.
sys_err_t kel_qos_advTrustState_set(u32 state);
sys_err_t kel_qos_advTrustState_get(u32 *state);

// The first section of /proc/qos.
sys_err_t kel_acl_qosAdvProc_dump(seq_file *file);

// ---- For the user ACLs. The caller holds g_user_acl_sem.

// Something that may be in use: one of the first four.
struct kel_qos_use_t {
    const sys_logic_portmask_t *ports;
    const kel_qos_class_t *classMap;
    const char *policerName;
    const char *aclName;
    bool boundOnly; // a policer or an ACL counts as used only by a policy map that is bound
};

// The code for the first use found.
sys_err_t kel_qos_bind_chk(const kel_qos_use_t &use);
// Has the entries of a bound port follow a change of trunk members.
sys_err_t _kel_acl_usr_qosPmapPort_update(kel_qos_policy_t &policy, u32 lport);

extern const kel_acl_cb_t g_qos_adv_aclCallbacks;
