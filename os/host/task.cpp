// Threads, sleeping locks and timers on the virtual clock.
#include "os/task.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "os/clock.h"
#include "os/host/private.h"

using namespace os_host;
using std::chrono::microseconds;

namespace {
constexpr uint64_t NEVER = UINT64_MAX;
constexpr uint64_t US_PER_MS = 1000, US_PER_SECOND = 1000000, MS_PER_SECOND = 1000;
} // namespace

struct os_thread {
    enum State { RUNNING, READY, BLOCKED, DONE };

    std::string name;
    State state = RUNNING;
    uint64_t deadline = NEVER;
    bool settling = false; // goes last among those whose deadline has come
    std::atomic<bool> stop = false;
    os_thread *joiner = nullptr;
    std::condition_variable turn;
    std::thread native;
};

struct os_mutex {
    LockClass order;
    std::atomic<bool> locked = false;
    std::atomic<unsigned> contenders = 0;
    std::vector<os_thread *> waiters;
};

struct os_event {
    bool signalled = false;
    std::vector<os_thread *> waiters;
};

struct os_timer {
    void (*callback)(void *);
    void *argument;
    uint64_t expiry = NEVER;
    os_thread *thread = nullptr;
};

namespace {

using Lock = std::unique_lock<std::mutex>;

std::mutex scheduler; // guards all of the below, and the plain members of the records above
os_thread main_thread{.name = "main"};
std::vector<os_thread *> threads{&main_thread};
std::deque<os_thread *> ready;
size_t running = 1;
size_t processors = 1;

std::atomic<uint64_t> now = 0;
std::atomic<uint64_t> boot_time = 1767225600 * US_PER_SECOND; // 2026-01-01 00:00 UTC
thread_local os_thread *current = &main_thread;

uint64_t clock_us()
{
    return now.load(std::memory_order_relaxed);
}

void make_ready(os_thread *thread)
{
    if (thread->state == os_thread::BLOCKED) {
        thread->state = os_thread::READY;
        ready.push_back(thread);
    }
}

bool wake_due(bool settling)
{
    for (os_thread *thread : threads)
        if (thread->deadline <= clock_us() && thread->settling == settling)
            make_ready(thread);
    return !ready.empty();
}

void jump_to_next_deadline()
{
    uint64_t next = NEVER;

    for (os_thread *thread : threads)
        if (thread->state == os_thread::BLOCKED)
            next = std::min(next, thread->deadline);
    if (next == NEVER)
        panic("deadlock: every thread waits for another");

    now.store(std::max(next, clock_us()), std::memory_order_relaxed);
    if (!wake_due(false))
        wake_due(true);
}

void dispatch()
{
    if (running == 0 && ready.empty())
        jump_to_next_deadline();

    for (; running < processors && !ready.empty(); ready.pop_front(), running++) {
        ready.front()->state = os_thread::RUNNING;
        ready.front()->turn.notify_one();
    }
}

void wait_for_turn(Lock &lock)
{
    current->turn.wait(lock, [] { return current->state == os_thread::RUNNING; });
}

// May return early; callers test their condition again.
void block(Lock &lock, uint64_t deadline = NEVER, bool settling = false)
{
    current->state = os_thread::BLOCKED;
    current->deadline = deadline;
    current->settling = settling;
    running--;
    dispatch();
    wait_for_turn(lock);
}

void block_among(Lock &lock, std::vector<os_thread *> &waiters)
{
    waiters.push_back(current);
    block(lock);
    std::erase(waiters, current);
}

void wake(std::span<os_thread *const> waiters)
{
    std::ranges::for_each(waiters, make_ready);
    dispatch();
}

void wake(os_thread *thread)
{
    wake({&thread, 1});
}

os_thread *spawn(const char *name, std::function<void()> body)
{
    auto *thread = new os_thread{.name = name, .state = os_thread::BLOCKED};
    Lock lock(scheduler);

    threads.push_back(thread);
    thread->native = std::thread([thread, body = std::move(body)] {
        current = thread;
        Lock own(scheduler);
        wait_for_turn(own);
        own.unlock();

        body();

        own.lock();
        thread->state = os_thread::DONE;
        running--;
        if (thread->joiner)
            make_ready(thread->joiner);
        dispatch();
    });
    wake(thread);
    return thread;
}

void join(os_thread *thread)
{
    Lock lock(scheduler);

    thread->joiner = current;
    while (thread->state != os_thread::DONE)
        block(lock);
    std::erase(threads, thread);
    lock.unlock();

    thread->native.join();
    delete thread;
}

void sleep_until(uint64_t deadline, bool stoppable)
{
    Lock lock(scheduler);

    while (clock_us() < deadline && !(stoppable && current->stop))
        block(lock, deadline);
}

void run_timer(os_timer *timer)
{
    Lock lock(scheduler);

    while (!current->stop) {
        if (timer->expiry > clock_us()) {
            block(lock, timer->expiry);
            continue;
        }
        timer->expiry = NEVER;
        lock.unlock();
        {
            AtomicContext atomic;
            timer->callback(timer->argument);
        }
        lock.lock();
    }
}

void set_processors(size_t count)
{
    Lock lock(scheduler);

    processors = count;
    dispatch();
}

} // namespace

void os_host::advance(microseconds time)
{
    uint64_t deadline = clock_us() + time.count();
    Lock lock(scheduler);

    do
        block(lock, deadline, true);
    while (clock_us() < deadline);
}

void os_host::settle()
{
    advance({});
}

void os_host::tick(microseconds time)
{
    Lock lock(scheduler);

    now.fetch_add(time.count(), std::memory_order_relaxed);
    wake_due(false);
    dispatch();
}

void os_host::run_in_parallel(std::vector<std::function<void()>> bodies)
{
    std::vector<os_thread *> workers;

    for (auto &body : bodies)
        workers.push_back(spawn("worker", std::move(body)));
    set_processors(SIZE_MAX);
    std::ranges::for_each(workers, join);
    set_processors(1);
    settle();
}

microseconds os_host::uptime()
{
    return microseconds(clock_us());
}

void os_host::set_time_of_day(uint32_t seconds)
{
    boot_time = seconds * US_PER_SECOND - clock_us();
}

std::vector<std::string> os_host::thread_names()
{
    Lock lock(scheduler);
    std::vector<std::string> names;

    for (const os_thread *thread : std::span(threads).subspan(1))
        names.push_back(thread->name);
    return names;
}

void InUse::wait_until_idle() const
{
    might_sleep("waiting for an operation to end");
    while (__atomic_load_n(&users_, __ATOMIC_ACQUIRE))
        sleep_until(clock_us() + US_PER_MS, false);
}

uint32_t os_jiffies()
{
    return uint32_t(clock_us() / (US_PER_SECOND / OS_HZ));
}

uint32_t os_uptime_ms()
{
    return uint32_t(clock_us() / US_PER_MS);
}

uint32_t os_uptime_coarse_ms()
{
    return os_jiffies() * (MS_PER_SECOND / OS_HZ);
}

uint32_t os_uptime_us()
{
    return uint32_t(clock_us());
}

uint32_t os_time_of_day(uint32_t *microseconds)
{
    uint64_t time = boot_time.load(std::memory_order_relaxed) + clock_us();

    if (microseconds)
        *microseconds = time % US_PER_SECOND;
    return uint32_t(time / US_PER_SECOND);
}

void *os_alloc(size_t size)
{
    return std::malloc(size);
}

void *os_alloc_large(size_t size)
{
    might_sleep("a large allocation");
    return std::malloc(size);
}

void os_free(void *memory)
{
    std::free(memory);
}

os_thread *os_thread_create(const char *name, void (*body)(void *), void *argument)
{
    might_sleep("creating a thread");
    return spawn(name, [=] { body(argument); });
}

void os_thread_stop(os_thread *thread)
{
    might_sleep("stopping a thread");
    {
        Lock lock(scheduler);
        thread->stop = true;
        wake(thread);
    }
    join(thread);
}

bool os_thread_should_stop()
{
    return current->stop;
}

const void *os_task_id()
{
    return current;
}

void os_sleep_us(uint64_t microseconds)
{
    might_sleep("a sleep");
    sleep_until(clock_us() + microseconds, true);
}

void os_busy_wait_ms(uint32_t milliseconds)
{
    sleep_until(clock_us() + milliseconds * US_PER_MS, false);
}

os_mutex *os_mutex_create(const char *name)
{
    return new os_mutex{LockClass(name)};
}

void os_mutex_destroy(os_mutex *mutex)
{
    Lock lock(scheduler); // an unlock may still be waking the waiters
    delete mutex;
}

// Without contention the scheduler's lock stays out of it, or it would hide races from the thread sanitizer.
void os_mutex_lock(os_mutex *mutex)
{
    might_sleep("taking a mutex");
    mutex->order.acquire();
    if (!mutex->locked.exchange(true))
        return;

    Lock lock(scheduler);
    mutex->contenders++;
    while (mutex->locked.exchange(true))
        block_among(lock, mutex->waiters);
    mutex->contenders--;
}

void os_mutex_unlock(os_mutex *mutex)
{
    mutex->order.release();
    mutex->locked = false;
    if (mutex->contenders > 0) {
        Lock lock(scheduler);
        wake(mutex->waiters);
    }
}

os_event *os_event_create()
{
    return new os_event;
}

void os_event_destroy(os_event *event)
{
    delete event;
}

bool os_event_wait(os_event *event)
{
    might_sleep("waiting for an event");
    Lock lock(scheduler);

    while (!event->signalled && !current->stop)
        block_among(lock, event->waiters);
    event->signalled = false;
    return !current->stop;
}

void os_event_signal(os_event *event)
{
    Lock lock(scheduler);

    event->signalled = true;
    wake(event->waiters);
}

os_timer *os_timer_create(void (*callback)(void *), void *argument)
{
    auto *timer = new os_timer{callback, argument};

    timer->thread = spawn("timer", [timer] { run_timer(timer); });
    return timer;
}

void os_timer_destroy(os_timer *timer)
{
    os_thread_stop(timer->thread);
    delete timer;
}

void os_timer_start(os_timer *timer, uint32_t milliseconds)
{
    Lock lock(scheduler);

    timer->expiry = clock_us() + milliseconds * US_PER_MS;
    wake(timer->thread);
}
