// The links of the chip's ports, and the SDK's thread that reports their changes.
//
// A port has a link while a partner is connected and the port is enabled, as all ports are at reset.
#pragma once

#include "siblings/qon/port.h"

bool sim_link_start();
void sim_link_stop();

// Has the monitor look at the ports again. Any context, but not under sim_lock.
void sim_link_rescan();

// Connects a partner to a chip port, or takes it away. The driver hears of it from the monitor's thread, which sees
// only the latest state.
extern "C" qon_err_t sim_link_set(u32 port, u32 connected);
