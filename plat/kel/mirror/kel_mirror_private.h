// What the sources of the mirror feature share.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/mirror/kel_mirror.h"

// Guards the sessions, their VLAN sources and the chip's mirror groups.
extern sys_mutex _mdbMutex;
extern sys_init_state_t g_mirrorInit;

#define KEL_MIRROR_INIT_CHK() SYS_INIT_CHK(sys_read_published(g_mirrorInit))
#define KEL_MIRROR_SESSION_CHK(session) SYS_PARAM_CHK((session) >= KEL_MIRROR_SESSIONS, SYS_ERR_INPUT)

// The chip side, under _mdbMutex. `dst` gets the chip port that the session's destination stands for.
sys_err_t _mirror_chip_group_set(u32 session, const kel_mirror_group_t &group, sys_physic_port_t *dst);
sys_err_t _mirror_chip_group_del(u32 session, const kel_mirror_group_t &group);
// Ends the session's VLAN source, if it has one: its rule goes off and its range checker is given back. Under
// _mdbMutex.
sys_err_t _mirror_vlanSource_end(u32 session);
// With the records at start: no group holds RSPAN settings, and no session a VLAN source.
void _mirror_chip_reset();
void _mirror_vlanSource_reset();
