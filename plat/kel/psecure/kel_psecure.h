// Port security.
#pragma once

#include <tov/error.h>
#include <tov/l2db.h>

// Gives SYS_ERR_PSECURE_FULL for a port at its maximum. May change the entry's type.
sys_err_t kel_psecure_dynamicMac_learn(kel_l2_macEntry_t *entry);

// The L2 database calls these three with g_l2_dbSem held, also before this feature has started.
sys_err_t kel_psecure_dbMac_add(kel_l2_macEntry_t *entry);
sys_err_t kel_psecure_dbMac_del(kel_l2_macEntry_t *entry);
u32 kel_psecure_portAddrExceed_ret(u32 lport);
