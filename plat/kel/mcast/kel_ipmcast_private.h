// Group entries: what differs between the chip families, and the steps that all rows of the chip's L2 table share.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/mcast/kel_mcast.h"
#include "siblings/qon/mcast.h"

enum kel_ipmcast_cpu_t : bool {
    WITHOUT_CPU,
    WITH_CPU,
};

// The entry is never null.
template <typename Entry> using kel_ipmcast_op_t = sys_err_t (*)(Entry &entry);
// Gives the chip's entry of the key the ports of `entry` (and the CPU port) in place of those it has; on bruna the
// group is the entry's.
template <typename Entry> using kel_ipmcast_portsWrite_t = sys_err_t (*)(Entry &entry, kel_ipmcast_cpu_t cpu);
// A walk of the chip's entries: fills the key (and the group) of the entry behind `index` and the chip ports that it
// holds, and moves `index` to it; -1 where there is none. It starts at -1.
template <typename Entry>
using kel_ipmcast_rowNext_t = sys_err_t (*)(i32 &index, Entry &entry, sys_physic_portmask_t &held);

struct kel_ipmcast_mapper_t {
    kel_ipmcast_op_t<kel_ipMcast_entry_t> ipMcastEntry_add;
    kel_ipmcast_op_t<kel_ipMcast_entry_t> ipMcastEntry_set;
    kel_ipmcast_op_t<kel_ipMcast_entry_t> ipMcastEntryIncCPU_set;
    kel_ipmcast_op_t<kel_ipMcast_entry_t> ipMcastEntry_del;
    kel_ipmcast_op_t<kel_ipMcast_entry_t> ipMcastEntry_get;
    kel_ipmcast_op_t<kel_ipMcast_entry_t> ipMcastEntry_getNext;
    kel_ipmcast_op_t<kel_ip6Mcast_entry_t> ip6McastEntry_add;
    kel_ipmcast_op_t<kel_ip6Mcast_entry_t> ip6McastEntry_set;
    kel_ipmcast_op_t<kel_ip6Mcast_entry_t> ip6McastEntryIncCPU_set;
    kel_ipmcast_op_t<kel_ip6Mcast_entry_t> ip6McastEntry_del;
    kel_ipmcast_op_t<kel_ip6Mcast_entry_t> ip6McastEntry_get;
    // Where the CPU variants add ports: the ports of the chip's entry of the record's address, SYS_ERR_ENTRY_NOT_FOUND
    // where the chip does not hold it. Null elsewhere.
    kel_ipmcast_op_t<kel_ipMcast_entry_t> ipMcastEntryHeld_get;
    kel_ipmcast_op_t<kel_ip6Mcast_entry_t> ip6McastEntryHeld_get;
    sys_err_t (*ip6_careByte_set)(u32 sourceBytes, u32 groupBytes); // null where there is nothing to do
    // For the entries that follow trunks.
    kel_ipmcast_portsWrite_t<kel_ipMcast_entry_t> ipMcastPorts_write;
    kel_ipmcast_portsWrite_t<kel_ip6Mcast_entry_t> ip6McastPorts_write;
    kel_ipmcast_rowNext_t<kel_ipMcast_entry_t> ipMcastRow_next;
    kel_ipmcast_rowNext_t<kel_ip6Mcast_entry_t> ip6McastRow_next;
    bool cpuAddsPorts; // the CPU variants add to the entry's ports rather than replace them
};

extern const kel_ipmcast_mapper_t _ipmcast_hov_mapper;
extern const kel_ipmcast_mapper_t _ipmcast_jut_mapper;

// Bruna: drop every address of an IP version. Their groups and their share of the L2 database's count stay.
sys_err_t kel_ipmcast_jut_ipmcastEntry_clear();
sys_err_t kel_ipmcast_jut_ipv6mcastEntry_clear();
// Bruna: deletes every address of the chip and the group that it points at. Logs a refusal and goes on.
void kel_ipmcast_jut_entries_reset();

// A trunk stands for its members, and a member named by itself is left out. Called under g_vlan_lock.
sys_err_t _kel_ipmcast_chipPorts_get(const sys_logic_portmask_t &lports, kel_ipmcast_cpu_t cpu,
                                     sys_physic_portmask_t *chipPorts);

// ---- Rows of the L2 table: L2 entries on every chip, IP entries on vardo and selko

// Deletes every row that the walk finds. A refusal is logged, and the walk goes on behind the row.
template <typename Row, typename Delete>
void _kel_ipmcast_rows_reset(qon_err_t (*next)(u32 unit, i32 *index, Row *row), Delete del)
{
    Row row{};
    i32 index = KEL_MCAST_INDEX_NONE;
    qon_err_t err;

    while ((err = next(SYS_UNIT, &index, &row)) == QON_ERR_OK)
        SYS_ERR_XLATE(del(row));
    if (err != QON_ERR_L2_NOT_FOUND)
        SYS_ERR_XLATE(err);
}

// The row of an entry, without its ports.
inline qon_l2_mcastAddr_t _kel_ipmcast_key_ret(const kel_l2Mcast_entry_t &entry)
{
    return {.vid = u16(entry.vid), .mac = entry.mac};
}

inline qon_l2_ipMcastAddr_t _kel_ipmcast_key_ret(const kel_ipMcast_entry_t &entry)
{
    return {.vid = u16(entry.vid), .dip = entry.dip, .sip = entry.sip};
}

inline qon_l2_ip6McastAddr_t _kel_ipmcast_key_ret(const kel_ip6Mcast_entry_t &entry)
{
    return {.vid = u16(entry.vid), .dip = entry.dip, .sip = entry.sip};
}

inline void _kel_ipmcast_key_take(kel_l2Mcast_entry_t &entry, const qon_l2_mcastAddr_t &row)
{
    entry.vid = row.vid;
    entry.mac = row.mac;
}

template <typename Entry, typename Row> void _kel_ipmcast_key_take(Entry &entry, const Row &row) requires requires
{
    entry.dip = row.dip;
}
{
    entry.vid = row.vid;
    entry.dip = row.dip;
    entry.sip = row.sip;
}

template <typename Entry, typename Row>
sys_err_t _kel_ipmcast_row_write(const Entry &entry, qon_err_t (*write)(u32 unit, const Row *), kel_ipmcast_cpu_t cpu)
{
    Row row = _kel_ipmcast_key_ret(entry);

    SYS_ERR_CHK(_kel_ipmcast_chipPorts_get(entry.portmask, cpu, &row.ports));
    SYS_ERR_XLATE_CHK(write(SYS_UNIT, &row));
    return SYS_ERR_OK;
}

// A kel_ipmcast_rowNext_t on the rows of the L2 table.
template <typename Entry, typename Row>
sys_err_t _kel_ipmcast_row_after(i32 &index, Entry &entry, sys_physic_portmask_t &held,
                                 qon_err_t (*next)(u32 unit, i32 *index, Row *))
{
    Row row{};

    qon_err_t result = next(SYS_UNIT, &index, &row);
    if (result == QON_ERR_L2_NOT_FOUND) {
        index = KEL_MCAST_INDEX_NONE;
        return SYS_ERR_OK;
    }
    if (sys_err_t err = SYS_ERR_XLATE(result))
        return err;
    _kel_ipmcast_key_take(entry, row);
    held = row.ports;
    return SYS_ERR_OK;
}

template <typename Entry, typename Row>
sys_err_t _kel_ipmcast_row_read(Entry &entry, qon_err_t (*read)(u32 unit, Row *))
{
    Row row = _kel_ipmcast_key_ret(entry);

    entry.portmask = {};
    SYS_ERR_XLATE_CHK(read(SYS_UNIT, &row));
    SYS_ERR_CHK(sys_physic_to_logic_portmask(&row.ports, &entry.portmask));
    return SYS_ERR_OK;
}

template <typename Entry, typename Row>
sys_err_t _kel_ipmcast_row_next(Entry &entry, qon_err_t (*next)(u32 unit, i32 *index, Row *))
{
    Row row = _kel_ipmcast_key_ret(entry);
    i32 index = entry.index;

    qon_err_t result = next(SYS_UNIT, &index, &row);
    if (result == QON_ERR_L2_NOT_FOUND) {
        entry.index = KEL_MCAST_INDEX_NONE;
        return SYS_ERR_OK;
    }
    // No failure may pass for success here, as the row has not been filled.
    if (sys_err_t err = SYS_ERR_XLATE(result))
        return err;

    entry.index = index;
    _kel_ipmcast_key_take(entry, row);
    SYS_ERR_CHK(sys_physic_to_logic_portmask(&row.ports, &entry.portmask));
    return SYS_ERR_OK;
}
