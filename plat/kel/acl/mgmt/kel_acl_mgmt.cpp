// The lists of the management-access ACL, their ACEs, and the choice of the active class.
#include <algorithm>

#include "plat/common/sys.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_util.h"
#include "plat/kel/acl/mgmt/kel_acl_mgmt_private.h"

// Keeps the lists and their ACEs in two fixed pools, linked into sorted chains through the
// records' own next pointers. The exported calls check their arguments, take acl_mgmt_lock and
// work on g_db, and the packet filter reads the active list under the same lock. The chain helpers
// hand out the link that leads to a record rather than the record, so one search serves lookup,
// insertion and removal. A list can be changed or deleted only while it is not the active one.
// Calls that use MGMT_LOCK fail until kel_acl_mgmt_init has finished and again after
// kel_acl_mgmt_exit.
#define MGMT_DBG(level, ...) \
    sys_dbg_cache_printf(SYS_COMP_ACL, SUBCOMPONENT_MGMT, level, __FILE_NAME__, __func__, __LINE__, __VA_ARGS__)

// The terminating zero must lie within the first KEL_ACL_MGMT_NAME_SIZE bytes. The name then fits
// a list's name field with its zero, and strcmp can rely on it.
#define MGMT_NAME_CHK(name)                                                                    \
    do {                                                                                       \
        SYS_NULL_CHK(name);                                                                    \
        SYS_PARAM_CHK(!sys_text_is_terminated({name, KEL_ACL_MGMT_NAME_SIZE}), SYS_ERR_INPUT); \
    } while (0)

// Holds acl_mgmt_lock to the end of the scope, or fails when the feature has not started.
#define MGMT_LOCK()                       \
    sys_spin_guard guard_(acl_mgmt_lock); \
    SYS_INIT_CHK(g_db.state)

constinit sys_spinlock acl_mgmt_lock{"acl_mgmt_lock"};

namespace {

using list_t = kel_acl_mgmt_list_t;
using node_t = kel_acl_mgmt_node_t;

constexpr i32 SUBCOMPONENT_MGMT = 3;
constexpr u32 FIRST_SEQUENCE = 1;

// All zero bytes mean empty chains, free pools and no active class, and _kel_acl_mgmt_db_reset
// depends on that when it clears the whole struct.
struct {
    sys_init_state_t state;
    list_t *first; // in ascending order of their names
    // Null, or a list that is in the chain. kel_acl_mgmt_list_del refuses this list, so the
    // pointer cannot outlive its record.
    list_t *active;
    u32 listCount;
    // The sum of the lists' own aceCount values. Both are changed together, on insertion and on
    // erasure.
    u32 aceCount;
    list_t listPool[KEL_ACL_MGMT_LISTS];
    node_t acePool[KEL_ACL_MGMT_ACES];
} g_db;

// ---- Pools and chains

// Null when the pool is used up. A record goes back by being cleared.
template <typename Record, size_t Size> Record *pool_take(Record (&pool)[Size])
{
    // Takes the first free record. Since records are cleared on their way back, it holds zeros
    // apart from inUse.
    Record *record = std::ranges::find(pool, false, &Record::inUse);

    if (record == std::end(pool))
        return nullptr;
    record->inUse = true;
    return record;
}

// The link to the first record that is wanted, or the null link at the chain's end.
template <typename Record, typename Wanted> Record *&chain_find(Record *&first, Wanted wanted)
{
    // Following the address of each link, and not the record, lets the caller insert or unlink
    // without knowing the previous record and without a special case for the head.
    Record **link = &first;

    while (*link && !wanted(**link))
        link = &(*link)->next;
    return *link;
}

// Null when index is past the end. Index 2 passes over two records and stops at the third. first
// is this call's own copy, so the result is returned by value and not as a link.
template <typename Record> Record *chain_at(Record *first, u32 index)
{
    return chain_find(first, [&](const Record &) { return index-- == 0; });
}

template <typename Record> void chain_insert(Record *&link, Record *record)
{
    // The new record must take over the old link before that is overwritten, or the rest of the
    // chain would be lost. With the null link at the end this appends.
    record->next = link;
    link = record;
}

// Unlinks a record and gives it back to its pool.
template <typename Record> void chain_erase(Record *&link)
{
    Record *record = link;

    // link has to be the real link in the chain, as chain_find returns it. The next pointer is
    // read first because the clearing wipes it along with inUse.
    link = record->next;
    *record = {};
}

// ---- Under the lock

list_t *&_kel_acl_mgmt_list_find(const char *name)
{
    return chain_find(g_db.first, [&](const list_t &list) { return strcmp(list.name, name) == 0; });
}

sys_err_t _kel_acl_mgmt_list_add(const char *name)
{
    // As listCount equals the number of pool records in use, passing this check means that
    // pool_take below finds one. A full table is reported before a name that exists already.
    if (g_db.listCount == KEL_ACL_MGMT_LISTS) {
        MGMT_DBG(SYS_DBG_ERROR, "insuffiecient mgmt list entry");
        return SYS_ERR_MGMT_ACL_FULL;
    }
    if (_kel_acl_mgmt_list_find(name)) {
        MGMT_DBG(SYS_DBG_ERROR, "mgmt list exist");
        return SYS_ERR_MGMT_ACL_EXISTS;
    }

    list_t *list = pool_take(g_db.listPool);
    sys_text_copy(list->name, name);
    // Stops at the first name that sorts after the new one, so "b" goes between "a" and "c".
    chain_insert(chain_find(g_db.first, [&](const list_t &other) { return strcmp(other.name, name) > 0; }), list);
    g_db.listCount++;

    MGMT_DBG(SYS_DBG_INFO, list == g_db.first ? "mgmt list head add %s" : "mgmt list node add %s", name);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_mgmt_ace_insert(list_t &list, const kel_acl_mgmt_ace_t &ace, u32 sequence)
{
    // The pool is shared by all the lists, so one long list can leave nothing for the others. The
    // node is taken before anything is linked, and a failure leaves the list unchanged.
    node_t *node = pool_take(g_db.acePool);
    if (!node) {
        MGMT_DBG(SYS_DBG_ERROR, "insuffiecient mgmt ace entry");
        return SYS_ERR_MGMT_ACL_FULL;
    }

    node->action = ace.action;
    node->sequence = sequence;
    node->match = ace.match;
    chain_insert(chain_find(list.first, [&](const node_t &other) { return other.sequence > sequence; }), node);
    list.aceCount++;
    g_db.aceCount++;

    MGMT_DBG(SYS_DBG_INFO, "mgmt list %s ace add %u", list.name, sequence);
    return SYS_ERR_OK;
}

// A list's first ACE may have any sequence. One above the maximum goes only with its list.
sys_err_t _kel_acl_mgmt_ace_head_add(list_t &list, const kel_acl_mgmt_ace_t &ace)
{
    bool next = ace.sequence == KEL_ACL_MGMT_SEQUENCE_NEXT;

    return _kel_acl_mgmt_ace_insert(list, ace, next ? FIRST_SEQUENCE : ace.sequence);
}

sys_err_t _kel_acl_mgmt_ace_node_add(list_t &list, kel_acl_mgmt_ace_t &ace)
{
    u32 last = 0;

    // One pass both looks for duplicates and finds the highest sequence, which is the last one
    // because the chain is ascending. An ACE counts as a duplicate if its sequence is taken, or if
    // its action and match are both equal under another sequence.
    for (const node_t *node = list.first; node; node = node->next) {
        if (node->sequence == ace.sequence || (node->action == ace.action && node->match == ace.match))
            return SYS_ERR_MGMT_ACE_EXISTS;
        last = node->sequence;
    }

    if (ace.sequence > KEL_ACL_MGMT_SEQUENCE_MAX)
        return SYS_ERR_MGMT_ACL_RANGE;
    if (ace.sequence == KEL_ACL_MGMT_SEQUENCE_NEXT) {
        // A first ACE may stand at or above the maximum, and then nothing can be appended.
        // Otherwise a list that ends in 5 gives the new ACE 6.
        if (last >= KEL_ACL_MGMT_SEQUENCE_MAX)
            return SYS_ERR_MGMT_ACE_SEQUENCE;
        ace.sequence = last + 1;
    }
    return _kel_acl_mgmt_ace_insert(list, ace, ace.sequence);
}

void _kel_acl_mgmt_ace_erase(list_t &list, node_t *&link)
{
    // The trace must come first: after the erasure, link leads to the following node or is null.
    MGMT_DBG(SYS_DBG_INFO, "mgmt list %s ace del %u", list.name, link->sequence);
    chain_erase(link);
    list.aceCount--;
    g_db.aceCount--;
}

void _kel_acl_mgmt_ace_delAll(list_t &list)
{
    // Passing the head's own link makes each erasure advance list.first, so the loop ends at null.
    while (list.first)
        _kel_acl_mgmt_ace_erase(list, list.first);
}

void _kel_acl_mgmt_db_reset(sys_init_state_t state)
{
    // The lock lies outside g_db, so clearing the struct does not touch it, and the new state
    // appears together with the empty lists.
    sys_spin_guard guard(acl_mgmt_lock);

    memset(&g_db, 0, sizeof(g_db));
    g_db.state = state;
}

} // namespace

const kel_acl_mgmt_list_t *_kel_acl_mgmt_class_ret()
{
    return g_db.active;
}

sys_err_t kel_acl_mgmt_init()
{
    // The hooks take this lock, so it must exist before they are registered. A packet that arrives
    // before the reset finds no active class and is permitted.
    SYS_ERR_CHK(acl_mgmt_lock.create());
    SYS_ERR_CHK(_kel_acl_mgmt_hooks_register());
    _kel_acl_mgmt_db_reset(SYS_INIT_COMPLETED);
    sys_at_stop<kel_acl_mgmt_exit>();
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_exit()
{
    // The hooks go before the lists. Once the state is reset, later calls fail in MGMT_LOCK.
    _kel_acl_mgmt_hooks_unregister();
    _kel_acl_mgmt_db_reset(SYS_INIT_NOT_COMPLETED);
    return SYS_ERR_OK;
}

// ---- Lists

sys_err_t kel_acl_mgmt_list_add(const char *name)
{
    MGMT_NAME_CHK(name);

    MGMT_LOCK();
    return _kel_acl_mgmt_list_add(name);
}

sys_err_t kel_acl_mgmt_list_del(const char *name)
{
    MGMT_NAME_CHK(name);

    MGMT_LOCK();
    list_t *&list = _kel_acl_mgmt_list_find(name);
    // Having no lists at all is reported differently from having none of this name.
    if (!list)
        return g_db.first ? SYS_ERR_MGMT_ACL_NOT_FOUND : SYS_ERR_MGMT_ACL_NO_SUCH_LIST;
    if (list == g_db.active)
        return SYS_ERR_MGMT_ACL_ACTIVE_DELETE;

    // The ACEs go back to their pool first, because clearing the list drops the only pointer to
    // them and they would stay marked as in use.
    _kel_acl_mgmt_ace_delAll(*list);
    chain_erase(list);
    g_db.listCount--;
    MGMT_DBG(SYS_DBG_INFO, "mgmt list del %s", name);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_list_num_get(u32 *count)
{
    SYS_NULL_CHK(count);

    MGMT_LOCK();
    *count = g_db.listCount;
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_name_get(char *name, u32 index)
{
    SYS_NULL_CHK(name);

    MGMT_LOCK();
    // The index counts along the sorted chain at this moment. The lock is not held between calls,
    // so after an addition or deletion the same index may name another list.
    const list_t *list = chain_at(g_db.first, index);
    if (!list)
        return SYS_ERR_MGMT_ACL_NOT_FOUND;

    // Copies the whole field, not just up to the terminating zero.
    memcpy(name, list->name, sizeof(list->name));
    return SYS_ERR_OK;
}

// ---- ACEs

sys_err_t kel_acl_mgmt_ace_add(const char *listName, kel_acl_mgmt_ace_t *ace)
{
    SYS_NULL_CHK(ace);
    MGMT_NAME_CHK(listName);

    MGMT_LOCK();
    list_t *list = _kel_acl_mgmt_list_find(listName);
    if (!list)
        return SYS_ERR_MGMT_ACL_NOT_FOUND;
    if (list == g_db.active)
        return SYS_ERR_MGMT_ACL_ACTIVE;

    return list->first ? _kel_acl_mgmt_ace_node_add(*list, *ace) : _kel_acl_mgmt_ace_head_add(*list, *ace);
}

sys_err_t kel_acl_mgmt_ace_del(const char *listName, u32 sequence)
{
    MGMT_NAME_CHK(listName);
    SYS_PARAM_CHK(sequence > KEL_ACL_MGMT_SEQUENCE_MAX, SYS_ERR_OUT_OF_RANGE);

    MGMT_LOCK();
    // When no list has an ACE, this answer comes even for a list that does not exist.
    if (g_db.aceCount == 0)
        return SYS_ERR_MGMT_ACE_NOT_FOUND;

    list_t *list = _kel_acl_mgmt_list_find(listName);
    if (!list)
        return SYS_ERR_MGMT_ACL_NOT_FOUND;
    if (list == g_db.active)
        return SYS_ERR_MGMT_ACL_ACTIVE_DELETE;

    // Held as a reference because _kel_acl_mgmt_ace_erase unlinks through it.
    node_t *&node = chain_find(list->first, [&](const node_t &other) { return other.sequence == sequence; });
    if (!node)
        return SYS_ERR_MGMT_ACE_NOT_FOUND;

    _kel_acl_mgmt_ace_erase(*list, node);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_ace_get(const char *listName, u32 index, kel_acl_mgmt_ace_t *ace)
{
    SYS_NULL_CHK(ace);
    MGMT_NAME_CHK(listName);

    MGMT_LOCK();
    const list_t *list = _kel_acl_mgmt_list_find(listName);
    if (!list)
        return SYS_ERR_MGMT_ACL_NOT_FOUND;

    if (const node_t *node = chain_at(list->first, index)) {
        ace->action = node->action;
        ace->sequence = node->sequence;
        ace->match = node->match;
    }
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_list_acenum_get(const char *name, u32 *count)
{
    SYS_NULL_CHK(count);
    MGMT_NAME_CHK(name);

    MGMT_LOCK();
    const list_t *list = _kel_acl_mgmt_list_find(name);
    *count = list ? list->aceCount : 0;
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_all_acenum_get(u32 *count)
{
    SYS_NULL_CHK(count);

    MGMT_LOCK();
    *count = g_db.aceCount;
    return SYS_ERR_OK;
}

// ---- The active class

sys_err_t kel_acl_mgmt_class_add(const char *name)
{
    MGMT_NAME_CHK(name);

    {
        // The inner scope releases the lock before the log message is sent.
        MGMT_LOCK();
        list_t *list = _kel_acl_mgmt_list_find(name);
        if (!list)
            return SYS_ERR_MGMT_ACL_NOT_FOUND;
        if (list == g_db.active) {
            MGMT_DBG(SYS_DBG_INFO, "mgmt class  %s exist", name);
            return SYS_ERR_OK;
        }
        // Replaces a class that was active before, so no deletion is needed in between. A list
        // without ACEs may be chosen too, and the filter then permits everything.
        g_db.active = list;
    }

    SYS_LOG(SYS_LOG_ACLMGR_MGMT_INSPECTION_START, name);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_class_del()
{
    {
        MGMT_LOCK();
        // Ending a class when none is active counts as success, but sends no log message.
        if (!g_db.active) {
            MGMT_DBG(SYS_DBG_INFO, "mgmt class deleted doesn't exist");
            return SYS_ERR_OK;
        }
        g_db.active = nullptr;
    }

    MGMT_DBG(SYS_DBG_INFO, "mgmt class  deleted successfully");
    SYS_LOG(SYS_LOG_ACLMGR_MGMT_INSPECTION_STOP);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_mgmt_class_get(char *name)
{
    SYS_NULL_CHK(name);

    MGMT_LOCK();
    if (!g_db.active)
        return SYS_ERR_MGMT_ACL_NO_CLASS;

    memcpy(name, g_db.active->name, sizeof(g_db.active->name));
    return SYS_ERR_OK;
}
