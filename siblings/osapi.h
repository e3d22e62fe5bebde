// The OS abstraction module: memory, threads, locks, timers and time.
//
// The component, file and line of the *_track calls only serve to account for resources.
// Calls that return an i32 give 0 for success. A null handle makes a call fail.
#pragma once

#include <tov/types.h>

using osapi_mutex_t = struct osapi_mutex *;
using osapi_sem_t = struct osapi_sem *;
using osapi_thread_t = struct osapi_thread *;
using osapi_event_t = struct osapi_event *;
using osal_isr_t = i32 (*)(void *argument);

struct osapi_timer_t {
    struct osapi_timer *handle;
    u32 reserved[6];
};
SYS_ASSERT_LAYOUT_32(sizeof(osapi_timer_t) == 28);

inline constexpr i32 OSAPI_WAIT_FOREVER = -1;
inline constexpr u32 OSAPI_STACK_SIZE = 32768;
inline constexpr u32 OSAPI_ATOMIC_ALLOC_MAX = 16384;

extern "C" {

// Up to OSAPI_ATOMIC_ALLOC_MAX bytes can be allocated and freed in any context.
void *osapi_malloc_track(u32 component, u32 size, const char *file, u32 line);
void osapi_free_track(u32 component, void *memory, const char *file, u32 line);

// Mutexes are recursive.
osapi_mutex_t osapi_mutex_create_track(u32 component, const char *name, const char *file, u32 line);
void osapi_mutex_destroy_track(u32 component, osapi_mutex_t mutex, const char *file, u32 line);
i32 osapi_mutex_take_track(u32 component, osapi_mutex_t mutex, const char *file, u32 line);
i32 osapi_mutex_give_track(u32 component, osapi_mutex_t mutex, const char *file, u32 line);

// Semaphores serve as plain locks: the count is 1, the taker waits for ever and is the one to give.
osapi_sem_t osapi_sem_create_track(u32 component, const char *name, u32 count, const char *file, u32 line);
void osapi_sem_destroy_track(u32 component, osapi_sem_t sem, const char *file, u32 line);
i32 osapi_sem_take_track(u32 component, osapi_sem_t sem, i32 timeout, const char *file, u32 line);
i32 osapi_sem_give_track(u32 component, osapi_sem_t sem, const char *file, u32 line);

osapi_thread_t osapi_thread_create_track(u32 component, const char *name, u32 stack, u32 priority, void (*body)(void *),
                                         void *argument, const char *file, u32 line);
// Asks the thread to stop, cuts its sleeps and event waits short, and waits for its body to return.
void osapi_thread_destroy_track(u32 component, osapi_thread_t thread, const char *file, u32 line);
// A body's last call.
void osapi_thread_exit_track(u32 component, i32 result, const char *file, u32 line);
bool osapi_thread_should_stop();

// One-shot timers. The callback runs in atomic context and may refresh its timer.
i32 osapi_timer_init_track(u32 component, osapi_timer_t *timer, void (*callback)(void *), void *argument,
                           const char *file, u32 line);
i32 osapi_timer_start_track(u32 component, osapi_timer_t *timer, u32 milliseconds, const char *file, u32 line);
i32 osapi_timer_refresh_track(u32 component, osapi_timer_t *timer, u32 milliseconds, const char *file, u32 line);
// Waits for a running callback to return.
void osapi_timer_destroy_track(u32 component, osapi_timer_t *timer, const char *file, u32 line);

// A wake-up, which may come from atomic context, is kept until a wait consumes it.
i32 osapi_wait_module_create_track(u32 component, osapi_event_t *event, const char *file, u32 line);
void osapi_wait_module_destroy_track(u32 component, osapi_event_t event, const char *file, u32 line);
i32 osapi_wait_event_track(u32 component, osapi_event_t event, const char *file, u32 line);
i32 osapi_wake_up_track(u32 component, osapi_event_t event, const char *file, u32 line);

// The handler runs in interrupt context.
i32 osal_isr_register(u32 irq, osal_isr_t handler, void *argument);
void osal_isr_unregister(u32 irq);

void osapi_time_sleep(u32 seconds);
void osapi_time_usleep(u32 microseconds);
void osapi_time_mdelay(u32 milliseconds); // busy wait
void osapi_uptime_get(u32 *milliseconds);
}
