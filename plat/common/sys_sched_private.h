// What the store of time ranges shares with their evaluation.
#pragma once

#include "plat/common/sys.h"
#include "plat/common/sys_ring.h"
#include "plat/common/sys_sched.h"

#define SCHED_INFO(...) SYS_DBG(SYS_COMP_TIME, SYS_DBG_INFO, __VA_ARGS__)
#define SCHED_TRACE(...) SYS_DBG(SYS_COMP_TIME, SYS_DBG_DETAIL, __VA_ARGS__)

struct sched_entry_t;

struct sched_rec_t : sched_rec_view_t {
    sched_entry_t *entry;
    sched_rec_t *prev;
    sched_rec_t *next;
};
SYS_ASSERT_LAYOUT_32(sizeof(sched_rec_t) == 64);

struct sched_entry_t : sched_entry_view_t {
    sched_entry_t *prev;
    sched_entry_t *next;
    sys_ring<sched_rec_t> tsRecHead; // in the order of adding
};
SYS_ASSERT_LAYOUT_32(sizeof(sched_entry_t) == 72);

extern sys_mutex sched_mutex;
extern sys_ring<sched_entry_t> gTSInuseHead; // in the order of the names

// Computes a record's minutes of the week from its definition.
void sched_rec_derive(sched_rec_view_t &record);

void _sched_timer_thread();
// Tells the observers and user space the range's state. The caller holds the mutex.
void _sched_state_announce(const sched_entry_t &entry);
