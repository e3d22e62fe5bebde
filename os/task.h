// Memory, threads, sleeping locks and timers: what the stand-in for the osapi module is made of.
// The switch driver itself goes through osapi.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

// Any context; never sleeps. Null without memory.
void *os_alloc(size_t size);
void os_free(void *memory);

// The same for callers that may sleep; freed with os_free, also only where sleeping is allowed.
void *os_alloc_large(size_t size);

struct os_thread;

// The name is copied. The body may return at any time; the thread must still be stopped.
struct os_thread *os_thread_create(const char *name, void (*body)(void *), void *argument);
// Asks the thread to stop, cuts its sleeps and event waits short, and waits for its body to return.
void os_thread_stop(struct os_thread *thread);
bool os_thread_should_stop(void);
// Tells threads and processes apart.
const void *os_task_id(void);

void os_sleep_us(uint64_t microseconds);
void os_busy_wait_ms(uint32_t milliseconds);

// Not recursive. Each mutex is its own class for lock debugging; the name must outlive it.
struct os_mutex;

struct os_mutex *os_mutex_create(const char *name);
void os_mutex_destroy(struct os_mutex *mutex);
void os_mutex_lock(struct os_mutex *mutex);
void os_mutex_unlock(struct os_mutex *mutex);

// A wake-up is remembered until a wait consumes it; several before one wait count as one.
struct os_event;

struct os_event *os_event_create(void);
void os_event_destroy(struct os_event *event);
// False when the calling thread is asked to stop.
bool os_event_wait(struct os_event *event);
// Any context.
void os_event_signal(struct os_event *event);

// One-shot. The callback runs in soft-interrupt context and may start its timer again.
struct os_timer;

struct os_timer *os_timer_create(void (*callback)(void *), void *argument);
// Waits for a running callback to return.
void os_timer_destroy(struct os_timer *timer);
// Any context. A pending expiry is moved.
void os_timer_start(struct os_timer *timer, uint32_t milliseconds);

OS_END_DECLS
