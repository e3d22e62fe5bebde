// The chip core driver's notifications. A timer stands for its interrupt, which comes a moment after the first of them.
#include "os/task.h"
#include "sim/chip/l2.h"
#include "sim/system/ring.h"

namespace {

constexpr u32 BUFFER_ENTRIES = 1024;
constexpr u32 BUFFER_TYPE = 0;
constexpr u32 INTERRUPT_DELAY_MS = 1;

constinit sim_setting<u32> enabled{SIM_ON_OFF};
constinit sim_setting<u32, sim_index_key<DRV_L2NTFY_EVENT_END>> event_enabled{SIM_ON_OFF};

// Under sim_lock. The callbacks change only while there is no timer.
sim_ring<drv_l2ntfy_entry_t, BUFFER_ENTRIES> buffer;
bool ran_out;
os_timer *interrupt;
drv_l2ntfy_rx_cb_t on_batch;
drv_l2ntfy_runOut_cb_t on_run_out;

// The lock covers only the copying, so the callbacks in deliver run without it.
u32 batch_take(std::span<drv_l2ntfy_entry_t> entries)
{
    os_spin_guard guard(sim_lock);
    u32 count = 0;

    while (count < entries.size() && buffer.pop(&entries[count]))
        count++;
    return count;
}

void deliver(void *)
{
    static drv_l2ntfy_entry_t entries[DRV_L2NTFY_BATCH_MAX];

    // Entries posted during a callback are picked up by the next round; the loop ends when the
    // buffer is found empty.
    for (drv_l2ntfy_batch_t batch{0, entries}; (batch.count = batch_take(entries)) > 0;)
        on_batch(0, &batch);
    // Read and cleared in one step, so that a loss noted meanwhile by sim_l2ntfy_post is not wiped
    // out unreported.
    if (__atomic_exchange_n(&ran_out, false, __ATOMIC_RELAXED))
        on_run_out(0, BUFFER_TYPE);
}

os_timer *interrupt_take()
{
    os_spin_guard guard(sim_lock);
    os_timer *timer = interrupt;

    // Without a timer nothing more is posted. The buffer has to be emptied too: sim_l2ntfy_post
    // starts a timer only when it finds the buffer empty, so leftovers would keep the next one
    // from starting.
    interrupt = nullptr;
    buffer.first = buffer.end;
    return timer;
}

} // namespace

void sim_l2ntfy_post(drv_l2ntfy_event_t event, const drv_l2ntfy_entry_t &notice)
{
    if (!interrupt || !enabled.at() || !event_enabled.at(event))
        return;

    // Only the first entry of an empty buffer starts the timer; later ones wait for the same run.
    if (buffer.size() == 0)
        os_timer_start(interrupt, INTERRUPT_DELAY_MS);
    // With 1024 entries waiting, the next is dropped and only the fact is kept for on_run_out.
    if (buffer.size() < BUFFER_ENTRIES)
        buffer.push() = notice;
    else
        __atomic_store_n(&ran_out, true, __ATOMIC_RELAXED);
}

qon_err_t drv_l2ntfy_enable_set(u32 unit, u32 enable)
{
    return enabled.set(unit, enable);
}

qon_err_t drv_l2ntfy_notificationEventEnable_set(u32 unit, u32 event, u32 enable)
{
    return event_enabled.set(unit, event, enable);
}

qon_err_t drv_l2ntfy_register(u32 unit, drv_l2ntfy_rx_cb_t receive, drv_l2ntfy_runOut_cb_t runOut)
{
    SIM_SDK_TRY(sim_caller(unit).admit());
    SIM_SDK_CHK(receive == nullptr || runOut == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(interrupt != nullptr, QON_ERR_ENTRY_EXISTS);

    os_timer *timer = os_timer_create(deliver, nullptr);
    SIM_SDK_CHK(timer == nullptr, QON_ERR_FAILED);

    os_spin_guard guard(sim_lock);
    on_batch = receive;
    on_run_out = runOut;
    interrupt = timer;
    sim_resource_add("notification callback", 1);
    return QON_ERR_OK;
}

qon_err_t drv_l2ntfy_unregister(u32 unit)
{
    SIM_SDK_CHK(unit != 0, QON_ERR_DEV_ID);

    os_timer *timer = interrupt_take();
    if (!timer)
        return QON_ERR_ENTRY_NOT_FOUND;

    // interrupt_take has released sim_lock by now, which a run of deliver needs.
    os_timer_destroy(timer);
    sim_resource_add("notification callback", -1);
    return QON_ERR_OK;
}
