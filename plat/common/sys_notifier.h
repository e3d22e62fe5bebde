// The event notifier. Observers are called at once, in the raiser's thread, highest priority first.
// Every call may sleep. A callback may itself dispatch, register and unregister; its result is dropped.
#pragma once

#include <tov/error.h>

#include "plat/common/sys_check.h"
#include "plat/common/sys_undo.h"

struct seq_file;

enum sys_nt_subject_t : u32 {
    SYS_NT_AUTH,
    SYS_NT_CDP,
    SYS_NT_ENV,
    SYS_NT_L2,
    SYS_NT_L3,
    SYS_NT_LLDP,
    SYS_NT_MIRROR,
    SYS_NT_POE,
    SYS_NT_PORT,
    SYS_NT_QOS,
    SYS_NT_SYSTEM,
    SYS_NT_TRUNK,
    SYS_NT_VLAN,
    SYS_NT_SUBJECT_END,
};

enum : u32 {
#define SYS_NT_EVENT(subject, name, bit, initiator) name = bit,
#include "plat/common/sys_notifier_event.def"
};

enum sys_nt_priority_t : u32 {
    SYS_NT_PRI_LOW,
    SYS_NT_PRI_MID,
    SYS_NT_PRI_HIGH,
    SYS_NT_PRI_END,
};

// The data is valid only during the call. Its layout belongs to the feature that raises the event.
using sys_nt_cb_t = sys_err_t (*)(u32 event, void *data);

// The data of the PORT events.
struct sys_nt_port_data_t {
    u32 lport;
    u32 value;
};

// The data of the SYSTEM events.
union sys_nt_sys_data_t {
    char text[260]; // name or description
    u32 status;
    struct {
        u8 global;
        u32 reserved;
        u32 size;
    } maxFrame;
    struct {
        char name[33];
        u8 active;
    } sched;
};
static_assert(sizeof(sys_nt_sys_data_t) == 260);

extern "C" {
sys_err_t sys_notifier_init();
// An observer of SYS_NT_PORT_LINK_CHG is told the link of every logical port before this returns.
// Observers end with the module.
sys_err_t sys_notifier_observer_register(const char *name, u32 subject, u32 eventMask, sys_nt_cb_t callback,
                                         u32 priority);
sys_err_t sys_notifier_observer_unregister(const char *name, u32 subject, sys_nt_cb_t callback);
sys_err_t sys_notifier_event_dispatcher(u32 subject, u32 event, void *data);
}

// An observer for as long as the module runs: it is removed in the stop round, before its feature's state goes.
template <u32 Subject, sys_nt_cb_t Callback> inline constinit const char *g_sys_nt_keptName = nullptr;

template <u32 Subject, sys_nt_cb_t Callback> void _sys_notifier_kept_drop()
{
    SYS_ERR_NORET(sys_notifier_observer_unregister(g_sys_nt_keptName<Subject, Callback>, Subject, Callback));
}

template <u32 Subject, sys_nt_cb_t Callback>
sys_err_t sys_notifier_observer_keep(const char *name, u32 eventMask, u32 priority)
{
    SYS_ERR_CHK(sys_notifier_observer_register(name, Subject, eventMask, Callback, priority));
    g_sys_nt_keptName<Subject, Callback> = name;
    sys_at_stop<_sys_notifier_kept_drop<Subject, Callback>>();
    return SYS_ERR_OK;
}

int sys_notifier_event_dump(seq_file *file);
int sys_notifier_observer_dump(seq_file *file);
