// Quality of service.
#pragma once

#include <tov/error.h>

// Tells QoS that a port has entered or left dot1q-tunnel mode. Called with g_vlan_lock held.
sys_err_t kel_qos_portVlanTunnel_set(u32 lport, u32 enable);
