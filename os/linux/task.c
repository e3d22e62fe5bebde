/*
 * Gives portable code memory, threads, sleeps, mutexes, events and timers. Threads end by
 * cooperation: os_thread_stop raises a flag and waits, and os_sleep_us and os_event_wait return
 * early once it is up, so that the body can check it and leave. The create functions return null
 * when memory runs out; the matching stop or destroy frees the object, which must no longer be in
 * use.
 */
#include <linux/delay.h>
#include <linux/hrtimer.h>
#include <linux/kthread.h>
#include <linux/mutex.h>
#include <linux/sched/task.h>
#include <linux/slab.h>
#include <linux/timer.h>
#include <linux/wait.h>

#include "os/task.h"

struct os_thread {
    struct task_struct *task;
    void (*body)(void *);
    void *argument;
};

struct os_mutex {
    struct mutex mutex;
    struct lock_class_key key;
};

struct os_event {
    wait_queue_head_t waiters;
    atomic_t signalled;
};

struct os_timer {
    struct timer_list timer;
    void (*callback)(void *);
    void *argument;
};

void *os_alloc(size_t size)
{
    // Does not sleep, so it can be called under a spinlock.
    return kmalloc(size, GFP_ATOMIC | __GFP_NOWARN);
}

void *os_alloc_large(size_t size)
{
    // May sleep, and can fall back to memory that is not physically contiguous; os_free takes both
    // kinds.
    return kvmalloc(size, GFP_KERNEL | __GFP_NOWARN);
}

void os_free(void *memory)
{
    kvfree(memory);
}

static int thread_run(void *data)
{
    struct os_thread *thread = data;

    thread->body(thread->argument);
    return 0;
}

struct os_thread *os_thread_create(const char *name, void (*body)(void *), void *argument)
{
    struct os_thread *thread = kmalloc(sizeof(*thread), GFP_KERNEL);

    if (!thread)
        return NULL;

    thread->body = body;
    thread->argument = argument;
    thread->task = kthread_create(thread_run, thread, "%s", name);
    if (IS_ERR(thread->task)) {
        kfree(thread);
        return NULL;
    }

    // The reference lets the body return before the thread is stopped.
    wake_up_process(get_task_struct(thread->task));
    return thread;
}

void os_thread_stop(struct os_thread *thread)
{
    // Returns once the thread has ended; one stopped before it first ran never enters its body.
    // The record is freed last because thread_run reads it.
    kthread_stop(thread->task);
    put_task_struct(thread->task);
    kfree(thread);
}

bool os_thread_should_stop(void)
{
    // kthread_should_stop reads data that only kernel threads have, so a user process gets false
    // without asking it.
    return (current->flags & PF_KTHREAD) && kthread_should_stop();
}

const void *os_task_id(void)
{
    return current;
}

void os_sleep_us(uint64_t microseconds)
{
    // An absolute end: a sleep of 500 us that is woken after 200 goes back for the remaining 300.
    ktime_t end = ktime_add_us(ktime_get(), microseconds);

    might_sleep();
    do {
        // Set before the stop check, so that a wake-up between the check and the sleep is not
        // lost.
        set_current_state(TASK_IDLE);
    } while (!os_thread_should_stop() && schedule_hrtimeout(&end, HRTIMER_MODE_ABS));
    __set_current_state(TASK_RUNNING);
}

void os_busy_wait_ms(uint32_t milliseconds)
{
    mdelay(milliseconds);
}

struct os_mutex *os_mutex_create(const char *name)
{
    struct os_mutex *mutex = kzalloc(sizeof(*mutex), GFP_KERNEL);

    if (mutex) {
        lockdep_register_key(&mutex->key);
        __mutex_init(&mutex->mutex, name, &mutex->key);
    }
    return mutex;
}

void os_mutex_destroy(struct os_mutex *mutex)
{
    mutex_destroy(&mutex->mutex);
    lockdep_unregister_key(&mutex->key);
    kfree(mutex);
}

void os_mutex_lock(struct os_mutex *mutex)
{
    mutex_lock(&mutex->mutex);
}

void os_mutex_unlock(struct os_mutex *mutex)
{
    mutex_unlock(&mutex->mutex);
}

struct os_event *os_event_create(void)
{
    struct os_event *event = kzalloc(sizeof(*event), GFP_KERNEL);

    if (event)
        init_waitqueue_head(&event->waiters);
    return event;
}

void os_event_destroy(struct os_event *event)
{
    kfree(event);
}

bool os_event_wait(struct os_event *event)
{
    // The exchange clears the signal as it takes it, so two signals before a wait count as one,
    // and a single waiter gets it. A stop is checked first and leaves the signal in place.
    wait_event_idle(event->waiters, os_thread_should_stop() || atomic_xchg(&event->signalled, 0));
    return !os_thread_should_stop();
}

void os_event_signal(struct os_event *event)
{
    // Set before the wake-up, or the waiter could find nothing and sleep on.
    atomic_set_release(&event->signalled, 1);
    wake_up(&event->waiters);
}

static void timer_expire(struct timer_list *expired)
{
    struct os_timer *timer = from_timer(timer, expired, timer);

    // Runs in soft-interrupt context, so the callback must not sleep.
    timer->callback(timer->argument);
}

struct os_timer *os_timer_create(void (*callback)(void *), void *argument)
{
    struct os_timer *timer = kzalloc(sizeof(*timer), GFP_KERNEL);

    if (timer) {
        timer->callback = callback;
        timer->argument = argument;
        timer_setup(&timer->timer, timer_expire, 0);
    }
    return timer;
}

void os_timer_destroy(struct os_timer *timer)
{
    // Waits for a running callback, so it must not be called from that callback or under a lock
    // that the callback takes.
    del_timer_sync(&timer->timer);
    kfree(timer);
}

void os_timer_start(struct os_timer *timer, uint32_t milliseconds)
{
    // Starting a pending timer again moves its expiry; it still fires once.
    mod_timer(&timer->timer, jiffies + msecs_to_jiffies(milliseconds));
}
