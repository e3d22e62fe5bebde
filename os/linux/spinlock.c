/*
 * Wraps a spinlock that also disables interrupts and keeps the saved interrupt state inside the
 * lock, not with the caller.
 */
#include <linux/slab.h>
#include <linux/spinlock.h>

#include "os/spinlock.h"

struct os_spinlock {
    spinlock_t lock;
    unsigned long flags; // the holder's
    struct lock_class_key key;
};

struct os_spinlock *os_spinlock_create(const char *name)
{
    struct os_spinlock *lock = kzalloc(sizeof(*lock), GFP_KERNEL);

    if (lock) {
        spin_lock_init(&lock->lock);
        // One key per lock: with a shared one, lockdep would take all locks made here for a single
        // class.
        lockdep_register_key(&lock->key);
        lockdep_set_class_and_name(&lock->lock, &lock->key, name);
    }
    return lock;
}

void os_spinlock_destroy(struct os_spinlock *lock)
{
    lockdep_unregister_key(&lock->key);
    kfree(lock);
}

void os_spin_lock(struct os_spinlock *lock)
{
    // Saved here first: the state is stored before the lock is held, and would overwrite the
    // holder's in lock->flags.
    unsigned long flags;

    spin_lock_irqsave(&lock->lock, flags);
    lock->flags = flags;
}

void os_spin_unlock(struct os_spinlock *lock)
{
    spin_unlock_irqrestore(&lock->lock, lock->flags);
}
