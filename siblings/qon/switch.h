// Chip SDK: the switch as a whole.
#pragma once

#include <tov/device.h>

#include "siblings/qon/error.h"

extern "C" {
qon_err_t qon_switch_deviceInfo_get(u32 unit, sys_dev_info_t *info);
qon_err_t qon_switch_mgmtMacAddr_get(u32 unit, sys_mac_t *mac);
}
