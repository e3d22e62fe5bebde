// Chip SDK: spanning trees. States are those of kel_port_state_t.
#pragma once

#include "siblings/qon/error.h"

extern "C" {
// Instance 0 exists from reset.
qon_err_t qon_stp_mstpInstance_create(u32 unit, u32 msti);
qon_err_t qon_stp_mstpInstance_destroy(u32 unit, u32 msti);
qon_err_t qon_stp_isMstpInstanceExist_get(u32 unit, u32 msti, u32 *exist);

// An instance has its states whether it exists or not.
qon_err_t qon_stp_mstpState_set(u32 unit, u32 msti, u32 port, u32 state);
qon_err_t qon_stp_mstpState_get(u32 unit, u32 msti, u32 port, u32 *state);
}
