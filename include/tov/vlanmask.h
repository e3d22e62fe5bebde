// VLAN ids and masks.
#pragma once

#include <tov/bitset.h>

// Gives each 12-bit VLAN id a bit in a mask, though sys_vlan_is_valid refuses 0 and 4095, which
// cannot name a VLAN.
inline constexpr u32 SYS_VLAN_MIN = 1;
inline constexpr u32 SYS_VLAN_MAX = 4094;
inline constexpr u32 SYS_VLAN_IDS = 4096;

using sys_vlanmask_t = sys_bitset<SYS_VLAN_IDS>;

enum sys_vlan_membership_t : u32 {
    SYS_VLAN_EXCLUDED,
    SYS_VLAN_FORBIDDEN,
    SYS_VLAN_TAGGED,
    SYS_VLAN_UNTAGGED,
};

constexpr bool sys_vlan_is_valid(u32 vid)
{
    return vid >= SYS_VLAN_MIN && vid <= SYS_VLAN_MAX;
}
