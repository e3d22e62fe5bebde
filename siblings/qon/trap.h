// Chip SDK: frames that the chip picks out for the CPU.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

enum qon_trap_mgmtType_t : u32 {
    QON_TRAP_MGMT_GRATUITOUS_ARP = 5,
    QON_TRAP_MGMT_EAPOL = 13,
    QON_TRAP_MGMT_UNCLAIMED = 37, // selko: a management frame of no other type
    QON_TRAP_MGMT_END = 64,
};

enum qon_trap_mgmtAction_t : u32 {
    QON_TRAP_MGMT_ACTION_FORWARD,
    QON_TRAP_MGMT_ACTION_DROP,
    QON_TRAP_MGMT_ACTION_TRAP,
    QON_TRAP_MGMT_ACTION_COPY,
};

extern "C" {
qon_err_t qon_trap_mgmtFrameAction_set(u32 unit, u32 type, u32 action);
// bruna only: the same for one port.
qon_err_t qon_trap_portMgmtFrameAction_set(u32 unit, u32 port, u32 type, u32 action);

// bruna only: the ports to which the chip floods each kind of control frame.
qon_err_t qon_trap_rmaFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports);
qon_err_t qon_trap_bpduFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports);
qon_err_t qon_trap_eapolFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports);
qon_err_t qon_trap_lldpFloodPortmask_set(u32 unit, const sys_physic_portmask_t *ports);
}
