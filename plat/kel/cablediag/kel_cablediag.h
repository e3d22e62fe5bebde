// The PHYs' test of a copper cable. A port that links on fiber gives SYS_ERR_PORT_CABLE_TEST_FIBER.
#pragma once

#include <tov/cablediag.h>
#include <tov/error.h>

// Starts the test. On a disabled port it does nothing.
sys_err_t kel_cablediag_copper_set(u32 lport);
// Waits up to five seconds for the result. That of a disabled port is all zero.
sys_err_t kel_cablediag_copper_get(u32 lport, kel_cablediag_result_t *result);
