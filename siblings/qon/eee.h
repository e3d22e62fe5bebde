// Chip SDK: Energy Efficient Ethernet.
#pragma once

#include "siblings/qon/error.h"

extern "C" {
qon_err_t qon_eee_portEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_eee_portEnable_get(u32 unit, u32 port, u32 *enable);
// Whether the port has agreed on EEE with its link partner.
qon_err_t qon_eee_portState_get(u32 unit, u32 port, u32 *state);
}
