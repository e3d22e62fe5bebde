// Port security for the tests of every feature. All must succeed.
#pragma once

#include <tov/psecure.h>

#include "tests/support/l2.h"

// Switches the feature on, and gives a port its settings.
void psecure_port(u32 lport, const kel_psecure_portCfg_t &cfg);

kel_psecure_portInfo_t psecure_info(u32 lport);

// The used slots of a port's store, as user space maps it.
MacEntries psecure_store(u32 lport);

// A port's row of "l2/limit" up to the port-move action, with single blanks: "psecure 0 trap fwd".
std::string limit_row(u32 lport);
