// The chip's Energy Efficient Ethernet.
#pragma once

#include "siblings/qon/eee.h"
#include "sim/sim_sdk.h"

struct sim_eee_t {
    sim_setting<u32, sim_front_port_key> enable{SIM_ON_OFF};
    sim_setting<u32, sim_front_port_key> partnerEnable{SIM_ON_OFF};
};

extern sim_eee_t sim_eee;

// Whether the link partner of a chip port offers EEE.
extern "C" qon_err_t sim_eee_partner_set(u32 port, u32 enable);
