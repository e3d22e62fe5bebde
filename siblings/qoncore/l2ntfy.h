// Chip core driver: notifications of the addresses that the chip learns and forgets.
#pragma once

#include "siblings/qon/error.h"

enum drv_l2ntfy_type_t : u32 {
    DRV_L2NTFY_GONE, // aged out, flushed with the link, or moved where it must not
    DRV_L2NTFY_NEW_LEARN,
    DRV_L2NTFY_PORT_MOVE,
    DRV_L2NTFY_HASH_FULL,
};

struct drv_l2ntfy_entry_t {
    u32 type;
    u32 vid;
    sys_mac_t mac;
    u8 reserved1[2];
    u32 port;   // hov: the chip port; jut: the trunk id, or the unit above the chip port
    u8 isTrunk; // jut
    u8 reserved2[27];

    static constexpr u32 JUT_PORT_BITS = 6, JUT_UNIT_BITS = 4;
    constexpr u32 jut_port() const { return port % (1 << JUT_PORT_BITS); }
    constexpr u32 jut_unit() const { return (port >> JUT_PORT_BITS) % (1 << JUT_UNIT_BITS); }
};
static_assert(sizeof(drv_l2ntfy_entry_t) == 48 && offsetof(drv_l2ntfy_entry_t, isTrunk) == 20);

inline constexpr u32 DRV_L2NTFY_BATCH_MAX = 16;

// Valid only during the callback.
struct drv_l2ntfy_batch_t {
    u32 count;
    const drv_l2ntfy_entry_t *entries;
};

enum drv_l2ntfy_event_t : u32 {
    DRV_L2NTFY_EVENT_LEARNING = 0, // and ageing
    DRV_L2NTFY_EVENT_LINK_DOWN_FLUSH = 4,
    DRV_L2NTFY_EVENT_END,
};

// Both run in atomic context, one call at a time. The second tells that notifications have been lost.
using drv_l2ntfy_rx_cb_t = i32 (*)(u32 unit, const drv_l2ntfy_batch_t *batch);
using drv_l2ntfy_runOut_cb_t = i32 (*)(u32 unit, u32 bufferType);

extern "C" {
qon_err_t drv_l2ntfy_enable_set(u32 unit, u32 enable);
qon_err_t drv_l2ntfy_notificationEventEnable_set(u32 unit, u32 event, u32 enable);
qon_err_t drv_l2ntfy_register(u32 unit, drv_l2ntfy_rx_cb_t receive, drv_l2ntfy_runOut_cb_t runOut);
// Waits for a running callback to return.
qon_err_t drv_l2ntfy_unregister(u32 unit);
}
