// The few calls that the base library makes into the switch features, whose headers include this one.
// The getters take no lock and are safe in any context.
#pragma once

#include <tov/device.h>
#include <tov/error.h>
#include <tov/system.h>

extern "C" {
sys_err_t kel_sys_devInfo_get(u32 unit, sys_dev_info_t *info);
sys_err_t kel_sys_status_get(u32 *status);
sys_err_t kel_sys_macAddr_get(u32 unit, sys_mac_t *mac);

sys_err_t kel_port_linkStatus_get(u32 lport, u32 *link);

sys_err_t kel_trunk_member_get(u32 trunk, sys_logic_portmask_t *members);
sys_err_t kel_trunk_activeMember_get(u32 trunk, sys_logic_portmask_t *members);
sys_err_t kel_trunk_portRole_get(u32 lport, u32 *role);
// SYS_PORT_NONE for a port that is in no trunk.
sys_err_t kel_trunk_memberPortTrunkId_get(u32 lport, u32 *trunk);
}

// The operational management VLAN, as the management interface has set it up. The page of the device "l3db" shows
// it too, but user space can write there: whatever decides by the VLAN asks here.
u32 kel_l3_mgmtVid_ret();
