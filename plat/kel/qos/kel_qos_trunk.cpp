// Basic QoS follows a trunk's members. A port that joins is programmed as its trunk is, and a port that leaves
// as it is itself configured; both are read from what basic QoS stores for the logical ports.
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/qos/kel_qos_private.h"
#include "plat/kel/trunk/kel_trunk.h"

namespace {

sys_err_t _kel_qos_port_reapply(u32 lport)
{
    SYS_ERR_CHK(_kel_qos_portTrust_reapply(lport));
    SYS_ERR_CHK(_kel_qos_portRemarkIp_reapply(lport));
    return SYS_ERR_OK;
}

// Called under g_vlan_lock, with the trunk's members and the ports' roles already changed.
sys_err_t _kel_qos_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &trunk = *static_cast<const kel_trunk_event_t *>(data);

    SYS_PARAM_CHK(trunk.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    if (event == SYS_NT_TRK_MBR_JOIN)
        return _kel_qos_port_reapply(sys_trunk_lport_ret(trunk.trunkId));

    for (u32 lport : front_ports(trunk.portmask))
        SYS_ERR_CHK(_kel_qos_port_reapply(lport));
    return SYS_ERR_OK;
}

void _kel_qos_trunk_stop()
{
    SYS_ERR_NORET(sys_notifier_observer_unregister("qos", SYS_NT_TRUNK, _kel_qos_trunkEvent_handler));
}

} // namespace

sys_err_t _kel_qos_trunk_init()
{
    SYS_ERR_CHK(sys_notifier_observer_register("qos", SYS_NT_TRUNK, SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE,
                                               _kel_qos_trunkEvent_handler, SYS_NT_PRI_MID));
    sys_at_stop<_kel_qos_trunk_stop>();
    return SYS_ERR_OK;
}
