// Call counts, injected faults, complaints and the count of held resources.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "os/task.h"
#include "sim/sim.h"

namespace {

// Open addressing: a slot belongs to the first name address that claims it and is not given up
// again.
struct call_slot_t {
    const char *function;
    u32 calls;
};

// A slot with times at 0 is free, so a fault that has run its course makes room for another.
struct fault_slot_t {
    char function[SIM_CALL_NAME_SIZE];
    u32 skip;
    u32 times;
    i32 code;
    u32 holdMs;
};

// The slots fill from the front and are never emptied, so the first one without a name ends a
// search. Only the pointer is kept, so the string must stay valid.
struct resource_slot_t {
    const char *what;
    i32 count;
};

// Hashed by the address of the name. Counting takes no lock, so that it orders no threads for the sanitizer.
constexpr u32 CALL_SLOTS = 1021;
call_slot_t call_slots[CALL_SLOTS];

fault_slot_t faults[16];
// Lets sim_enter skip the lock and the table while no fault is set. Stays true after the last
// fault is used up, until sim_faults_clear.
bool faults_armed;
resource_slot_t resources[32];
u32 complaints;

struct hold_slot_t {
    char function[SIM_CALL_NAME_SIZE];
    u32 skip;
    bool armed; // until the call arrives
    bool held;  // while it waits
};

// There is one hold at a time for all functions, guarded by sim_leaf_lock.
hold_slot_t hold;
bool hold_armed;
os_event *hold_released;

// Stops the caller when it is the call to hold, until it is released.
void hold_if_due(const char *function)
{
    {
        os_spin_guard guard(sim_leaf_lock);
        if (!hold.armed || strcmp(hold.function, function) != 0)
            return;
        // With on_call 3, skip starts at 2: two calls pass here and the third is stopped.
        if (hold.skip > 0) {
            hold.skip--;
            return;
        }
        hold.armed = false;
        hold.held = true;
        __atomic_store_n(&hold_armed, false, __ATOMIC_RELAXED);
    }
    // The wait is outside the lock, because sim_call_release needs that lock to let this caller
    // go.
    os_event_wait(hold_released);
}

// Probes onward from the hashed slot. The loop ends only at a free or matching slot, so there must
// not be more different name addresses than slots.
void count_call(const char *function)
{
    for (u32 slot = u32(reinterpret_cast<uintptr_t>(function)) % CALL_SLOTS;; slot = (slot + 1) % CALL_SLOTS) {
        const char *owner = __atomic_load_n(&call_slots[slot].function, __ATOMIC_RELAXED);

        // If another thread claims the slot first, the failed exchange puts that thread's name
        // into owner, and the test below either counts here or moves on.
        if (!owner && __atomic_compare_exchange_n(&call_slots[slot].function, &owner, function, false, __ATOMIC_RELAXED,
                                                  __ATOMIC_RELAXED))
            owner = function;
        if (owner == function) {
            __atomic_add_fetch(&call_slots[slot].calls, 1, __ATOMIC_RELAXED);
            return;
        }
    }
}

call_slot_t read_slot(const call_slot_t &slot)
{
    return {__atomic_load_n(&slot.function, __ATOMIC_RELAXED), __atomic_load_n(&slot.calls, __ATOMIC_RELAXED)};
}

} // namespace

bool sim_calls_start()
{
    hold_released = os_event_create();
    return hold_released;
}

void sim_calls_stop()
{
    if (hold_released)
        os_event_destroy(hold_released);
    hold_released = nullptr;
}

// Counts first, so that a held or failing call is counted too. The hold comes before the look at
// the faults, so a fault set while the call waits still applies to it.
i32 sim_enter(const char *function)
{
    count_call(function);
    if (__atomic_load_n(&hold_armed, __ATOMIC_RELAXED))
        hold_if_due(function);
    if (!__atomic_load_n(&faults_armed, __ATOMIC_RELAXED))
        return 0;

    fault_slot_t due{};
    {
        os_spin_guard guard(sim_leaf_lock);
        for (fault_slot_t &fault : faults) {
            if (fault.times == 0 || strcmp(fault.function, function) != 0)
                continue;
            // Each fault counts down its own skip. One that is due ends the search, so faults in
            // later slots do not count this call.
            if (fault.skip > 0) {
                fault.skip--;
                continue;
            }
            if (fault.times != SIM_FOREVER)
                fault.times--;
            due = fault;
            break;
        }
    }
    // Sleeps on the copy, after the lock is dropped, so that other calls go on meanwhile. A fault
    // with code 0 only delays the call.
    if (due.holdMs)
        os_sleep_us(due.holdMs * 1000ull);
    return due.code;
}

// Calls are counted from now, starting at 1. With on_call 3 and times 2, skip is 2: the next two
// calls pass, the third and fourth fail, and the slot is free again.
void sim_fault_set(const char *function, const sim_fault_t *fault)
{
    os_spin_guard guard(sim_leaf_lock);
    fault_slot_t *slot = std::ranges::find(faults, 0u, &fault_slot_t::times);

    if (slot == std::end(faults))
        return sim_complain("no room for a fault of %s", function);

    *slot = {.skip = fault->on_call - 1, .times = fault->times, .code = fault->code, .holdMs = fault->hold_ms};
    os_snprintf(slot->function, sizeof(slot->function), "%s", function);
    __atomic_store_n(&faults_armed, true, __ATOMIC_RELAXED);
}

void sim_faults_clear()
{
    os_spin_guard guard(sim_leaf_lock);

    std::ranges::fill(faults, fault_slot_t{});
    __atomic_store_n(&faults_armed, false, __ATOMIC_RELAXED);
}

void sim_call_hold(const char *function, u32 on_call)
{
    os_spin_guard guard(sim_leaf_lock);

    if (hold.armed || hold.held)
        return sim_complain("a call of %s is held already", hold.function);
    hold = {.skip = on_call - 1, .armed = true};
    os_snprintf(hold.function, sizeof(hold.function), "%s", function);
    __atomic_store_n(&hold_armed, true, __ATOMIC_RELAXED);
}

bool sim_call_held_ret(const char *function)
{
    os_spin_guard guard(sim_leaf_lock);
    return hold.held && strcmp(hold.function, function) == 0;
}

// Also takes back a hold whose call has not come yet; then there is nobody to signal.
void sim_call_release(const char *function)
{
    bool held;
    {
        os_spin_guard guard(sim_leaf_lock);
        if (!(hold.armed || hold.held) || strcmp(hold.function, function) != 0)
            return sim_complain("no call of %s is held", function);
        held = hold.held;
        hold.armed = hold.held = false;
        __atomic_store_n(&hold_armed, false, __ATOMIC_RELAXED);
    }
    if (held)
        os_event_signal(hold_released);
}

// Compares the text, since one name may have several addresses and so several slots, whose counts
// are added up.
u32 sim_calls_ret(const char *function)
{
    u32 total = 0;

    for (const call_slot_t &slot : call_slots)
        if (auto [name, calls] = read_slot(slot); name && strcmp(name, function) == 0)
            total += calls;
    return total;
}

// The index runs over the used slots in table order, so a name with several addresses can come up
// more than once.
bool sim_calls_get(u32 index, sim_call_count_t *count)
{
    for (const call_slot_t &slot : call_slots) {
        if (auto [name, calls] = read_slot(slot); name && index-- == 0) {
            os_snprintf(count->function, sizeof(count->function), "%s", name);
            count->calls = calls;
            return true;
        }
    }
    return false;
}

// Takes no simulator lock, because it is called with sim_leaf_lock held. The text is cut to 159
// characters, and the count is atomic.
void sim_complain(const char *format, ...)
{
    char text[160];
    va_list args;

    va_start(args, format);
    os_vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    os_printk("tov_sim: BUG: %s\n", text);
    __atomic_add_fetch(&complaints, 1, __ATOMIC_RELAXED);
}

u32 sim_complaints_ret()
{
    return __atomic_load_n(&complaints, __ATOMIC_RELAXED);
}

void sim_resource_add(const char *what, i32 delta)
{
    os_spin_guard guard(sim_leaf_lock);
    resource_slot_t *slot = std::ranges::find_if(
        resources, [&](const resource_slot_t &known) { return !known.what || strcmp(known.what, what) == 0; });

    if (slot == std::end(resources))
        return sim_complain("no room to count %s", what);

    slot->what = what;
    slot->count += delta;
    if (slot->count < 0)
        sim_complain("%s given back too often", what);
}

u32 sim_resources_ret()
{
    // Must come before the guard: the called function takes sim_leaf_lock itself.
    u32 total = sim_osapi_resources_ret();
    os_spin_guard guard(sim_leaf_lock);

    for (const resource_slot_t &slot : resources)
        total += slot.count;
    return total;
}

void sim_leaks_report()
{
    // Also takes sim_leaf_lock itself, so it has to finish before the guard below.
    sim_osapi_leaks_report();

    os_spin_guard guard(sim_leaf_lock);
    for (const resource_slot_t &slot : resources)
        if (slot.count > 0)
            sim_complain("leaked %d of %s", slot.count, slot.what);
}
