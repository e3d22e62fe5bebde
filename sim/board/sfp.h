// The SFP cages and their modules' EEPROMs (SFF-8472). Light on the fiber is the line SIM_LINE_SFP_SIGNAL.
#pragma once

#include "sim/board/gpio.h"

struct sim_sfp_eeprom_t {
    u8 a0[256];
    u8 a2[256];
};

enum sim_sfp_kind_t : u32 {
    SIM_SFP_10G_SR, // the only one with diagnostics
    SIM_SFP_1G_SX,
    SIM_SFP_COPPER_3M,
    SIM_SFP_COPPER_7M,
    SIM_SFP_KIND_END,
};

extern "C" {
qon_err_t sim_sfp_insert(u32 lport, u32 kind);
// A module of the caller's own making.
qon_err_t sim_sfp_insert_eeprom(u32 lport, const sim_sfp_eeprom_t *eeprom);
// The signal goes with the module.
qon_err_t sim_sfp_remove(u32 lport);
// Whether the cage's transmitter is on.
bool sim_sfp_transmits_ret(u32 lport);
}
