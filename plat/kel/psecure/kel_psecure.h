// Port security: limits the source addresses that may send through a front port.
//
// A port is active while both it and the feature are enabled. Its secure addresses are in the MAC table and in the
// store, a region of "l2db". For an active port, an entry of KEL_L2_TYPE_DYNAMIC is changed, in the caller's record,
// to KEL_L2_TYPE_SECURE_DYNAMIC. Calls may sleep unless they say otherwise.
#pragma once

#include <tov/error.h>
#include <tov/psecure.h>

struct seq_file;

sys_err_t kel_psecure_init();
int kel_psecure_proc_dump(seq_file *file);

// A port that the chip refuses is only logged.
sys_err_t kel_psecure_enable_set(u32 enable);
// Only stored.
sys_err_t kel_psecure_rateLimit_set(u32 rate);
// The settings are kept when the chip refuses them, or refuses to let go of a secure address that they clear; setting
// them again tries again. A classic port's maximum above the slots of its store gives SYS_ERR_INPUT.
sys_err_t kel_psecure_port_set(u32 lport, const kel_psecure_portCfg_t *cfg);
sys_err_t kel_psecure_portInfo_get(u32 lport, kel_psecure_portInfo_t *info);

// For a port that is not active, these two change only the store. An address that is secure on the port already, or
// that is not there to be deleted, is no error; one that is secure on another port gives SYS_ERR_L2_EXISTS.
// Both first finish a clear of the port's store that the MAC table has refused, and fail with it. An add refuses a VLAN
// or an address that the MAC table cannot take, SYS_ERR_VLAN_VID or SYS_ERR_MAC, on any port.
sys_err_t kel_psecure_mac_add(kel_l2_macEntry_t *entry);
sys_err_t kel_psecure_mac_del(kel_l2_macEntry_t *entry);
// An address that the MAC table refuses to delete stays in the store; the result is the first refusal.
sys_err_t kel_psecure_mac_claerByPort(u32 lport);

// On success the entry has the type of its port's mode. SYS_ERR_PSECURE_FULL for a port at its maximum, SYS_ERR_FAILED
// for one that is not active. An address that the port's store holds as sticky or static stays as it is, with success
// and the entry unchanged.
sys_err_t kel_psecure_dynamicMac_learn(kel_l2_macEntry_t *entry);

// Any context: the L2 database calls these four with g_l2_dbSem held, also before this feature has started.
// The store passes over entries that are not of a secure type.
sys_err_t kel_psecure_dbMac_add(kel_l2_macEntry_t *entry);
sys_err_t kel_psecure_dbMac_del(kel_l2_macEntry_t *entry);
// Deletes the entry's address where the store still has it as learned on the entry's port: for a learned secure
// address whose entry in the database has gone, or given way to another.
sys_err_t kel_psecure_dbLearnedMac_del(kel_l2_macEntry_t *entry);
// Whether the entry is one of the sticky or static secure addresses that an active port's store holds, which only port
// security deletes from the MAC table: the port's count and learning go by them.
bool kel_psecure_dbMacHeld_ret(const kel_l2_macEntry_t *entry);
// Whether the port is active and at its maximum.
u32 kel_psecure_portAddrExceed_ret(u32 lport);
