// Advanced quality of service: class maps, policy maps and policers.
#pragma once

#include <tov/error.h>

// Follows a change of the QoS mode. Called with g_vlan_lock held, after the mode has been stored.
sys_err_t kel_qos_advMode_set(u32 mode);
