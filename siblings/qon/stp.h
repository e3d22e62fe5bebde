// Chip SDK: spanning trees. States are those of kel_port_state_t.
#pragma once

#include "siblings/qon/error.h"

extern "C" {
qon_err_t qon_stp_mstpState_set(u32 unit, u32 msti, u32 port, u32 state);
qon_err_t qon_stp_mstpState_get(u32 unit, u32 msti, u32 port, u32 *state);
}
