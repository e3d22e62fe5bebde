// The three ways to number ports, and their masks.
//
// Logical ports count the front ports from 0 and then the trunks. User ports are the numbers on
// the front panel, with trunk t as 1000 + t. Physical ports are the chip's own.
#pragma once

#include <tov/bitset.h>

inline constexpr u32 SYS_UNITS = 1;
inline constexpr u32 SYS_MAX_CHIP_PORTS = 64;
inline constexpr u32 SYS_MAX_TRUNKS = 8;
inline constexpr u32 SYS_MAX_LOGIC_PORTS = SYS_MAX_CHIP_PORTS + SYS_MAX_TRUNKS;
inline constexpr u32 SYS_FIRST_TRUNK_USER_PORT = 1000;
inline constexpr u32 SYS_PORT_NONE = 65535;

using sys_logic_portmask_t = sys_bitset<96>;
using sys_user_portmask_t = sys_bitset<1024>; // user port u is bit u - 1
using sys_physic_portmask_t = sys_bitset<SYS_MAX_CHIP_PORTS>;

struct sys_physic_port_t {
    u32 unit;
    u32 port;
};

enum sys_port_type_t : u32 {
    SYS_PORT_TYPE_FE,
    SYS_PORT_TYPE_GE,
    SYS_PORT_TYPE_2_5G,
    SYS_PORT_TYPE_10G,
    SYS_PORT_TYPE_LAG,
    SYS_PORT_TYPE_COMBO_FE, // the two combo types occur in board rows only
    SYS_PORT_TYPE_COMBO_GE,
    SYS_PORT_TYPE_END,
};

enum sys_port_media_t : u32 {
    SYS_PORT_MEDIA_COPPER,
    SYS_PORT_MEDIA_FIBER,
    SYS_PORT_MEDIA_COMBO,
};

enum sys_port_link_t : u32 {
    SYS_LINK_DOWN,
    SYS_LINK_UP,
};

enum kel_trunk_role_t : u32 {
    KEL_TRUNK_ROLE_NONE = 0,
    KEL_TRUNK_ROLE_MEMBER = 1,      // a front port configured into a trunk, static or LACP
    KEL_TRUNK_ROLE_TRUNK_EMPTY = 3, // the logical port of a trunk without members
    KEL_TRUNK_ROLE_TRUNK_LACP = 4,
    KEL_TRUNK_ROLE_TRUNK_STATIC = 5,
};
