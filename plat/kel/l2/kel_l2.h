// The MAC address table.
#pragma once

#include <tov/error.h>
#include <tov/l2db.h>

sys_err_t kel_l2_mac_add(kel_l2_macEntry_t *entry);
sys_err_t kel_l2_mac_del(kel_l2_macEntry_t *entry);
// Fills in the entry that has the given VLAN and address.
sys_err_t kel_l2_mac_search(kel_l2_macEntry_t *entry);

// Flushes the addresses that were learned on a port.
sys_err_t kel_l2_mac_clearByPort(u32 lport);
