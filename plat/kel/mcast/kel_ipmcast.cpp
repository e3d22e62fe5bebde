// Group entries: the L2 entries, which are alike on every chip, and the way to each family's IP entries.
#include <span>

#include <tov/vlanmask.h>

#include "plat/common/sys_l2.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/mcast/kel_ipmcast_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"

// Written at the start, before there is any caller.
static const kel_ipmcast_mapper_t *g_ipmcast_mapper;

#define IPMCAST_INIT_CHK() SYS_PARAM_CHK(g_ipmcast_mapper == nullptr, SYS_ERR_NOT_INIT)

// For the operations that go by an entry's key. The chip keeps 16 bits of a VLAN id while its deletes take all 32, so
// an id that would be cut could add what it cannot delete.
#define IPMCAST_ENTRY_CHK(entry)                                    \
    do {                                                            \
        SYS_NULL_CHK(entry);                                        \
        SYS_PARAM_CHK((entry)->vid >= SYS_VLAN_IDS, SYS_ERR_INPUT); \
    } while (0)

namespace {

template <typename Entry>
sys_err_t _kel_ipmcast_call(kel_ipmcast_op_t<Entry> kel_ipmcast_mapper_t::*operation, Entry *entry,
                            sys_site_t site = sys_site_t::here())
{
    IPMCAST_INIT_CHK();
    IPMCAST_ENTRY_CHK(entry);

    return sys_check_err((g_ipmcast_mapper->*operation)(*entry), site);
}

} // namespace

sys_err_t _kel_ipmcast_chipPorts_get(const sys_logic_portmask_t &lports, kel_ipmcast_cpu_t cpu,
                                     sys_physic_portmask_t *chipPorts)
{
    sys_logic_portmask_t written = lports;

    SYS_ERR_CHK(sys_trunk_member2TrunklogicPortmask_get(&written, nullptr));
    SYS_ERR_CHK(sys_logic_to_physic_portmask(&written, chipPorts));
    if (cpu == WITH_CPU)
        chipPorts->set(sys_cpu_port_ret(SYS_UNIT));
    return SYS_ERR_OK;
}

// ---- Entries and trunks

namespace {

// The chip has a trunk's members in place of the trunk, and a member is acted on as its trunk is: a member named by
// itself waits until it has left its trunk. So the entries whose ports name a trunk or a member keep the ports as the
// caller named them, and are written again when the members change; so are those that name a port as it joins one.
// Each kind of entry (L2, IPv4, IPv6) has its records; those in use are the first `num`, under g_vlan_lock. They are
// made when the first is needed, with room for every entry that the L2 table can hold (which on vardo and selko holds
// the IP entries too), and live as long as the module. A record marked `unwritten` holds ports that the chip refused,
// and is written again at the next change of any trunk; so is a record that the walk for joiners has just made.
template <typename Entry> struct kel_ipmcast_named_t {
    Entry entry; // the key, the ports as named, and on bruna the group
    kel_ipmcast_cpu_t cpu;
    bool unwritten;
};

template <typename Entry> struct kel_ipmcast_records_t {
    kel_ipmcast_named_t<Entry> *named;
    u32 num;
    u32 room;
    // The joiners whose entries a walk could not all find: looked for again at the next change of any trunk while they
    // are members.
    sys_logic_portmask_t unfound;
};

template <typename Entry> constinit kel_ipmcast_records_t<Entry> records{};

template <typename Entry> void _kel_ipmcast_named_release()
{
    sys_free(SYS_COMP_MCAST, records<Entry>.named);
    records<Entry> = {};
}

bool _kel_ipmcast_key_same(const kel_l2Mcast_entry_t &a, const kel_l2Mcast_entry_t &b)
{
    return a.vid == b.vid && a.mac == b.mac;
}

template <typename Entry> bool _kel_ipmcast_key_same(const Entry &a, const Entry &b)
{
    return a.vid == b.vid && a.dip == b.dip && a.sip == b.sip;
}

template <typename Entry> kel_ipmcast_named_t<Entry> *_kel_ipmcast_named_find(const Entry &key)
{
    for (kel_ipmcast_named_t<Entry> &record : std::span(records<Entry>.named, records<Entry>.num))
        if (_kel_ipmcast_key_same(record.entry, key))
            return &record;
    return nullptr;
}

template <typename Entry> void _kel_ipmcast_named_drop(kel_ipmcast_named_t<Entry> &record)
{
    record = records<Entry>.named[--records<Entry>.num];
}

template <typename Entry> void _kel_ipmcast_named_forget(const Entry &key)
{
    if (kel_ipmcast_named_t<Entry> *record = _kel_ipmcast_named_find(key))
        _kel_ipmcast_named_drop(*record);
}

// A read entry that follows trunks tells its ports as they were named, trunks and all, so that what a caller reads,
// changes and gives back keeps them.
template <typename Entry> sys_err_t _kel_ipmcast_named_tell(Entry *entry, sys_err_t read)
{
    if (read == SYS_ERR_OK)
        if (const kel_ipmcast_named_t<Entry> *record = _kel_ipmcast_named_find(*entry))
            entry->portmask = record->entry.portmask;
    return read;
}

// Whether the ports name a trunk, or a port that is a member of one.
bool _kel_ipmcast_followsTrunks_ret(const sys_logic_portmask_t &lports)
{
    for (u32 lport : logic_ports(lports))
        if (sys_port_isTrunk_ret(lport) || sys_port_isTrunkMember_ret(lport))
            return true;
    return false;
}

// Room for a record of the entry, where it needs one and has none yet.
template <typename Entry> sys_err_t _kel_ipmcast_named_room_chk(const Entry &entry)
{
    kel_ipmcast_records_t<Entry> &kind = records<Entry>;

    if (!_kel_ipmcast_followsTrunks_ret(entry.portmask) || _kel_ipmcast_named_find(entry))
        return SYS_ERR_OK;
    if (!kind.named) {
        kind.room = sys_l2_maxEntryNum_ret();
        kind.named = sys_alloc<kel_ipmcast_named_t<Entry>>(SYS_COMP_MCAST, kind.room);
        if (!kind.named) {
            kind.room = 0;
            return sys_check_err(SYS_ERR_NO_MEMORY);
        }
        sys_at_release<_kel_ipmcast_named_release<Entry>>();
    }
    return kind.num < kind.room ? SYS_ERR_OK : sys_check_err(SYS_ERR_L2_FULL);
}

// Once the chip holds the entry as named, or `unwritten` before it does: it is followed as long as it names a trunk or
// a member.
template <typename Entry>
void _kel_ipmcast_named_note(const Entry &entry, kel_ipmcast_cpu_t cpu, bool unwritten = false)
{
    kel_ipmcast_named_t<Entry> *record = _kel_ipmcast_named_find(entry);

    if (!_kel_ipmcast_followsTrunks_ret(entry.portmask)) {
        if (record)
            _kel_ipmcast_named_drop(*record);
        return;
    }
    if (!record)
        record = &records<Entry>.named[records<Entry>.num++];
    *record = {.entry = entry, .cpu = cpu, .unwritten = unwritten};
    record->entry.index = KEL_MCAST_INDEX_NONE;
}

// `write` puts the entry in the chip (on bruna it may give the entry its group); `named` are the ports that the chip's
// entry names once it has. A write that `adds` ports to the chip's entry leaves what a trunk change still owes it, and
// ports that it named by themselves before they joined a trunk: the entry is written whole at the next trunk change.
template <typename Entry, typename Write>
sys_err_t _kel_ipmcast_followed_write(const Entry &entry, const sys_logic_portmask_t &named, kel_ipmcast_cpu_t cpu,
                                      Write write, bool adds = false)
{
    SYS_LOCK(g_vlan_lock);
    Entry noted = entry;

    noted.portmask = named;
    SYS_ERR_CHK(_kel_ipmcast_named_room_chk(noted));
    if (sys_err_t err = write())
        return err;
    noted = entry;
    noted.portmask = named;
    _kel_ipmcast_named_note(noted, cpu, adds);
    return SYS_ERR_OK;
}

// A delete that finds no entry leaves nothing to follow either.
template <typename Entry, typename Delete> sys_err_t _kel_ipmcast_followed_del(const Entry &key, Delete del)
{
    SYS_LOCK(g_vlan_lock);

    const sys_err_t err = del();
    if (err == SYS_ERR_OK || err == SYS_ERR_L2_NOT_FOUND || err == SYS_ERR_ENTRY_NOT_FOUND)
        _kel_ipmcast_named_forget(key);
    return err;
}

// The entries of the chip that hold a joining port's chip port, and have no record, name the port by itself.
template <typename Entry>
sys_err_t _kel_ipmcast_joiners_note(const sys_logic_portmask_t &joining, kel_ipmcast_rowNext_t<Entry> next)
{
    sys_physic_portmask_t joiners;

    SYS_ERR_CHK(sys_logic_to_physic_portmask(&joining, &joiners));
    for (i32 index = KEL_MCAST_INDEX_NONE;;) {
        Entry entry{};
        sys_physic_portmask_t held;

        SYS_ERR_CHK(next(index, entry, held));
        if (index == KEL_MCAST_INDEX_NONE)
            return SYS_ERR_OK;
        if ((held & joiners).none() || _kel_ipmcast_named_find(entry))
            continue;
        SYS_ERR_CHK(sys_physic_to_logic_portmask(&held, &entry.portmask));
        SYS_ERR_CHK(_kel_ipmcast_named_room_chk(entry));
        _kel_ipmcast_named_note(entry, kel_ipmcast_cpu_t(held.test(sys_cpu_port_ret(SYS_UNIT))), true);
    }
}

// Notes the entries of the joiners, and of the ports whose entries an earlier walk did not all find, that are still
// members; the ports are kept until a walk has.
template <typename Entry>
sys_err_t _kel_ipmcast_joiners_find(const sys_logic_portmask_t &joining, kel_ipmcast_rowNext_t<Entry> next)
{
    sys_logic_portmask_t &unfound = records<Entry>.unfound;
    sys_logic_portmask_t members{};

    for (u32 lport : unfound | joining)
        members.set(lport, sys_port_isTrunkMember_ret(lport));
    unfound = members;
    if (unfound.none())
        return SYS_ERR_OK;

    const sys_err_t err = _kel_ipmcast_joiners_note(unfound, next);
    if (err == SYS_ERR_OK)
        unfound = {};
    return err;
}

// Under g_vlan_lock, once the members and the ports' roles have changed: the records of one kind of entry. An entry
// that the chip refuses costs the others nothing; the result is the first refusal. An entry that the chip no longer
// holds is no longer followed.
template <typename Entry>
sys_err_t _kel_ipmcast_named_follow(const sys_logic_portmask_t &joining, const sys_logic_portmask_t &concerned,
                                    kel_ipmcast_rowNext_t<Entry> next, kel_ipmcast_portsWrite_t<Entry> write)
{
    sys_err_t first = SYS_ERR_OK;

    sys_firstErr_keep(first, _kel_ipmcast_joiners_find(joining, next));
    // Backwards, as a record that is dropped gives its place to the last.
    for (u32 i = records<Entry>.num; i-- > 0;) {
        kel_ipmcast_named_t<Entry> &record = records<Entry>.named[i];
        if (!record.unwritten && (record.entry.portmask & concerned).none())
            continue;

        Entry entry = record.entry;
        const sys_err_t err = write(entry, record.cpu);
        record.unwritten = err != SYS_ERR_OK;
        if (err == SYS_ERR_L2_NOT_FOUND || err == SYS_ERR_ENTRY_NOT_FOUND ||
            (!err && !_kel_ipmcast_followsTrunks_ret(record.entry.portmask)))
            _kel_ipmcast_named_drop(record);
        else if (err)
            sys_firstErr_keep(first, err);
    }
    return first;
}

sys_err_t _kel_ipmcast_l2Row_next(i32 &index, kel_l2Mcast_entry_t &entry, sys_physic_portmask_t &held)
{
    return _kel_ipmcast_row_after(index, entry, held, qon_l2_nextValidMcastAddr_get);
}

sys_err_t _kel_ipmcast_l2Ports_write(kel_l2Mcast_entry_t &entry, kel_ipmcast_cpu_t cpu)
{
    return _kel_ipmcast_row_write(entry, qon_l2_mcastAddr_set, cpu);
}

// Called under g_vlan_lock, once the members and the ports' roles have changed. The trunk's request does not see the
// result: what the chip refused here is kept, and made at the next change of any trunk.
sys_err_t _kel_ipmcast_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const sys_logic_portmask_t concerned =
        front_ports(change.portmask) | sys_logic_portmask_t::of(sys_trunk_lport_ret(change.trunkId));
    const sys_logic_portmask_t joiners =
        event == SYS_NT_TRK_MBR_JOIN ? front_ports(change.portmask) : sys_logic_portmask_t{};
    SYS_LOCK(g_vlan_lock);
    sys_err_t first = SYS_ERR_OK;

    sys_firstErr_keep(
        first, _kel_ipmcast_named_follow(joiners, concerned,
                                         kel_ipmcast_rowNext_t<kel_l2Mcast_entry_t>(_kel_ipmcast_l2Row_next),
                                         kel_ipmcast_portsWrite_t<kel_l2Mcast_entry_t>(_kel_ipmcast_l2Ports_write)));
    if (g_ipmcast_mapper) {
        sys_firstErr_keep(first, _kel_ipmcast_named_follow(joiners, concerned, g_ipmcast_mapper->ipMcastRow_next,
                                                           g_ipmcast_mapper->ipMcastPorts_write));
        sys_firstErr_keep(first, _kel_ipmcast_named_follow(joiners, concerned, g_ipmcast_mapper->ip6McastRow_next,
                                                           g_ipmcast_mapper->ip6McastPorts_write));
    }
    return first;
}

sys_err_t _kel_ipmcast_l2Row_write(const kel_l2Mcast_entry_t &entry,
                                   qon_err_t (*write)(u32 unit, const qon_l2_mcastAddr_t *), kel_ipmcast_cpu_t cpu)
{
    return _kel_ipmcast_followed_write(entry, entry.portmask, cpu,
                                       [&] { return _kel_ipmcast_row_write(entry, write, cpu); });
}

} // namespace

sys_err_t kel_l2McastEntry_add(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_l2Row_write(*entry, qon_l2_mcastAddr_add, WITHOUT_CPU);
}

sys_err_t kel_l2McastEntry_set(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_l2Row_write(*entry, qon_l2_mcastAddr_set, WITHOUT_CPU);
}

sys_err_t kel_l2McastEntryIncCPU_set(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_l2Row_write(*entry, qon_l2_mcastAddr_set, WITH_CPU);
}

sys_err_t kel_l2McastEntry_del(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_followed_del(
        *entry, [&] { return sys_check_xlate(qon_l2_mcastAddr_del(SYS_UNIT, entry->vid, &entry->mac)); });
}

sys_err_t kel_l2McastEntry_get(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    SYS_LOCK(g_vlan_lock);
    return _kel_ipmcast_named_tell(entry, _kel_ipmcast_row_read(*entry, qon_l2_mcastAddr_get));
}

sys_err_t kel_l2McastEntry_getFirst(kel_l2Mcast_entry_t *entry)
{
    SYS_NULL_CHK(entry);

    entry->index = KEL_MCAST_INDEX_NONE;
    return kel_l2McastEntry_getNext(entry);
}

sys_err_t kel_l2McastEntry_getNext(kel_l2Mcast_entry_t *entry)
{
    SYS_NULL_CHK(entry);
    SYS_LOCK(g_vlan_lock);
    return _kel_ipmcast_named_tell(entry, _kel_ipmcast_row_next(*entry, qon_l2_nextValidMcastAddr_get));
}

// ---- IP entries

namespace {

// The snooping module starts with no group, so the chip must too: an earlier load of the driver may have left its
// groups there, which the module could not add again. A refusal is logged, and the start goes on.
void _kel_ipmcast_chipEntries_reset()
{
    _kel_ipmcast_rows_reset(qon_l2_nextValidMcastAddr_get, [](const qon_l2_mcastAddr_t &row) {
        return qon_l2_mcastAddr_del(SYS_UNIT, row.vid, &row.mac);
    });
    if (kel_chip_is_hov()) {
        _kel_ipmcast_rows_reset(qon_l2_nextValidIpMcastAddr_get, [](const qon_l2_ipMcastAddr_t &row) {
            return qon_l2_ipMcastAddr_del(SYS_UNIT, row.sip, row.dip, row.vid);
        });
        _kel_ipmcast_rows_reset(qon_l2_nextValidIp6McastAddr_get, [](const qon_l2_ip6McastAddr_t &row) {
            return qon_l2_ip6McastAddr_del(SYS_UNIT, row.sip, row.dip, row.vid);
        });
    } else if (kel_chip_is_jut()) {
        kel_ipmcast_jut_entries_reset();
    }
}

// An IP entry's add or set. On bruna the CPU variant adds the ports to those that the entry has.
template <typename Entry>
sys_err_t _kel_ipmcast_ip_write(kel_ipmcast_op_t<Entry> kel_ipmcast_mapper_t::*operation, Entry *entry,
                                kel_ipmcast_cpu_t cpu, kel_ipmcast_op_t<Entry> kel_ipmcast_mapper_t::*get,
                                sys_site_t site = sys_site_t::here())
{
    IPMCAST_INIT_CHK();
    IPMCAST_ENTRY_CHK(entry);
    SYS_LOCK(g_vlan_lock);
    sys_logic_portmask_t named = entry->portmask;

    if (cpu == WITH_CPU && g_ipmcast_mapper->cpuAddsPorts) {
        Entry held = *entry;
        if (const kel_ipmcast_named_t<Entry> *record = _kel_ipmcast_named_find(*entry)) {
            named |= record->entry.portmask;
        } else if (sys_err_t err = (g_ipmcast_mapper->*get)(held)) {
            // An entry that follows trunks is written whole at their changes: without the ports that the group has,
            // that would drop them.
            if (_kel_ipmcast_followsTrunks_ret(named))
                return err;
        } else {
            named |= held.portmask;
        }
    }
    return _kel_ipmcast_followed_write(
        *entry, named, cpu, [&] { return sys_check_err((g_ipmcast_mapper->*operation)(*entry), site); },
        cpu == WITH_CPU && g_ipmcast_mapper->cpuAddsPorts);
}

template <typename Entry>
sys_err_t _kel_ipmcast_ip_del(kel_ipmcast_op_t<Entry> kel_ipmcast_mapper_t::*operation, Entry *entry,
                              sys_site_t site = sys_site_t::here())
{
    IPMCAST_INIT_CHK();
    IPMCAST_ENTRY_CHK(entry);
    const Entry key = *entry;

    return _kel_ipmcast_followed_del(key, [&] { return sys_check_err((g_ipmcast_mapper->*operation)(*entry), site); });
}

} // namespace

sys_err_t kel_ipmcast_init()
{
    if (kel_chip_is_hov())
        g_ipmcast_mapper = &_ipmcast_hov_mapper;
    else if (kel_chip_is_jut())
        g_ipmcast_mapper = &_ipmcast_jut_mapper;
    _kel_ipmcast_chipEntries_reset();
    {
        SYS_LOCK(g_vlan_lock);
        records<kel_l2Mcast_entry_t>.num = records<kel_ipMcast_entry_t>.num = records<kel_ip6Mcast_entry_t>.num = 0;
        records<kel_l2Mcast_entry_t>.unfound = records<kel_ipMcast_entry_t>.unfound =
            records<kel_ip6Mcast_entry_t>.unfound = {};
    }
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_ipmcast_trunkEvent_handler>(
        "mcast", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_ipMcastEntry_add(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_ip_write(&kel_ipmcast_mapper_t::ipMcastEntry_add, entry, WITHOUT_CPU,
                                 &kel_ipmcast_mapper_t::ipMcastEntry_get);
}

sys_err_t kel_ipMcastEntry_set(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_ip_write(&kel_ipmcast_mapper_t::ipMcastEntry_set, entry, WITHOUT_CPU,
                                 &kel_ipmcast_mapper_t::ipMcastEntry_get);
}

sys_err_t kel_ipMcastEntryIncCPU_set(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_ip_write(&kel_ipmcast_mapper_t::ipMcastEntryIncCPU_set, entry, WITH_CPU,
                                 &kel_ipmcast_mapper_t::ipMcastEntryHeld_get);
}

sys_err_t kel_ipMcastEntry_del(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_ip_del(&kel_ipmcast_mapper_t::ipMcastEntry_del, entry);
}

sys_err_t kel_ipMcastEntry_get(kel_ipMcast_entry_t *entry)
{
    IPMCAST_INIT_CHK();
    SYS_NULL_CHK(entry);
    SYS_LOCK(g_vlan_lock);
    return _kel_ipmcast_named_tell(entry, _kel_ipmcast_call(&kel_ipmcast_mapper_t::ipMcastEntry_get, entry));
}

sys_err_t kel_ipMcastEntry_getFirst(kel_ipMcast_entry_t *entry)
{
    IPMCAST_INIT_CHK();
    SYS_NULL_CHK(entry);

    entry->index = KEL_MCAST_INDEX_NONE;
    return kel_ipMcastEntry_getNext(entry);
}

// A walk goes by the index: whatever else a record that starts one holds is no key.
sys_err_t kel_ipMcastEntry_getNext(kel_ipMcast_entry_t *entry)
{
    IPMCAST_INIT_CHK();
    SYS_NULL_CHK(entry);

    SYS_LOCK(g_vlan_lock);
    return _kel_ipmcast_named_tell(entry, sys_check_err(g_ipmcast_mapper->ipMcastEntry_getNext(*entry)));
}

sys_err_t kel_ip6McastEntry_add(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_ip_write(&kel_ipmcast_mapper_t::ip6McastEntry_add, entry, WITHOUT_CPU,
                                 &kel_ipmcast_mapper_t::ip6McastEntry_get);
}

sys_err_t kel_ip6McastEntry_set(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_ip_write(&kel_ipmcast_mapper_t::ip6McastEntry_set, entry, WITHOUT_CPU,
                                 &kel_ipmcast_mapper_t::ip6McastEntry_get);
}

sys_err_t kel_ip6McastEntryIncCPU_set(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_ip_write(&kel_ipmcast_mapper_t::ip6McastEntryIncCPU_set, entry, WITH_CPU,
                                 &kel_ipmcast_mapper_t::ip6McastEntryHeld_get);
}

sys_err_t kel_ip6McastEntry_del(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_ip_del(&kel_ipmcast_mapper_t::ip6McastEntry_del, entry);
}

sys_err_t kel_ip6McastEntry_get(kel_ip6Mcast_entry_t *entry)
{
    IPMCAST_INIT_CHK();
    SYS_NULL_CHK(entry);
    SYS_LOCK(g_vlan_lock);
    return _kel_ipmcast_named_tell(entry, _kel_ipmcast_call(&kel_ipmcast_mapper_t::ip6McastEntry_get, entry));
}

sys_err_t kel_ip6_careByte_set(u32 sourceBytes, u32 groupBytes)
{
    IPMCAST_INIT_CHK();

    if (g_ipmcast_mapper->ip6_careByte_set)
        SYS_ERR_CHK(g_ipmcast_mapper->ip6_careByte_set(sourceBytes, groupBytes));
    return SYS_ERR_OK;
}
