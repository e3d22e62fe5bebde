#pragma once

#include <optional>

#include "plat/common/sys.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/psecure/kel_psecure.h"

#define KEL_PSECURE_DBG(level, ...) SYS_DBG(SYS_COMP_PSEC, level, __VA_ARGS__)
#define KEL_PSECURE_PORT_CHK(lport) SYS_PARAM_CHK(!_psecure_ports_ret().test(lport), SYS_ERR_PORT_ID)

inline constexpr u32 KEL_PSECURE_MAX_PORTS = SYS_MAX_CHIP_PORTS;

struct kel_psecure_cfg_t {
    u32 enable;
    u32 rateLimit;
    kel_psecure_portCfg_t port[SYS_MAX_LOGIC_PORTS];
};

// Serialises changes of the settings and of the secure addresses.
extern sys_mutex g_psecureSem;

// The packet path reads all three without a lock, and writes the trap wait. The store keeps the two address counts.
extern kel_psecure_cfg_t g_psecureCfg;
extern u8 g_psecureActive[KEL_PSECURE_MAX_PORTS];
extern kel_psecure_portInfo_t g_psecurePortInfo[KEL_PSECURE_MAX_PORTS];

struct kel_psecure_violationRule_t {
    qon_l2_action_t exceed; // what the chip does once the port is at its maximum
    bool logs;
    bool shutsDown;
};

// By kel_psecure_action_t.
inline constexpr kel_psecure_violationRule_t g_psecureViolationRules[KEL_PSECURE_ACTION_END] = {
    {.exceed = QON_L2_ACTION_DROP},
    {.exceed = QON_L2_ACTION_TRAP, .logs = true},
    {.exceed = QON_L2_ACTION_FORWARD},
    {.exceed = QON_L2_ACTION_TRAP, .logs = true, .shutsDown = true},
};

inline sys_logic_portmask_t _psecure_ports_ret()
{
    return front_ports(sys_logic_portmask_t::first_n(KEL_PSECURE_MAX_PORTS));
}

inline bool _psecure_isActive(u32 lport)
{
    return lport < KEL_PSECURE_MAX_PORTS && sys_read_once(g_psecureActive[lport]);
}

inline kel_psecure_portCfg_t _psecure_portCfg_ret(u32 lport)
{
    kel_psecure_portCfg_t cfg;

    sys_copy_once(cfg, g_psecureCfg.port[lport]);
    return cfg;
}

inline bool _psecure_isClassic(u32 lport)
{
    return sys_read_once(g_psecureCfg.port[lport].mode) == KEL_PSECURE_MODE_CLASSIC;
}

inline sys_err_t _psecure_exceedAction_set(u32 lport, qon_l2_action_t action)
{
    return kel_l2_limit_portExceedAction_set(KEL_L2_LIMIT_PSECURE, lport, action);
}

// The types of the addresses that port security puts into the MAC table as static, and that stay there as given.
inline bool _psecure_type_pinned(u32 type)
{
    return type == KEL_L2_TYPE_SECURE_STICKY || type == KEL_L2_TYPE_SECURE_STATIC;
}

// The addresses that count against the port's maximum. Any context.
u32 _psecure_portAddrNum_get(u32 lport);

// ---- The store. The port must be one of _psecure_ports_ret().

sys_err_t _psecure_store_init();
// What the store holds for the entry's port, VLAN and address.
std::optional<kel_l2_macEntry_t> _psecure_store_find(const kel_l2_macEntry_t &key);
// A copy of one of the port's slots, or nothing for a free one.
std::optional<kel_l2_macEntry_t> _psecure_store_at(u32 lport, u32 slot);
// Deletes a stored address from the MAC table where the table holds it on the entry's port as the store can have put
// it there: learned, sticky or static secure. Where the table holds nothing of the store's, there is nothing to delete.
sys_err_t _psecure_slotMac_del(kel_l2_macEntry_t entry);
