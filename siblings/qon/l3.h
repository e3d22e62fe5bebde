// Chip SDK: L3 interfaces. Jut chips only.
#pragma once

#include "siblings/qon/error.h"

struct qon_l3_intf_t {
    u32 id;
    u32 vid;
    sys_mac_t mac;
    u32 mtu;
};

// The field by which an interface is looked up.
enum qon_l3_intf_key_t : u32 {
    QON_L3_INTF_KEY_ID = 0,
    QON_L3_INTF_KEY_VID = 2,
};

extern "C" {
// Fills in the id.
qon_err_t qon_l3_intf_create(u32 unit, qon_l3_intf_t *intf);
qon_err_t qon_l3_intf_get(u32 unit, u32 key, qon_l3_intf_t *intf);
// Gives QON_ERR_ENTRY_IN_USE while a route still refers to it.
qon_err_t qon_l3_intf_destroy(u32 unit, u32 id);
}
