// IP entries on vardo and selko: rows of the L2 table, keyed by VLAN, group and source.
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/mcast/kel_ipmcast_private.h"

namespace {

// Add is the SDK's add for one IP version, and Entry follows from the mapper slot that the
// instance fills. The row goes in before the count is raised, so a row that the chip refuses is
// never counted.
template <auto Add, typename Entry> sys_err_t _kel_ipmcast_hov_entry_add(Entry &entry)
{
    SYS_ERR_CHK(_kel_ipmcast_row_write(entry, Add, WITHOUT_CPU));
    SYS_ERR_CHK(kel_l2_dbMcastNumber_add());
    return SYS_ERR_OK;
}

// The mirror of the add: a delete that fails, as for a row that is not there, returns before the
// count is lowered, and its error goes back to the caller.
template <auto Del, typename Entry> sys_err_t _kel_ipmcast_hov_entry_del(Entry &entry)
{
    SYS_ERR_XLATE_CHK(Del(SYS_UNIT, entry.sip, entry.dip, entry.vid));
    SYS_ERR_CHK(kel_l2_dbMcastNumber_del());
    return SYS_ERR_OK;
}

sys_err_t _kel_ipmcast_hov_ip6_careByte_set(u32 sourceBytes, u32 groupBytes)
{
    SYS_ERR_XLATE_CHK(qon_l2_ip6CareByte_set(SYS_UNIT, QON_L2_CARE_BYTE_SOURCE, sourceBytes));
    // Reached only once the source setting is taken; if this one is refused, the new source
    // setting stays in force.
    SYS_ERR_XLATE_CHK(qon_l2_ip6CareByte_set(SYS_UNIT, QON_L2_CARE_BYTE_GROUP, groupBytes));
    return SYS_ERR_OK;
}

} // namespace

// The sets write the row without touching the count, which only add and delete change. The two
// Held_get slots are left out: _kel_ipmcast_ip_write calls them only where cpuAddsPorts is true.
constinit const kel_ipmcast_mapper_t _ipmcast_hov_mapper = {
    .ipMcastEntry_add = _kel_ipmcast_hov_entry_add<qon_l2_ipMcastAddr_add>,
    .ipMcastEntry_set = [](auto &e) { return _kel_ipmcast_row_write(e, qon_l2_ipMcastAddr_set, WITHOUT_CPU); },
    .ipMcastEntryIncCPU_set = [](auto &e) { return _kel_ipmcast_row_write(e, qon_l2_ipMcastAddr_set, WITH_CPU); },
    .ipMcastEntry_del = _kel_ipmcast_hov_entry_del<qon_l2_ipMcastAddr_del>,
    .ipMcastEntry_get = [](auto &e) { return _kel_ipmcast_row_read(e, qon_l2_ipMcastAddr_get); },
    .ipMcastEntry_getNext = [](auto &e) { return _kel_ipmcast_row_next(e, qon_l2_nextValidIpMcastAddr_get); },
    .ip6McastEntry_add = _kel_ipmcast_hov_entry_add<qon_l2_ip6McastAddr_add>,
    .ip6McastEntry_set = [](auto &e) { return _kel_ipmcast_row_write(e, qon_l2_ip6McastAddr_set, WITHOUT_CPU); },
    .ip6McastEntryIncCPU_set = [](auto &e) { return _kel_ipmcast_row_write(e, qon_l2_ip6McastAddr_set, WITH_CPU); },
    .ip6McastEntry_del = _kel_ipmcast_hov_entry_del<qon_l2_ip6McastAddr_del>,
    .ip6McastEntry_get = [](auto &e) { return _kel_ipmcast_row_read(e, qon_l2_ip6McastAddr_get); },
    .ip6_careByte_set = _kel_ipmcast_hov_ip6_careByte_set,
    .ipMcastPorts_write = [](auto &e, auto cpu) { return _kel_ipmcast_row_write(e, qon_l2_ipMcastAddr_set, cpu); },
    .ip6McastPorts_write = [](auto &e, auto cpu) { return _kel_ipmcast_row_write(e, qon_l2_ip6McastAddr_set, cpu); },
    .ipMcastRow_next =
        [](i32 &index, auto &e, sys_physic_portmask_t &held) {
            // held receives the row's chip ports, which the walk for joiners compares with the
            // joining ports; an index of KEL_MCAST_INDEX_NONE ends that walk.
            return _kel_ipmcast_row_after(index, e, held, qon_l2_nextValidIpMcastAddr_get);
        },
    .ip6McastRow_next =
        [](i32 &index, auto &e, sys_physic_portmask_t &held) {
            return _kel_ipmcast_row_after(index, e, held, qon_l2_nextValidIp6McastAddr_get);
        },
    .cpuAddsPorts = false,
};
