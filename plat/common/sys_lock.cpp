#include "plat/common/sys_lock.h"

#include "plat/common/sys_atomic.h"

namespace {

void _sys_lock_report(sys_comp_t component, const sys_site_t &site, const char *text, const char *name,
                      const char *verb)
{
    if (text)
        sys_dbg_cache_printf(component, SYS_DBG_NO_UNIT, SYS_DBG_CRITICAL, site.file, site.function, site.line, "%s",
                             text);
    else
        sys_dbg_cache_printf(component, SYS_DBG_NO_UNIT, SYS_DBG_CRITICAL, site.file, site.function, site.line,
                             "%s %s Error", name, verb);
}

} // namespace

sys_err_t sys_mutex::create(sys_site_t site)
{
    if (handle_)
        return SYS_ERR_OK;

    osapi_mutex_t handle = osapi_mutex_create_track(component_, name_, site.file, site.line);
    if (!handle)
        return SYS_ERR_FAILED;

    sys_publish(handle_, handle);
    sys_undo_method<&sys_mutex::destroy>(SYS_UNDO_RELEASE, undo_, this);
    return SYS_ERR_OK;
}

void sys_mutex::destroy()
{
    osapi_mutex_destroy_track(component_, sys_exchange(handle_, nullptr), __FILE_NAME__, __LINE__);
}

sys_err_t sys_mutex::take(sys_site_t site)
{
    if (osapi_mutex_take_track(component_, sys_read_published(handle_), site.file, site.line) == 0)
        return SYS_ERR_OK;

    _sys_lock_report(component_, site, takeError_, name_, "Lock");
    return SYS_ERR_SEM_LOCK;
}

sys_err_t sys_mutex::give(sys_site_t site)
{
    if (osapi_mutex_give_track(component_, sys_read_once(handle_), site.file, site.line) == 0)
        return SYS_ERR_OK;

    _sys_lock_report(component_, site, giveError_, name_, "unLock");
    return SYS_ERR_SEM_UNLOCK;
}

sys_err_t sys_spinlock::create()
{
    if (handle_)
        return SYS_ERR_OK;

    os_spinlock *handle = os_spinlock_create(name_);
    if (!handle)
        return SYS_ERR_NO_MEMORY;

    sys_publish(handle_, handle);
    sys_undo_method<&sys_spinlock::destroy>(SYS_UNDO_RELEASE, undo_, this);
    return SYS_ERR_OK;
}

void sys_spinlock::destroy()
{
    os_spinlock_destroy(sys_exchange(handle_, nullptr));
}

sys_spin_guard::sys_spin_guard(sys_spinlock &lock) : held_(sys_read_published(lock.handle_))
{
    if (held_)
        os_spin_lock(held_);
}

sys_spin_guard::~sys_spin_guard()
{
    if (held_)
        os_spin_unlock(held_);
}
