// The stand-in for the OS abstraction module. Everything it hands out is a tracked allocation.
#include "siblings/osapi.h"

#include <cstring>

#include "os/clock.h"
#include "os/task.h"
#include "sim/sim.h"

namespace {

constexpr i32 FAILED = -1;
// Marks a header as live; track_free refuses memory without it.
constexpr u32 TRACK_MAGIC = 0x7472616B;

// In front of each allocation. It copies the file name, since the owner may be unloaded before a leak is reported.
struct alignas(16) track_t {
    track_t *previous;
    track_t *next;
    const char *kind;
    u32 component;
    u32 line;
    char file[28];
    u32 magic;
};

// Serves both mutexes and semaphores. Only the holder changes depth and owner, so the mutex guards
// them, but owner is also read without it.
struct lock_t {
    os_mutex *mutex;
    const void *owner;
    u32 depth;
    u32 takers; // inside lock_take
    char name[40];
};

// Head of a ring that points to itself when empty, so linking and unlinking have no null cases.
// The list and its count are guarded by sim_leaf_lock.
track_t tracked = {&tracked, &tracked};
u32 tracked_count;

void *track_alloc(const char *kind, u32 component, u32 size, const char *file, u32 line)
{
    // Keeps the sum below from wrapping where size_t has 32 bits: with a header of 64 bytes, a
    // size of 0xFFFFFFF0 would give a total of 48.
    if (size > ~0u - sizeof(track_t))
        return nullptr;

    size_t total = sizeof(track_t) + size;
    auto *track = static_cast<track_t *>(size <= OSAPI_ATOMIC_ALLOC_MAX ? os_alloc(total) : os_alloc_large(total));
    if (!track)
        return nullptr;

    *track = {.next = &tracked, .kind = kind, .component = component, .line = line, .magic = TRACK_MAGIC};
    // The assignment above has zeroed the array and at most 27 characters are copied, so the name
    // stays terminated.
    memcpy(track->file, file, strnlen(file, sizeof(track->file) - 1));

    // The header is complete before it is linked, so a report that walks the list finds no
    // half-filled entry. New ones go to the tail, and leaks are listed oldest first.
    os_spin_guard guard(sim_leaf_lock);
    track->previous = tracked.previous;
    track->previous->next = tracked.previous = track;
    tracked_count++;
    // The caller gets the memory right behind the header. The header's size is a multiple of 16,
    // so it keeps a 16-byte alignment of the block.
    return track + 1;
}

// Takes only what track_alloc returned, as it reads the header in front of it. Without the mark
// nothing is freed; a wrong component is complained about, but the memory is freed all the same.
void track_free(u32 component, void *memory, const char *file, u32 line)
{
    track_t *track = static_cast<track_t *>(memory) - 1;

    if (track->magic != TRACK_MAGIC)
        return sim_complain("%s:%u frees what is not allocated", file, line);
    if (track->component != component)
        sim_complain("%s:%u frees for component %u what component %u holds", file, line, component, track->component);

    {
        os_spin_guard guard(sim_leaf_lock);
        track->previous->next = track->next;
        track->next->previous = track->previous;
        tracked_count--;
    }
    track->magic = 0;
    os_free(track);
}

// Allocates a handle and has `fill` create what it stands for.
template <typename Handle, typename Fill>
Handle *handle_create(const char *kind, u32 component, const char *file, u32 line, Fill fill)
{
    void *memory = track_alloc(kind, component, sizeof(Handle), file, line);
    if (!memory)
        return nullptr;

    // Cleared here because track_alloc fills in only the header, and a lock must start without
    // owner, depth and takers.
    auto *handle = static_cast<Handle *>(memset(memory, 0, sizeof(Handle)));
    if (fill(*handle))
        return handle;

    // The handle has nothing behind it, so it is given back and does not count as a leak.
    track_free(component, handle, file, line);
    return nullptr;
}

// The mutex is given the name's copy inside the lock, which lives as long as the mutex does.
// sim_lock_takers_ret finds locks by the kind given here, so the two must agree.
template <typename Lock> Lock *lock_create(u32 component, const char *name, const char *file, u32 line)
{
    return handle_create<Lock>("lock", component, file, line, [&](lock_t &lock) {
        os_snprintf(lock.name, sizeof(lock.name), "%s", name);
        return lock.mutex = os_mutex_create(lock.name);
    });
}

void lock_destroy(u32 component, lock_t *lock, const char *file, u32 line)
{
    if (!lock)
        return;
    // The lock is left in place, since its holder still has to give it, and so it stays in the
    // count of resources.
    if (lock->depth > 0)
        return sim_complain("%s:%u destroys %s while it is held", file, line, lock->name);

    os_mutex_destroy(lock->mutex);
    track_free(component, lock, file, line);
}

// Can be read without the mutex: a task's own id is written and removed by that task alone, so
// whatever other tasks do, the answer for the caller is right.
bool lock_is_mine(const lock_t *lock)
{
    return __atomic_load_n(&lock->owner, __ATOMIC_RELAXED) == os_task_id();
}

// A recursive take by the owner only raises the depth. With recursive false, a second take by the
// same task waits on the mutex like anyone else's.
i32 lock_take(lock_t *lock, bool recursive)
{
    if (!lock)
        return FAILED;

    if (!recursive || !lock_is_mine(lock)) {
        // Raised before the wait, so that a test can see through sim_lock_takers_ret that a task
        // has come to the lock.
        __atomic_add_fetch(&lock->takers, 1, __ATOMIC_RELAXED);
        os_mutex_lock(lock->mutex);
        __atomic_sub_fetch(&lock->takers, 1, __ATOMIC_RELAXED);
        __atomic_store_n(&lock->owner, os_task_id(), __ATOMIC_RELAXED);
    }
    lock->depth++;
    return 0;
}

// Only the task that took the lock can give it. After two takes of a mutex, the first give leaves
// depth 1 and the lock held; the second unlocks it.
i32 lock_give(lock_t *lock)
{
    if (!lock || !lock_is_mine(lock))
        return FAILED;

    if (--lock->depth == 0) {
        // Must come before the unlock; afterwards it could wipe out the id of the next owner.
        __atomic_store_n(&lock->owner, nullptr, __ATOMIC_RELAXED);
        os_mutex_unlock(lock->mutex);
    }
    return 0;
}

} // namespace

// Two types, so that a mutex cannot be passed for a semaphore. They add no members, and
// sim_lock_takers_ret relies on the lock_t lying at their start.
struct osapi_mutex : lock_t {};
struct osapi_sem : lock_t {};

struct osapi_thread {
    os_thread *thread;
};

struct osapi_event {
    os_event *event;
};

struct osapi_timer {
    os_timer *timer;
};

u32 sim_osapi_resources_ret()
{
    os_spin_guard guard(sim_leaf_lock);
    return tracked_count;
}

void sim_osapi_leaks_report()
{
    os_spin_guard guard(sim_leaf_lock);

    for (const track_t *track = tracked.next; track != &tracked; track = track->next)
        sim_complain("leaked %s of component %u from %s:%u", track->kind, track->component, track->file, track->line);
}

// Adds up all locks of that name. Names are stored cut to 39 characters, so a longer one finds
// nothing.
u32 sim_lock_takers_ret(const char *name)
{
    os_spin_guard guard(sim_leaf_lock);
    u32 takers = 0;

    for (const track_t *track = tracked.next; track != &tracked; track = track->next) {
        // Only an address so far; it is read as a lock once the kind has matched.
        const auto *lock = reinterpret_cast<const lock_t *>(track + 1);

        if (strcmp(track->kind, "lock") == 0 && strcmp(lock->name, name) == 0)
            takers += __atomic_load_n(&lock->takers, __ATOMIC_RELAXED);
    }
    return takers;
}

void *osapi_malloc_track(u32 component, u32 size, const char *file, u32 line)
{
    // An injected fault of whatever code comes out as a failed allocation.
    return sim_enter() ? nullptr : track_alloc("memory", component, size, file, line);
}

void osapi_free_track(u32 component, void *memory, const char *file, u32 line)
{
    if (memory)
        track_free(component, memory, file, line);
}

osapi_mutex_t osapi_mutex_create_track(u32 component, const char *name, const char *file, u32 line)
{
    return sim_enter() ? nullptr : lock_create<osapi_mutex>(component, name, file, line);
}

void osapi_mutex_destroy_track(u32 component, osapi_mutex_t mutex, const char *file, u32 line)
{
    lock_destroy(component, mutex, file, line);
}

i32 osapi_mutex_take_track(u32, osapi_mutex_t mutex, const char *, u32)
{
    // The fault is looked at first, so a take that is made to fail leaves the lock alone.
    return sim_enter() ? FAILED : lock_take(mutex, true);
}

// A give that is made to fail still frees the lock, so that the test can go on.
i32 osapi_mutex_give_track(u32, osapi_mutex_t mutex, const char *, u32)
{
    return lock_give(mutex) || sim_enter() ? FAILED : 0;
}

osapi_sem_t osapi_sem_create_track(u32 component, const char *name, u32 count, const char *file, u32 line)
{
    // A mutex stands behind the semaphore, so only a count of 1 can be had.
    return sim_enter() || count != 1 ? nullptr : lock_create<osapi_sem>(component, name, file, line);
}

void osapi_sem_destroy_track(u32 component, osapi_sem_t sem, const char *file, u32 line)
{
    lock_destroy(component, sem, file, line);
}

i32 osapi_sem_take_track(u32, osapi_sem_t sem, i32 timeout, const char *, u32)
{
    // A take with a time limit fails at once, without waiting.
    return sim_enter() || timeout != OSAPI_WAIT_FOREVER ? FAILED : lock_take(sem, false);
}

i32 osapi_sem_give_track(u32, osapi_sem_t sem, const char *, u32)
{
    return lock_give(sem) || sim_enter() ? FAILED : 0;
}

osapi_thread_t osapi_thread_create_track(u32 component, const char *name, u32, u32, void (*body)(void *),
                                         void *argument, const char *file, u32 line)
{
    if (sim_enter())
        return nullptr;
    return handle_create<osapi_thread>("thread", component, file, line,
                                       [&](auto &own) { return own.thread = os_thread_create(name, body, argument); });
}

void osapi_thread_destroy_track(u32 component, osapi_thread_t thread, const char *file, u32 line)
{
    if (thread) {
        // The thread is stopped before its handle is freed.
        os_thread_stop(thread->thread);
        track_free(component, thread, file, line);
    }
}

void osapi_thread_exit_track(u32, i32, const char *, u32)
{
    // The thread ends as its body returns, and is accounted for until it is destroyed.
}

bool osapi_thread_should_stop()
{
    return os_thread_should_stop();
}

// A null handle marks a timer that could not be created; the other timer calls test for it. An
// injected fault leaves the handle as it was.
i32 osapi_timer_init_track(u32 component, osapi_timer_t *timer, void (*callback)(void *), void *argument,
                           const char *file, u32 line)
{
    if (sim_enter())
        return FAILED;

    timer->handle = handle_create<osapi_timer>(
        "timer", component, file, line, [&](auto &own) { return own.timer = os_timer_create(callback, argument); });
    return timer->handle ? 0 : FAILED;
}

i32 osapi_timer_start_track(u32 component, osapi_timer_t *timer, u32 milliseconds, const char *file, u32 line)
{
    // The refresh does not count itself, so a start is counted once and under its own name.
    return sim_enter() ? FAILED : osapi_timer_refresh_track(component, timer, milliseconds, file, line);
}

i32 osapi_timer_refresh_track(u32, osapi_timer_t *timer, u32 milliseconds, const char *, u32)
{
    if (!timer->handle)
        return FAILED;

    os_timer_start(timer->handle->timer, milliseconds);
    return 0;
}

void osapi_timer_destroy_track(u32 component, osapi_timer_t *timer, const char *file, u32 line)
{
    if (timer->handle) {
        os_timer_destroy(timer->handle->timer);
        track_free(component, timer->handle, file, line);
        // Makes a second destroy do nothing and a later refresh fail.
        timer->handle = nullptr;
    }
}

i32 osapi_wait_module_create_track(u32 component, osapi_event_t *event, const char *file, u32 line)
{
    if (sim_enter())
        return FAILED;

    *event = handle_create<osapi_event>("event", component, file, line,
                                        [](auto &own) { return own.event = os_event_create(); });
    return *event ? 0 : FAILED;
}

void osapi_wait_module_destroy_track(u32 component, osapi_event_t event, const char *file, u32 line)
{
    if (event) {
        os_event_destroy(event->event);
        track_free(component, event, file, line);
    }
}

i32 osapi_wait_event_track(u32, osapi_event_t event, const char *, u32)
{
    // Fails for a null event and also when the wait itself reports false.
    return event && os_event_wait(event->event) ? 0 : FAILED;
}

i32 osapi_wake_up_track(u32, osapi_event_t event, const char *, u32)
{
    if (!event)
        return FAILED;

    os_event_signal(event->event);
    return 0;
}

void osapi_time_sleep(u32 seconds)
{
    // The product needs 64 bits: 5000 seconds are 5000000000 microseconds, more than a u32 holds.
    os_sleep_us(seconds * 1000000ull);
}

void osapi_time_usleep(u32 microseconds)
{
    os_sleep_us(microseconds);
}

void osapi_time_mdelay(u32 milliseconds)
{
    // Keeps the processor busy instead of sleeping, unlike the two calls above.
    os_busy_wait_ms(milliseconds);
}

void osapi_uptime_get(u32 *milliseconds)
{
    *milliseconds = os_uptime_ms();
}
