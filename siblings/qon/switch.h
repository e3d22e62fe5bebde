// Chip SDK: the switch as a whole.
#pragma once

#include <tov/device.h>

#include "siblings/qon/error.h"

// The chip keeps a maximum frame length for the fast and for the slow links.
inline constexpr u32 QON_SWITCH_SPEED_CLASSES = 2;

// Which LLC frames count as SNAP.
enum qon_switch_snapMode_t : u32 {
    QON_SNAP_MODE_ZERO_OUI,
    QON_SNAP_MODE_ANY_OUI,
};

extern "C" {
qon_err_t qon_switch_deviceInfo_get(u32 unit, sys_dev_info_t *info);
qon_err_t qon_switch_mgmtMacAddr_get(u32 unit, sys_mac_t *mac);
qon_err_t qon_switch_snapMode_set(u32 unit, u32 mode);

// vardo and selko only.
qon_err_t qon_switch_maxPktLenLinkSpeed_set(u32 unit, u32 speedClass, u32 length);
// Whether a frame's VLAN tags count towards its length.
qon_err_t qon_switch_maxPktLenTagLenCntIncEnable_set(u32 unit, u32 enable);

// bruna only: the same for each port.
qon_err_t qon_switch_portMaxPktLenLinkSpeed_set(u32 unit, u32 port, u32 speedClass, u32 length);
qon_err_t qon_switch_portMaxPktLenTagLenCntIncEnable_set(u32 unit, u32 port, u32 enable);
}
