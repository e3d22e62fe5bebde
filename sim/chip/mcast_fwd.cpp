/*
 * Hands out entries of the forwarding table and keeps a port mask for each. An entry has to be
 * allocated before its mask can be set or read, and freeing it empties the mask, so that the next
 * owner does not inherit ports. The lookup-miss entry stands outside this: its mask is open
 * without an allocation, and it can be neither allocated nor freed.
 */
#include "sim/chip/mcast_fwd.h"

sim_mcast_fwd_t sim_mcast_fwd;

namespace {

using entries_t = sys_bitset<SIM_MCAST_FWD_ENTRIES>;

// Leaves out the lookup-miss entry: with nothing allocated, 511 of the 512 entries are free.
entries_t free_entries()
{
    return entries_t::first_n(SIM_MCAST_FWD_ENTRIES) - entries_t::of(QON_MCAST_FWD_LOOKUP_MISS) -
           sim_mcast_fwd.allocated;
}

qon_err_t entry_check(i32 index, const sys_physic_portmask_t *ports)
{
    SIM_SDK_CHK(index != QON_MCAST_FWD_LOOKUP_MISS && !sim_mcast_fwd.allocated.test(index), QON_ERR_ENTRY_INDEX);
    SIM_SDK_CHK(ports == nullptr, QON_ERR_NULL_POINTER);
    return QON_ERR_OK;
}

} // namespace

qon_err_t qon_l2_mcastFwdIndex_alloc(u32 unit, i32 *index)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(index == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(free_entries().none(), QON_ERR_L2_FULL);

    *index = free_entries().lowest();
    sim_mcast_fwd.allocated.set(*index);
    // Balanced by the -1 in `qon_l2_mcastFwdIndex_free`; the name has to be the same in both.
    sim_resource_add("multicast forwarding entry", 1);
    return QON_ERR_OK;
}

qon_err_t qon_l2_mcastFwdIndex_free(u32 unit, i32 index)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(index == QON_MCAST_FWD_LOOKUP_MISS || !sim_mcast_fwd.allocated.test(index), QON_ERR_ENTRY_INDEX);

    sim_mcast_fwd.allocated.reset(index);
    sim_mcast_fwd.ports[index] = {};
    sim_resource_add("multicast forwarding entry", -1);
    return QON_ERR_OK;
}

qon_err_t qon_l2_mcastFwdIndexFreeCount_get(u32 unit, u32 *count)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(count == nullptr, QON_ERR_NULL_POINTER);

    *count = free_entries().count();
    return QON_ERR_OK;
}

qon_err_t qon_l2_mcastFwdPortmaskEntry_set(u32 unit, i32 index, const sys_physic_portmask_t *ports)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(entry_check(index, ports));
    // Ports are checked before the store, so a mask with one bad port leaves the old mask in
    // place.
    for (u32 port : *ports)
        SIM_SDK_CHK(sim_port_key::check(port), QON_ERR_INPUT);

    sim_mcast_fwd.ports[index] = *ports;
    return QON_ERR_OK;
}

qon_err_t qon_l2_mcastFwdPortmaskEntry_get(u32 unit, i32 index, sys_physic_portmask_t *ports)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(entry_check(index, ports));

    *ports = sim_mcast_fwd.ports[index];
    return QON_ERR_OK;
}
