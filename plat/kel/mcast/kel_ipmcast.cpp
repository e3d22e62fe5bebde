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
    SYS_ERR_CHK(sys_logic_to_physic_portmask(&lports, chipPorts));
    if (cpu == WITH_CPU)
        chipPorts->set(sys_cpu_port_ret(SYS_UNIT));
    return SYS_ERR_OK;
}

// ---- L2 entries and trunks

namespace {

// The chip has a trunk's members in place of the trunk, and a member is acted on as its trunk is: a member named by
// itself waits until it has left its trunk. So the entries whose ports name a trunk or a member keep the ports as the
// caller named them, and are written again when the members change; so are those that name a port as it joins one.
// The records in use are the first namedNum, under g_vlan_lock. They are made when the first is needed, with room
// for every entry that the L2 table can hold, and live as long as the module. A record marked `unwritten` holds ports
// that the chip refused, and is written again at the next change of any trunk.
struct kel_ipmcast_named_t {
    qon_l2_mcastAddr_t key; // VLAN and address; the ports are not kept here
    kel_ipmcast_cpu_t cpu;
    bool unwritten;
    sys_logic_portmask_t lports;
};

kel_ipmcast_named_t *named;
u32 namedNum;
u32 namedRoom;

void _kel_ipmcast_named_release()
{
    sys_free(SYS_COMP_MCAST, named);
    named = nullptr;
    namedNum = namedRoom = 0;
}

bool _kel_ipmcast_key_same(const qon_l2_mcastAddr_t &row, const qon_l2_mcastAddr_t &key)
{
    return row.vid == key.vid && row.mac == key.mac;
}

kel_ipmcast_named_t *_kel_ipmcast_named_find(const qon_l2_mcastAddr_t &key)
{
    for (kel_ipmcast_named_t &record : std::span(named, namedNum))
        if (_kel_ipmcast_key_same(record.key, key))
            return &record;
    return nullptr;
}

void _kel_ipmcast_named_forget(const qon_l2_mcastAddr_t &key)
{
    if (kel_ipmcast_named_t *record = _kel_ipmcast_named_find(key))
        *record = named[--namedNum];
}

// Whether the ports name a trunk, or a port that is a member of one.
bool _kel_ipmcast_followsTrunks_ret(const sys_logic_portmask_t &lports)
{
    for (u32 lport : logic_ports(lports))
        if (sys_port_isTrunk_ret(lport) || sys_port_isTrunkMember_ret(lport))
            return true;
    return false;
}

// What the chip is given for the ports named. Called under g_vlan_lock.
sys_logic_portmask_t _kel_ipmcast_written_ret(sys_logic_portmask_t lports)
{
    sys_trunk_member2TrunklogicPortmask_get(&lports, nullptr);
    return lports;
}

// Room for a record of the entry, where it needs one and has none yet.
sys_err_t _kel_ipmcast_named_room_chk(const qon_l2_mcastAddr_t &key, const sys_logic_portmask_t &lports)
{
    if (!_kel_ipmcast_followsTrunks_ret(lports) || _kel_ipmcast_named_find(key))
        return SYS_ERR_OK;
    if (!named) {
        namedRoom = sys_l2_maxEntryNum_ret();
        named = sys_alloc<kel_ipmcast_named_t>(SYS_COMP_MCAST, namedRoom);
        if (!named) {
            namedRoom = 0;
            return sys_check_err(SYS_ERR_NO_MEMORY);
        }
        sys_at_release<_kel_ipmcast_named_release>();
    }
    return namedNum < namedRoom ? SYS_ERR_OK : sys_check_err(SYS_ERR_L2_FULL);
}

// Once the chip holds the entry as named: it is followed as long as it names a trunk or a member.
void _kel_ipmcast_named_note(const qon_l2_mcastAddr_t &key, kel_ipmcast_cpu_t cpu, const sys_logic_portmask_t &lports)
{
    kel_ipmcast_named_t *record = _kel_ipmcast_named_find(key);

    if (!_kel_ipmcast_followsTrunks_ret(lports)) {
        _kel_ipmcast_named_forget(key);
        return;
    }
    if (!record)
        record = &named[namedNum++];
    *record = {.key = {.vid = key.vid, .mac = key.mac}, .cpu = cpu, .unwritten = false, .lports = lports};
}

sys_err_t _kel_ipmcast_l2Row_write(const kel_l2Mcast_entry_t &entry,
                                   qon_err_t (*write)(u32 unit, const qon_l2_mcastAddr_t *), kel_ipmcast_cpu_t cpu)
{
    const qon_l2_mcastAddr_t key = _kel_ipmcast_key_ret(entry);
    SYS_LOCK(g_vlan_lock);
    kel_l2Mcast_entry_t written = entry;

    SYS_ERR_CHK(_kel_ipmcast_named_room_chk(key, entry.portmask));
    written.portmask = _kel_ipmcast_written_ret(entry.portmask);
    SYS_ERR_CHK(_kel_ipmcast_row_write(written, write, cpu));
    _kel_ipmcast_named_note(key, cpu, entry.portmask);
    return SYS_ERR_OK;
}

// The entries of the chip that hold a joining port's chip port, and have no record, name the port by itself.
sys_err_t _kel_ipmcast_joiners_note(const sys_logic_portmask_t &joiners)
{
    sys_physic_portmask_t chipPorts;
    qon_l2_mcastAddr_t row{};
    i32 index = KEL_MCAST_INDEX_NONE;
    qon_err_t err;

    SYS_ERR_CHK(sys_logic_to_physic_portmask(&joiners, &chipPorts));
    while ((err = qon_l2_nextValidMcastAddr_get(SYS_UNIT, &index, &row)) == QON_ERR_OK) {
        if ((row.ports & chipPorts).none() || _kel_ipmcast_named_find(row))
            continue;
        sys_logic_portmask_t lports;
        SYS_ERR_CHK(sys_physic_to_logic_portmask(&row.ports, &lports));
        SYS_ERR_CHK(_kel_ipmcast_named_room_chk(row, lports));
        _kel_ipmcast_named_note(row, kel_ipmcast_cpu_t(row.ports.test(sys_cpu_port_ret(SYS_UNIT))), lports);
    }
    return err == QON_ERR_L2_NOT_FOUND ? SYS_ERR_OK : SYS_ERR_XLATE(err);
}

// Called under g_vlan_lock, once the members and the ports' roles have changed. An entry that the chip refuses costs
// the others nothing; the result is the first refusal.
sys_err_t _kel_ipmcast_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const sys_logic_portmask_t concerned =
        front_ports(change.portmask) | sys_logic_portmask_t::of(sys_trunk_lport_ret(change.trunkId));
    SYS_LOCK(g_vlan_lock);
    sys_err_t first = SYS_ERR_OK;

    if (event == SYS_NT_TRK_MBR_JOIN)
        sys_firstErr_keep(first, _kel_ipmcast_joiners_note(front_ports(change.portmask)));
    // Backwards, as a record that names no trunk or member any more gives its place to the last.
    for (u32 i = namedNum; i-- > 0;) {
        kel_ipmcast_named_t &record = named[i];
        if (!record.unwritten && (record.lports & concerned).none())
            continue;

        kel_l2Mcast_entry_t entry{.mac = record.key.mac, .vid = record.key.vid};
        entry.portmask = _kel_ipmcast_written_ret(record.lports);
        record.unwritten = false;
        if (sys_err_t err = _kel_ipmcast_row_write(entry, qon_l2_mcastAddr_set, record.cpu)) {
            record.unwritten = true;
            sys_firstErr_keep(first, err);
        } else if (!_kel_ipmcast_followsTrunks_ret(record.lports)) {
            record = named[--namedNum];
        }
    }
    return first;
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

// A delete that finds no entry leaves nothing to follow either.
sys_err_t kel_l2McastEntry_del(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    SYS_LOCK(g_vlan_lock);

    const sys_err_t err = sys_check_xlate(qon_l2_mcastAddr_del(SYS_UNIT, entry->vid, &entry->mac));
    if (err == SYS_ERR_OK || err == SYS_ERR_L2_NOT_FOUND)
        _kel_ipmcast_named_forget(_kel_ipmcast_key_ret(*entry));
    return err;
}

sys_err_t kel_l2McastEntry_get(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_row_read(*entry, qon_l2_mcastAddr_get);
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
    return _kel_ipmcast_row_next(*entry, qon_l2_nextValidMcastAddr_get);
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
        namedNum = 0;
    }
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_ipmcast_trunkEvent_handler>(
        "mcast", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_ipMcastEntry_add(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ipMcastEntry_add, entry);
}

sys_err_t kel_ipMcastEntry_set(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ipMcastEntry_set, entry);
}

sys_err_t kel_ipMcastEntryIncCPU_set(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ipMcastEntryIncCPU_set, entry);
}

sys_err_t kel_ipMcastEntry_del(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ipMcastEntry_del, entry);
}

sys_err_t kel_ipMcastEntry_get(kel_ipMcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ipMcastEntry_get, entry);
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

    return sys_check_err(g_ipmcast_mapper->ipMcastEntry_getNext(*entry));
}

sys_err_t kel_ip6McastEntry_add(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ip6McastEntry_add, entry);
}

sys_err_t kel_ip6McastEntry_set(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ip6McastEntry_set, entry);
}

sys_err_t kel_ip6McastEntryIncCPU_set(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ip6McastEntryIncCPU_set, entry);
}

sys_err_t kel_ip6McastEntry_del(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ip6McastEntry_del, entry);
}

sys_err_t kel_ip6McastEntry_get(kel_ip6Mcast_entry_t *entry)
{
    return _kel_ipmcast_call(&kel_ipmcast_mapper_t::ip6McastEntry_get, entry);
}

sys_err_t kel_ip6_careByte_set(u32 sourceBytes, u32 groupBytes)
{
    IPMCAST_INIT_CHK();

    if (g_ipmcast_mapper->ip6_careByte_set)
        SYS_ERR_CHK(g_ipmcast_mapper->ip6_careByte_set(sourceBytes, groupBytes));
    return SYS_ERR_OK;
}
