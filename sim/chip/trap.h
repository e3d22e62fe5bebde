// What the chip does with the frames that it picks out for the CPU.
#pragma once

#include "siblings/qon/trap.h"
#include "sim/sim_sdk.h"

struct sim_trap_t {
    sim_setting<u32, sim_index_key<QON_TRAP_MGMT_END>> mgmtAction{{.max = QON_TRAP_MGMT_ACTION_COPY}};
    sim_setting<u32, sim_front_port_key, sim_index_key<QON_TRAP_MGMT_END>> portMgmtAction{
        {.max = QON_TRAP_MGMT_ACTION_COPY}};
    sim_setting<sys_physic_portmask_t> rmaFlood, bpduFlood, eapolFlood, lldpFlood;
};

extern sim_trap_t sim_trap;
