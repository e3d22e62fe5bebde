// The operations on the MAC address table, and its start.
#include "os/console.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_thread.h"
#include "plat/kel/l2/kel_l2_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

constinit sys_mutex g_l2_sem{SYS_COMP_L2, "g_l2_sem"};

namespace {

constexpr u32 MONITOR_PRIORITY = 200;

constinit sys_thread monitor{SYS_COMP_L2, "L2 Monitor", MONITOR_PRIORITY, _l2_monitor_thread};

u32 _kel_l2_chipFlags_ret(u32 type)
{
    switch (type) {
    case KEL_L2_TYPE_SYSTEM:
    case KEL_L2_TYPE_STATIC:
    case KEL_L2_TYPE_STATIC_ALT:
    case KEL_L2_TYPE_STATIC_TIMEOUT:
    case KEL_L2_TYPE_AUTHENTICATED:
    case KEL_L2_TYPE_SECURE_STICKY:
    case KEL_L2_TYPE_SECURE_STATIC:
        return QON_L2_FLAG_STATIC;
    case KEL_L2_TYPE_BLACKLIST:
        return QON_L2_FLAG_STATIC | QON_L2_FLAG_SA_BLOCK | QON_L2_FLAG_DA_BLOCK;
    default:
        return 0;
    }
}

sys_err_t _kel_l2_chipEntry_fill(const kel_l2_macEntry_t &entry, qon_l2_ucastAddr_t *chipEntry)
{
    *chipEntry = {.vid = entry.vid, .mac = entry.mac, .flags = _kel_l2_chipFlags_ret(entry.type)};

    if (entry.type == KEL_L2_TYPE_SYSTEM) {
        chipEntry->port = sys_cpu_port_ret(SYS_UNIT);
    } else if (sys_port_isTrunk_ret(entry.lport)) {
        chipEntry->trunkId = sys_trunk_portTrunkInfo_ret(entry.lport, SYS_TRUNK_INFO_ID);
        chipEntry->flags |= QON_L2_FLAG_TRUNK;
    } else {
        sys_physic_port_t phys;
        SYS_ERR_CHK(sys_logic_to_physic_port(entry.lport, &phys));
        chipEntry->port = phys.port;
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_l2_chip_flush(qon_l2_flushCfg_t flush)
{
    flush.action = kel_chip_is_jut() ? QON_L2_FLUSH_JUT_DYNAMIC : QON_L2_FLUSH_HOV;
    return sys_check_xlate(qon_l2_ucastAddr_flush(SYS_UNIT, &flush));
}

sys_err_t _kel_l2_chipPort_flush(u32 lport)
{
    if (lport == KEL_L2_CLEAR_CPU_PORT)
        return _kel_l2_chip_flush({.isPort = true, .portOrTrunk = sys_cpu_port_ret(SYS_UNIT)});

    if (sys_port_isTrunk_ret(lport)) {
        // On hov chips a trunk's addresses name its members, so a trunk without members has none; jut chips keep them
        // under the trunk, also once it has lost its members.
        if (!kel_chip_is_jut() && sys_trunk_portRole_ret(lport) == KEL_TRUNK_ROLE_TRUNK_EMPTY)
            return SYS_ERR_OK;
        return _kel_l2_chip_flush({.portOrTrunk = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID)});
    }

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    return _kel_l2_chip_flush({.isPort = true, .portOrTrunk = phys.port});
}

// The chip flushes the static entries of the CPU port too: the switch's own addresses, which the database records in
// every mode.
sys_err_t _kel_l2_cpuPort_clear()
{
    SYS_LOCK(g_l2_dbSem);

    if (sys_err_t err = _kel_l2_chipPort_flush(KEL_L2_CLEAR_CPU_PORT))
        return err;
    _kel_l2_dbSystemMacs_forget();
    return SYS_ERR_OK;
}

// After a flush of the CPU port that no new address of the switch has followed: whether the chip has taken it back.
// The caller holds g_l2_dbSem.
bool _kel_l2_systemMac_restore(const kel_l2_macEntry_t &own)
{
    qon_l2_ucastAddr_t chipEntry;

    return SYS_ERR_NORET(_kel_l2_chipEntry_fill(own, &chipEntry)) == SYS_ERR_OK &&
           sys_check_xlate(_kel_l2_chip_call<qon_l2_addr_add>(SYS_UNIT, &chipEntry)) == SYS_ERR_OK;
}

sys_err_t _kel_l2_chip_clear(const kel_l2_clearCfg_t &cfg)
{
    switch (cfg.mode) {
    case KEL_L2_CLEAR_ALL:
        return sys_check_xlate(qon_l2_addr_delAll(SYS_UNIT, false));
    case KEL_L2_CLEAR_PORT:
        return cfg.value == KEL_L2_CLEAR_CPU_PORT ? _kel_l2_cpuPort_clear() : _kel_l2_chipPort_flush(cfg.value);
    case KEL_L2_CLEAR_VLAN:
        return _kel_l2_chip_flush({.byVid = true, .vid = cfg.value});
    default:
        return SYS_ERR_OK;
    }
}

// A learned address may have aged out or moved since the database recorded it. The caller holds g_l2_dbSem.
sys_err_t _kel_l2_dynamicMac_verify(kel_l2_macEntry_t *entry)
{
    qon_l2_ucastAddr_t chipEntry{.vid = entry->vid, .mac = entry->mac};
    u32 lport;

    if (qon_err_t code = _kel_l2_chip_call<qon_l2_addr_get>(SYS_UNIT, &chipEntry)) {
        kel_l2_dbEntry_del(entry);
        return sys_errXlate_ret(code);
    }

    SYS_ERR_CHK(_kel_l2_chipEntryPort_get(chipEntry, &lport));
    lport = _kel_l2_dbPort_ret(lport);
    if (lport != entry->lport) {
        kel_l2_dbEntry_del(entry);
        entry->lport = lport;
        kel_l2_dbEntry_add(entry);
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_l2_portCount_get(u32 lport, u32 *count)
{
    if (_kel_l2_dbNotified_ret()) {
        SYS_PARAM_CHK(lport >= std::size(g_l2Db->num.port), SYS_ERR_PORT_ID);
        *count = sys_read_once(g_l2Db->num.port[lport]);
        return SYS_ERR_OK;
    }

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    qon_l2_value_t learned{.ofPort = {phys.port}};
    SYS_ERR_XLATE_CHK(qon_l2_macLearningCnt_get(phys.unit, QON_L2_SCOPE_PORT, &learned));
    *count = learned.ofPort.value;
    return SYS_ERR_OK;
}

// ---- Events

sys_err_t _kel_l2_trunkStaticMac_repoint(const kel_l2_macEntry_t &entry)
{
    qon_l2_ucastAddr_t chipEntry{.vid = entry.vid, .mac = entry.mac};
    sys_physic_port_t member;

    SYS_ERR_XLATE_CHK(_kel_l2_chip_call<qon_l2_addr_get>(SYS_UNIT, &chipEntry));
    if (sys_logic_to_physic_port(entry.lport, &member) != SYS_ERR_OK || member.port == chipEntry.port)
        return SYS_ERR_OK;

    chipEntry.port = member.port;
    SYS_ERR_XLATE_CHK(_kel_l2_chip_call<qon_l2_addr_add>(SYS_UNIT, &chipEntry));
    return SYS_ERR_OK;
}

// On hov chips a static address of a trunk names one member, which must be one that the trunk still has: a user's, an
// admitted one or port security's. Called by the notifier, which does not act on the result: an address that fails
// keeps no other from moving, and the result is the first failure.
sys_err_t _kel_l2_trunkStaticMac_refresh(u32 lport)
{
    if (kel_chip_is_jut() || !sys_port_isTrunk_ret(lport))
        return SYS_ERR_OK;

    const u32 trunkId = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID);
    const u32 role = sys_trunk_portRole_ret(lport);
    sys_logic_portmask_t members, active;

    SYS_ERR_CHK(kel_trunk_member_get(trunkId, &members));
    SYS_ERR_CHK(kel_trunk_activeMember_get(trunkId, &active));
    if ((role == KEL_TRUNK_ROLE_TRUNK_STATIC && members.none()) || (role == KEL_TRUNK_ROLE_TRUNK_LACP && active.none()))
        return SYS_ERR_OK;

    SYS_LOCK(g_l2_dbSem);
    sys_err_t first = SYS_ERR_OK;
    for (sys_l2_bucket_t &bucket : std::span(g_l2DbHash, SYS_L2_HASH_BUCKETS))
        for (kel_l2_dbCursor at(bucket); at; at.next())
            if (kel_l2_macEntry_t entry = at.entry();
                entry.lport == lport && _kel_l2_chipFlags_ret(entry.type) & QON_L2_FLAG_STATIC)
                sys_firstErr_keep(first, _kel_l2_trunkStaticMac_repoint(entry));
    return first;
}

sys_err_t _kel_l2_trunkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);

    return _kel_l2_trunkStaticMac_refresh(sys_trunk_lport_ret(static_cast<const kel_trunk_event_t *>(data)->trunkId));
}

sys_err_t _kel_l2_mcastNumChg_handler(u32, void *data)
{
    SYS_NULL_CHK(data);

    sys_write_once(g_l2Db->num.mcast, *static_cast<const u32 *>(data));
    return SYS_ERR_OK;
}

sys_err_t _kel_l2_vlanEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);

    if (event == SYS_NT_VLAN_ADMINENTRY_CHG)
        kel_l2_mac_clearByPort(static_cast<const kel_vlan_event_t *>(data)->port);
    return SYS_ERR_OK;
}

constexpr struct {
    sys_nt_subject_t subject;
    u32 events;
    sys_nt_cb_t callback;
} observers[] = {
    // The members of a static trunk change through the configuration's events, those of an LACP trunk through joins.
    {SYS_NT_TRUNK, SYS_NT_TRK_ACT_MBR_JOIN | SYS_NT_TRK_ACT_MBR_LEAVE | SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE,
     _kel_l2_trunkEvent_handler},
    {SYS_NT_L2, SYS_NT_L2_MCAST_NUM_CHG, _kel_l2_mcastNumChg_handler},
    {SYS_NT_VLAN, SYS_NT_VLAN_ADMINENTRY_CHG, _kel_l2_vlanEvent_handler},
};

// Keeps broadcasts and frames to unknown addresses away from the CPU.
sys_err_t _l2_lookupMiss_init()
{
    const sys_logic_portmask_t lports = front_ports();
    sys_physic_portmask_t chipPorts;

    SYS_ERR_CHK(sys_logic_to_physic_portmask(&lports, &chipPorts));
    for (u32 type : {QON_L2_MISS_BCAST, QON_L2_MISS_UCAST})
        SYS_ERR_XLATE_CHK(qon_l2_lookupMissFloodPortMask_set(SYS_UNIT, type, &chipPorts));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_l2_chipEntryPort_get(const qon_l2_ucastAddr_t &chipEntry, u32 *lport)
{
    if (!kel_chip_is_jut() || !(chipEntry.flags & QON_L2_FLAG_TRUNK))
        return sys_physic_to_logic_port(SYS_UNIT, chipEntry.port, lport);

    *lport = sys_trunk_lport_ret(chipEntry.trunkId);
    return SYS_ERR_OK;
}

sys_err_t kel_l2_init()
{
    SYS_ERR_CHK(g_l2_sem.create());
    _kel_l2_proc_init();
    SYS_ERR_CHK(sys_l2_init());
    // The database starts empty, so the chip must too: an earlier load of the driver left its addresses there, the
    // static ones and the blacklisted ones included. A refusal is logged, and the start goes on.
    SYS_ERR_XLATE(qon_l2_addr_delAll(SYS_UNIT, true));
    SYS_ERR_CHK(kel_l2_db_init());
    if (kel_chip_is_jut())
        SYS_ERR_CHK(_l2_lookupMiss_init());
    SYS_ERR_CHK(kel_l2_limit_init());
    SYS_ERR_XLATE_CHK(qon_l2_flushLinkDownPortAddrEnable_set(SYS_UNIT, SYS_ENABLED));

    for (auto [subject, events, callback] : observers)
        SYS_ERR_CHK(sys_notifier_observer_register("L2", subject, events, callback, SYS_NT_PRI_LOW));

    if (monitor.start() != SYS_ERR_OK) {
        os_printk("L2 Monitor thread create failed\n");
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

sys_err_t kel_l2_aging_set(u32 seconds)
{
    SYS_ERR_XLATE_CHK(qon_l2_agingTime_set(SYS_UNIT, QON_L2_AGING_NORMAL, seconds));
    return SYS_ERR_OK;
}

sys_err_t kel_l2_aging_get(u32 *seconds)
{
    SYS_NULL_CHK(seconds);

    SYS_ERR_XLATE_CHK(qon_l2_agingTime_get(SYS_UNIT, QON_L2_AGING_NORMAL, seconds));
    return SYS_ERR_OK;
}

sys_err_t kel_l2_mac_add(kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);

    qon_l2_ucastAddr_t chipEntry;
    SYS_ERR_CHK(_kel_l2_chipEntry_fill(*entry, &chipEntry));

    kel_l2_macEntry_t record{.vid = entry->vid, .mac = entry->mac, .lport = entry->lport, .type = entry->type};
    if (entry->type == KEL_L2_TYPE_STATIC_TIMEOUT) {
        SYS_ERR_CHK(kel_l2_aging_get(&record.age));
        entry->age = record.age;
    }

    SYS_LOCK(g_l2_dbSem);
    if (kel_l2_dbCursor::find(record).pinned())
        return sys_check_err(SYS_ERR_L2_EXISTS);

    // The CPU port keeps only the newest of the switch's addresses. The database keeps the older ones until the chip
    // has taken the new one: an add that is refused puts them back in the chip, and forgets those that it cannot.
    const bool ownReplaced =
        entry->type == KEL_L2_TYPE_SYSTEM && SYS_ERR_NORET(_kel_l2_chipPort_flush(KEL_L2_CLEAR_CPU_PORT)) == SYS_ERR_OK;
    sys_scope_exit restore([ownReplaced] {
        if (ownReplaced)
            _kel_l2_dbSystemMacs_keep(_kel_l2_systemMac_restore);
    });

    // An address that the database has no room for stays out of the chip too, where another owner's entry for it, such
    // as a host that the chip has learned, is left in place. The older addresses of the switch make room as they go.
    SYS_ERR_CHK(ownReplaced ? _kel_l2_dbSystemMacRoom_get(record) : _kel_l2_dbRoom_get(record));

    KEL_L2_DBG(SYS_DBG_INFO, "Add mac %02X:%02X:%02X:%02X:%02X:%02X vid %d phyP %d flags %x route_idx %d\n",
               SYS_MAC_OCTETS(chipEntry.mac), chipEntry.vid, chipEntry.port, chipEntry.flags, chipEntry.routeIndex);
    SYS_ERR_XLATE_CHK(_kel_l2_chip_call<qon_l2_addr_add>(SYS_UNIT, &chipEntry));

    restore.dismiss();
    if (ownReplaced)
        _kel_l2_dbSystemMacs_forget();
    SYS_ERR_CHK(kel_l2_dbCursor::find(record).store(record));
    return SYS_ERR_OK;
}

sys_err_t kel_l2_mac_del(const kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);
    SYS_LOCK(g_l2_dbSem);

    SYS_ERR_CHK(_kel_l2_dbSecureMac_chk(*entry));
    SYS_ERR_XLATE_CHK(_kel_l2_chip_call<qon_l2_addr_del>(SYS_UNIT, entry->vid, &entry->mac));
    SYS_ERR_CHK(kel_l2_dbEntry_del(entry));
    return SYS_ERR_OK;
}

sys_err_t kel_l2_portMac_del(const kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);
    SYS_LOCK(g_l2_dbSem);

    qon_l2_ucastAddr_t chipEntry{.vid = entry->vid, .mac = entry->mac};
    u32 lport;

    SYS_ERR_XLATE_CHK(_kel_l2_chip_call<qon_l2_addr_get>(SYS_UNIT, &chipEntry));
    SYS_ERR_CHK(_kel_l2_chipEntryPort_get(chipEntry, &lport));
    if (lport == entry->lport || _kel_l2_dbPort_ret(lport) == entry->lport)
        return kel_l2_mac_del(entry);

    kel_l2_dbCursor at = kel_l2_dbCursor::find(*entry);
    if (!at || at.entry().lport != entry->lport)
        return sys_check_err(SYS_ERR_L2_NOT_FOUND);

    // The chip learns no static entry, so a static one elsewhere that the database still has here with the static
    // type asked for is the one that this port's add made: the chip's refresh did not move it after a trunk's members
    // changed.
    const kel_l2_macEntry_t held = at.entry();
    if (held.type == entry->type && _kel_l2_chipFlags_ret(held.type) & QON_L2_FLAG_STATIC &&
        chipEntry.flags & QON_L2_FLAG_STATIC)
        return kel_l2_mac_del(entry);

    // The chip has moved it on; a database that has not heard of that still has it here.
    at.remove();
    return sys_check_err(SYS_ERR_L2_NOT_FOUND);
}

sys_err_t kel_l2_portMacOfType_del(const kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);
    SYS_LOCK(g_l2_dbSem);

    const kel_l2_dbCursor at = kel_l2_dbCursor::find(*entry);
    const kel_l2_macEntry_t held = at ? at.entry() : kel_l2_macEntry_t{};
    if (!at || held.type != entry->type || held.lport != entry->lport)
        return sys_check_err(SYS_ERR_L2_NOT_FOUND);
    return kel_l2_portMac_del(entry);
}

sys_err_t _kel_l2_portMacLearned_get(const kel_l2_macEntry_t &entry, bool *learned)
{
    qon_l2_ucastAddr_t chipEntry{.vid = entry.vid, .mac = entry.mac};
    u32 lport;

    *learned = false;
    const qon_err_t code = _kel_l2_chip_call<qon_l2_addr_get>(SYS_UNIT, &chipEntry);
    if (_kel_l2_chipWalk_ended(code))
        return SYS_ERR_OK;
    SYS_ERR_XLATE_CHK(code);
    *learned = !(chipEntry.flags & QON_L2_FLAG_STATIC) && _kel_l2_chipEntryPort_get(chipEntry, &lport) == SYS_ERR_OK &&
               _kel_l2_dbPort_ret(lport) == entry.lport;
    return SYS_ERR_OK;
}

bool kel_l2_portMacLearned_ret(const kel_l2_macEntry_t *entry)
{
    bool learned;

    return _kel_l2_portMacLearned_get(*entry, &learned) == SYS_ERR_OK && learned;
}

sys_err_t kel_l2_mac_search(kel_l2_macEntry_t *entry)
{
    SYS_NULL_CHK(entry);
    SYS_LOCK(g_l2_dbSem);

    if (sys_err_t err = kel_l2_dbEntry_get(entry))
        return err;
    if (_kel_l2_dbNotified_ret() || entry->type != KEL_L2_TYPE_DYNAMIC)
        return SYS_ERR_OK;
    return _kel_l2_dynamicMac_verify(entry);
}

sys_err_t kel_l2_mac_clear(const kel_l2_clearCfg_t *cfg)
{
    SYS_NULL_CHK(cfg);

    if (sys_err_t err = _kel_l2_chip_clear(*cfg))
        return err;
    // Also in a database that does not follow the chip otherwise: what it keeps of the addresses takes their room.
    return kel_l2_db_clear(cfg);
}

sys_err_t kel_l2_mac_clearByPort(u32 lport)
{
    const kel_l2_clearCfg_t cfg{KEL_L2_CLEAR_PORT, lport};

    SYS_ERR_CHK(kel_l2_mac_clear(&cfg));
    return SYS_ERR_OK;
}

sys_err_t kel_l2_dynamicMacNum_get(u32 *count)
{
    SYS_NULL_CHK(count);

    if (kel_l2_dbFollowsChip_ret()) {
        *count = sys_read_once(g_l2Db->num.dynamic);
        return SYS_ERR_OK;
    }

    qon_l2_value_t learned{};
    SYS_ERR_XLATE_CHK(qon_l2_macLearningCnt_get(SYS_UNIT, QON_L2_SCOPE_SYSTEM, &learned));
    *count = learned.ofSystem;
    return SYS_ERR_OK;
}

u32 kel_l2_portDynamicMacNum_ret(u32 lport)
{
    u32 count = 0;

    SYS_ERR_NORET(_kel_l2_portCount_get(lport, &count));
    return count;
}
