// Spinlocks. They turn interrupts off, so they serve every context; the holder must not sleep.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

struct os_spinlock;

// Each lock is its own class for lock debugging; the name must outlive it. Null without memory.
struct os_spinlock *os_spinlock_create(const char *name);
void os_spinlock_destroy(struct os_spinlock *lock);

void os_spin_lock(struct os_spinlock *lock);
void os_spin_unlock(struct os_spinlock *lock);

OS_END_DECLS

#ifdef __cplusplus
class [[nodiscard]] os_spin_guard {
public:
    explicit os_spin_guard(os_spinlock *lock) : lock_(lock) { os_spin_lock(lock_); }
    os_spin_guard(const os_spin_guard &) = delete;
    ~os_spin_guard() { os_spin_unlock(lock_); }

private:
    os_spinlock *lock_;
};
#endif
