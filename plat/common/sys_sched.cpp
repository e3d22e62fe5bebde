// The store of time ranges and periodic records: two fixed pools, so nothing is allocated after start.
#include <limits>

#include "plat/common/sys_sched_private.h"
#include "plat/common/sys_thread.h"
#include "plat/common/sys_util.h"

constinit sys_mutex sched_mutex{SYS_COMP_TIME, "SCHED Thread-Sem", "Time task scheduler Lock Error\n",
                                "Time task scheduler unLock Error\n"};
sys_ring<sched_entry_t> gTSInuseHead;

namespace {

constexpr u32 THREAD_PRIORITY = 100;

constinit sys_thread thread{SYS_COMP_TIME, "SCHED Thread", THREAD_PRIORITY, _sched_timer_thread};

// Whatever is free is zero but for its links.
sched_entry_t gTSPool[SCHED_MAX_ENTRIES];
sched_rec_t gTSRecPool[SCHED_MAX_RECORDS];
sys_ring<sched_entry_t> gTSFreeHead;
sys_ring<sched_rec_t> gTSRecFreeHead;

template <typename Nodes> void _sched_list_dump(const char *title, const Nodes &nodes)
{
    SCHED_TRACE("%s\n", title);
    if (std::begin(nodes) == std::end(nodes))
        SCHED_TRACE("List is NULL\n");
    for (const auto &node : nodes)
        SCHED_TRACE("%p %p %p\n", node.prev, &node, node.next);
}

void _sched_entries_dump()
{
    _sched_list_dump("Dump gTSInuseHead", gTSInuseHead);
    _sched_list_dump("Dump gTSFreeHead", gTSFreeHead);
}

void _sched_records_dump(const sched_entry_t &entry)
{
    _sched_list_dump("Dump ts.tsRecHead", entry.tsRecHead);
    _sched_list_dump("Dump gTSRecFreeHead", gTSRecFreeHead);
}

template <typename Node> void _sched_node_unlink(Node *node, sys_ring<Node> &from)
{
    if (node->next == node) {
        SCHED_TRACE("del node %p. List become NULL\n", node);
    } else {
        SCHED_TRACE("del node %p\n", node);
        if (node == from.head)
            SCHED_TRACE("move head to next\n");
    }
    from.remove(node);
}

// Null when the pool is used up.
template <typename Node> Node *_sched_node_take(sys_ring<Node> &free)
{
    Node *node = free.head;

    if (!node)
        return nullptr;
    if (node->next == node)
        SCHED_TRACE("last one node %p in list\n", node);
    _sched_node_unlink(node, free);
    return node;
}

template <typename Node> void _sched_node_free(Node *node, sys_ring<Node> &from, sys_ring<Node> &free)
{
    _sched_node_unlink(node, from);
    *node = {};
    SCHED_TRACE(free.empty() ? "list NULL. Become head\n" : "Insert list head\n");
    free.insert(node);
}

template <typename Node, u32 Count> void _sched_pool_init(Node (&pool)[Count], sys_ring<Node> &free)
{
    for (Node &node : pool) {
        node = {};
        free.insert(&node);
    }
}

void _sched_store_clear()
{
    gTSInuseHead = gTSFreeHead = {};
    gTSRecFreeHead = {};
}

// Unlike a guard, this reports a mutex that could not be given back.
template <typename Operation> sys_err_t _sched_locked(Operation operation, sys_site_t site = sys_site_t::here())
{
    if (sys_err_t err = sched_mutex.take(site))
        return err;

    sys_err_t result = operation();
    sys_err_t unlocked = sched_mutex.give(site);
    return unlocked ? unlocked : result;
}

sched_entry_t *_sched_entry_find(const char *name)
{
    return gTSInuseHead.find([&](const sched_entry_t &entry) { return sys_text_equal(entry.name.text, name); });
}

// Runs an operation on a range under the mutex, or gives `absent`.
template <typename Operation>
sys_err_t _sched_with_entry(const char *name, sys_err_t absent, Operation operation,
                            sys_site_t site = sys_site_t::here())
{
    return _sched_locked(
        [&]() -> sys_err_t {
            sched_entry_t *entry = _sched_entry_find(name);
            return entry ? operation(*entry) : absent;
        },
        site);
}

void _sched_insert_trace(const char *name, const sched_entry_t *successor)
{
    const sched_entry_t *head = gTSInuseHead.head;

    if (!head) {
        SCHED_TRACE("new head\n");
    } else if (head->next == head) {
        SCHED_TRACE(successor ? "one node new head\n" : "one node\n");
    } else {
        const char *other = (successor ? successor : head->prev)->name.text;

        SCHED_TRACE(successor == head ? "many node head %d %s %s\n"
                    : successor       ? "midl %d %s %s\n"
                                      : "many node tail %d %s %s\n",
                    strcmp(name, other), name, other);
    }
}

void _sched_entry_insert(sched_entry_t *entry)
{
    const char *name = entry->name.text;
    sched_entry_t *successor =
        gTSInuseHead.find([&](const sched_entry_t &other) { return strcmp(other.name.text, name) > 0; });

    _sched_insert_trace(name, successor);
    gTSInuseHead.insert(entry, successor);
}

// Records are equal when their kind and their definition are, whatever has been computed from it.
sched_rec_t *_sched_rec_find(const sched_entry_t &entry, const sched_rec_view_t &wanted)
{
    bool single = wanted.type == SCHED_REC_SINGLE;
    size_t definition = single ? offsetof(sched_single_t, startMow) : offsetof(sched_list_t, dayWrap);

    return entry.tsRecHead.find([&](const sched_rec_view_t &record) {
        return record.type != SCHED_REC_UNTYPED && (record.type == SCHED_REC_SINGLE) == single &&
               memcmp(&record, &wanted, definition) == 0;
    });
}

sys_err_t _sched_rec_add(sched_entry_t &entry, const sched_rec_view_t &given)
{
    if (_sched_rec_find(entry, given)) {
        SYS_DBG(SYS_COMP_TIME, SYS_DBG_ERROR, "rec entry same\n");
        return SYS_ERR_SCHED_RECORD_EXISTS;
    }

    sched_rec_t *record = _sched_node_take(gTSRecFreeHead);
    if (!record) {
        SYS_DBG(SYS_COMP_TIME, SYS_DBG_ERROR, "rec free list null\n");
        return SYS_ERR_SCHED_RECORDS_FULL;
    }
    SCHED_TRACE("get rec free head %p\n", record);

    *record = {given, &entry};
    sched_rec_derive(*record);
    entry.tsRecHead.insert(record);
    _sched_records_dump(entry);
    return SYS_ERR_OK;
}

} // namespace

sys_err_t scheduler_init()
{
    // Without the mutex the switch still starts; every operation here then gives SYS_ERR_SEM_LOCK.
    sched_mutex.create();
    if (sys_err_t err = thread.start())
        return err;

    _sched_pool_init(gTSPool, gTSFreeHead);
    _sched_pool_init(gTSRecPool, gTSRecFreeHead);
    sys_at_release<_sched_store_clear>();

    _sched_entries_dump();
    _sched_list_dump("Dump gTSRecPool", gTSRecPool);
    return SYS_ERR_OK;
}

sys_err_t sched_entry_create(sched_name_t name)
{
    SCHED_INFO("create name %s\n", name.text);

    return _sched_locked([&] {
        if (_sched_entry_find(name.text))
            return SYS_ERR_OK;

        sched_entry_t *entry = _sched_node_take(gTSFreeHead);
        if (!entry)
            return SYS_ERR_SCHED_FULL;

        sys_text_copy(entry->name.text, name.text);
        _sched_entry_insert(entry);
        _sched_entries_dump();
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_del(sched_name_t name)
{
    SCHED_INFO("del name %s\n", name.text);

    return _sched_locked([&] {
        sched_entry_t *entry = _sched_entry_find(name.text);

        if (!entry)
            return gTSInuseHead.empty() ? SYS_ERR_OK : SYS_ERR_SCHED_NOT_FOUND;
        if (entry->usecnt) {
            SCHED_TRACE("del name %s usecnt %u\n", name.text, entry->usecnt);
            return SYS_ERR_SCHED_IN_USE;
        }

        // A range that goes is inactive to whatever follows it. It is announced as a pass would: a range made again
        // under the name starts inactive, so no pass would find a change to announce.
        if (entry->on) {
            entry->on = false;
            _sched_state_announce(*entry);
        }
        while (sched_rec_t *record = entry->tsRecHead.head)
            _sched_node_free(record, entry->tsRecHead, gTSRecFreeHead);
        _sched_node_free(entry, gTSInuseHead, gTSFreeHead);
        _sched_entries_dump();
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_get(sched_entry_view_t *view)
{
    SYS_NULL_CHK(view);

    return _sched_with_entry(view->name.text, SYS_ERR_SCHED_NOT_FOUND, [&](const sched_entry_view_t &entry) {
        *view = entry;
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_set(const sched_entry_view_t *view)
{
    SYS_NULL_CHK(view);

    return _sched_with_entry(view->name.text, SYS_ERR_ENTRY_NOT_FOUND, [&](sched_entry_view_t &entry) {
        SCHED_INFO("set name %s %s\n", view->name.text, gTSInuseHead.head->name.text);
        // The state stays the one last announced, so that the next pass tells those that follow the range what the
        // new window changes for them, whatever state the caller's record holds.
        const u8 announced = entry.on;
        entry = *view;
        entry.on = announced;
        sys_text_terminate(entry.name.text);
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_stat_get(kel_port_sched_t *binding)
{
    SYS_NULL_CHK(binding);
    SCHED_INFO("get stat name %s\n", binding->name);

    return _sched_with_entry(binding->name, SYS_ERR_SCHED_NOT_FOUND, [&](const sched_entry_t &entry) {
        binding->active = entry.on;
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_register(sched_name_t name)
{
    SCHED_INFO("register name %s\n", name.text);

    return _sched_with_entry(name.text, SYS_ERR_OK, [&](sched_entry_t &entry) {
        if (entry.usecnt < std::numeric_limits<u8>::max())
            entry.usecnt++;
        SCHED_TRACE("register name %s cnt %u\n", name.text, entry.usecnt);
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_unregister(sched_name_t name)
{
    SCHED_INFO("unregister name %s\n", name.text);

    return _sched_with_entry(name.text, SYS_ERR_OK, [&](sched_entry_t &entry) {
        if (entry.usecnt > 0)
            entry.usecnt--;
        SCHED_TRACE("unregister name %s cnt %d\n", name.text, entry.usecnt);
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_rec_set(const sched_name_t *name, const sched_rec_view_t *record)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(record);
    SCHED_INFO("set rec to name %s\n", name->text);

    return _sched_with_entry(name->text, SYS_ERR_SCHED_NOT_FOUND,
                             [&](sched_entry_t &entry) { return _sched_rec_add(entry, *record); });
}

sys_err_t sched_entry_rec_del(const sched_name_t *name, const sched_rec_view_t *record)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(record);
    SCHED_INFO("del rec from name %s\n", name->text);

    return _sched_with_entry(name->text, SYS_ERR_OK, [&](sched_entry_t &entry) {
        if (sched_rec_t *victim = _sched_rec_find(entry, *record)) {
            _sched_node_free(victim, entry.tsRecHead, gTSRecFreeHead);
            _sched_records_dump(entry);
        }
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entry_rec_get(const sched_name_t *name, sched_rec_slot_t *slots)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(slots);

    return _sched_with_entry(name->text, SYS_ERR_OK, [&](const sched_entry_t &entry) {
        for (const sched_rec_view_t &record : entry.tsRecHead)
            (slots++)->record = record;
        return SYS_ERR_OK;
    });
}

sys_err_t sched_entryNameList_get(sched_name_t *names)
{
    SYS_NULL_CHK(names);

    return _sched_locked([&] {
        for (const sched_entry_t &entry : gTSInuseHead)
            *names++ = entry.name;
        return SYS_ERR_OK;
    });
}
