// Chip SDK: the multicast entries of the L2 table, and how frames are looked up in it.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

struct qon_l2_mcastAddr_t {
    u16 vid;
    sys_mac_t mac;
    u32 reserved1;
    sys_physic_portmask_t ports;
    u32 reserved2[15];
};
static_assert(sizeof(qon_l2_mcastAddr_t) == 80 && offsetof(qon_l2_mcastAddr_t, ports) == 12);

struct qon_l2_ipMcastAddr_t {
    u16 vid;
    u16 reserved1;
    sys_ipv4_t dip;
    sys_ipv4_t sip;
    sys_physic_portmask_t ports;
    u32 reserved2[12];
};
static_assert(sizeof(qon_l2_ipMcastAddr_t) == 68 && offsetof(qon_l2_ipMcastAddr_t, ports) == 12);

struct qon_l2_ip6McastAddr_t {
    u16 vid;
    sys_ipv6_t dip;
    sys_ipv6_t sip;
    u16 reserved1;
    sys_physic_portmask_t ports;
    u32 reserved2[12];
};
static_assert(sizeof(qon_l2_ip6McastAddr_t) == 92 && offsetof(qon_l2_ip6McastAddr_t, ports) == 36);

enum qon_l2_mcastMode_t : u32 {
    QON_L2_MCAST_BY_MAC,
    QON_L2_MCAST_BY_GROUP_AND_SOURCE,
    QON_L2_MCAST_BY_GROUP,
};

// A lookup by group and source takes only some bytes of each IPv6 address.
enum qon_l2_careByte_t : u32 {
    QON_L2_CARE_BYTE_SOURCE,
    QON_L2_CARE_BYTE_GROUP,
    QON_L2_CARE_BYTE_END,
};

// An add refuses an entry that exists, and a set one that does not. A walk gives the first entry behind `*index`,
// which moves to it, and ends in QON_ERR_L2_NOT_FOUND.
extern "C" {
qon_err_t qon_l2_mcastAddr_add(u32 unit, const qon_l2_mcastAddr_t *entry);
qon_err_t qon_l2_mcastAddr_set(u32 unit, const qon_l2_mcastAddr_t *entry);
qon_err_t qon_l2_mcastAddr_get(u32 unit, qon_l2_mcastAddr_t *entry);
qon_err_t qon_l2_mcastAddr_del(u32 unit, u32 vid, const sys_mac_t *mac);
qon_err_t qon_l2_nextValidMcastAddr_get(u32 unit, i32 *index, qon_l2_mcastAddr_t *entry);

// The rest is for hov chips only.
qon_err_t qon_l2_ipMcastAddr_add(u32 unit, const qon_l2_ipMcastAddr_t *entry);
qon_err_t qon_l2_ipMcastAddr_set(u32 unit, const qon_l2_ipMcastAddr_t *entry);
qon_err_t qon_l2_ipMcastAddr_get(u32 unit, qon_l2_ipMcastAddr_t *entry);
qon_err_t qon_l2_ipMcastAddr_del(u32 unit, sys_ipv4_t sip, sys_ipv4_t dip, u32 vid);
qon_err_t qon_l2_nextValidIpMcastAddr_get(u32 unit, i32 *index, qon_l2_ipMcastAddr_t *entry);

qon_err_t qon_l2_ip6McastAddr_add(u32 unit, const qon_l2_ip6McastAddr_t *entry);
qon_err_t qon_l2_ip6McastAddr_set(u32 unit, const qon_l2_ip6McastAddr_t *entry);
qon_err_t qon_l2_ip6McastAddr_get(u32 unit, qon_l2_ip6McastAddr_t *entry);
qon_err_t qon_l2_ip6McastAddr_del(u32 unit, sys_ipv6_t sip, sys_ipv6_t dip, u32 vid);
qon_err_t qon_l2_nextValidIp6McastAddr_get(u32 unit, i32 *index, qon_l2_ip6McastAddr_t *entry);

qon_err_t qon_l2_ipmcMode_set(u32 unit, u32 mode);
qon_err_t qon_l2_ip6mcMode_set(u32 unit, u32 mode);
// `bytes` names four bytes of the address, one in each hexadecimal digit.
qon_err_t qon_l2_ip6CareByte_set(u32 unit, u32 type, u32 bytes);
}
