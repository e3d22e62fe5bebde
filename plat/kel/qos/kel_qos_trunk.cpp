// Basic QoS follows a trunk's members. A port that joins is programmed with what basic QoS keeps for the trunk, and a
// port that leaves with what it keeps for the port itself.
#include "plat/common/sys_notifier.h"
#include "plat/kel/qos/kel_qos_private.h"
#include "plat/kel/trunk/kel_trunk.h"

namespace {

// Trust sets the port's queue too, which may have been given since: each chip port of the port gets the stored queue
// back, after a failure of the trust as well.
sys_err_t _kel_qos_portTrustAndQueue_reapply(u32 lport)
{
    const u32 priority = _kel_qos_portPriority_ret(lport);
    sys_firstErr_t first;
    sys_physic_portmask_t chipPorts;

    first.note(_kel_qos_portTrust_reapply(lport));
    _kel_qos_portPriority_store(lport, priority);
    first.note(sys_logic_port_to_physic_portmask(lport, &chipPorts));
    for (u32 port : chipPorts)
        first.note(sys_check_xlate(_kel_qos_portPriority_write(SYS_UNIT, port, priority)));
    return first.code;
}

// Called under g_vlan_lock, with the trunk's members and the ports' roles already changed. Every port gets every
// setting, whatever fails before; the result is the first failure.
sys_err_t _kel_qos_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const u32 trunk = sys_trunk_lport_ret(change.trunkId);
    const bool join = event == SYS_NT_TRK_MBR_JOIN;
    sys_firstErr_t first;
    SYS_LOCK(g_qos_lock);

    // The trunk's trust and queue go to all its members, the earlier ones included.
    if (join)
        first.note(_kel_qos_portTrustAndQueue_reapply(trunk));
    for (u32 lport : front_ports(change.portmask)) {
        if (!join)
            first.note(_kel_qos_portTrustAndQueue_reapply(lport));
        first.note(_kel_qos_portEgress_copy(lport, join ? trunk : lport));
    }
    return first.code;
}

} // namespace

sys_err_t _kel_qos_trunk_init()
{
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_qos_trunkEvent_handler>(
        "qos", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}
