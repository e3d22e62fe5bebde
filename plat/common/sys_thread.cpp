#include "plat/common/sys_thread.h"

#include "plat/common/sys_atomic.h"

void sys_thread::run(void *self)
{
    const auto *thread = static_cast<const sys_thread *>(self);

    thread->body_();
    osapi_thread_exit_track(thread->component_, 0, __FILE_NAME__, __LINE__);
}

sys_err_t sys_thread::start(sys_site_t site)
{
    if (running())
        return SYS_ERR_OK;

    osapi_thread_t handle =
        osapi_thread_create_track(component_, name_, OSAPI_STACK_SIZE, priority_, run, this, site.file, site.line);
    if (!handle)
        return SYS_ERR_FAILED;

    sys_publish(handle_, handle);
    sys_undo_method<&sys_thread::stop>(SYS_UNDO_STOP, undo_, this);
    return SYS_ERR_OK;
}

void sys_thread::stop()
{
    if (osapi_thread_t handle = sys_exchange(handle_, nullptr))
        osapi_thread_destroy_track(component_, handle, __FILE_NAME__, __LINE__);
}

bool sys_thread::running() const
{
    return sys_read_once(handle_) != nullptr;
}

bool sys_sleep_ms(u32 milliseconds)
{
    constexpr u32 MS_PER_SECOND = 1000, US_PER_MS = 1000;

    if (milliseconds % MS_PER_SECOND == 0)
        osapi_time_sleep(milliseconds / MS_PER_SECOND);
    else
        osapi_time_usleep(milliseconds * US_PER_MS);
    return !osapi_thread_should_stop();
}

sys_err_t sys_event::create(sys_site_t site)
{
    if (handle_)
        return SYS_ERR_OK;
    if (osapi_wait_module_create_track(component_, &handle_, site.file, site.line) != 0)
        return SYS_ERR_FAILED;

    sys_undo_method<&sys_event::destroy>(SYS_UNDO_RELEASE, undo_, this);
    return SYS_ERR_OK;
}

void sys_event::destroy()
{
    osapi_wait_module_destroy_track(component_, sys_exchange(handle_, nullptr), __FILE_NAME__, __LINE__);
}

void sys_event::wake()
{
    osapi_wake_up_track(component_, handle_, __FILE_NAME__, __LINE__);
}

bool sys_event::wait()
{
    return osapi_wait_event_track(component_, handle_, __FILE_NAME__, __LINE__) == 0;
}

void sys_ticker::expire(void *self)
{
    auto *ticker = static_cast<sys_ticker *>(self);

    ticker->tick_.wake();
    osapi_timer_refresh_track(ticker->component_, &ticker->timer_, ticker->period_, __FILE_NAME__, __LINE__);
}

sys_err_t sys_ticker::start(sys_site_t site)
{
    if (running_)
        return SYS_ERR_OK;
    if (sys_err_t err = tick_.create(site))
        return err;
    if (osapi_timer_init_track(component_, &timer_, expire, this, site.file, site.line) != 0)
        return SYS_ERR_FAILED;

    running_ = true;
    sys_undo_method<&sys_ticker::stop>(SYS_UNDO_STOP, undo_, this);
    if (osapi_timer_start_track(component_, &timer_, period_, site.file, site.line) != 0) {
        stop();
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

void sys_ticker::stop()
{
    if (sys_exchange(running_, false))
        osapi_timer_destroy_track(component_, &timer_, __FILE_NAME__, __LINE__);
}
