// Basic QoS follows a trunk's members. A port that joins is programmed as its trunk is, and a port that leaves
// as it is itself configured; both are read from what basic QoS stores for the logical ports.
//
// A port's queue, its queues' weights and strict flags are kept by nothing but the chip: a setting of the trunk is
// written on each of its members, so the new members are written with what the lowest of the earlier ones holds. A
// port that leaves keeps them, as it has none of its own to go back to.
#include <iterator>

#include "plat/common/sys_notifier.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/qos/kel_qos_private.h"
#include "plat/kel/trunk/kel_trunk.h"

namespace {

bool _kel_qos_everyChip_ret()
{
    return true;
}

// Selko tells a strict queue by its weight alone.
bool _kel_qos_hasStrictFlags_ret()
{
    return !kel_chip_is_selko();
}

qon_err_t _kel_qos_portPriority_read(u32 unit, u32 port, u32, u32 *priority)
{
    return qon_qos_priRemap_get(unit, _kel_qos_portSource_ret(), {.port = port}, priority);
}

qon_err_t _kel_qos_portPriority_copy(u32 unit, u32 port, u32, u32 priority)
{
    return _kel_qos_portPriority_write(unit, port, priority);
}

// The queues of a chip port, on the chips that keep them for each port.
constexpr kel_trunk_chipSetting_t port_queues[] = {
    {qon_qos_portQueueStrictEnable_get, qon_qos_portQueueStrictEnable_set, KEL_QOS_QUEUES, _kel_qos_hasStrictFlags_ret},
    {_kel_qos_portPriority_read, _kel_qos_portPriority_copy, 1, _kel_qos_everyChip_ret},
};

struct kel_qos_portQueues_t {
    u32 values[std::size(port_queues)][KEL_QOS_QUEUES];
    qon_qos_queue_weights_t weights;
};

sys_err_t _kel_qos_portQueues_read(const sys_physic_port_t &from, kel_qos_portQueues_t *held)
{
    for (u32 row = 0; auto [get, set, keys, kept] : port_queues) {
        for (u32 key = 0; key < keys && kept(); key++)
            SYS_ERR_XLATE_CHK(get(from.unit, from.port, key, &held->values[row][key]));
        row++;
    }
    SYS_ERR_XLATE_CHK(qon_qos_schedulingQueue_get(from.unit, from.port, &held->weights));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_portQueues_write(u32 lport, const kel_qos_portQueues_t &held)
{
    sys_physic_port_t to;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &to));
    for (u32 row = 0; auto [get, set, keys, kept] : port_queues) {
        for (u32 key = 0; key < keys && kept(); key++)
            SYS_ERR_XLATE_CHK(set(to.unit, to.port, key, held.values[row][key]));
        row++;
    }
    SYS_ERR_XLATE_CHK(qon_qos_schedulingQueue_set(to.unit, to.port, &held.weights));
    return SYS_ERR_OK;
}

sys_err_t _kel_qos_port_reapply(u32 lport)
{
    SYS_ERR_CHK(_kel_qos_portTrust_reapply(lport));
    SYS_ERR_CHK(_kel_qos_portRemarkIp_reapply(lport));
    SYS_ERR_CHK(_kel_qos_portRemarkCos_reapply(lport));
    return SYS_ERR_OK;
}

// The queues are read before the trunk's trust is given again, which also sets the port's queue; they are then
// written on every member, so that the earlier ones keep a queue that was set after their trust.
sys_err_t _kel_qos_trunkJoin_handle(const kel_trunk_event_t &event)
{
    sys_logic_portmask_t members;
    sys_physic_port_t from;
    u32 earliest;
    kel_qos_portQueues_t held{};
    SYS_LOCK(g_qos_lock);

    SYS_ERR_CHK(kel_trunk_joinMembers_get(&event, &members, &earliest));
    // A trunk without members has had nowhere to keep them.
    if (earliest == SYS_PORT_NONE)
        return _kel_qos_port_reapply(sys_trunk_lport_ret(event.trunkId));

    SYS_ERR_CHK(sys_logic_to_physic_port(earliest, &from));
    SYS_ERR_CHK(_kel_qos_portQueues_read(from, &held));
    SYS_ERR_CHK(_kel_qos_port_reapply(sys_trunk_lport_ret(event.trunkId)));
    for (u32 lport : front_ports(members))
        SYS_ERR_CHK(_kel_qos_portQueues_write(lport, held));
    return SYS_ERR_OK;
}

// Called under g_vlan_lock, with the trunk's members and the ports' roles already changed.
sys_err_t _kel_qos_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &trunk = *static_cast<const kel_trunk_event_t *>(data);

    SYS_PARAM_CHK(trunk.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    if (event == SYS_NT_TRK_MBR_JOIN)
        return _kel_qos_trunkJoin_handle(trunk);

    for (u32 lport : front_ports(trunk.portmask))
        SYS_ERR_CHK(_kel_qos_port_reapply(lport));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_qos_trunk_init()
{
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_qos_trunkEvent_handler>(
        "qos", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}
