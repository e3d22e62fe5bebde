// The features' locks. They are static objects, created by a start step and released with the module.
// docs/locking.md holds their order.
#pragma once

#include "os/spinlock.h"
#include "plat/common/sys_check.h"
#include "plat/common/sys_undo.h"
#include "siblings/osapi.h"

// A recursive sleeping lock. Taking one that has not been created fails.
class sys_mutex {
public:
    // The two texts are the debug lines for a failed take and a failed give.
    constexpr sys_mutex(sys_comp_t component, const char *name, const char *takeError = nullptr,
                        const char *giveError = nullptr)
        : component_(component), name_(name), takeError_(takeError), giveError_(giveError)
    {
    }

    // Gives SYS_ERR_FAILED without memory. A second call does nothing.
    sys_err_t create(sys_site_t site = sys_site_t::here());
    sys_err_t take(sys_site_t site = sys_site_t::here());
    sys_err_t give(sys_site_t site = sys_site_t::here());
    // For a start that rolls back; otherwise the module's end does it.
    void destroy();

private:
    sys_comp_t component_;
    const char *name_;
    const char *takeError_;
    const char *giveError_;
    osapi_mutex_t handle_ = nullptr;
    sys_undo_t undo_{};
};

// Holds a mutex for a scope; false when it could not be taken.
class [[nodiscard]] sys_mutex_guard {
public:
    explicit sys_mutex_guard(sys_mutex &mutex, sys_site_t site = sys_site_t::here())
        : held_(mutex.take(site) == SYS_ERR_OK ? &mutex : nullptr)
    {
    }

    sys_mutex_guard(const sys_mutex_guard &) = delete;

    ~sys_mutex_guard()
    {
        if (held_)
            held_->give();
    }

    explicit operator bool() const { return held_ != nullptr; }

private:
    sys_mutex *held_;
};

#define SYS_JOIN_(a, b) a##b
#define SYS_JOIN(a, b) SYS_JOIN_(a, b)

// Holds a mutex to the end of the scope, or returns SYS_ERR_SEM_LOCK.
#define SYS_LOCK(mutex)                                \
    sys_mutex_guard SYS_JOIN(guard_, __LINE__){mutex}; \
    if (!SYS_JOIN(guard_, __LINE__))                   \
    return SYS_ERR_SEM_LOCK

// Runs `work` under a mutex and returns its result, unless the mutex cannot be taken or given back.
template <typename Work> sys_err_t sys_locked(sys_mutex &mutex, Work work, sys_site_t site = sys_site_t::here())
{
    if (sys_err_t err = mutex.take(site))
        return err;

    sys_err_t result = work();
    sys_err_t err = mutex.give(site);
    return err ? err : result;
}

// A lock for any context. Until it is created nothing concurrent has been started, and taking it does nothing.
class sys_spinlock {
public:
    constexpr explicit sys_spinlock(const char *name) : name_(name) {}

    // Gives SYS_ERR_NO_MEMORY without memory. A second call does nothing.
    sys_err_t create();

private:
    friend class sys_spin_guard;
    void destroy();

    const char *name_;
    os_spinlock *handle_ = nullptr;
    sys_undo_t undo_{};
};

class [[nodiscard]] sys_spin_guard {
public:
    explicit sys_spin_guard(sys_spinlock &lock);
    sys_spin_guard(const sys_spin_guard &) = delete;
    ~sys_spin_guard();

private:
    os_spinlock *held_;
};
