// VLANs for the tests of every feature.
#pragma once

#include <tov/vlan.h>

#include "plat/kel/vlan/kel_vlan.h"
#include "tests/support/switch.h"

sys_vlanmask_t vlans(std::initializer_list<u32> vids);

// These must succeed. At start every port is in general mode and a tagged member of VLAN 1.
void vlan_create(std::initializer_list<u32> vids);
void vlan_destroy(u32 vid);
void vlan_join(u32 lport, sys_vlan_membership_t membership, std::initializer_list<u32> vids);
void vlan_leave(u32 lport, sys_vlan_membership_t membership, std::initializer_list<u32> vids);
void vlan_mode(u32 lport, kel_vlan_mode_t mode);
void vlan_pvid(u32 lport, u32 vid);
// What a port carries in trunk mode.
void vlan_allow(u32 lport, std::initializer_list<u32> vids);

// What the chip holds for a front port: its PVID, and its VLANs as "1u 10t", untagged and tagged.
u32 chip_pvid(u32 lport);
std::string chip_vlans(u32 lport);

// A voice entry for the phones of one OUI (02:12:3x), with priority and remark: its member entry names port 1, its
// CoS-by-source entry port 2 and its CoS-for-all entry port 25.
kel_vlan_voice_entry_t voice_entry(u32 vid);
