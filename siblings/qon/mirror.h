// Chip SDK: mirror groups. The egress mode, the RSPAN modes and the RSPAN tag are those of <tov/mirror.h>.
#pragma once

#include <tov/mirror.h>

#include "siblings/qon/error.h"

// What a bruna group copies.
enum qon_mirror_kind_t : u32 {
    QON_MIRROR_OFF,
    QON_MIRROR_PORTS,
    QON_MIRROR_RSPAN, // frames that arrive with the group's RSPAN tag
    QON_MIRROR_RULES, // frames that an ACL rule sends to the group
};

// A field that is marked with a family is 0 on the others.
struct qon_mirror_entry_t {
    u32 enable;     // vardo and selko
    u32 kind;       // bruna
    u32 dstIsTrunk; // bruna: the destination port is a trunk's member
    u32 dstUnit;    // bruna
    u32 dstPort;
    sys_physic_portmask_t igrPorts;
    sys_physic_portmask_t egrPorts;
    u32 needBoth;  // only frames that both enter and leave by a source port
    u32 asArrived; // copies are made before the frame is edited
    u32 egrMode;
    u32 crossVlan; // vardo and bruna: the destination need not be in the frame's VLAN
    u32 reserved1[2];
    u32 skipSelf;  // vardo: the destination's own traffic is not copied
    u32 rulesOnly; // vardo: as QON_MIRROR_RULES
    u32 copyOnce;  // vardo: a frame that has two reasons is copied once
    u32 reserved2[2];

    constexpr bool operator==(const qon_mirror_entry_t &) const = default;
};
static_assert(sizeof(qon_mirror_entry_t) == 80);
static_assert(offsetof(qon_mirror_entry_t, egrMode) == 44 && offsetof(qon_mirror_entry_t, skipSelf) == 60);

extern "C" {
qon_err_t qon_mirror_group_set(u32 unit, u32 group, const qon_mirror_entry_t *entry);
// Vardo and selko only.
qon_err_t qon_mirror_rspanIgrMode_set(u32 unit, u32 group, u32 mode);
qon_err_t qon_mirror_rspanEgrMode_set(u32 unit, u32 group, u32 mode);
qon_err_t qon_mirror_rspanTag_set(u32 unit, u32 group, const kel_mirror_rspanTag_t *tag);
}
