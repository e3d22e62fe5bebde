// Protection against denial of service: the chip's attack checks, and a watch on the TCP SYN segments that reach the
// switch's own IP stack.
#pragma once

#include <tov/dos.h>
#include <tov/error.h>

struct seq_file;

sys_err_t kel_dos_init();
int kel_dos_proc_dump(seq_file *file);

// ---- The chip's checks. It holds all their state.

extern "C" {
// Any value but SYS_ENABLED has the frames forwarded.
sys_err_t kel_dos_typeEnable_set(u32 type, u32 enable);
sys_err_t kel_dos_maxPingLen_set(u32 length);
sys_err_t kel_dos_minIPv6FragLen_set(u32 length);
sys_err_t kel_dos_smurfNetmaskLen_set(u32 length);
sys_err_t kel_dos_minTCPHdrLen_set(u32 length);
// A type that is not for a port changes nothing. A trunk member is set through its trunk; what it asks for itself
// reaches the chip once it leaves.
sys_err_t kel_dos_portEnable_set(u32 lport, u32 type, u32 enable);
}

// ---- TCP SYN floods

// Sleeps. SYS_ERR_FAILED for want of a thread or a hook leaves the protection off; after a failure of the ACL engine
// the new action is in force.
sys_err_t kel_dos_tcpSynAction_set(u32 action);
sys_err_t kel_dos_tcpSynThreshold_set(u32 threshold);
// With 0, a blocked port stays blocked until the action changes.
sys_err_t kel_dos_tcpSynRecoveryTime_set(u32 seconds);
// Fills SYS_MAX_LOGIC_PORTS records.
sys_err_t kel_dos_tcpSynPortStatus_get(kel_dos_tcpSynPortStatus_t *status);
