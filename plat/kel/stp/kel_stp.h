// Spanning-tree instances and port states, for the sibling module that runs the protocol.
// Its states are wishes: the port driver weighs them against those of LACP and loop detection.
#pragma once

#include <tov/error.h>

struct seq_file;

extern "C" {
sys_err_t kel_stp_init();

sys_err_t kel_stp_mstpInstance_create(u32 msti);
sys_err_t kel_stp_mstpInstance_destroy(u32 msti);
sys_err_t kel_stp_isMstpInstanceExist_get(u32 msti, u32 *exist);

// States are those of kel_port_state_t.
sys_err_t kel_stp_mstpState_set(u32 msti, u32 port, u32 state);
// The protocol's own wish, whatever the chip has. Any context.
sys_err_t kel_stp_mstpState_get(u32 msti, u32 port, u32 *state);

// On closes every port in every instance and traps BPDUs. Off opens every port, and has the chip forward BPDUs
// if `bpduForward` is SYS_ENABLED, else drop them. After a failure the switch reads as on; the call may be repeated.
sys_err_t kel_stp_enable_set(u32 enable, u32 bpduForward);
sys_err_t kel_stp_enable_get(u32 *enable);
}

int kel_stp_proc_dump(seq_file *file);
