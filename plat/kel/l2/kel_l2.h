// The MAC address table: the chip's, its copy in "l2db", and the chip's controls over learning.
//
// All of it may sleep, except the calls that say otherwise.
#pragma once

#include <tov/error.h>
#include <tov/l2.h>

#include "siblings/qon/l2.h" // the actions of the learning limits

struct kel_nic_handler_t;

sys_err_t kel_l2_init();

sys_err_t kel_l2_aging_set(u32 seconds);
sys_err_t kel_l2_aging_get(u32 *seconds);

// ---- Entries. The chip is changed first.

// Replaces the entry of that VLAN and address, unless it is a sticky or static secure one: SYS_ERR_L2_EXISTS.
// SYS_ERR_L2_FULL, for want of room in the chip or in the database, leaves the table as it was. Where the database has
// none, the learned records of addresses that the chip no longer has give way first.
// Writes the age of a KEL_L2_TYPE_STATIC_TIMEOUT entry. A KEL_L2_TYPE_SYSTEM entry takes the place of the switch's
// other addresses on the CPU port, which a refused one leaves there.
sys_err_t kel_l2_mac_add(kel_l2_macEntry_t *entry);
// An address that only the chip has is deleted, with the result SYS_ERR_L2_NOT_FOUND or SYS_ERR_FAILED. A sticky or
// static secure address that port security holds for an active port is left to port security itself, with
// SYS_ERR_PSECURE_MAC_EXISTS, which tells the user whose it is.
sys_err_t kel_l2_mac_del(const kel_l2_macEntry_t *entry);
// The same, for an address that the chip has on the entry's port; one that it has elsewhere stays, with the result
// SYS_ERR_L2_NOT_FOUND.
sys_err_t kel_l2_portMac_del(const kel_l2_macEntry_t *entry);
// The same, for an address that the database also has on the entry's port with the entry's type.
sys_err_t kel_l2_portMacOfType_del(const kel_l2_macEntry_t *entry);
// Whether the chip has the entry's address as learned on the entry's port, which names a trunk for the addresses of its
// members, as the database does. An address that cannot be read is not.
bool kel_l2_portMacLearned_ret(const kel_l2_macEntry_t *entry);
// Fills in the entry that has the given VLAN and address. Its port may be any number: bound it before use.
// Gives SYS_ERR_PSECURE_FULL for an address that only the chip has, on a secure port at its maximum.
sys_err_t kel_l2_mac_search(kel_l2_macEntry_t *entry);

// These two flush learned addresses. A mode of none of kel_l2_clearMode_t flushes nothing, and gives SYS_ERR_OK. A
// trunk's port whose LACP candidates have not all joined keeps their addresses, which the chip keeps: where the chip
// does not tell which those are, the addresses stay and its refusal is the result.
sys_err_t kel_l2_mac_clear(const kel_l2_clearCfg_t *cfg);
sys_err_t kel_l2_mac_clearByPort(u32 lport);

// The numbers of learned addresses; any context. A port whose number cannot be had counts 0.
sys_err_t kel_l2_dynamicMacNum_get(u32 *count);
u32 kel_l2_portDynamicMacNum_ret(u32 lport);

// ---- The database

// Whether its learned addresses follow the chip. If not, they are as kel_l2_db_gen last found them. Any context.
bool kel_l2_dbFollowsChip_ret();
sys_err_t kel_l2_db_gen();
// Copies up to `max` learned addresses of a port to the array `*buffer`, and leaves the rest of the array alone.
sys_err_t kel_l2_dbPortDynamicEntries_get(u32 lport, u32 max, kel_l2_macEntry_t **buffer);
// A multicast entry has taken a place in the chip's table, or left it.
sys_err_t kel_l2_dbMcastNumber_add();
sys_err_t kel_l2_dbMcastNumber_del();

// ---- Reserved multicast addresses

sys_err_t kel_l2_rma_init();
sys_err_t kel_l2_rma_set(const sys_mac_t *mac, u32 action);

// ---- Learning limits. The setters take g_l2_limitSem, which stands below g_psecureSem and g_vlan_lock.
//
// Two modules want the chip's one set of controls for each port. Each has its wishes stored, and the chip holds those
// of the port's owner: the first module in this order that controls it. A trunk member is written through its trunk:
// a port that joins takes the trunk's controls, and one that leaves gets back what was last written for itself.

enum kel_l2_limit_module_t : u32 {
    KEL_L2_LIMIT_AUTH,
    KEL_L2_LIMIT_PSECURE,
    KEL_L2_LIMIT_MODULES,
};

extern "C" {
// The record's classifier and receive function get the frames that the chip traps on the module's ports.
// It must stay in place; null takes it away.
sys_err_t kel_l2_limit_handler_register(u32 module, const kel_nic_handler_t *handler);
// Taking a port writes nothing: call the setters next. Giving it up brings the other module's wishes to the chip.
sys_err_t kel_l2_limit_portCtrl_set(u32 module, u32 lport, u32 ctrl);
}

sys_err_t kel_l2_limit_portEnable_set(u32 module, u32 lport, u32 enable);
// The number reaches the chip also while the limit is not enabled.
sys_err_t kel_l2_limit_portLimitNum_set(u32 module, u32 lport, u32 number);
// These take a qon_l2_action_t. On jut chips the last is only stored.
sys_err_t kel_l2_limit_portExceedAction_set(u32 module, u32 lport, u32 action);
sys_err_t kel_l2_limit_portMoveAction_set(u32 module, u32 lport, u32 action);
sys_err_t kel_l2_limit_staticPortMoveAction_set(u32 module, u32 lport, u32 action);
