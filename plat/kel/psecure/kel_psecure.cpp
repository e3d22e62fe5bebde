// The settings of port security, and how they and the secure addresses reach the learning limit and the MAC table.
#include <algorithm>

#include <tov/vlanmask.h>

#include "os/proc.h"
#include "plat/common/sys_l2.h"
#include "plat/kel/psecure/kel_psecure_private.h"

constinit sys_mutex g_psecureSem{SYS_COMP_PSEC, "g_psecureSem"};

kel_psecure_cfg_t g_psecureCfg;
u8 g_psecureActive[KEL_PSECURE_MAX_PORTS];
kel_psecure_portInfo_t g_psecurePortInfo[KEL_PSECURE_MAX_PORTS];

// All of these run under g_psecureSem.
namespace {

using cfg_t = kel_psecure_portCfg_t;

constexpr u32 MODULE = KEL_L2_LIMIT_PSECURE;

// The ports whose settings the chip has refused.
sys_logic_portmask_t unapplied;
// The ports whose store the MAC table has kept from being cleared, by refusing to let go of some of its addresses. The
// port's next settings, or a static address given or deleted, clear it first.
sys_logic_portmask_t uncleared;

// The settings in force: `enable` tells whether the port is active.
cfg_t _psecure_operCfg_ret(u32 lport)
{
    cfg_t cfg = g_psecureCfg.port[lport];

    cfg.enable = g_psecureActive[lport];
    return cfg;
}

// ---- Addresses

// Puts an address of the port's store into the MAC table. The table has one entry for an address: one that is secure
// on another port stays there, and is refused here.
sys_err_t _psecure_mac_program(kel_l2_macEntry_t *entry)
{
    const sys_err_t err = kel_l2_mac_add(entry);
    if (err == SYS_ERR_OK)
        return SYS_ERR_OK;

    if (err == SYS_ERR_L2_EXISTS) {
        kel_l2_macEntry_t holder{.vid = entry->vid, .mac = entry->mac};
        if (kel_l2_mac_search(&holder) == SYS_ERR_OK && holder.lport == entry->lport)
            return SYS_ERR_OK;
    }
    return sys_check_err(err);
}

// Enters an address into the store and the MAC table, or into neither.
sys_err_t _psecure_mac_install(kel_l2_macEntry_t *entry)
{
    std::optional<kel_l2_macEntry_t> replaced = _psecure_store_find(*entry);

    SYS_ERR_CHK(kel_psecure_dbMac_add(entry));

    const sys_err_t err = _psecure_mac_program(entry);
    if (err == SYS_ERR_OK)
        return SYS_ERR_OK;

    if (replaced)
        kel_psecure_dbMac_add(&*replaced);
    else
        kel_psecure_dbMac_del(entry);
    return err;
}

// The sticky and static addresses that the store took while the port was inactive reach the MAC table now; those that
// the table refuses leave the store, so that they do not count against the maximum.
void _psecure_storedMacs_program(u32 lport)
{
    for (u32 slot = 0; slot < SYS_L2_PSECURE_PORT_SLOTS; slot++) {
        std::optional<kel_l2_macEntry_t> entry = _psecure_store_at(lport, slot);
        if (!entry || !_psecure_type_pinned(entry->type))
            continue;

        entry->lport = lport;
        if (_psecure_mac_program(&*entry) != SYS_ERR_OK)
            kel_psecure_dbMac_del(&*entry);
    }
}

// The database's learned addresses may be behind the chip: those that the last generation found, or where it follows
// the chip by polling, those that the counts have not told it about. A host may have moved to another port since, or
// aged out. Only those that the chip still has on the port become sticky, before the port's flush takes them from the
// chip.
void _psecure_learnedMacs_stick(u32 lport)
{
    sys_buffer<kel_l2_macEntry_t> buffer(SYS_COMP_PSEC, SYS_L2_PSECURE_PORT_SLOTS);
    if (!buffer)
        return;

    kel_l2_macEntry_t *entries = buffer.get();
    kel_l2_dbPortDynamicEntries_get(lport, SYS_L2_PSECURE_PORT_SLOTS, &entries);
    u32 held = 0;
    for (const kel_l2_macEntry_t &entry : std::span(entries, SYS_L2_PSECURE_PORT_SLOTS)) {
        if (entry.vid == 0)
            break;
        if (kel_l2_portMacLearned_ret(&entry))
            entries[held++] = entry;
    }
    kel_l2_mac_clearByPort(lport);

    for (kel_l2_macEntry_t &entry : std::span(entries, held)) {
        entry.type = KEL_L2_TYPE_SECURE_STICKY;
        _psecure_mac_install(&entry);
    }
}

sys_err_t _psecure_store_clear(u32 lport)
{
    const sys_err_t err = kel_psecure_mac_claerByPort(lport);

    uncleared.set(lport, err != SYS_ERR_OK);
    return err;
}

// What comes to the port after a refused clear is not the clear's to delete.
sys_err_t _psecure_clear_finish(u32 lport)
{
    return uncleared.test(lport) ? _psecure_store_clear(lport) : sys_err_t{SYS_ERR_OK};
}

// Each of these three gives what clearing the store gave, where it did; what the other calls give is not looked at.
sys_err_t _psecure_state_change(u32 lport, const cfg_t &cfg)
{
    if (cfg.enable == SYS_DISABLED) {
        KEL_PSECURE_DBG(SYS_DBG_DETAIL, "Port %u state Enabled -> Disabled\n", lport);
        kel_l2_mac_clearByPort(lport);
        return _psecure_store_clear(lport);
    } else if (cfg.enable == SYS_ENABLED) {
        KEL_PSECURE_DBG(SYS_DBG_DETAIL, "Port %u state Disabled -> Enabled\n", lport);
        if (cfg.mode == KEL_PSECURE_MODE_CLASSIC)
            _psecure_learnedMacs_stick(lport);
        else
            kel_l2_mac_clearByPort(lport);
        _psecure_storedMacs_program(lport);
    }
    return SYS_ERR_OK;
}

sys_err_t _psecure_mode_change(u32 lport, u32 mode)
{
    if (mode == KEL_PSECURE_MODE_CLASSIC) {
        KEL_PSECURE_DBG(SYS_DBG_INFO, "Port %u mode change dynamic->classic\n", lport);
        return SYS_ERR_OK;
    }
    KEL_PSECURE_DBG(SYS_DBG_INFO, "Port %u mode change classic->dynamic\n", lport);
    return _psecure_store_clear(lport);
}

// A port with more addresses than it may have starts over: its learned addresses go, and where those that it has been
// given are still too many, its store. Also after a change of mode, which can leave a classic port with the addresses
// learned before, or a dynamic one with more static addresses than its maximum. A refused flush clears nothing given:
// the settings, set again, try again.
sys_err_t _psecure_max_enforce(u32 lport, const cfg_t &old, const cfg_t &cfg)
{
    const u32 count = _psecure_portAddrNum_get(lport);
    if (count <= cfg.max)
        return SYS_ERR_OK;

    KEL_PSECURE_DBG(SYS_DBG_INFO, "Port %u limit number change %u->%u curr num %u\n", lport, old.max, cfg.max, count);
    if (sys_err_t err = kel_l2_mac_clearByPort(lport))
        return err;
    return _psecure_portAddrNum_get(lport) <= cfg.max ? sys_err_t{SYS_ERR_OK} : _psecure_store_clear(lport);
}

// ---- The learning limit

sys_err_t _psecure_limitDefault_set(u32 lport)
{
    SYS_ERR_CHK(kel_l2_limit_portLimitNum_set(MODULE, lport, 0));
    SYS_ERR_CHK(_psecure_exceedAction_set(lport, QON_L2_ACTION_DROP));
    SYS_ERR_CHK(kel_l2_limit_portEnable_set(MODULE, lport, SYS_ENABLED));
    return SYS_ERR_OK;
}

sys_err_t _psecure_limit_set(u32 lport, const cfg_t &cfg)
{
    SYS_ERR_CHK(kel_l2_limit_portMoveAction_set(MODULE, lport, QON_L2_ACTION_FORWARD));
    SYS_ERR_CHK(kel_l2_limit_staticPortMoveAction_set(MODULE, lport, QON_L2_ACTION_DROP));

    if (cfg.enable != SYS_ENABLED) {
        SYS_ERR_CHK(kel_l2_limit_portEnable_set(MODULE, lport, SYS_DISABLED));
        kel_l2_limit_portCtrl_set(MODULE, lport, SYS_DISABLED);
        return SYS_ERR_OK;
    }

    // In classic mode the chip learns nothing, and traps new sources for as long as there is room for them.
    const bool classic = cfg.mode == KEL_PSECURE_MODE_CLASSIC;
    const bool cpuLearns = classic && !kel_psecure_portAddrExceed_ret(lport);

    // In dynamic mode the chip counts only what it learns: the addresses pinned in the table take their places from its
    // limit.
    const kel_psecure_portInfo_t &info = g_psecurePortInfo[lport];
    const u32 pinned = std::min(sys_read_once(info.statics) + sys_read_once(info.sticky), cfg.max);

    kel_l2_limit_portCtrl_set(MODULE, lport, SYS_ENABLED);
    SYS_ERR_CHK(kel_l2_limit_portLimitNum_set(MODULE, lport, classic ? 0 : cfg.max - pinned));
    SYS_ERR_CHK(
        _psecure_exceedAction_set(lport, cpuLearns ? QON_L2_ACTION_TRAP : g_psecureViolationRules[cfg.action].exceed));
    SYS_ERR_CHK(kel_l2_limit_portEnable_set(MODULE, lport, SYS_ENABLED));
    return SYS_ERR_OK;
}

sys_err_t _psecure_port_set(u32 lport, const cfg_t &old, const cfg_t &cfg)
{
    kel_psecure_portInfo_t &info = g_psecurePortInfo[lport];
    sys_err_t first = SYS_ERR_OK;

    if (cfg.enable != old.enable)
        first = _psecure_state_change(lport, cfg);
    // A port that is not active has its maximum enforced as it becomes active, in the mode that it has then.
    if (cfg.mode != old.mode)
        sys_firstErr_keep(first, _psecure_mode_change(lport, cfg.mode));
    if (cfg.mode == old.mode || cfg.enable == SYS_ENABLED)
        sys_firstErr_keep(first, _psecure_max_enforce(lport, old, cfg));

    if (cfg.action != old.action)
        sys_write_once(info.violations, 0);
    sys_write_once(info.max, cfg.max);
    sys_write_once(info.trapActive, false);
    sys_firstErr_keep(first, _psecure_limit_set(lport, cfg));
    return first;
}

// Runs `change()`, which may alter the port's settings or its addresses, with the port closed to new sources.
// The settings are applied afterwards whatever has failed, and the result is the first failure.
template <typename Change> sys_err_t _psecure_port_change(u32 lport, Change change)
{
    const cfg_t old = _psecure_operCfg_ret(lport);
    const sys_err_t closed = _psecure_limitDefault_set(lport);
    const sys_err_t changed = change();
    const sys_err_t applied = _psecure_port_set(lport, old, _psecure_operCfg_ret(lport));

    unapplied.set(lport, applied != SYS_ERR_OK);
    return closed ? closed : changed ? changed : applied;
}

sys_err_t _psecure_port_configure(u32 lport, cfg_t cfg, u32 globalEnable)
{
    return _psecure_port_change(lport, [&] {
        sys_copy_once(g_psecureCfg.port[lport], cfg);
        sys_write_once(g_psecureActive[lport], u8(cfg.enable & globalEnable));
        return _psecure_clear_finish(lport);
    });
}

// Before a secure address is given or deleted. One given after the refused clear is not the clear's to delete; those
// that the clear left are in the MAC table, which deleting one from an inactive port's store alone would leave it in.
// On an active port the clear changes the port's addresses, and so its learning, as any other change does.
sys_err_t _psecure_clear_settle(u32 lport)
{
    if (!uncleared.test(lport))
        return SYS_ERR_OK;
    if (!_psecure_isActive(lport))
        return _psecure_store_clear(lport);
    return _psecure_port_change(lport, [&] { return _psecure_store_clear(lport); });
}

} // namespace

u32 _psecure_portAddrNum_get(u32 lport)
{
    const kel_psecure_portInfo_t &info = g_psecurePortInfo[lport];
    // A sticky address given to a dynamic port is pinned in the table as in a classic one.
    u32 count = sys_read_once(info.statics) + sys_read_once(info.sticky);

    if (sys_read_once(g_psecureCfg.port[lport].enable) == SYS_ENABLED)
        count +=
            kel_l2_dbFollowsChip_ret() ? sys_read_once(g_l2Db->num.port[lport]) : kel_l2_portDynamicMacNum_ret(lport);
    return count;
}

u32 kel_psecure_portAddrExceed_ret(u32 lport)
{
    return _psecure_isActive(lport) && _psecure_portAddrNum_get(lport) >= sys_read_once(g_psecureCfg.port[lport].max);
}

sys_err_t kel_psecure_enable_set(u32 enable)
{
    SYS_LOCK(g_psecureSem);

    if (enable == g_psecureCfg.enable)
        return SYS_ERR_OK;
    for (u32 lport : _psecure_ports_ret())
        _psecure_port_configure(lport, g_psecureCfg.port[lport], enable);
    sys_write_once(g_psecureCfg.enable, enable);
    return SYS_ERR_OK;
}

sys_err_t kel_psecure_rateLimit_set(u32 rate)
{
    sys_write_once(g_psecureCfg.rateLimit, rate);
    return SYS_ERR_OK;
}

sys_err_t kel_psecure_port_set(u32 lport, const kel_psecure_portCfg_t *cfg)
{
    KEL_PSECURE_PORT_CHK(lport);
    SYS_NULL_CHK(cfg);
    SYS_PARAM_CHK(cfg->action >= KEL_PSECURE_ACTION_END, SYS_ERR_INPUT);
    // Every address of a classic port takes a slot of its store: a maximum above them would be no maximum.
    SYS_PARAM_CHK(cfg->mode == KEL_PSECURE_MODE_CLASSIC && cfg->max > SYS_L2_PSECURE_PORT_SLOTS, SYS_ERR_INPUT);
    SYS_LOCK(g_psecureSem);

    if (*cfg == g_psecureCfg.port[lport] && !unapplied.test(lport) && !uncleared.test(lport))
        return SYS_ERR_OK;
    return _psecure_port_configure(lport, *cfg, g_psecureCfg.enable);
}

sys_err_t kel_psecure_portInfo_get(u32 lport, kel_psecure_portInfo_t *info)
{
    SYS_NULL_CHK(info);
    KEL_PSECURE_PORT_CHK(lport);

    sys_copy_once(*info, g_psecurePortInfo[lport]);
    info->total = _psecure_portAddrNum_get(lport);
    return SYS_ERR_OK;
}

sys_err_t kel_psecure_mac_add(kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);
    KEL_PSECURE_PORT_CHK(entry->lport);
    // The chip's refusals, which reach a port's addresses only once it is active: the store takes none of them.
    SYS_PARAM_CHK(entry->vid == 0 || entry->vid >= SYS_VLAN_IDS, SYS_ERR_VLAN_VID);
    SYS_PARAM_CHK(entry->mac.is_multicast(), SYS_ERR_MAC);
    SYS_LOCK(g_psecureSem);

    SYS_ERR_CHK(_psecure_clear_settle(entry->lport));
    // An address that the port holds as given takes no new place: given again, as after settings that the chip refused,
    // it finishes what its first add left.
    const std::optional<kel_l2_macEntry_t> held = _psecure_store_find(*entry);
    if (!(held && held->type == entry->type) &&
        _psecure_portAddrNum_get(entry->lport) >= g_psecurePortInfo[entry->lport].max)
        return SYS_ERR_PSECURE_FULL;
    if (!_psecure_isActive(entry->lport))
        return kel_psecure_dbMac_add(entry);
    return _psecure_port_change(entry->lport, [&] { return _psecure_mac_install(entry); });
}

sys_err_t kel_psecure_mac_del(kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);
    KEL_PSECURE_PORT_CHK(entry->lport);
    SYS_LOCK(g_psecureSem);

    SYS_ERR_CHK(_psecure_clear_settle(entry->lport));
    if (!_psecure_isActive(entry->lport)) {
        kel_psecure_dbMac_del(entry);
        return SYS_ERR_OK;
    }

    // The MAC table is asked only for what this port holds, and only where it still has it on this port as a secure
    // address: a learned one may have moved on, or given way to another owner's entry. One that the table refuses to
    // let go of stays in the store, to be deleted again.
    return _psecure_port_change(entry->lport, [&]() -> sys_err_t {
        std::optional<kel_l2_macEntry_t> held = _psecure_store_find(*entry);
        if (!held)
            return SYS_ERR_OK;

        held->lport = entry->lport;
        SYS_ERR_CHK(_psecure_slotMac_del(*held));
        kel_psecure_dbMac_del(&*held);
        return SYS_ERR_OK;
    });
}

sys_err_t kel_psecure_dynamicMac_learn(kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);
    if (!_psecure_ports_ret().test(entry->lport))
        return SYS_ERR_PORT_ID;
    SYS_LOCK(g_psecureSem);

    if (!_psecure_isActive(entry->lport))
        return SYS_ERR_FAILED;
    // The chip's report of a host may have waited here for a command that has made the host's address sticky or static.
    if (const std::optional<kel_l2_macEntry_t> held = _psecure_store_find(*entry);
        held && _psecure_type_pinned(held->type))
        return SYS_ERR_OK;
    if (kel_psecure_portAddrExceed_ret(entry->lport))
        return SYS_ERR_PSECURE_FULL;

    const bool classic = _psecure_isClassic(entry->lport);
    const bool chipHasIt = !classic && entry->type == KEL_L2_TYPE_DYNAMIC;
    kel_l2_macEntry_t secure = *entry;
    sys_err_t learned = SYS_ERR_OK;

    secure.type = classic ? KEL_L2_TYPE_SECURE_STICKY : KEL_L2_TYPE_SECURE_DYNAMIC;
    // A failure of the learning limit alone is not passed on: the address would count as a violation.
    _psecure_port_change(entry->lport, [&] {
        learned = chipHasIt ? kel_psecure_dbMac_add(&secure) : _psecure_mac_install(&secure);
        return learned;
    });
    if (learned == SYS_ERR_OK)
        *entry = secure;
    return learned;
}

int kel_psecure_proc_dump(seq_file *file)
{
    os_seq_printf(file, "LP  State  Max    Total  Static  vioNum  trapWait\n");
    os_seq_printf(file, "--- ------ ------ ------ ------- ------- ---------\n");
    for (u32 lport : _psecure_ports_ret()) {
        kel_psecure_portInfo_t info;

        SYS_ERR_CHK(kel_psecure_portInfo_get(lport, &info));
        os_seq_printf(file, "%-3u %-6s %-6u %-6u %-7u %-7u %1s%-8u\n", lport, _psecure_isActive(lport) ? "*" : "-",
                      info.max, info.total, info.statics, info.violations, info.trapActive ? "*" : "~", info.trapLeft);
    }
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}
