// Chip SDK: trunks and the distribution of traffic over their members.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

// The key of a distribution algorithm on hov chips.
enum : u32 {
    QON_TRUNK_KEY_SRC_PORT = 0x01,
    QON_TRUNK_KEY_SRC_MAC = 0x02,
    QON_TRUNK_KEY_DST_MAC = 0x04,
    QON_TRUNK_KEY_SRC_IP = 0x08,
    QON_TRUNK_KEY_DST_IP = 0x10,
    QON_TRUNK_KEY_SRC_L4_PORT = 0x20,
    QON_TRUNK_KEY_DST_L4_PORT = 0x40,
    QON_TRUNK_KEY_ALL = 0x7F,
};

// On jut chips an algorithm has two keys, for L2 and for L3 packets.
enum qon_trunk_key_type_t : u32 {
    QON_TRUNK_KEY_TYPE_L2,
    QON_TRUNK_KEY_TYPE_L3,
    QON_TRUNK_KEY_TYPE_END,
};

enum : u32 {
    QON_TRUNK_JUT_KEY_SRC_MAC = 0x02,
    QON_TRUNK_JUT_KEY_DST_MAC = 0x04,
    QON_TRUNK_JUT_KEY_SRC_IP = 0x10, // the L3 key only
    QON_TRUNK_JUT_KEY_DST_IP = 0x20,
    QON_TRUNK_JUT_KEY_L2_ALL = 0x00F,
    QON_TRUNK_JUT_KEY_L3_ALL = 0x3FF,
};

// And a trunk is bound to an algorithm for each of these.
enum qon_trunk_bind_type_t : u32 {
    QON_TRUNK_BIND_L2,
    QON_TRUNK_BIND_IPV4,
    QON_TRUNK_BIND_IPV6,
    QON_TRUNK_BIND_END,
};

inline constexpr u32 QON_TRUNK_ALGORITHMS = 2;
inline constexpr u32 QON_TRUNK_ALGORITHMS_SELKO = 4;

extern "C" {
qon_err_t qon_trunk_port_set(u32 unit, u32 trunk, const sys_physic_portmask_t *members);
qon_err_t qon_trunk_port_get(u32 unit, u32 trunk, sys_physic_portmask_t *members);

// hov
qon_err_t qon_trunk_distributionAlgorithmBind_set(u32 unit, u32 trunk, u32 index);
qon_err_t qon_trunk_distributionAlgorithmParam_set(u32 unit, u32 index, u32 key);
qon_err_t qon_trunk_distributionAlgorithmParam_get(u32 unit, u32 index, u32 *key);

// jut
qon_err_t qon_trunk_distributionAlgorithmTypeBind_set(u32 unit, u32 trunk, u32 bindType, u32 index);
qon_err_t qon_trunk_distributionAlgorithmTypeBind_get(u32 unit, u32 trunk, u32 bindType, u32 *index);
qon_err_t qon_trunk_distributionAlgorithmTypeParam_set(u32 unit, u32 keyType, u32 index, u32 key);
qon_err_t qon_trunk_distributionAlgorithmTypeParam_get(u32 unit, u32 keyType, u32 index, u32 *key);
}
