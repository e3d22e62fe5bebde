// The L3 interfaces of a bruna chip.
#pragma once

#include "siblings/qon/l3.h"

// By id, less 1. A free row has the id 0.
extern qon_l3_intf_t sim_l3_intfs[8];
