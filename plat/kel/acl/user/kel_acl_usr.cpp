// The database of user ACLs and their ACEs.
#include <algorithm>

#include "plat/kel/acl/user/kel_acl_usr_private.h"
#include "plat/kel/qos/kel_qos_adv.h"

#define ACL_TYPE_CHK(type) SYS_PARAM_CHK(!_kel_acl_usr_isType_ret(type), SYS_ERR_INPUT)

constinit sys_mutex g_user_acl_sem{SYS_COMP_ACL, "g_user_acl_sem", "User ACL Lock Error", "User ACL unLock Error"};

namespace {

constexpr u32 SEQ_FIRST = 1;
constexpr u32 SEQ_STEP = 20;

kel_acl_usr_acl_t g_user_acl[KEL_ACL_USR_ACLS];
kel_acl_usr_ace_t g_user_ace[KEL_ACL_USR_ACLS * KEL_ACL_USR_ACL_ACES];
sys_ring<kel_acl_usr_acl_t> g_user_aclHead[KEL_ACL_USR_END]; // by type, in the order of creation

template <typename Record, u32 Count> Record *_kel_acl_usr_free_find(Record (&pool)[Count])
{
    Record *record = std::ranges::find(pool, KEL_ACL_USR_NONE, &Record::type);

    return record == std::end(pool) ? nullptr : record;
}

sys_err_t _kel_acl_usr_unused_chk(const kel_acl_usr_acl_t &acl)
{
    SYS_PARAM_CHK(acl.portmask.any(), SYS_ERR_ACL_BOUND);
    SYS_ERR_CHK(kel_qos_bind_chk({.aclName = acl.name, .boundOnly = true}));
    return SYS_ERR_OK;
}

// Runs `work(acl)` under the mutex.
template <typename Work> sys_err_t _kel_acl_usr_read(const char *name, Work work, sys_site_t site = sys_site_t::here())
{
    KEL_ACL_NAME_CHK(name);

    auto locked = [&]() -> sys_err_t {
        kel_acl_usr_acl_t *acl;

        if (sys_err_t err = _kel_acl_usr_find(name, &acl))
            return sys_check_err(err, site);
        return work(*acl);
    };
    return sys_locked(g_user_acl_sem, locked, site);
}

// Runs `change(acl, argument)` under the mutex, unless the ACL is in use.
template <typename Change, typename Argument>
sys_err_t _kel_acl_usr_change(const char *name, Change change, const Argument &argument,
                              sys_site_t site = sys_site_t::here())
{
    auto unless_used = [&](kel_acl_usr_acl_t &acl) {
        sys_err_t err = _kel_acl_usr_unused_chk(acl);
        return err ? err : change(acl, argument);
    };
    return _kel_acl_usr_read(name, unless_used, site);
}

// ---- ACEs

kel_acl_usr_ace_t *_kel_acl_ace_find(const kel_acl_usr_acl_t &acl, u32 seq)
{
    kel_acl_usr_ace_t *ace = acl.aceList.find([&](auto &stored) { return stored.seq == seq; });

    if (!ace)
        ACL_USR_TRACE("ace pri %u not exist of acl name %s", seq, acl.name);
    return ace;
}

void _kel_acl_aceContent_set(kel_acl_usr_ace_t *stored, const kel_acl_ace_t &ace)
{
    stored->action = ace.action;
    if (stored->type == KEL_ACL_USR_MAC)
        stored->field.mac = ace.field.mac;
    else
        stored->field.ip = ace.field.ip;
}

u32 _kel_acl_nextSeq_ret(const kel_acl_usr_acl_t &acl)
{
    return acl.aceList.empty() ? SEQ_FIRST : acl.aceList.tail()->seq + SEQ_STEP;
}

sys_err_t _kel_acl_ace_create(kel_acl_usr_acl_t &acl, const kel_acl_ace_t &ace)
{
    SYS_ERR_CHK(_kel_acl_usr_field_chk(acl.type, ace));
    if (acl.aceNum() == KEL_ACL_USR_ACL_ACES) {
        SYS_DBG(SYS_COMP_ACL, SYS_DBG_ERROR, "ACE priority %u can't be inserted to acl name %s becasue acl is full",
                ace.seq, acl.name);
        return SYS_ERR_ACL_ACES_FULL;
    }

    kel_acl_usr_ace_t *record = _kel_acl_usr_free_find(g_user_ace);
    SYS_PARAM_CHK(record == nullptr, SYS_ERR_ACE_TABLE_FULL);
    ACL_USR_TRACE("empty ace %p idx %u %s pri %u", record, u32(record - g_user_ace), acl.name, ace.seq);
    SYS_ERR_CHK(_kel_acl_aceDuplicate_chk(acl, ace));

    u32 seq = ace.seq == KEL_ACL_USR_SEQ_NEXT ? _kel_acl_nextSeq_ret(acl) : ace.seq;
    kel_acl_usr_ace_t *successor = acl.aceList.find([&](auto &stored) { return stored.seq >= seq; });
    SYS_PARAM_CHK(seq > KEL_ACL_USR_SEQ_MAX, SYS_ERR_ACL_MIB_INDEX);
    SYS_PARAM_CHK(successor && successor->seq == seq, SYS_ERR_ACE_EXISTS);

    record->type = acl.type;
    record->seq = seq;
    _kel_acl_aceContent_set(record, ace);
    acl.aceList.insert(record, successor);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_ace_replace(kel_acl_usr_acl_t &acl, const kel_acl_ace_t &ace)
{
    SYS_PARAM_CHK(ace.seq < SEQ_FIRST || ace.seq > KEL_ACL_USR_SEQ_MAX, SYS_ERR_INPUT);
    if (sys_err_t err = _kel_acl_usr_unused_chk(acl))
        return err;
    SYS_ERR_CHK(_kel_acl_usr_field_chk(acl.type, ace));
    SYS_ERR_CHK(_kel_acl_aceDuplicate_chk(acl, ace));

    kel_acl_usr_ace_t *stored = _kel_acl_ace_find(acl, ace.seq);
    if (!stored)
        return SYS_ERR_ACE_NOT_FOUND;

    _kel_acl_usr_ranges_release(acl.type, *stored);
    _kel_acl_aceContent_set(stored, ace);
    return SYS_ERR_OK;
}

// User space took the range checkers that the new content names for it, so a refused change gives them back. Only
// the ACL tells whether the content names any, so even the sequence is judged once the ACL is found.
sys_err_t _kel_acl_ace_modify(kel_acl_usr_acl_t &acl, const kel_acl_ace_t &ace)
{
    sys_err_t err = _kel_acl_ace_replace(acl, ace);

    if (err)
        _kel_acl_usr_ranges_release(acl.type, ace);
    return err;
}

void _kel_acl_ace_free(kel_acl_usr_acl_t &acl, kel_acl_usr_ace_t *ace)
{
    ACL_USR_TRACE("del ace %p pri %u", ace, ace->seq);
    _kel_acl_usr_ranges_release(acl.type, *ace);
    acl.aceList.remove(ace);
    *ace = {};
}

sys_err_t _kel_acl_ace_del(kel_acl_usr_acl_t &acl, u32 seq)
{
    kel_acl_usr_ace_t *ace = _kel_acl_ace_find(acl, seq);

    if (!ace)
        return SYS_ERR_ACE_NOT_FOUND;
    _kel_acl_ace_free(acl, ace);
    return SYS_ERR_OK;
}

// ---- ACLs

sys_err_t _kel_acl_usr_create(const char *name, u32 type)
{
    kel_acl_usr_acl_t *acl;

    if (_kel_acl_usr_find(name, &acl) == SYS_ERR_OK)
        return acl->type == type ? SYS_ERR_OK : SYS_ERR_ACL_TYPE_CONFLICT;

    acl = _kel_acl_usr_free_find(g_user_acl);
    SYS_PARAM_CHK(acl == nullptr, SYS_ERR_ACL_TABLE_FULL);
    acl->idx = acl - g_user_acl;
    ACL_USR_TRACE("empty acl %p idx %u %s", acl, acl->idx, name);

    sys_text_copy(acl->name, name);
    acl->type = acl->denyAce.type = type;
    acl->denyAce.action = KEL_ACL_USR_DENY;
    acl->denyAce.field.ip.isIpv4 = type == KEL_ACL_USR_IPV4;
    g_user_aclHead[type].insert(acl);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_usr_remove(const char *name, u32 type)
{
    kel_acl_usr_acl_t *acl;

    SYS_ERR_CHK(_acl_entry_get(&acl, name, type));
    if (sys_err_t err = _kel_acl_usr_unused_chk(*acl))
        return err;

    while (!acl->aceList.empty())
        _kel_acl_ace_free(*acl, acl->aceList.head);
    g_user_aclHead[type].remove(acl);
    ACL_USR_TRACE("del acl name %p %s %s cnt %u", acl, acl->name, name, acl->aceNum());
    *acl = {};
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _acl_entry_get(kel_acl_usr_acl_t **acl, const char *name, u32 type)
{
    *acl = g_user_aclHead[type].find([&](auto &stored) { return strcmp(stored.name, name) == 0; });
    return *acl ? SYS_ERR_OK : SYS_ERR_ACL_NOT_FOUND;
}

sys_err_t _kel_acl_usr_find(const char *name, kel_acl_usr_acl_t **acl)
{
    for (u32 type = KEL_ACL_USR_MAC; type < KEL_ACL_USR_END; type++)
        if (_acl_entry_get(acl, name, type) == SYS_ERR_OK)
            return SYS_ERR_OK;
    return SYS_ERR_ACL_NOT_FOUND;
}

sys_err_t kel_acl_entry_create(const char *name, u32 type)
{
    ACL_TYPE_CHK(type);
    KEL_ACL_NAME_CHK(name);
    return sys_locked(g_user_acl_sem, [&] { return _kel_acl_usr_create(name, type); });
}

sys_err_t kel_acl_entry_remove(const char *name, u32 type)
{
    ACL_TYPE_CHK(type);
    KEL_ACL_NAME_CHK(name);
    return sys_locked(g_user_acl_sem, [&] { return _kel_acl_usr_remove(name, type); });
}

sys_err_t kel_acl_entry_countByType_get(u32 type, u32 *count)
{
    ACL_TYPE_CHK(type);
    SYS_NULL_CHK(count);

    return sys_locked(g_user_acl_sem, [&] {
        *count = g_user_aclHead[type].count();
        return SYS_ERR_OK;
    });
}

sys_err_t kel_acl_entry_nameByIdx_get(char *name, u32 type, u32 idx)
{
    ACL_TYPE_CHK(type);
    SYS_NULL_CHK(name);

    return sys_locked(g_user_acl_sem, [&] {
        const kel_acl_usr_acl_t *acl = g_user_aclHead[type].at(idx);

        if (!acl)
            return SYS_ERR_ACL_NOT_FOUND;
        sys_text_copy({name, KEL_ACL_USR_NAME_SIZE}, acl->name);
        return SYS_ERR_OK;
    });
}

sys_err_t kel_acl_entry_typeByName_get(const char *name, u32 *type)
{
    SYS_NULL_CHK(type);

    return _kel_acl_usr_read(name, [&](auto &acl) {
        *type = acl.type;
        return SYS_ERR_OK;
    });
}

sys_err_t kel_acl_isACLBind_ret(const char *name, u32 *bound)
{
    SYS_PARAM_CHK_RET(name == nullptr || bound == nullptr, SYS_ERR_OK);

    return _kel_acl_usr_read(name, [&](auto &acl) {
        *bound = acl.portmask.any();
        return SYS_ERR_OK;
    });
}

sys_err_t kel_acl_ace_entry_create(const char *name, const kel_acl_ace_t *ace)
{
    SYS_NULL_CHK(ace);
    SYS_PARAM_CHK(ace->seq > KEL_ACL_USR_SEQ_MAX, SYS_ERR_INPUT);
    return _kel_acl_usr_change(name, _kel_acl_ace_create, *ace);
}

sys_err_t kel_acl_ace_entry_modify(const char *name, const kel_acl_ace_t *ace)
{
    SYS_NULL_CHK(ace);
    return _kel_acl_usr_read(name, [&](auto &acl) { return _kel_acl_ace_modify(acl, *ace); });
}

sys_err_t kel_acl_ace_entry_del(const char *name, i32 seq)
{
    SYS_PARAM_CHK(seq <= 0, SYS_ERR_INPUT);
    return _kel_acl_usr_change(name, _kel_acl_ace_del, seq);
}

sys_err_t kel_ace_entry_count_get(const char *name, u32 type, u32 *count)
{
    ACL_TYPE_CHK(type);
    SYS_NULL_CHK(count);

    *count = 0;
    return _kel_acl_usr_read(name, [&](auto &acl) {
        *count = acl.aceList.count();
        return SYS_ERR_OK;
    });
}

sys_err_t kel_ace_entry_byIdx_get(const char *name, kel_acl_ace_t *ace, u32 type, u32 idx)
{
    ACL_TYPE_CHK(type);
    SYS_NULL_CHK(ace);

    return _kel_acl_usr_read(name, [&](auto &acl) {
        const kel_acl_ace_t *stored = acl.aceList.at(idx);

        if (stored)
            *ace = *stored;
        return stored || acl.aceList.empty() ? SYS_ERR_OK : SYS_ERR_ACE_NOT_FOUND;
    });
}
