// Chip SDK: the transmitter of a fiber port. 1 turns it off.
#pragma once

#include "siblings/qon/error.h"

extern "C" {
// In the PHY, and on the pin that leads to the cage.
qon_err_t qon_port_phyFiberTxDis_set(u32 unit, u32 port, u32 disable);
qon_err_t qon_port_phyFiberTxDisPin_set(u32 unit, u32 port, u32 disable);
}
