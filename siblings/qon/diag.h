// Chip SDK: register dumps and the cable test.
#pragma once

#include <tov/cablediag.h>
#include <tov/portmask.h>

#include "siblings/qon/error.h"

inline constexpr u32 QON_DIAG_ALL_TABLES = 255;

extern "C" {
// These print to the kernel log.
qon_err_t qon_diag_peripheral_register_dump(u32 unit);
qon_err_t qon_diag_reg_whole_read(u32 unit);
qon_err_t qon_diag_phy_reg_whole_read(u32 unit);
qon_err_t qon_diag_table_whole_read(u32 unit, u32 table);

qon_err_t qon_diag_kombEnable_set(u32 unit, const sys_physic_portmask_t *ports);
// Gives QON_ERR_PORT_KOMB_NOT_FINISHED while the test runs.
qon_err_t qon_diag_portKombResult_get(u32 unit, u32 port, kel_cablediag_result_t *result);
}
