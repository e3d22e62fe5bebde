// The network module: the device "intfm", through which the host's IP stack reaches the switch.
#pragma once

#include <tov/error.h>
#include <tov/l3db.h>

#include "siblings/qoncore/nic.h"

// The switch driver fills in the two hooks. Until then, packets are dropped.
struct svi_t {
    void *reserved[4];
    // Gets each packet that the stack sends, in atomic context, and takes it.
    sys_err_t (*transmit)(drv_nic_pkt_t *packet, const sys_l3_intfId_t *intf, drv_nic_tx_cb_t callback, void *cookie);
    // Is shown each trapped packet that nobody has taken, without the frame's VLAN tag. With success it names the
    // interface that the packet is for, and has made its source port the logical one.
    sys_err_t (*receive)(drv_nic_pkt_t *packet, sys_l3_intfId_t *intf);
};

extern "C" {
// Null when the device cannot be created.
svi_t *svi_create(const sys_mac_t *mac);
// Waits for running hooks to return.
void svi_destroy(svi_t *svi);
}
