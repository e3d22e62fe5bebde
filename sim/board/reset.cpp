/*
 * Keeps the state of the simulated watchdog behind the driver's calls, and runs the kick and
 * restart hooks on request. Feeding clears the kicked flag, calls the hook and then looks whether
 * the flag has been set again.
 */
#include "sim/board/reset.h"

#include "sim/board/conf.h"
#include "sim/sim_sdk.h"

void (*qon_watchdog_kick_func)();

namespace {

constinit sim_setting<u32> scale{{.max = DRV_WATCHDOG_SCALE_LONGEST}};
constinit sim_setting<u32> enable{SIM_ON_OFF};
constinit sim_setting<u32> kicked{SIM_ON_OFF};
void (*restart_hook)();

} // namespace

qon_err_t drv_watchdog_scale_set(u32 unit, u32 value)
{
    return scale.set(unit, value);
}

qon_err_t drv_watchdog_enable_set(u32 unit, u32 value)
{
    return enable.set(unit, value);
}

qon_err_t drv_watchdog_enable_get(u32 unit, u32 *value)
{
    return enable.get(unit, value);
}

qon_err_t drv_watchdog_kick(u32 unit)
{
    return kicked.set(unit, true);
}

void qon_hook_restart_function(void (*hook)())
{
    // Swapping in one step yields exactly the hook that was replaced. The count then rises by 1
    // for a first hook, stays for a replacement and falls by 1 for a removal.
    void (*previous)() = __atomic_exchange_n(&restart_hook, hook, __ATOMIC_ACQ_REL);

    sim_resource_add("restart hook", (hook != nullptr) - (previous != nullptr));
}

void sim_watchdog_type_set(u32 type)
{
    os_spin_guard guard(sim_lock);
    sim_conf.watchdog.type = decltype(sim_conf.watchdog.type)(type);
}

bool sim_watchdog_enabled_ret()
{
    os_spin_guard guard(sim_lock);

    return enable.at();
}

bool sim_watchdog_feed()
{
    // Cleared first, so that an earlier kick does not count.
    kicked.set(0, false);
    if (auto kick = __atomic_load_n(&qon_watchdog_kick_func, __ATOMIC_ACQUIRE))
        kick();

    os_spin_guard guard(sim_lock);
    return kicked.at();
}

void sim_restart()
{
    if (auto hook = __atomic_load_n(&restart_hook, __ATOMIC_ACQUIRE))
        hook();
}
