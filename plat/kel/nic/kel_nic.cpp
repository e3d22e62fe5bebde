// The start of the CPU packet path, and the receive hook.
#include "plat/common/sys_notifier.h"
#include "plat/kel/nic/kel_nic_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/sys/kel_sys.h"

namespace {

constexpr u32 RX_HOOK_PRIORITY = 0;

sys_logic_portmask_t link_up;
sys_mac_t system_mac;

sys_err_t _kel_nic_portEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);

    auto [lport, link] = *static_cast<const sys_nt_port_data_t *>(data);
    KEL_NIC_TRACE("link event port:%s up %u", sys_port_lPortStr_ret(lport), link);
    sys_mask_set_once(link_up, lport, link == SYS_LINK_UP);
    return SYS_ERR_OK;
}

drv_nic_rx_t _kel_nic_linkDown_drop(drv_nic_pkt_t *packet, u32 lport)
{
    KEL_NIC_TRACE("drop packet due to lp %s link down\n", sys_port_lPortStr_ret(lport));
    kel_nic_pkt_free(packet);
    return DRV_NIC_RX_OWNED;
}

sys_err_t _kel_nic_movePort_convert(drv_nic_pkt_t *packet)
{
    if (!kel_chip_is_jut() || !(packet->reason & DRV_NIC_REASON_PORT_MOVE) ||
        packet->rx.movePort == sys_cpu_port_ret(SYS_UNIT))
        return SYS_ERR_OK;

    u32 lport;
    SYS_ERR_CHK(sys_physic_to_logic_port(SYS_UNIT, packet->rx.movePort, &lport));
    packet->rx.movePort = u8(lport);
    return SYS_ERR_OK;
}

// A packet that goes back to the driver has its chip port, which the management interface converts by itself.
drv_nic_rx_t _kel_nic_rx_hook(u32, drv_nic_pkt_t *packet, void *cookie)
{
    u8 chipPort = packet->rx.port;
    u32 lport;

    if (sys_physic_to_logic_port(SYS_UNIT, chipPort, &lport) != SYS_ERR_OK)
        return DRV_NIC_RX_NOT_HANDLED;
    if (!kel_nic_linkUp_ret(lport))
        return _kel_nic_linkDown_drop(packet, lport);
    if (_kel_nic_movePort_convert(packet) != SYS_ERR_OK)
        return DRV_NIC_RX_NOT_HANDLED;

    packet->rx.port = u8(lport);
    if (kel_nic_handlers_offer(packet, cookie))
        return DRV_NIC_RX_OWNED;

    // The handlers hear a member before its trunk is up, as LACP must; the IP stack does not.
    lport = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);
    if (!kel_nic_linkUp_ret(lport))
        return _kel_nic_linkDown_drop(packet, lport);

    packet->rx.port = chipPort;
    return DRV_NIC_RX_NOT_HANDLED;
}

void _kel_nic_rx_stop()
{
    drv_nic_rx_unregister(SYS_UNIT, RX_HOOK_PRIORITY, _kel_nic_rx_hook);
}

} // namespace

bool kel_nic_linkUp_ret(u32 lport)
{
    return lport < sys_logic_port_num_ret() && sys_mask_test_once(link_up, lport);
}

u32 kel_nic_isPktMyMac_ret(const drv_nic_pkt_t *packet)
{
    SYS_PARAM_CHK_RET(packet == nullptr, false);

    return kel_nic_pktField_ret<sys_mac_t>(packet, offsetof(kel_ether_header_t, dmac)) == system_mac;
}

sys_err_t kel_nic_init()
{
    sys_dbg_component_start(SYS_COMP_NIC);
    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &system_mac));
    SYS_ERR_CHK(kel_nic_handlers_init());

    if (drv_nic_rx_register(SYS_UNIT, RX_HOOK_PRIORITY, _kel_nic_rx_hook, nullptr, 0) != QON_ERR_OK)
        return SYS_ERR_FAILED;
    sys_at_stop<_kel_nic_rx_stop>();

    SYS_ERR_CHK(sys_notifier_observer_register("nic", SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, _kel_nic_portEvent_handler,
                                               SYS_NT_PRI_HIGH));
    kel_nic_tx_proc_init();
    return SYS_ERR_OK;
}
