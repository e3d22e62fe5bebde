// The tables of advanced QoS: class maps, policy maps and aggregate policers. Nothing here reaches the chip.
#include <algorithm>
#include <span>

#include "plat/kel/qos/kel_qos_adv_private.h"

// Keeps class maps, policy maps and aggregate policers as named records in three fixed pools, each
// with a ring that remembers the order of adding. A class map is in at most one policy map at a
// time, because its action and its links in the policy's ring lie in the class record itself. An
// action refers to its policer by name, not by pointer. Calls that add, delete, set or get take
// g_user_acl_sem, find the records by name, and refuse a change to something in use, as told by
// kel_qos_bind_chk or by the policy's boundPorts. A policy map bound to a port therefore cannot
// change until it is unbound.
#define QOS_NEW_NAME_CHK(name)                           \
    do {                                                 \
        KEL_ACL_NAME_CHK(name);                          \
        SYS_PARAM_CHK((name)[0] == '\0', SYS_ERR_INPUT); \
    } while (0)

#define QOS_UNBOUND_CHK(policy) SYS_PARAM_CHK((policy)->boundPorts.any(), SYS_ERR_POLICY_BOUND)

namespace {

// Gives a null pointer when no record has the name. The ring may be a table's list or the classes
// of one policy map, so the same search serves both.
template <typename Ring> auto *_kel_qos_name_find(const Ring &ring, const char *name)
{
    return ring.find([&](auto &record) { return strcmp(record.name, name) == 0; });
}

// A slot is free exactly when its name is empty. That is why QOS_NEW_NAME_CHK refuses an empty
// name: a record added with one would sit in the list while its slot still counted as free, and
// the next add would take it again.
template <typename Record, u32 Count> struct table_t {
    Record pool[Count];
    sys_ring<Record> list; // in the order of adding

    // A record that is zero but for its name and links, or null.
    Record *add(const char *name)
    {
        Record *record = std::ranges::find_if(pool, [](auto &slot) { return slot.name[0] == '\0'; });

        // The pool is full. The callers turn this null into the code of their own table, such as
        // SYS_ERR_CLASS_FULL.
        if (record == std::end(pool))
            return nullptr;
        sys_text_copy(record->name, name);
        list.insert(record);
        return record;
    }

    // On failure *record has been set to null, so the caller must look at the code before using
    // it.
    sys_err_t get(const char *name, Record **record, const char *missingTrace, sys_err_t missingCode)
    {
        KEL_ACL_NAME_CHK(name);

        *record = _kel_qos_name_find(list, name);
        if (*record)
            return SYS_ERR_OK;
        QOS_ADV_TRACE(missingTrace, name);
        return missingCode;
    }

    void remove(Record *record)
    {
        QOS_ADV_TRACE("del class name %p %s %s\n", record, record->name, record->name);
        // Unlinking comes first, because the zeroing that follows wipes the links along with the
        // name. The empty name is what frees the slot.
        list.remove(record);
        *record = {};
    }

    // One pass, so that a record which refuses to go cannot hold it up.
    void clear(sys_err_t (*del)(Record *), sys_firstErr_t &first)
    {
        // Walks the pool and not the list, since del unlinks and zeroes the record it is given,
        // which would break a walk along the links.
        for (Record &record : pool)
            if (record.name[0] != '\0')
                first.note(del(&record));
    }

    // Only for a record of this pool: the fourth slot gives 3. The number holds as long as the
    // record lives, since records do not move.
    u32 index(const Record *record) const { return record - pool; }
};

table_t<kel_qos_class_t, KEL_QOS_CLASSES> classes;
table_t<kel_qos_policy_t, KEL_QOS_POLICIES> policies;
table_t<kel_qos_aggPolicer_t, KEL_QOS_AGG_POLICERS> policers;

// ---- Lookups

sys_err_t _kel_qos_class_get(const char *name, kel_qos_class_t **classMap)
{
    return classes.get(name, classMap, "class %s not found\n", SYS_ERR_CLASS_NOT_FOUND);
}

// Searches only the classes of this policy map. A class map that exists but belongs elsewhere
// gives the same SYS_ERR_CLASS_NOT_FOUND as one that does not exist.
sys_err_t _kel_qos_policyClass_get(const kel_qos_policy_t &policy, const char *name, kel_qos_class_t **classMap)
{
    KEL_ACL_NAME_CHK(name);

    *classMap = _kel_qos_name_find(policy.classes, name);
    if (*classMap)
        return SYS_ERR_OK;
    QOS_ADV_TRACE("policy %s binded class %s not found\n", policy.name, name);
    return SYS_ERR_CLASS_NOT_FOUND;
}

// A class map that no policy map holds.
sys_err_t _kel_qos_looseClass_get(const char *name, kel_qos_class_t **classMap)
{
    if (sys_err_t err = _kel_qos_class_get(name, classMap))
        return err;
    // Only classMap is given, so the check comes down to whether any policy map has this record
    // among its classes; if one has, the result is SYS_ERR_CLASS_IN_USE.
    return kel_qos_bind_chk({.classMap = *classMap});
}

// A policy map that may change, and a class map that is to join or leave it.
sys_err_t _kel_qos_pair_get(const char *policyName, const char *className, kel_qos_policy_t **policy,
                            kel_qos_class_t **classMap)
{
    // The order of the checks decides which error is reported: a missing policy map first, then a
    // missing class map, and only then that the policy map is bound.
    KEL_ACL_NAME_CHK(className);
    SYS_ERR_CHK(_kel_qos_policy_get(policyName, policy));
    SYS_ERR_CHK(_kel_qos_class_get(className, classMap));
    QOS_UNBOUND_CHK(*policy);
    return SYS_ERR_OK;
}

// Calls `work(list, the code for its being empty)` for the list of an entry type.
template <typename Work> sys_err_t _kel_qos_list_apply(u32 type, const char *policyName, Work work)
{
    kel_qos_policy_t *policy;

    // Held while the list is looked up and while work runs on it, so work must not take
    // g_user_acl_sem itself.
    SYS_LOCK(g_user_acl_sem);
    switch (type) {
    case KEL_QOS_ENTRY_CLASS:
        return work(classes.list, SYS_ERR_CLASS_NOT_FOUND);
    case KEL_QOS_ENTRY_POLICY:
        return work(policies.list, SYS_ERR_POLICY_NOT_FOUND);
    case KEL_QOS_ENTRY_POLICY_CLASS:
        SYS_ERR_CHK(_kel_qos_policy_get(policyName, &policy));
        return work(policy->classes, SYS_ERR_CLASS_NOT_FOUND);
    case KEL_QOS_ENTRY_AGG_POLICER:
        return work(policers.list, SYS_ERR_POLICER_NOT_FOUND);
    // For an unknown type work is not called, so the caller's output keeps what it held.
    default:
        return SYS_ERR_OK;
    }
}

// ---- Uses

bool _kel_qos_classMatches_ret(const kel_qos_class_t &classMap, const char *aclName)
{
    // Empty names are skipped, as they mark types for which the class map matches no ACL.
    return std::ranges::any_of(classMap.match.aclName,
                               [&](const char *name) { return name[0] != '\0' && strcmp(name, aclName) == 0; });
}

// Compares records by address but policers and ACLs by name. What the caller left null in use is
// not tested; classMap needs no test of its own, as a member's address is never null. With
// boundOnly the policer's code changes from SYS_ERR_POLICER_IN_USE to SYS_ERR_POLICER_BOUND.
sys_err_t _kel_qos_memberUse_chk(const kel_qos_policy_t &policy, const kel_qos_class_t &member,
                                 const kel_qos_use_t &use)
{
    if (&member == use.classMap) {
        QOS_ADV_TRACE("class %s is binded to policy %s\n", member.name, policy.name);
        return SYS_ERR_CLASS_IN_USE;
    }
    if (use.policerName && strcmp(member.action.aggPolicerName, use.policerName) == 0) {
        QOS_ADV_TRACE("aggregate policer %s is binded to policry %s class %s\n", use.policerName, policy.name,
                      member.name);
        return use.boundOnly ? SYS_ERR_POLICER_BOUND : SYS_ERR_POLICER_IN_USE;
    }
    if (use.aclName && _kel_qos_classMatches_ret(member, use.aclName)) {
        QOS_ADV_TRACE("acl %s is binded to policry %s class %s\n", use.aclName, policy.name, member.name);
        return SYS_ERR_ACL_IN_USE;
    }
    return SYS_ERR_OK;
}

// Looks at all class maps, including those in no policy map, so an ACL counts as used as soon as a
// class map names it.
sys_err_t _kel_qos_aclMatched_chk(const char *aclName)
{
    for (const kel_qos_class_t &classMap : classes.list) {
        if (_kel_qos_classMatches_ret(classMap, aclName)) {
            QOS_ADV_TRACE("acl %s is binded to class %s\n", aclName, classMap.name);
            return SYS_ERR_ACL_IN_USE;
        }
    }
    return SYS_ERR_OK;
}

// ---- Match blocks

sys_err_t _kel_qos_aclNames_chk(const kel_acl_names_t aclName)
{
    SYS_NULL_CHK(aclName);
    for (u32 type = 0; type < KEL_ACL_USR_END; type++)
        KEL_ACL_NAME_CHK(aclName[type]);
    return SYS_ERR_OK;
}

// KEL_ACL_USR_NONE may repeat, as it marks a free place; any other type may stand in the order
// once. An order of A, none, none passes and A, none, A is refused. _kel_qos_order_compact relies
// on this when it promises a free place.
sys_err_t _kel_qos_match_chk(const kel_qos_classMatch_t &match)
{
    for (u32 type : match.order) {
        SYS_PARAM_CHK(type >= KEL_ACL_USR_END, SYS_ERR_INPUT);
        SYS_PARAM_CHK(type != KEL_ACL_USR_NONE && std::ranges::count(match.order, type) > 1, SYS_ERR_INPUT);
    }
    return _kel_qos_aclNames_chk(match.aclName);
}

// KEL_ACL_USR_END when all the names are empty.
u32 _kel_qos_firstNamed_ret(const kel_acl_names_t aclName)
{
    return std::find_if(aclName, aclName + KEL_ACL_USR_END, [](const char *name) { return name[0] != '\0'; }) - aclName;
}

// Moves the types to the front and returns the first free place. There is always one: no type is listed twice.
u32 _kel_qos_order_compact(std::span<u32> order)
{
    auto unused = std::remove(order.begin(), order.end(), KEL_ACL_USR_NONE);

    // std::remove only shifts the kept types forward and leaves unspecified values behind them, so
    // the rest must be filled with KEL_ACL_USR_NONE.
    std::fill(unused, order.end(), KEL_ACL_USR_NONE);
    return unused - order.begin();
}

// ---- Deletions

sys_err_t _kel_qos_class_del(kel_qos_class_t *classMap)
{
    SYS_ERR_CHK(kel_qos_bind_chk({.classMap = classMap}));
    classes.remove(classMap);
    return SYS_ERR_OK;
}

// The class map itself stays in its table and can join another policy map. Its action goes, since
// it belonged to this membership; with it goes the policer's name, so that the policer no longer
// counts as used.
void _kel_qos_policyClass_drop(kel_qos_policy_t *policy, kel_qos_class_t *classMap)
{
    policy->classes.remove(classMap);
    classMap->policyPrev = classMap->policyNext = nullptr;
    classMap->action = {};
}

sys_err_t _kel_qos_policy_del(kel_qos_policy_t *policy)
{
    QOS_UNBOUND_CHK(policy);
    // Takes the head each time, because the drop unlinks it and makes the next class the head. The
    // classes must be let go before the policy's record is zeroed, or they would keep links into a
    // ring that is gone.
    while (!policy->classes.empty())
        _kel_qos_policyClass_drop(policy, policy->classes.head);
    policies.remove(policy);
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_aggPolicer_del(kel_qos_aggPolicer_t *policer)
{
    // Without boundOnly, so a policer named by a class of any policy map is refused, whether that
    // policy map is bound or not.
    SYS_ERR_CHK(kel_qos_bind_chk({.policerName = policer->name}));
    policers.remove(policer);
    return SYS_ERR_OK;
}

// The lookup and the deletion run under one hold of the lock, so the record cannot be deleted or
// reused between them.
template <typename Record>
sys_err_t _kel_qos_named_del(const char *name, sys_err_t (*get)(const char *, Record **), sys_err_t (*del)(Record *))
{
    Record *record;

    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(get(name, &record));
    return del(record);
}

} // namespace

const sys_ring<kel_qos_policy_t> &_kel_qos_policies_ret()
{
    return policies.list;
}

sys_err_t _kel_qos_policy_get(const char *name, kel_qos_policy_t **policy)
{
    return policies.get(name, policy, "policy %s not found\n", SYS_ERR_POLICY_NOT_FOUND);
}

sys_err_t _kel_qos_aggPolicer_get(const char *name, kel_qos_aggPolicer_t **policer)
{
    return policers.get(name, policer, "aggregate policer %s not found\n", SYS_ERR_POLICER_NOT_FOUND);
}

// Policy maps must go first: their classes count as in use until dropped, and the actions of those
// classes hold the policers. A policy map still bound to a port stays, and so do its classes and
// the policers they name. The rest is cleared all the same, and the first error is returned. Takes
// no lock itself.
sys_err_t _kel_qos_tables_clear()
{
    sys_firstErr_t first;

    policies.clear(_kel_qos_policy_del, first);
    classes.clear(_kel_qos_class_del, first);
    policers.clear(_kel_qos_aggPolicer_del, first);
    return first.code;
}

// Answers whether something is in use, and by whom in the trace. An ACL without boundOnly is
// looked for in all class maps; everything else goes through the policy maps, with boundOnly
// through the bound ones alone. If ports are given, the first policy map sharing one of them gives
// SYS_ERR_POLICY_OTHER_BOUND. Takes no lock: callers in this table code hold g_user_acl_sem, so
// taking it here would lock it twice.
sys_err_t kel_qos_bind_chk(const kel_qos_use_t &use)
{
    if (use.aclName && !use.boundOnly)
        return _kel_qos_aclMatched_chk(use.aclName);

    for (const kel_qos_policy_t &policy : policies.list) {
        if (use.ports && (*use.ports & policy.boundPorts).any())
            return SYS_ERR_POLICY_OTHER_BOUND;
        if (use.boundOnly && policy.boundPorts.none())
            continue;
        for (const kel_qos_class_t &member : policy.classes)
            if (sys_err_t err = _kel_qos_memberUse_chk(policy, member, use))
                return err;
    }
    return SYS_ERR_OK;
}

// ---- Class maps

sys_err_t kel_qos_class_add(const char *name, const kel_qos_classMatch_t *match)
{
    QOS_NEW_NAME_CHK(name);
    SYS_NULL_CHK(match);
    // The block is checked before the lock is taken and before a slot is claimed, so a bad one
    // leaves no empty class map behind.
    SYS_ERR_CHK(_kel_qos_match_chk(*match));
    SYS_LOCK(g_user_acl_sem);
    if (_kel_qos_name_find(classes.list, name))
        return SYS_ERR_CLASS_EXISTS;

    kel_qos_class_t *classMap = classes.add(name);
    SYS_PARAM_CHK(classMap == nullptr, SYS_ERR_CLASS_FULL);
    QOS_ADV_TRACE("empty class %p idx %u %s\n", classMap, classes.index(classMap), name);
    classMap->match = *match;
    return SYS_ERR_OK;
}

sys_err_t kel_qos_class_del(const char *name)
{
    return _kel_qos_named_del(name, _kel_qos_class_get, _kel_qos_class_del);
}

sys_err_t kel_qos_classMatch_add(const char *name, const kel_acl_names_t aclName)
{
    kel_qos_class_t *classMap;

    SYS_ERR_CHK(_kel_qos_aclNames_chk(aclName));
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_looseClass_get(name, &classMap));

    kel_qos_classMatch_t &match = classMap->match;
    u32 type = _kel_qos_firstNamed_ret(aclName);
    // Only the first named type is handled in a call. With all names empty there is nothing to
    // add, which is no error.
    if (type == KEL_ACL_USR_END)
        return SYS_ERR_OK;
    if (match.aclName[type][0] != '\0')
        return SYS_ERR_CLASS_MATCH_EXISTS;

    u32 place = _kel_qos_order_compact(match.order);
    // A type that is already in the order, listed without a name, keeps its place; otherwise it
    // goes behind the types already there.
    if (std::ranges::count(match.order, type) == 0)
        match.order[place] = type;
    sys_text_copy(match.aclName[type], aclName[type]);
    QOS_ADV_TRACE("add class %p match acl %s type %d on order %d\n", classMap, aclName[type], type, place);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_classMatch_del(const char *name, const kel_acl_names_t aclName)
{
    kel_qos_class_t *classMap;

    SYS_ERR_CHK(_kel_qos_aclNames_chk(aclName));
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_looseClass_get(name, &classMap));

    kel_qos_classMatch_t &match = classMap->match;
    if (u32 type = _kel_qos_firstNamed_ret(aclName); type != KEL_ACL_USR_END) {
        // The name must be the one stored for that type; the same ACL name under another type does
        // not match.
        SYS_PARAM_CHK(strcmp(match.aclName[type], aclName[type]) != 0, SYS_ERR_CLASS_MATCH_NOT_FOUND);
        QOS_ADV_TRACE("del class %s match acl %s type %d\n", name, aclName[type], type);
        sys_text_copy(match.aclName[type], "");
        std::ranges::replace(match.order, type, KEL_ACL_USR_NONE);
    }
    _kel_qos_order_compact(match.order);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_classMatch_get(const char *name, kel_qos_classMatch_t *match)
{
    kel_qos_class_t *classMap;

    SYS_NULL_CHK(match);
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_class_get(name, &classMap));
    *match = classMap->match;
    return SYS_ERR_OK;
}

// ---- Policy maps

sys_err_t kel_qos_policy_add(const char *name)
{
    QOS_NEW_NAME_CHK(name);
    SYS_LOCK(g_user_acl_sem);
    if (_kel_qos_name_find(policies.list, name))
        return SYS_ERR_POLICY_EXISTS;

    kel_qos_policy_t *policy = policies.add(name);
    SYS_PARAM_CHK(policy == nullptr, SYS_ERR_POLICY_FULL);
    // Set after add, which hands out a record without an index. It is the slot in the pool, not
    // the place in the list.
    policy->index = policies.index(policy);
    QOS_ADV_TRACE("empty policy %p idx %u %s\n", policy, policy->index, name);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_policy_del(const char *name)
{
    return _kel_qos_named_del(name, _kel_qos_policy_get, _kel_qos_policy_del);
}

sys_err_t kel_qos_policyClass_add(const char *policyName, const char *className)
{
    kel_qos_policy_t *policy;
    kel_qos_class_t *classMap;

    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_pair_get(policyName, className, &policy, &classMap));
    // Adding a member again succeeds and changes nothing. This must come before the check for use,
    // which would find the class map in this very policy map and refuse it. On a bound policy map
    // even the repeat is refused, by _kel_qos_pair_get.
    if (_kel_qos_name_find(policy->classes, className))
        return SYS_ERR_OK;
    SYS_ERR_CHK(kel_qos_bind_chk({.classMap = classMap}));

    policy->classes.insert(classMap);
    QOS_ADV_TRACE("bind class %s %p to policy %s %p and total class cnt %d\n", className, classMap, policyName, policy,
                  policy->classes.count());
    return SYS_ERR_OK;
}

sys_err_t kel_qos_policyClass_del(const char *policyName, const char *className)
{
    kel_qos_policy_t *policy;
    kel_qos_class_t *classMap;

    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_pair_get(policyName, className, &policy, &classMap));
    // The lookup before this accepts any class map in the table; this one makes sure it belongs to
    // this policy map, so that it is not unlinked from a ring it is not in.
    SYS_ERR_CHK(_kel_qos_policyClass_get(*policy, className, &classMap));

    _kel_qos_policyClass_drop(policy, classMap);
    QOS_ADV_TRACE("unbind class %s %p to from policy %s %p and total class cnt %d\n", className, classMap, policyName,
                  policy, policy->classes.count());
    return SYS_ERR_OK;
}

sys_err_t kel_qos_policyClassAction_set(const char *policyName, const char *className,
                                        const kel_qos_classAction_t *action)
{
    kel_qos_policy_t *policy;
    kel_qos_class_t *classMap;
    kel_qos_aggPolicer_t *policer;

    KEL_ACL_NAME_CHK(className);
    SYS_NULL_CHK(action);
    KEL_ACL_NAME_CHK(action->aggPolicerName);
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_policy_get(policyName, &policy));
    SYS_ERR_CHK(_kel_qos_policyClass_get(*policy, className, &classMap));
    QOS_UNBOUND_CHK(policy);
    // The policer must exist when it is named here. Later it cannot be deleted while this action
    // names it, so the name stays good.
    if (action->policerType == KEL_QOS_POLICER_AGGREGATE && action->aggPolicerName[0] != '\0')
        SYS_ERR_CHK(_kel_qos_aggPolicer_get(action->aggPolicerName, &policer));

    classMap->action = *action;
    // Meter numbers that come with the caller's action are not taken over when there is a policer:
    // they start as KEL_QOS_METER_NONE, for the whole action and for each logical port.
    if (action->policerType != KEL_QOS_POLICER_NONE) {
        classMap->action.meterId = KEL_QOS_METER_NONE;
        std::fill_n(classMap->action.portMeterId, sys_logic_port_num_ret(), KEL_QOS_METER_NONE);
    }
    QOS_ADV_TRACE("set action to policy %s class %s action type %d policer type %d\n", policyName, className,
                  action->action, action->policerType);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_policyClassAction_get(const char *policyName, const char *className, kel_qos_classAction_t *action)
{
    kel_qos_policy_t *policy;
    kel_qos_class_t *classMap;

    KEL_ACL_NAME_CHK(className);
    SYS_NULL_CHK(action);
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_policy_get(policyName, &policy));
    SYS_ERR_CHK(_kel_qos_policyClass_get(*policy, className, &classMap));
    *action = classMap->action;
    return SYS_ERR_OK;
}

// ---- Aggregate policers

sys_err_t kel_qos_aggPolicer_add(const char *name, const kel_qos_policer_t *settings)
{
    u16 meterId = KEL_QOS_METER_NONE;

    QOS_NEW_NAME_CHK(name);
    SYS_NULL_CHK(settings);
    SYS_LOCK(g_user_acl_sem);

    kel_qos_aggPolicer_t *policer = _kel_qos_name_find(policers.list, name);
    // Adding a name that exists replaces its settings, unless a bound policy map uses the policer.
    // A policy map that is not bound does not stand in the way.
    if (policer) {
        SYS_ERR_CHK(kel_qos_bind_chk({.policerName = name, .boundOnly = true}));
        meterId = policer->policer.meterId;
    } else {
        policer = policers.add(name);
        SYS_PARAM_CHK(policer == nullptr, SYS_ERR_POLICER_FULL);
        policer->index = policers.index(policer);
        QOS_ADV_TRACE("empty aggregate policer %p idx %u %s\n", policer, policer->index, name);
    }

    policer->policer = *settings;
    // The copy of the settings has just overwritten the meter number with the caller's, so the
    // policer's own is put back; a new policer gets KEL_QOS_METER_NONE.
    policer->policer.meterId = meterId;
    if (meterId != KEL_QOS_METER_NONE)
        QOS_ADV_TRACE("apply aggregate policer %p agg %s id %d\n", policer, name, meterId);
    return SYS_ERR_OK;
}

sys_err_t kel_qos_aggPolicer_del(const char *name)
{
    return _kel_qos_named_del(name, _kel_qos_aggPolicer_get, _kel_qos_aggPolicer_del);
}

sys_err_t kel_qos_aggPolicer_get(const char *name, kel_qos_policer_t *settings)
{
    kel_qos_aggPolicer_t *policer;

    SYS_NULL_CHK(settings);
    SYS_LOCK(g_user_acl_sem);
    SYS_ERR_CHK(_kel_qos_aggPolicer_get(name, &policer));
    *settings = policer->policer;
    return SYS_ERR_OK;
}

// ---- Listing

sys_err_t kel_qos_entryCount_get(u32 type, const char *policyName, u32 *count)
{
    SYS_NULL_CHK(count);

    return _kel_qos_list_apply(type, policyName, [&](auto &list, sys_err_t) -> sys_err_t {
        *count = list.count();
        return SYS_ERR_OK;
    });
}

sys_err_t kel_qos_entryName_getByIdx(u32 type, u32 index, const char *policyName, char *name)
{
    SYS_NULL_CHK(name);

    // An index past the end of a list that has members gives SYS_ERR_OK and leaves name untouched;
    // only an empty list gives an error. With 3 class maps, index 2 gives the last name and index
    // 3 writes nothing.
    return _kel_qos_list_apply(type, policyName, [&](auto &list, sys_err_t noMembers) -> sys_err_t {
        if (auto *member = list.at(index))
            sys_text_copy({name, KEL_QOS_NAME_SIZE}, member->name);
        return list.empty() ? noMembers : SYS_ERR_OK;
    });
}
