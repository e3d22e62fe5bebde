// What the sources of advanced QoS share. g_user_acl_sem is held throughout.
#pragma once

#include "plat/common/sys.h"
#include "plat/common/sys_ring.h"
#include "plat/kel/acl/user/kel_acl_usr.h"
#include "plat/kel/qos/kel_qos_adv.h"
#include "plat/kel/qos/kel_qos_private.h"

#define QOS_ADV_TRACE(...) SYS_DBG(SYS_COMP_QOS, SYS_DBG_INFO, __VA_ARGS__)

// In each of the three pools, a record with an empty name is free.

struct kel_qos_class_t {
    char name[KEL_QOS_NAME_SIZE];
    kel_qos_classMatch_t match;
    kel_qos_classAction_t action; // all zero outside a policy map
    kel_qos_class_t *policyPrev;
    kel_qos_class_t *policyNext;
    kel_qos_class_t *prev;
    kel_qos_class_t *next;

    // Such a class has entries for each port; the ports share those of any other.
    bool singlePolicer() const { return action.policerType == KEL_QOS_POLICER_SINGLE; }
};

struct kel_qos_policy_t {
    char name[KEL_QOS_NAME_SIZE];
    sys_ring<kel_qos_class_t, &kel_qos_class_t::policyPrev, &kel_qos_class_t::policyNext> classes;
    sys_logic_portmask_t boundPorts; // those whose row of g_acl_binded_head names it
    u16 index;                       // in the pool
    bool defaultEntry;               // the engine has it: so do its entries carry a trust state that is off
    kel_qos_policy_t *prev;
    kel_qos_policy_t *next;
};

struct kel_qos_aggPolicer_t {
    u32 index; // in the pool
    char name[KEL_QOS_NAME_SIZE];
    kel_qos_policer_t policer;
    u32 classRefCnt; // the classes whose entries hold its meter
    kel_qos_aggPolicer_t *prev;
    kel_qos_aggPolicer_t *next;
};

// ---- The tables (kel_qos_adv.cpp)

// In the order of adding.
const sys_ring<kel_qos_policy_t> &_kel_qos_policies_ret();
sys_err_t _kel_qos_policy_get(const char *name, kel_qos_policy_t **policy);
sys_err_t _kel_qos_aggPolicer_get(const char *name, kel_qos_aggPolicer_t **policer);
// Deletes whatever is not in use, and returns the first refusal.
sys_err_t _kel_qos_tables_clear();

// ---- The engine's entries (kel_qos_adv_entry.cpp). The masks hold logical ports only.

// For ports that the policy does not have yet. A port that fails is left without entries.
sys_err_t kel_acl_entry_4qos_bind(kel_qos_policy_t &policy, const sys_logic_portmask_t &ports);
// Whatever policy each port has.
sys_err_t kel_acl_entry_4qos_unbind(const sys_logic_portmask_t &ports);
// Has the entries of a bound policy carry the trust state in force, where they lie: only the default entry needs room.
// One that stops keeps the default entry as it was, so that the next call finishes the work; a policy whose entries
// carry the state already is left alone.
sys_err_t kel_acl_entry_4qos_trust_follow(kel_qos_policy_t &policy);

bool _kel_qos_isTrusting_ret();

// An entry of a class, or a policy's default entry.
struct kel_qos_key_t {
    static constexpr u32 SHARED_PORT = SYS_MAX_LOGIC_PORTS;
    static constexpr u32 DEFAULT_SEQ = ~0u;
    static constexpr u32 DEFAULT_TYPE = KEL_ACL_USR_END;

    u32 seq;
    u32 port;
    u32 type; // of the ACL
    u16 policyIdx;
    u16 classIdx; // the class's place in its policy map
    u8 order;     // the ACL's place in its class
    u8 reserved[3];
};

inline kel_acl_entryKey_t _kel_qos_defaultKey_ret(const kel_qos_policy_t &policy)
{
    return kel_acl_entryKey_t::of(kel_qos_key_t{
        .seq = kel_qos_key_t::DEFAULT_SEQ, .type = kel_qos_key_t::DEFAULT_TYPE, .policyIdx = policy.index});
}

// A class in its policy map.
struct kel_qos_member_t {
    const kel_qos_policy_t &policy;
    kel_qos_class_t &classMap;
    u16 classIdx;
};

inline kel_acl_entryKey_t _kel_acl_usr_qosKey_pack(const kel_qos_member_t &member, u8 order,
                                                   const kel_acl_usr_ace_t &ace, u32 lport)
{
    u32 port = member.classMap.singlePolicer() ? lport : kel_qos_key_t::SHARED_PORT;

    return kel_acl_entryKey_t::of(kel_qos_key_t{ace.seq, port, ace.type, member.policy.index, member.classIdx, order});
}

// The name of the ACL in a place of a class's order, or null.
inline const char *_kel_qos_matchedName_ret(const kel_qos_class_t &classMap, u32 order)
{
    u32 type = classMap.match.order[order];

    return type != KEL_ACL_USR_NONE && classMap.match.aclName[type][0] ? classMap.match.aclName[type] : nullptr;
}

// Calls `visit(order, ace)` for the ACEs that pick a class's frames, in the order in which they are tried.
template <typename Visit> void _kel_qos_classAces_visit(const kel_qos_class_t &classMap, Visit visit)
{
    for (u8 order = 0; order < KEL_ACL_USR_END; order++) {
        const char *name = _kel_qos_matchedName_ret(classMap, order);
        kel_acl_usr_acl_t *acl;

        if (!name || _kel_acl_usr_find(name, &acl) != SYS_ERR_OK)
            continue;
        QOS_ADV_TRACE("type %d %s order %d\n", acl->type, name, order);
        for (const kel_acl_usr_ace_t &ace : acl->aceList)
            if (ace.action == KEL_ACL_USR_PERMIT)
                visit(order, ace);
    }
}
