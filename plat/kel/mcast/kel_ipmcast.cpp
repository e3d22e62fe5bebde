// Group entries: the L2 entries, which are alike on every chip, and the way to each family's IP entries.
#include <tov/vlanmask.h>

#include "plat/kel/mcast/kel_ipmcast_private.h"
#include "plat/kel/sys/kel_chip.h"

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

// ---- L2 entries

sys_err_t kel_l2McastEntry_add(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_row_write(*entry, qon_l2_mcastAddr_add, WITHOUT_CPU);
}

sys_err_t kel_l2McastEntry_set(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_row_write(*entry, qon_l2_mcastAddr_set, WITHOUT_CPU);
}

sys_err_t kel_l2McastEntryIncCPU_set(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return _kel_ipmcast_row_write(*entry, qon_l2_mcastAddr_set, WITH_CPU);
}

sys_err_t kel_l2McastEntry_del(kel_l2Mcast_entry_t *entry)
{
    IPMCAST_ENTRY_CHK(entry);
    return sys_check_xlate(qon_l2_mcastAddr_del(SYS_UNIT, entry->vid, &entry->mac));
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
