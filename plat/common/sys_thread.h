// The features' threads and what paces them. All are static objects that end with the module.
#pragma once

#include "plat/common/sys_check.h"
#include "plat/common/sys_undo.h"
#include "siblings/osapi.h"

// A body loops on sys_sleep_ms() or on a wait(), and returns when that gives false.
class sys_thread {
public:
    constexpr sys_thread(sys_comp_t component, const char *name, u32 priority, void (*body)())
        : component_(component), name_(name), priority_(priority), body_(body)
    {
    }

    // Gives SYS_ERR_FAILED when no thread can be had. Starting a running thread does nothing.
    sys_err_t start(sys_site_t site = sys_site_t::here());
    // Waits for the body to return, so the caller must hold no lock that the body takes.
    void stop();
    bool running() const;

private:
    static void run(void *self);

    sys_comp_t component_;
    const char *name_;
    u32 priority_;
    void (*body_)();
    osapi_thread_t handle_ = nullptr;
    sys_undo_t undo_{};
};

// False when the calling thread is asked to stop; the sleep is then cut short.
bool sys_sleep_ms(u32 milliseconds);

// A wake-up for one thread. Several before one wait count as one.
class sys_event {
public:
    constexpr explicit sys_event(sys_comp_t component) : component_(component) {}

    sys_err_t create(sys_site_t site = sys_site_t::here());
    // Any context.
    void wake();
    // False when the calling thread is asked to stop.
    bool wait();
    // For a start that rolls back; otherwise the module's end does it.
    void destroy();

private:
    sys_comp_t component_;
    osapi_event_t handle_ = nullptr;
    sys_undo_t undo_{};
};

// A timer that wakes a thread once a period, however long the thread's work takes.
class sys_ticker {
public:
    constexpr sys_ticker(sys_comp_t component, u32 milliseconds)
        : component_(component), period_(milliseconds), tick_(component)
    {
    }

    sys_err_t start(sys_site_t site = sys_site_t::here());
    void stop();
    bool wait() { return tick_.wait(); }

private:
    static void expire(void *self);

    sys_comp_t component_;
    u32 period_;
    sys_event tick_;
    osapi_timer_t timer_{};
    bool running_ = false;
    sys_undo_t undo_{};
};
