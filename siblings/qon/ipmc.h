// Chip SDK, jut chips only: IP multicast addresses, and the groups that hold their egress ports.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

enum qon_mcast_create_t : u32 {
    QON_MCAST_CREATE_ANY_ID, // the SDK chooses one, never 0
    QON_MCAST_CREATE_WITH_ID,
};

inline constexpr u32 QON_MCAST_TYPE_IP = 2;
inline constexpr i32 QON_MCAST_FWD_INDEX_ANY = -1;

struct qon_mcast_egrIf_t {
    u32 reserved1[2];
    sys_physic_portmask_t ports;
    i32 fwdIndex;
    u32 reserved2[2];
};
static_assert(sizeof(qon_mcast_egrIf_t) == 28 && offsetof(qon_mcast_egrIf_t, fwdIndex) == 16);

enum : u32 {
    QON_IPMC_FLAG_IPV4 = 0,
    QON_IPMC_FLAG_IPV6 = 0x4,
    QON_IPMC_FLAG_SOURCE = 0x8, // without it the source address must be all ones
};

union qon_ipmc_ip_t {
    sys_ipv6_t ipv6;
    sys_ipv4_t ipv4;
};

struct qon_ipmc_addr_t {
    u32 flags;
    u32 reserved1;
    qon_ipmc_ip_t sip;
    qon_ipmc_ip_t dip;
    u32 vid;
    u32 groupId;
    u32 portless; // these three mark an IPv4 entry that has no member port
    u32 reserved2;
    u32 portless2;
    u32 portless3;
    u32 reserved3;
    u32 mtu;
    u32 reserved4[2];
};
static_assert(sizeof(qon_ipmc_addr_t) == 80 && offsetof(qon_ipmc_addr_t, vid) == 40);
static_assert(offsetof(qon_ipmc_addr_t, portless2) == 56 && offsetof(qon_ipmc_addr_t, mtu) == 68);

extern "C" {
qon_err_t qon_mcast_group_create(u32 unit, u32 flags, u32 type, u32 *groupId);
// Refused while an address refers to the group.
qon_err_t qon_mcast_group_destroy(u32 unit, u32 groupId);
// These two put ports into the group and take them out; its other ports stay.
qon_err_t qon_mcast_egrIf_add(u32 unit, u32 groupId, const qon_mcast_egrIf_t *egress);
qon_err_t qon_mcast_egrIf_del(u32 unit, u32 groupId, const qon_mcast_egrIf_t *egress);
qon_err_t qon_mcast_egrIf_get(u32 unit, u32 groupId, u32 capacity, qon_mcast_egrIf_t *egresses, i32 *count);

// Refuses an address that exists.
qon_err_t qon_ipmc_addr_add(u32 unit, const qon_ipmc_addr_t *addr);
qon_err_t qon_ipmc_addr_del(u32 unit, const qon_ipmc_addr_t *addr);
// In these two, `flags` chooses the IP version.
qon_err_t qon_ipmc_addr_delAll(u32 unit, u32 flags);
// The first address behind `*index`, which moves to it. The walk ends in success with an index of -1.
qon_err_t qon_ipmc_nextValidAddr_get(u32 unit, u32 flags, i32 *index, qon_ipmc_addr_t *addr);
}
