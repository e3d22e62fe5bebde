// What tests and the example ask of the simulator as a whole. Each part has its own controls in its own header.
//
// Controls have C linkage and take scalars or pointers to plain records: on the host they are called
// directly, in the guest by name through the device "tov_sim" (sim/device.h).
#pragma once

#include <tov/debug.h>
#include <tov/message.h>

inline constexpr u32 SIM_FOREVER = ~0u;
inline constexpr u32 SIM_CALL_NAME_SIZE = 64;

struct sim_fault_t {
    u32 on_call = 1; // counted from now
    i32 code = -1;   // what the call returns; a call that returns a pointer returns null
    u32 times = 1;   // in a row, or SIM_FOREVER
    // How long the call sleeps before anything else, so that other threads have their turn at that point; with code 0
    // it then runs as usual. For calls that may sleep.
    u32 hold_ms = 0;
};

struct sim_call_count_t {
    char function[SIM_CALL_NAME_SIZE];
    u32 calls;
};

struct sim_table_digest_t {
    char name[24];
    u64 digest;
};

struct sim_message_t {
    u32 id;
    u32 length;
    alignas(u32) u8 payload[64];
};

extern "C" {

// Makes a function of a sibling module fail, such as "qon_eee_portEnable_set" or "osapi_malloc_track", or hold.
void sim_fault_set(const char *function, const sim_fault_t *fault);
void sim_faults_clear();
// How often it has been called, failed calls included.
u32 sim_calls_ret(const char *function);
// The same for every function called so far; false past the last.
bool sim_calls_get(u32 index, sim_call_count_t *count);

// Holds the n-th call of a function of a sibling module, counted from now, at its entry until it is released: so that
// a test can stop a thread at a known point. One call at a time, and only of a function that may sleep.
void sim_call_hold(const char *function, u32 on_call);
// Whether a call of it is held now.
bool sim_call_held_ret(const char *function);
// Lets the held call go on, or takes back the hold before a call has reached it.
void sim_call_release(const char *function);
// How many threads are taking an osapi mutex or semaphore of that name: waiting for it, or about to hold it.
u32 sim_lock_takers_ret(const char *name);

// A digest of one of the chip's tables, whose contents differ when it differs; false past the last. So that a test can
// tell whether the chip is as another start of the driver left it.
bool sim_table_digest_get(u32 index, sim_table_digest_t *digest);

// Takes the oldest message to user space that has not been read; false when there is none.
bool sim_message_read(sim_message_t *message);

// Debug lines are numbered from 0. The cache holds the latest; an older one gives false.
u32 sim_debug_lines_ret();
bool sim_debug_line_get(u32 sequence, sys_dbg_line_t *line);

// How often a stand-in has been misused. Each misuse is also a "tov_sim: BUG:" line in the kernel log.
u32 sim_complaints_ret();
// What the driver holds of the sibling modules: allocations, threads, locks, packets, callbacks.
u32 sim_resources_ret();
// Complains of each of them. For after the driver has been unloaded.
void sim_leaks_report();
}
