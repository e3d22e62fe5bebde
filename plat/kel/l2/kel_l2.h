// The MAC address table.
#pragma once

#include <tov/error.h>

// Flushes the addresses that were learned on a port.
sys_err_t kel_l2_mac_clearByPort(u32 lport);
