#pragma once

#include "plat/common/sys.h"
#include "plat/common/sys_l3.h"
#include "plat/kel/l3/kel_l3.h"

#define KEL_L3_INFO(...) SYS_DBG(SYS_COMP_L3, SYS_DBG_INFO, __VA_ARGS__)

// The arguments of "%u.%u.%u.%u".
#define KEL_L3_OCTETS(ipv4) (ipv4) >> 24, u8((ipv4) >> 16), u8((ipv4) >> 8), u8(ipv4)

sys_err_t kel_l3_intf_init();

// Has the network module create the interface's device, and binds it to the CPU packet path.
sys_err_t kel_l3_svi_start(const sys_mac_t &mac);

// A jut chip has an L3 interface of its own, in the management VLAN.
sys_err_t kel_l3_jut_intf_start(u32 vid);
sys_err_t kel_l3_jut_intf_move(u32 oldVid, u32 newVid);
