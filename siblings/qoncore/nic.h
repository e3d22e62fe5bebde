// Chip core driver: the CPU port's packets.
#pragma once

#include "siblings/qon/error.h"

// Some bits of a big-endian word in one of the chip's tags. Reads and assigns as a number.
template <u32 Bytes, u32 LowBit, u32 Width> struct drv_nic_bits {
    u8 octet[Bytes];

    operator u32() const { return (word() & MASK) >> LowBit; }

    void operator=(u32 value)
    {
        u32 merged = (word() & ~MASK) | (value << LowBit & MASK);
        for (u32 i = Bytes; i-- > 0; merged >>= 8)
            octet[i] = u8(merged);
    }

private:
    static constexpr u32 MASK = ~0u >> (32 - Width) << LowBit;

    u32 word() const
    {
        u32 value = 0;
        for (u8 byte : octet)
            value = value << 8 | byte;
        return value;
    }
};

// Why the chip trapped a frame.
enum : u32 {
    DRV_NIC_REASON_LEARN_LIMIT = 1u << 20,
    DRV_NIC_REASON_STATIC_MOVE = 1u << 22,
    DRV_NIC_REASON_PORT_MOVE = 1u << 25, // the source address is known on another port
    DRV_NIC_REASON_ACL_HIT = 1u << 27,
};

struct drv_nic_rx_tag_t {
    u8 port;                       // the chip port on arrival; the packet handlers see the logical port
    drv_nic_bits<3, 1, 12> tagVid; // of the frame's own outer tag
    union {                        // each flag stands for one VLAN tag behind the source MAC
        drv_nic_bits<2, 1, 1> outerTag;
        drv_nic_bits<2, 0, 1> innerTag;
    };
    drv_nic_bits<2, 0, 16> aclIndex; // with DRV_NIC_REASON_ACL_HIT: block << 7 | entry in the block
    drv_nic_bits<4, 8, 12> forwardVid;
    u8 reserved1[2];
    u8 movePort; // with DRV_NIC_REASON_PORT_MOVE on jut chips: where the address is known, numbered like `port`
    u8 reserved2[12];
};
static_assert(sizeof(drv_nic_rx_tag_t) == 27);

enum : u32 {
    DRV_NIC_FORWARD_LOOKUP = 0,   // by the chip's own tables
    DRV_NIC_FORWARD_PORTMASK = 2, // to portsLow and portsHigh
};

struct drv_nic_tx_tag_t {
    union {
        drv_nic_bits<2, 12, 4> forward;
        drv_nic_bits<2, 11, 1> priorityValid;
        drv_nic_bits<2, 6, 5> priority;
        drv_nic_bits<2, 4, 1> lookupFilter;  // jut: the lookup obeys the VLAN's members and port states
        drv_nic_bits<2, 1, 1> lookupTagging; // jut: the frame is tagged as the VLAN says
    };
    drv_nic_bits<4, 0, 32> portsLow;  // chip ports 0 to 31
    drv_nic_bits<4, 0, 24> portsHigh; // chip ports 32 to 55
    drv_nic_bits<2, 13, 1> hovAsIs;   // the frame leaves unchanged
    union {
        drv_nic_bits<3, 22, 1> jutBypassStp;
        drv_nic_bits<3, 21, 1> jutAsIs;
        drv_nic_bits<3, 18, 1> vidValid;
        drv_nic_bits<3, 6, 12> vid;
    };
    u8 reserved[2];
};
static_assert(sizeof(drv_nic_tx_tag_t) == 17);

struct drv_nic_pkt_t {
    u8 *head;
    u8 *data; // the frame, destination MAC first
    u8 *tail; // the end of the frame
    u8 *end;
    u32 length;
    u32 reserved1;
    drv_nic_bits<1, 7, 1> hasTxTag;
    u8 reserved2[11];
    u32 reason;
    u32 reserved3;
    drv_nic_rx_tag_t rx;
    drv_nic_tx_tag_t tx;
};
SYS_ASSERT_LAYOUT_32(offsetof(drv_nic_pkt_t, hasTxTag) == 0x18 && offsetof(drv_nic_pkt_t, reason) == 0x24);
SYS_ASSERT_LAYOUT_32(offsetof(drv_nic_pkt_t, rx.movePort) == 0x3A && offsetof(drv_nic_pkt_t, tx.vid) == 0x53);

enum drv_nic_rx_t : u32 {
    DRV_NIC_RX_NOT_HANDLED = 0, // the driver keeps the packet, and offers it to the network module
    DRV_NIC_RX_OWNED = 2,
};

// Runs in the driver's receive thread, and may sleep.
using drv_nic_rx_cb_t = drv_nic_rx_t (*)(u32 unit, drv_nic_pkt_t *packet, void *cookie);
// Runs in any context once the packet has left, and frees it.
using drv_nic_tx_cb_t = void (*)(u32 unit, drv_nic_pkt_t *packet, void *cookie);

extern "C" {
qon_err_t drv_nic_rx_register(u32 unit, u32 priority, drv_nic_rx_cb_t callback, void *cookie, u32 flags);
// Waits for a running callback to return.
qon_err_t drv_nic_rx_unregister(u32 unit, u32 priority, drv_nic_rx_cb_t callback);

// These three serve any context. A new packet is empty: the caller moves `tail` and sets `length`.
qon_err_t drv_nic_pkt_alloc(u32 unit, u32 length, u32 flags, drv_nic_pkt_t **packet);
qon_err_t drv_nic_pkt_free(u32 unit, drv_nic_pkt_t *packet);
// After success the packet is the callback's; without one the driver frees it. After a failure it is the caller's.
qon_err_t drv_nic_pkt_tx(u32 unit, drv_nic_pkt_t *packet, drv_nic_tx_cb_t callback, void *cookie);
}
