/*
 * Works out each port's link from its partner and its enable setting, and reports changes to one
 * callback from a thread of its own. Connecting a partner, enabling the monitor, choosing the
 * scanned ports or registering a callback signals an event; the thread then compares the links
 * with what it last reported and passes on the differences. sim_lock guards the settings, while
 * scan_lock guards the callback and the record of reports, and is taken first where a scan needs
 * both. sim_link_start creates the event and so must come before any signal.
 */
#include "sim/chip/link.h"

#include "os/task.h"
#include "sim/chip/l2.h"
#include "sim/chip/port.h"

namespace {

constinit sim_setting<u32, sim_front_port_key> partner_connected{SIM_ON_OFF};
constinit sim_setting<sys_physic_portmask_t> scan_ports;
bool monitor_enabled;

os_thread *monitor;
os_event *changed;

// Held during a scan, so that unregistering waits for the callback.
os_mutex *scan_lock;
qon_port_linkMon_cb_t callback;
sys_physic_portmask_t reported_up;

// The caller holds sim_lock.
bool has_link(u32 port)
{
    return partner_connected.at(port) && sim_port.enable.at(port);
}

// While the monitor is off nothing counts as a change, but reported_up stays, so enabling it again
// brings out what was missed.
sys_physic_portmask_t unreported_changes()
{
    os_spin_guard guard(sim_lock);
    sys_physic_portmask_t changes{};

    for (u32 port : scan_ports.at())
        changes.set(port, monitor_enabled && has_link(port) != reported_up.test(port));
    return changes;
}

void monitor_run(void *)
{
    while (os_event_wait(changed)) {
        os_mutex_lock(scan_lock);
        for (u32 port : callback ? unreported_changes() : sys_physic_portmask_t{}) {
            reported_up.set(port, !reported_up.test(port));
            // The addresses go first, so that any flush is already done when the callback hears of
            // the loss.
            if (!reported_up.test(port))
                sim_l2_link_lost(port);
            callback(0, port, reported_up.test(port));
        }
        os_mutex_unlock(scan_lock);
    }
}

// False when there is a callback already, or none to take away.
bool callback_replace(qon_port_linkMon_cb_t next)
{
    os_mutex_lock(scan_lock);
    // True when exactly one of the two is null: setting a callback where there is none, or
    // removing the present one.
    bool fits = !callback != !next;
    if (fits) {
        callback = next;
        // A new callback starts from all ports down, and so hears of links that are already up on
        // the scanned ports.
        reported_up = {};
        sim_resource_add("link callback", next ? 1 : -1);
    }
    os_mutex_unlock(scan_lock);
    return fits;
}

} // namespace

bool sim_link_start()
{
    changed = os_event_create();
    scan_lock = os_mutex_create("sim_link_scan");
    monitor = changed && scan_lock ? os_thread_create("qon linkMon", monitor_run, nullptr) : nullptr;
    return monitor != nullptr;
}

void sim_link_stop()
{
    // The thread is stopped before the lock and event it uses are destroyed. The tests for null
    // allow for a start that failed halfway.
    if (monitor)
        os_thread_stop(monitor);
    if (scan_lock)
        os_mutex_destroy(scan_lock);
    if (changed)
        os_event_destroy(changed);
}

void sim_link_rescan()
{
    os_event_signal(changed);
}

qon_err_t sim_link_set(u32 port, u32 connected)
{
    SIM_SDK_TRY(partner_connected.set(0, port, connected));
    sim_link_rescan();
    return QON_ERR_OK;
}

qon_err_t qon_port_link_get(u32 unit, u32 port, u32 *link)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_front_port_key::check(port));
    SIM_SDK_CHK(link == nullptr, QON_ERR_NULL_POINTER);

    *link = has_link(port);
    return QON_ERR_OK;
}

// A change wakes the monitor at once, so the interval does not show.
qon_err_t qon_port_linkMon_enable(u32 unit, u32 intervalUs)
{
    {
        SIM_SDK_ENTER(unit);
        SIM_SDK_CHK(intervalUs == 0, QON_ERR_OUT_OF_RANGE);
        SIM_SDK_CHK(monitor_enabled, QON_ERR_THREAD_EXISTS);
        monitor_enabled = true;
    }
    // Outside the block, because sim_link_rescan must not be called under sim_lock.
    sim_link_rescan();
    return QON_ERR_OK;
}

qon_err_t qon_port_linkMon_disable(u32 unit)
{
    SIM_SDK_ENTER(unit);

    monitor_enabled = false;
    return QON_ERR_OK;
}

qon_err_t qon_port_linkMon_swScanPorts_set(u32 unit, const sys_physic_portmask_t *ports)
{
    SIM_SDK_TRY(scan_ports.set(unit, ports));
    sim_link_rescan();
    return QON_ERR_OK;
}

qon_err_t qon_port_linkMon_register(qon_port_linkMon_cb_t next)
{
    SIM_SDK_TRY(sim_enter());
    SIM_SDK_CHK(next == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(!callback_replace(next), QON_ERR_ENTRY_EXISTS);

    sim_link_rescan();
    return QON_ERR_OK;
}

void qon_port_linkMon_unregister()
{
    if (!callback_replace(nullptr))
        sim_complain("there is no link callback to unregister");
}
