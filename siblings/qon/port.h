// Chip SDK: ports, their PHYs and the link monitor. Speeds, duplexes and abilities are those of <tov/port.h>.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

enum qon_port_media_t : u32 {
    QON_PORT_MEDIA_COPPER,
    QON_PORT_MEDIA_FIBER,
    QON_PORT_MEDIA_COPPER_AUTO, // either medium, copper preferred
    QON_PORT_MEDIA_FIBER_AUTO,
};

// The speed of a combo port's fiber side.
enum qon_port_fiberMedia_t : u32 {
    QON_PORT_FIBER_1000M,
    QON_PORT_FIBER_100M,
    QON_PORT_FIBER_AUTO,
};

// The PHY registers of IEEE 802.3, clause 22.
inline constexpr u32 QON_PHY_PAGE_BASE = 0;

enum qon_phy_register_t : u32 {
    QON_PHY_STATUS = 1,
    QON_PHY_ADVERTISE = 4,
};

enum : u32 {
    QON_PHY_STATUS_100T4 = 0x8000,
    QON_PHY_STATUS_100T2_FULL = 0x0400,
    QON_PHY_STATUS_100T2_HALF = 0x0200,
    QON_PHY_STATUS_AUTONEG_ABLE = 0x0008,
    QON_PHY_ADVERTISE_ASYM_PAUSE = 0x0800,
    QON_PHY_ADVERTISE_PAUSE = 0x0400,
};

struct qon_flowctrl_thresh_t {
    u32 high;
    u32 low;
};

// Runs in the link monitor's thread, and may sleep. Its result is dropped.
using qon_port_linkMon_cb_t = i32 (*)(u32 unit, u32 port, u32 link);

extern "C" {
// Gives QON_ERR_THREAD_EXISTS when the monitor runs already.
qon_err_t qon_port_linkMon_enable(u32 unit, u32 intervalUs);
qon_err_t qon_port_linkMon_disable(u32 unit);
qon_err_t qon_port_linkMon_swScanPorts_set(u32 unit, const sys_physic_portmask_t *ports);
// A new callback is first told of the links that are up.
qon_err_t qon_port_linkMon_register(qon_port_linkMon_cb_t callback);
// Waits for a running callback to return.
void qon_port_linkMon_unregister();

qon_err_t qon_port_link_get(u32 unit, u32 port, u32 *link);
qon_err_t qon_port_speedDuplex_get(u32 unit, u32 port, u32 *speed, u32 *duplex);
qon_err_t qon_port_flowctrl_get(u32 unit, u32 port, u32 *txPause, u32 *rxPause);

qon_err_t qon_port_cpuPortId_get(u32 unit, u32 *port);
qon_err_t qon_port_adminEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_port_adminEnable_get(u32 unit, u32 port, u32 *enable);
qon_err_t qon_port_rxEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_port_txEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_port_fiberRxEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_port_backpressureEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_port_backpressureEnable_get(u32 unit, u32 port, u32 *enable);
// The ports that a port may send to.
qon_err_t qon_port_isolation_set(u32 unit, u32 port, const sys_physic_portmask_t *allowed);

// How long a port may stay congested before its queues are drained.
qon_err_t qon_port_specialCongest_set(u32 unit, u32 port, u32 seconds);
// vardo and selko only.
qon_err_t qon_flowctrl_specialCongestThreshold_set(u32 unit, const qon_flowctrl_thresh_t *threshold);

qon_err_t qon_port_phyAutoNegoEnable_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_port_phyAutoNegoEnable_get(u32 unit, u32 port, u32 *enable);
qon_err_t qon_port_phyAutoNegoAbility_set(u32 unit, u32 port, const u32 *ability);
qon_err_t qon_port_phyAutoNegoAbility_get(u32 unit, u32 port, u32 *ability);
qon_err_t qon_port_phyForceModeAbility_set(u32 unit, u32 port, u32 speed, u32 duplex, u32 flowCtrl);
qon_err_t qon_port_phyForceModeAbility_get(u32 unit, u32 port, u32 *speed, u32 *duplex, u32 *flowCtrl);
qon_err_t qon_port_phyReg_get(u32 unit, u32 port, u32 page, u32 reg, u32 *value);

// Only combo ports can be set. Any other port reads as the media that it has.
qon_err_t qon_port_phyComboPortMedia_set(u32 unit, u32 port, u32 media);
qon_err_t qon_port_phyComboPortMedia_get(u32 unit, u32 port, u32 *media);
qon_err_t qon_port_phyComboPortFiberMedia_set(u32 unit, u32 port, u32 media);

// A board_fiber_media_t. A change of media starts the PHY afresh, without flow control.
qon_err_t qon_port_10gMedia_set(u32 unit, u32 port, u32 media);
qon_err_t qon_port_10gMedia_get(u32 unit, u32 port, u32 *media);
}
