// Named time ranges, evaluated once a second against the local time. Every call may sleep.
//
// A change of state is announced as SYS_NT_SYS_SCHED_CHG with the scheduler's mutex held. So an observer of
// that event must not call the scheduler, and no caller may hold a lock that such an observer takes.
#pragma once

#include <tov/error.h>
#include <tov/sched.h>

sys_err_t scheduler_init();

// A name that exists already gives success.
sys_err_t sched_entry_create(sched_name_t name);
// A range deleted while active is announced inactive first.
sys_err_t sched_entry_del(sched_name_t name);
// Both go by the record's name. The set also writes the count of users, but keeps the state last announced.
sys_err_t sched_entry_get(sched_entry_view_t *entry);
sys_err_t sched_entry_set(const sched_entry_view_t *entry);
sys_err_t sched_entry_stat_get(kel_port_sched_t *binding);
sys_err_t sched_entry_rec_set(const sched_name_t *name, const sched_rec_view_t *record);

// For a range that does not exist, these four do nothing and succeed.
sys_err_t sched_entry_register(sched_name_t name);
sys_err_t sched_entry_unregister(sched_name_t name);
sys_err_t sched_entry_rec_del(const sched_name_t *name, const sched_rec_view_t *record);
// `slots` has room for SCHED_MAX_RECORDS.
sys_err_t sched_entry_rec_get(const sched_name_t *name, sched_rec_slot_t *slots);

// `names` has room for SCHED_MAX_ENTRIES.
sys_err_t sched_entryNameList_get(sched_name_t *names);

sys_err_t sched_time_tz_set(i32 minutes);
// From `start` to `end`, both in local standard seconds and included, the local time is `minutes` ahead.
sys_err_t sched_time_dls_set(u32 start, u32 end, u32 minutes);
