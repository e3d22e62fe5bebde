// The one lock of the VLAN and trunk setters, which call each other through their events.
#pragma once

#include "plat/common/sys_lock.h"

inline constinit sys_mutex g_vlan_lock{SYS_COMP_VLAN, "g_vlan_lock"};
