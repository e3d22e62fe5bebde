// Start of the port driver, link events and port mapping.
#include "plat/common/sys_message.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/port/kel_port_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/switch.h"

constinit sys_mutex g_port_configLock{SYS_COMP_PORT, "g_port_configLock"};

namespace {

constexpr u32 LINK_SCAN_INTERVAL_US = 500000;

kel_port_words link_status;
// Indexed by chip port, unlike link_status, which goes by logical port, so a reader has to map the
// port first. Zero until the port's first link event.
u32 link_change_time[SYS_MAX_CHIP_PORTS];

// Called by the link monitor with a chip port. One that maps beyond the logical ports is logged
// and dropped with success.
sys_err_t _kel_linkevent_handler(u32 unit, u32 port, u32 link)
{
    u32 lport, now;

    SYS_ERR_CHK(sys_physic_to_logic_port(unit, port, &lport));
    if (lport >= sys_logic_port_num_ret()) {
        SYS_DBG(SYS_COMP_PORT, SYS_DBG_ERROR, "Invalid logical port: %d (physical port: %d)", lport, port);
        return SYS_ERR_OK;
    }

    sys_message_send(TOV_MSG_PORT_LINK, kel_port_linkMsg_t{lport, link});
    sys_message_send(link == SYS_LINK_UP ? TOV_MSG_LINK_UP : TOV_MSG_LINK_DOWN, lport);

    // Time and status are stored before the event is dispatched, so an observer that reads them
    // back finds the new values.
    osapi_uptime_get(&now);
    sys_write_once(link_change_time[port], now);
    link_status.set(lport, link);

    sys_nt_port_data_t event{lport, link};
    SYS_ERR_CHK(sys_notifier_event_dispatcher(SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, &event));
    return SYS_ERR_OK;
}

void _kel_port_linkMon_stop()
{
    qon_port_linkMon_unregister();
}

sys_err_t _kel_port_linkMon_start()
{
    sys_buffer<sys_dev_info_t> info(SYS_COMP_PORT);
    if (!info)
        return SYS_ERR_NO_MEMORY;
    SYS_ERR_HDL(kel_sys_devInfo_get(SYS_UNIT, info.get()));

    qon_err_t result = qon_port_linkMon_enable(SYS_UNIT, LINK_SCAN_INTERVAL_US);
    // A scan thread that already exists will do; any other failure ends the start before the
    // handler is registered.
    if (result != QON_ERR_OK && result != QON_ERR_THREAD_EXISTS)
        return sys_errXlate_ret(result);

    SYS_ERR_XLATE_CHK(qon_port_linkMon_swScanPorts_set(SYS_UNIT, &info->scanPorts));
    SYS_ERR_XLATE_CHK(qon_port_linkMon_register(_kel_linkevent_handler));
    // Reached only once the handler is registered, so the stop hook has something to undo.
    sys_at_stop<_kel_port_linkMon_stop>();
    return SYS_ERR_OK;
}

} // namespace

// The first failure ends the start, and the steps before it are not undone here. Both locks are
// created before the link monitor starts, since link events can arrive from then on.
sys_err_t kel_port_init()
{
    SYS_ERR_CHK(g_port_configLock.create());
    SYS_ERR_CHK(g_port_comboLock.create());
    SYS_ERR_CHK(_kel_port_linkMon_start());
    SYS_ERR_CHK(kel_port_specialCongest_init());
    SYS_ERR_CHK(kel_port_enable_init());
    SYS_ERR_CHK(kel_port_monitor_init());
    SYS_ERR_CHK(kel_port_state_init());
    if (kel_chip_is_hov())
        SYS_ERR_XLATE_CHK(qon_switch_snapMode_set(SYS_UNIT, QON_SNAP_MODE_ANY_OUI));
    SYS_ERR_CHK(kel_port_10gMedia_init());
    SYS_ERR_CHK(kel_port_isolation_init());
    SYS_ERR_CHK(kel_port_phy_init());
    return SYS_ERR_OK;
}

sys_err_t kel_port_linkStatus_get(u32 lport, u32 *link)
{
    return link_status.get(lport, link);
}

sys_err_t kel_port_linkStatus_set(u32 lport, u32 link)
{
    SYS_LPORT_CHK(lport);

    link_status.set(lport, link);
    return SYS_ERR_OK;
}

sys_err_t kel_port_allLinkStatus_get(u32 *links)
{
    SYS_NULL_CHK(links);

    // Entries for numbers that logic_ports() does not yield stay as they were. The words are read
    // one by one, so they need not all be of the same moment.
    for (u32 lport : logic_ports())
        links[lport] = link_status[lport];
    return SYS_ERR_OK;
}

sys_err_t kel_port_linkChangeTime_get(u32 lport, u32 *uptime)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(uptime);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    *uptime = sys_read_once(link_change_time[phys.port]);
    return SYS_ERR_OK;
}

sys_err_t kel_port_logic2Physic_get(u32 lport, sys_physic_port_t *phys)
{
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, phys));
    return SYS_ERR_OK;
}

sys_err_t kel_port_physic2Logic_get(u32 unit, i32 port, u32 *lport)
{
    // The CPU port's number is the exclusive upper bound: if it were 28, port 27 would pass and 28
    // would give SYS_ERR_PORT_ID.
    SYS_PARAM_CHK(port < 0 || u32(port) >= sys_cpu_port_ret(unit), SYS_ERR_PORT_ID);

    SYS_ERR_CHK(sys_physic_to_logic_port(unit, port, lport));
    return SYS_ERR_OK;
}

// A port that is no trunk yields itself, so callers can loop over ports and trunks alike. A trunk
// without front-port members yields an empty mask, which kel_port_errDisable_set answers with
// SYS_ERR_TRUNK_EMPTY.
sys_logic_portmask_t kel_port_members_ret(u32 lport)
{
    sys_logic_portmask_t members{};

    if (!sys_port_isTrunk_ret(lport))
        return sys_logic_portmask_t::of(lport);
    sys_trunk_member_get(sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID), &members);
    return front_ports(members);
}
