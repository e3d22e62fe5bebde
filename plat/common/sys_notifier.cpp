/*
 * Keeps two sorted trees, one of known events and one of observers, and carries a raised event to
 * the observers whose mask shares a bit with it. Start fills the event tree from a fixed table;
 * observers come and go through register and unregister. One semaphore guards the trees in use but
 * is released around callbacks, so a walk remembers the key it has reached and not a place in the
 * tree. A published flag opens the entry points once everything is built and closes them before
 * teardown.
 */
#include "plat/common/sys_notifier.h"

#include <iterator>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_avl.h"
#include "plat/common/sys_features.h"
#include "plat/common/sys_proc.h"
#include "plat/common/sys_util.h"

#define NT_DBG(...) SYS_DBG(SYS_COMP_NOTIF, __VA_ARGS__)

namespace {

constexpr u32 MAX_EVENTS = 208;
constexpr u32 MAX_OBSERVERS = 416;
constexpr char RULE[] = "================================================\n";

// Indexed by sys_nt_subject_t, so the order must follow the enum: index 8 is both SYS_NT_PORT and
// "PORT". The assertion below catches a missing name but not two swapped ones.
constexpr const char *subject_names[] = {
    "AUTH", "CDP", "ENV", "L2", "L3", "LLDP", "MIRROR", "POE", "PORT", "QoS", "SYSTEM", "TRUNK", "VLAN",
};
static_assert(std::size(subject_names) == SYS_NT_SUBJECT_END);

constexpr struct {
    sys_nt_subject_t subject;
    u32 event;
    const char *name;
    bool initiator;
} known_events[] = {
#define SYS_NT_EVENT(subject, name, bit, initiator) {subject, name, #name, initiator},
#include "plat/common/sys_notifier_event.def"
};

struct event_key_t {
    u32 subject;
    u32 event;
};

// The key must stay the first member: the tree is told the size of the key but no offset, and the
// comparison reads the start of a record as its key.
struct sys_nt_event_t {
    event_key_t key;
    char name[65];
    u32 initiator;
};

struct observer_key_t {
    u32 subject;
    u32 priority;
    sys_nt_cb_t callback;
};

struct sys_nt_observer_t {
    observer_key_t key;
    u32 eventMask;
    char name[SYS_NAME_SIZE];
};

// The key that sorts before every observer of a subject.
constexpr observer_key_t before_observers(u32 subject)
{
    // Order is by falling priority and registered priorities stay below SYS_NT_PRI_END (3), so ~0u
    // precedes them; a walk from here meets priority 2, then 1, then 0.
    return {subject, ~0u, nullptr};
}

template <typename T> int compare(T a, T b)
{
    // Subtracting would wrap for unsigned values: 0 against ~0u gives 0 - 1 = -1 here, while 0 -
    // ~0u is 1 and would reverse the order.
    return (a > b) - (a < b);
}

int _sys_notifier_event_cmp(const void *key, const void *record, u32)
{
    const auto *a = static_cast<const event_key_t *>(key), *b = static_cast<const event_key_t *>(record);

    return a->subject != b->subject ? compare(a->subject, b->subject) : compare<i32>(a->event, b->event);
}

int _sys_notifier_observer_cmp(const void *key, const void *record, u32)
{
    const auto *a = static_cast<const observer_key_t *>(key), *b = static_cast<const observer_key_t *>(record);

    if (a->subject != b->subject)
        return compare(a->subject, b->subject);
    if (a->priority != b->priority)
        return compare(b->priority, a->priority);
    // Equal priorities are ordered by callback address, not by time of registration. Without this
    // step two callbacks of one subject and priority would count as the same key.
    return compare(uintptr_t(a->callback), uintptr_t(b->callback));
}

// A tree with its pools. Walks go from key to key, so the tree may change between two steps.
template <typename Record> class record_tree {
public:
    using key_t = decltype(Record::key);

    // A failure leaves whatever was already allocated in the members, so the caller must run
    // destroy; sys_notifier_init does so through its rollback.
    sys_err_t create(u32 capacity, sys_avl_compare_t order)
    {
        tree_ = sys_alloc<sys_avl_tree_t>(SYS_COMP_NOTIF);
        nodes_ = sys_alloc<sys_avl_node_t>(SYS_COMP_NOTIF, capacity);
        records_ = sys_alloc<Record>(SYS_COMP_NOTIF, capacity);
        if (!tree_ || !nodes_ || !records_) {
            NT_DBG(SYS_DBG_ERROR, "Allocate memory failed.");
            return SYS_ERR_FAILED;
        }

        SYS_ERR_HDL(
            sys_avl_tree_create(SYS_COMP_NOTIF, tree_, nodes_, records_, capacity, sizeof(Record), sizeof(key_t)));
        return sys_avl_tree_compFunc_set(tree_, order);
    }

    void destroy()
    {
        sys_free(SYS_COMP_NOTIF, records_);
        sys_free(SYS_COMP_NOTIF, nodes_);
        sys_free(SYS_COMP_NOTIF, tree_);
        *this = {};
    }

    bool insert(const Record &record) { return !sys_avl_tree_insertEntry(tree_, &record); }
    bool remove(const key_t &key) { return sys_avl_tree_deleteEntry(tree_, &key); }
    const Record *find(const key_t &key) const { return search(key, SYS_AVL_EQUAL); }

    // Moves the key on to the next record and returns that record.
    const Record *advance(key_t &key) const
    {
        // The given key need not be in the tree, so a walk can start from before_observers and go
        // on after its current record was removed. At the end the key stays unchanged.
        const Record *record = search(key, SYS_AVL_NEXT);

        if (record)
            key = record->key;
        return record;
    }

    const Record *advance_in_subject(key_t &key) const
    {
        u32 subject = key.subject;
        const Record *record = advance(key);

        // After the last observer of a subject the key may already have moved into the next one,
        // for example from PORT to SYSTEM. Comparing with the saved subject ends the walk there.
        return key.subject == subject ? record : nullptr;
    }

private:
    const Record *search(const key_t &key, u32 mode) const
    {
        return static_cast<const Record *>(sys_avl_tree_searchEntry(tree_, &key, mode));
    }

    sys_avl_tree_t *tree_;
    sys_avl_node_t *nodes_;
    Record *records_;
};

record_tree<sys_nt_event_t> events; // never changes after the start
record_tree<sys_nt_observer_t> observers;
osapi_sem_t _ntGlbSem;
bool initialised;

// A dump that fails reads as an empty file.
template <int (*Dump)(seq_file *)> int _sys_notifier_seq_show(seq_file *file)
{
    Dump(file);
    return 0;
}

constexpr os_proc_entry proc_entries[] = {
    sys_proc_file("nt.event", _sys_notifier_seq_show<sys_notifier_event_dump>),
    sys_proc_file("nt.observer", _sys_notifier_seq_show<sys_notifier_observer_dump>),
};

sys_err_t _sys_notifier_lock()
{
    if (!_ntGlbSem) {
        NT_DBG(SYS_DBG_ERROR, "Invalid semaphore");
        return SYS_ERR_FAILED;
    }
    if (osapi_sem_take_track(SYS_COMP_NOTIF, _ntGlbSem, OSAPI_WAIT_FOREVER, __FILE_NAME__, __LINE__) != 0) {
        NT_DBG(SYS_DBG_ERROR, "Take semaphore failed.");
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

sys_err_t _sys_notifier_unlock()
{
    if (osapi_sem_give_track(SYS_COMP_NOTIF, _ntGlbSem, __FILE_NAME__, __LINE__) != 0) {
        NT_DBG(SYS_DBG_ERROR, "Give semaphore failed.");
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

// If the lock cannot be taken, the work does not run. An error of the work wins over one of the
// unlocking.
template <typename Work> sys_err_t _sys_notifier_locked(Work work)
{
    if (sys_err_t err = _sys_notifier_lock())
        return err;

    sys_err_t result = work();
    sys_err_t unlocked = _sys_notifier_unlock();
    return result ? result : unlocked;
}

void _sys_notifier_release()
{
    // Closing the flag first turns new calls back before the trees they would search are freed. A
    // failed start also ends here, perhaps with the semaphore still null.
    sys_publish(initialised, false);
    events.destroy();
    observers.destroy();
    if (osapi_sem_t sem = sys_exchange(_ntGlbSem, nullptr))
        osapi_sem_destroy_track(SYS_COMP_NOTIF, sem, __FILE_NAME__, __LINE__);
}

sys_err_t _sys_notifier_event_register()
{
    for (const auto &known : known_events) {
        sys_nt_event_t record{{known.subject, known.event}, {}, known.initiator};

        sys_text_copy(record.name, known.name);
        if (!events.insert(record)) {
            NT_DBG(SYS_DBG_ERROR, "Register notifier subject %d event %d failed.", known.subject, known.event);
            return SYS_ERR_FAILED;
        }
    }
    return SYS_ERR_OK;
}

sys_err_t _sys_notifier_observer_add(const char *name, const observer_key_t &key, u32 eventMask)
{
    sys_nt_observer_t record{key, eventMask, {}};

    sys_text_copy(record.name, name);
    if (!observers.insert(record)) {
        NT_DBG(SYS_DBG_ERROR, "Register observer subject %d pri %d mask 0x%x failed.", key.subject, key.priority,
               eventMask);
        return SYS_ERR_FAILED;
    }
    NT_DBG(SYS_DBG_INFO, "%s register subject %u %s cb 0x%p for event mask 0x%x", name, key.subject,
           subject_names[key.subject], reinterpret_cast<void *>(key.callback), eventMask);
    return SYS_ERR_OK;
}

sys_err_t _sys_notifier_observer_remove(const char *name, u32 subject, sys_nt_cb_t callback)
{
    // The same callback may be registered at several priorities, so the walk covers the whole
    // subject and removes every match. Finding none is a success too.
    for (observer_key_t key = before_observers(subject); observers.advance_in_subject(key);) {
        if (key.callback != callback)
            continue;

        if (!observers.remove(key)) {
            NT_DBG(SYS_DBG_ERROR, "Delete entry from database failed. (subject %d cb 0x%x pri %d)", subject,
                   os_pointer_hash(reinterpret_cast<void *>(callback)), key.priority);
            return SYS_ERR_FAILED;
        }
        NT_DBG(SYS_DBG_INFO, "%s unregister notifier subject %u %s callback 0x%p", name, subject,
               subject_names[subject], reinterpret_cast<void *>(callback));
    }
    return SYS_ERR_OK;
}

// Replays the state of an initiator event to a new observer. The link change is the only such event.
sys_err_t _sys_notifier_observer_initiator(u32 subject, u32 eventMask, sys_nt_cb_t callback)
{
    if (subject != SYS_NT_PORT || !(eventMask & SYS_NT_PORT_LINK_CHG))
        return SYS_ERR_OK;

    for (u32 lport : logic_ports()) {
        sys_nt_port_data_t data{lport, SYS_LINK_DOWN};

        SYS_ERR_CHK(kel_port_linkStatus_get(lport, &data.value));
        callback(SYS_NT_PORT_LINK_CHG, &data);
    }
    return SYS_ERR_OK;
}

// Prints a title and then the lines of a tree.
template <typename Lines> int _sys_notifier_dump(seq_file *file, const char *title, Lines lines)
{
    // Tested before the lock, because without a finished start there may be no semaphore; the file
    // then reads as empty and no error is logged.
    if (!sys_read_published(initialised))
        return SYS_ERR_OK;

    return _sys_notifier_locked([&] {
        os_seq_printf(file, "%s%s", title, RULE);
        lines();
        return SYS_ERR_OK;
    });
}

} // namespace

sys_err_t sys_notifier_init()
{
    if (sys_read_published(initialised))
        return SYS_ERR_OK;

    sys_dbg_component_start(SYS_COMP_NOTIF);

    sys_scope_exit rollback(_sys_notifier_release);
    if (sys_err_t err = events.create(MAX_EVENTS, _sys_notifier_event_cmp))
        return err;
    if (sys_err_t err = observers.create(MAX_OBSERVERS, _sys_notifier_observer_cmp))
        return err;

    _ntGlbSem = osapi_sem_create_track(SYS_COMP_NOTIF, "_ntGlbSem", 1, __FILE_NAME__, __LINE__);
    if (!_ntGlbSem) {
        NT_DBG(SYS_DBG_ERROR, "Create semaphore failed.");
        return SYS_ERR_FAILED;
    }
    SYS_ERR_HDL(_sys_notifier_locked(_sys_notifier_event_register));
    rollback.dismiss();

    sys_at_release<_sys_notifier_release>();
    sys_proc_create(proc_entries);
    // Published last, so that whoever sees true also finds both trees, the event records and the
    // semaphore in place.
    sys_publish(initialised, true);
    return SYS_ERR_OK;
}

sys_err_t sys_notifier_observer_register(const char *name, u32 subject, u32 eventMask, sys_nt_cb_t callback,
                                         u32 priority)
{
    SYS_PARAM_CHK(subject >= SYS_NT_SUBJECT_END, SYS_ERR_INPUT);
    SYS_PARAM_CHK(priority >= SYS_NT_PRI_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(callback);
    SYS_PARAM_CHK(!sys_read_published(initialised), SYS_ERR_FAILED);

    observer_key_t key{subject, priority, callback};
    if (sys_err_t err = _sys_notifier_locked([&] { return _sys_notifier_observer_add(name, key, eventMask); }))
        return err;

    // Comes after the insertion, so a link change raised during the replay still reaches the
    // callback, and after the unlocking, because the callback may take the semaphore itself. The
    // registration stands even if the replay stops early.
    _sys_notifier_observer_initiator(subject, eventMask, callback);
    return SYS_ERR_OK;
}

sys_err_t sys_notifier_observer_unregister(const char *name, u32 subject, sys_nt_cb_t callback)
{
    SYS_PARAM_CHK(subject >= SYS_NT_SUBJECT_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(callback);
    SYS_PARAM_CHK(!sys_read_published(initialised), SYS_ERR_FAILED);

    return _sys_notifier_locked([&] { return _sys_notifier_observer_remove(name, subject, callback); });
}

sys_err_t sys_notifier_event_dispatcher(u32 subject, u32 event, void *data)
{
    SYS_PARAM_CHK(subject >= SYS_NT_SUBJECT_END, SYS_ERR_INPUT);
    // No mask shares a bit with 0, so such an event could never reach an observer.
    SYS_PARAM_CHK(event == 0, SYS_ERR_INPUT);
    SYS_PARAM_CHK(!sys_read_published(initialised), SYS_ERR_FAILED);

    if (sys_err_t err = _sys_notifier_lock())
        return err;

    // Needed only for the log lines: a combination of bits such as 0x3 may have no record and
    // still reaches masks 0x1 and 0x2. The pointer outlives the unlocking below because the event
    // tree no longer changes.
    const sys_nt_event_t *known = events.find({subject, event});
    observer_key_t key = before_observers(subject);
    bool delivered = false;

    // Each step searches afresh from the key, so changes made by a callback count: a new observer
    // that sorts after the current key is still called, one that sorts before it is not.
    while (const sys_nt_observer_t *observer = observers.advance_in_subject(key)) {
        if (!(observer->eventMask & event))
            continue;
        if (known)
            NT_DBG(SYS_DBG_INFO, "subject %s dispatch event %s to %s", subject_names[subject], known->name,
                   observer->name);

        // A callback may dispatch, register or unregister, which would wait forever on a semaphore
        // this thread still holds. Once it is released the observer record may be gone, so the
        // call below uses the callback in the copied key.
        if (sys_err_t err = _sys_notifier_unlock())
            return err;
        key.callback(event, data);
        delivered = true;
        if (sys_err_t err = _sys_notifier_lock())
            return err;
    }

    if (!delivered && known)
        NT_DBG(SYS_DBG_WARNING, "No subject %s event %s observer exist", subject_names[subject], known->name);
    else if (!delivered)
        NT_DBG(SYS_DBG_ERROR, "No subject %s event UNKNOWN (%d) observer exist", subject_names[subject], event);
    return _sys_notifier_unlock();
}

int sys_notifier_event_dump(seq_file *file)
{
    return _sys_notifier_dump(file, "\nSystem Notifier Events\n", [&] {
        for (event_key_t key{}; const sys_nt_event_t *record = events.advance(key);)
            os_seq_printf(file, "Subject %s Event 0x%x (%s)\n", subject_names[key.subject], key.event, record->name);
    });
}

int sys_notifier_observer_dump(seq_file *file)
{
    // Anyone may read the file, so it shows no kernel address.
    return _sys_notifier_dump(file, "\nSystem Notifier Observers\n", [&] {
        // Uses advance and not advance_in_subject, so the walk crosses from subject to subject
        // until the tree ends.
        for (observer_key_t key = before_observers(0); const sys_nt_observer_t *record = observers.advance(key);)
            os_seq_printf(file, "Subject %s Callback 0x%x Pri %d Mask 0x%x [%s]\n", subject_names[key.subject],
                          os_pointer_hash(reinterpret_cast<void *>(key.callback)), key.priority, record->eventMask,
                          record->name);
    });
}
