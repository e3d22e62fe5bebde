#include "plat/common/sys_timer.h"

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_sll.h"
#include "plat/common/sys_thread.h"
#include "plat/common/sys_util.h"

#define TIMER_ERROR(...) SYS_DBG(SYS_COMP_SYS, SYS_DBG_ERROR, __VA_ARGS__)

struct sys_timer_t {
    sys_comp_t component;
    u32 magic;
    u32 period; // milliseconds
    u32 ticks;  // until the callback; 0 when none is due
    unsigned long arg;
    u32 started;
    u32 periodic;
    sys_timer_cb_t callback;
    char name[16];
};
SYS_ASSERT_LAYOUT_32(sizeof(sys_timer_t) == 48);

namespace {

constexpr u32 MAGIC = 0x0BADF00D;
constexpr u32 THREAD_PRIORITY = 50;
constexpr char SERVICE_NAME[] = "System Timer Thread";

void _sys_timer_thread();

constinit sys_mutex mutex{SYS_COMP_SYS, SERVICE_NAME};
constinit sys_event tick{SYS_COMP_SYS};
constinit sys_thread thread{SYS_COMP_OSAPI, SERVICE_NAME, THREAD_PRIORITY, _sys_timer_thread};
osapi_timer_t *time_base;
sys_sll_t *timers;

// Where the walk stands while it has given the mutex back for a callback. A destroy keeps both valid.
sys_timer_t *expiring;
sys_sll_node_t *upcoming;

bool service_started;
bool service_starting;

sys_timer_t *_sys_timer_of(const sys_sll_node_t *node)
{
    return static_cast<sys_timer_t *>(node->data);
}

void _sys_timer_rewind(sys_timer_t *timer)
{
    timer->ticks = timer->period / SYS_TIMER_TICK_MS + (timer->period % SYS_TIMER_TICK_MS != 0);
}

// False when the mutex could not be taken again after the callback.
bool _sys_timer_expire(sys_timer_t *timer)
{
    sys_timer_cb_t callback = timer->callback;
    unsigned long argument = timer->arg;

    expiring = timer;
    mutex.give();
    callback(argument);
    if (mutex.take() != SYS_ERR_OK)
        return false;

    if (expiring && expiring->periodic)
        _sys_timer_rewind(expiring);
    return true;
}

void _sys_timer_walk()
{
    if (mutex.take() != SYS_ERR_OK)
        return;

    for (sys_sll_node_t *node = sys_sll_node_get_first(timers); node; node = upcoming) {
        sys_timer_t *timer = _sys_timer_of(node);

        upcoming = node->next;
        if (timer->started && timer->ticks > 0 && --timer->ticks == 0 && !_sys_timer_expire(timer))
            return;
    }
    mutex.give();
}

void _sys_timer_thread()
{
    while (tick.wait() && !osapi_thread_should_stop()) {
        osapi_timer_refresh_track(SYS_COMP_SYS, time_base, SYS_TIMER_TICK_MS, __FILE_NAME__, __LINE__);
        _sys_timer_walk();
    }
}

void _sys_timer_tick(void *)
{
    tick.wake();
}

sys_err_t _sys_timer_remove(sys_sll_node_t *node)
{
    sys_timer_t *timer = _sys_timer_of(node);
    sys_comp_t component = timer->component;

    if (upcoming == node)
        upcoming = node->next;
    if (sys_sll_node_delete(timers, node) != SYS_ERR_OK) {
        TIMER_ERROR("Delete node from SLL failed. (%s)", timer->name);
        return SYS_ERR_FAILED;
    }
    if (expiring == timer)
        expiring = nullptr;

    timer->magic = 0;
    sys_free(component, timer);
    sys_free(component, node);
    return SYS_ERR_OK;
}

// The thread goes first, since it is what arms the time base again.
void _sys_timer_service_stop()
{
    thread.stop();
    if (time_base)
        osapi_timer_destroy_track(SYS_COMP_SYS, time_base, __FILE_NAME__, __LINE__);
}

void _sys_timer_service_release()
{
    while (sys_sll_node_t *node = sys_sll_node_get_first(timers))
        _sys_timer_remove(node);
    sys_sll_destroy(sys_exchange(timers, nullptr));
    sys_free(SYS_COMP_SYS, sys_exchange(time_base, nullptr));
    tick.destroy();
    mutex.destroy();
    sys_publish(service_started, false);
}

// Null, or what went wrong.
const char *_sys_timer_service_build()
{
    if (mutex.create() != SYS_ERR_OK)
        return "Create mutex failed.";
    if (tick.create() != SYS_ERR_OK)
        return "Create wait event failed.";
    if (thread.start() != SYS_ERR_OK)
        return "Create timer thread failed.";

    timers = sys_sll_create(SYS_COMP_SYS);
    if (!timers)
        return "Create timer list failed.";
    time_base = sys_alloc<osapi_timer_t>(SYS_COMP_SYS);
    if (!time_base)
        return "Allocate memory failed.";

    if (osapi_timer_init_track(SYS_COMP_SYS, time_base, _sys_timer_tick, nullptr, __FILE_NAME__, __LINE__) != 0)
        return "Create timer failed.";
    if (osapi_timer_start_track(SYS_COMP_SYS, time_base, SYS_TIMER_TICK_MS, __FILE_NAME__, __LINE__) != 0)
        return "Start timer failed.";
    return nullptr;
}

bool _sys_timer_service_start()
{
    if (sys_read_published(service_started))
        return true;

    // There is no mutex yet to keep two first callers apart.
    while (sys_exchange(service_starting, true))
        sys_sleep_ms(1);
    sys_scope_exit done([] { sys_publish(service_starting, false); });

    if (sys_read_published(service_started))
        return true;

    if (const char *failure = _sys_timer_service_build()) {
        TIMER_ERROR("%s", failure);
        TIMER_ERROR("Initalize failed.");
        _sys_timer_service_stop();
        _sys_timer_service_release();
        return false;
    }
    sys_at_stop<_sys_timer_service_stop>();
    sys_at_release<_sys_timer_service_release>();
    sys_publish(service_started, true);
    return true;
}

sys_timer_t *_sys_timer_add(const sys_timer_t &model)
{
    sys_buffer<sys_timer_t> timer(model.component);
    if (!timer) {
        TIMER_ERROR("Allocate memory failed.");
        return nullptr;
    }
    *timer = model;

    sys_sll_node_t *node = sys_sll_node_new(model.component);
    if (!node) {
        TIMER_ERROR("Create singly-linked-list node failed.");
        return nullptr;
    }
    node->data = timer.get();
    if (sys_sll_node_add(timers, node) != SYS_ERR_OK) {
        TIMER_ERROR("Add entry to timer list failed.");
        sys_free(model.component, node);
        return nullptr;
    }

    SYS_DBG(SYS_COMP_SYS, SYS_DBG_INFO, "Sys timer created: %s-%s-0x%x", _componentName[model.component], model.name,
            os_pointer_hash(timer.get()));
    return timer.release();
}

// Runs an operation under the mutex, if the handle is a timer.
template <typename Operation> sys_err_t _sys_timer_with(const sys_timer_t *timer, Operation operation)
{
    sys_mutex_guard guard(mutex);

    if (!guard || timer->magic != MAGIC) {
        TIMER_ERROR("Invalid timer entry.");
        return SYS_ERR_FAILED;
    }
    return operation();
}

} // namespace

sys_timer_t *sys_timer_create(u32 component, const char *name, sys_timer_cb_t callback, unsigned long argument,
                              u32 periodic)
{
    SYS_PARAM_CHK_RET(callback == nullptr || component >= SYS_COMP_COUNT, nullptr);

    if (!_sys_timer_service_start())
        return nullptr;

    sys_timer_t model{.component = sys_comp_t(component),
                      .magic = MAGIC,
                      .arg = argument,
                      .periodic = periodic,
                      .callback = callback};
    if (name)
        sys_text_copy(model.name, name);

    sys_mutex_guard guard(mutex);
    return guard ? _sys_timer_add(model) : nullptr;
}

sys_err_t sys_timer_destroy(u32, sys_timer_t *timer)
{
    SYS_NULL_CHK(timer);

    return _sys_timer_with(timer, [&]() -> sys_err_t {
        for (sys_sll_node_t *node = nullptr; (node = sys_sll_node_get_next(timers, node));)
            if (node->data == timer)
                return _sys_timer_remove(node);
        return SYS_ERR_FAILED;
    });
}

sys_err_t sys_timer_start(u32, sys_timer_t *timer, u32 milliseconds)
{
    SYS_NULL_CHK(timer);
    SYS_PARAM_CHK(milliseconds < SYS_TIMER_TICK_MS, SYS_ERR_INPUT);

    return _sys_timer_with(timer, [&] {
        timer->period = milliseconds;
        timer->started = true;
        _sys_timer_rewind(timer);
        return SYS_ERR_OK;
    });
}

sys_err_t sys_timer_stop(u32, sys_timer_t *timer)
{
    SYS_NULL_CHK(timer);

    return _sys_timer_with(timer, [&] {
        timer->started = false;
        _sys_timer_rewind(timer);
        return SYS_ERR_OK;
    });
}
