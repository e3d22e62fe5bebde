// The CPU packet path: the handlers of trapped packets, and transmission.
#pragma once

#include <tov/error.h>
#include <tov/portmask.h>

#include "plat/kel/nic/kel_nic_frame.h"

enum kel_nic_action_t : u32 {
    KEL_NIC_ACTION_PASS, // not this handler's packet; so is any value not named here
    KEL_NIC_ACTION_TAKE,
    KEL_NIC_ACTION_COPY, // the handler gets a copy, and the packet goes on
    KEL_NIC_ACTION_DROP,
};

enum : u8 {
    KEL_NIC_FLAG_TRUNK_PORT = 1, // a queued packet from a trunk member names the trunk as its source port
};

struct kel_nic_handler_t {
    u8 priority; // the lowest is asked first
    u8 matchAny; // every packet matches, whatever the fields below say
    sys_mac_t dmac;
    sys_mac_t dmacMask;
    sys_mac_t smac;
    sys_mac_t smacMask;
    u16 etherType; // 0 in this field and the next three matches anything
    u8 ipProtocol;
    u16 l4DstPort;
    u16 l4SrcPort;
    kel_nic_action_t action; // the verdict when there is no classifier
    // Runs in the handler's own thread, and frees or transmits the packet. The result is dropped.
    sys_err_t (*receive)(drv_nic_pkt_t *packet, void *cookie);
    // Runs in the chip driver's receive thread, with a null cookie. It may sleep, but not register or unregister.
    kel_nic_action_t (*classify)(drv_nic_pkt_t *packet, void *cookie);
    u8 flags;
    char name[35];
    void *cookie;

    constexpr bool operator==(const kel_nic_handler_t &) const = default;
};

// What narrows the ports of a transmission.
using kel_nic_txFilter_t = u8;

enum : kel_nic_txFilter_t {
    KEL_NIC_TX_FILTER_NONE = 0,
    KEL_NIC_TX_FILTER_STP = 0x1,   // forwarding ports only
    KEL_NIC_TX_FILTER_TRUNK = 0x2, // one member stands for each trunk; without it, trunks get nothing
    KEL_NIC_TX_FILTER_VLAN = 0x4,  // the VLAN's members only, as a tagged and an untagged copy
    KEL_NIC_TX_FILTER_AUTH = 0x8,  // authorised ports only
    KEL_NIC_TX_FILTER_ALL = 0xF,
};

inline constexpr u32 KEL_NIC_PRIORITIES = 8;

sys_err_t kel_nic_init();

extern "C" {

// Works before kel_nic_init too. Handlers end with the module. Both calls wait for the packet that is being
// classified, so the caller must hold no lock that a classifier takes.
sys_err_t kel_nic_handler_register(const kel_nic_handler_t *handler);
// Takes the record that was registered. Waits for the receive function too, and frees the packets still queued.
sys_err_t kel_nic_handler_unregister(const kel_nic_handler_t *handler);

// Any context.
sys_err_t kel_nic_pkt_alloc(u32 length, drv_nic_pkt_t **packet);
sys_err_t kel_nic_pkt_free(drv_nic_pkt_t *packet);

// Every transmit operation takes the packet, also when it fails. These may sleep.
//
// Without ports, all are meant; without filters as well, the chip forwards the frame by its own tables.
// A VLAN id that is not valid stands for the default VLAN.
// The callback frees each packet that has left: under the VLAN filter these are copies, from none to two.
sys_err_t kel_nic_pkt_txcb(drv_nic_pkt_t *packet, const sys_logic_portmask_t *ports, u32 priority, u32 vid,
                           kel_nic_txFilter_t filters, drv_nic_tx_cb_t callback, void *cookie);
// To every port but the blocked ones, through all filters.
sys_err_t kel_nic_pktBlkPort_flood(drv_nic_pkt_t *packet, u32 vid, u32 blocked, u32 priority);
// The same, but a destination that the MAC table knows gets the frame on its own port only.
sys_err_t kel_nic_pktByDmacBlkPM_tx(drv_nic_pkt_t *packet, u32 priority, u32 vid, sys_logic_portmask_t blocked);
sys_err_t kel_nic_pktByDmacBlkPort_tx(drv_nic_pkt_t *packet, u32 priority, u32 vid, u32 blocked);

// The VLAN of a received packet whose source port is the logical one.
sys_err_t kel_nic_pktVid_get(const drv_nic_pkt_t *packet, u32 *vid);
u32 kel_nic_isPortSTPForwad_ret(u32 lport, u32 vid);
u32 kel_nic_isPktMyMac_ret(const drv_nic_pkt_t *packet);
// The Internet checksum of `length` bytes, in the byte order of the data.
sys_err_t kel_nic_checksum_get(const u16 *data, i32 length, u16 *sum);
}

// A packet with room for `length` bytes, 60 to 1600, that holds the source's frame but not its receive tag.
sys_err_t kel_nic_pkt_clone(u32 length, drv_nic_pkt_t **copy, const drv_nic_pkt_t *source);

// The forms of transmitting that only this module uses. They take the packet as those above do.
sys_err_t kel_nic_pkt_tx(drv_nic_pkt_t *packet, const sys_logic_portmask_t *ports, u32 priority, u32 vid,
                         kel_nic_txFilter_t filters);
sys_err_t kel_nic_pktBlkPM_flood(drv_nic_pkt_t *packet, u32 vid, sys_logic_portmask_t blocked, u32 priority);
// Has the chip forward an untagged frame in a VLAN. Any context. On hov chips the callback gets a copy.
sys_err_t kel_nic_pktByVlanDmac_txcb(drv_nic_pkt_t *packet, u32 vid, drv_nic_tx_cb_t callback, void *cookie);

// Owns a packet for a scope.
class [[nodiscard]] kel_nic_pkt_guard {
public:
    explicit kel_nic_pkt_guard(drv_nic_pkt_t *packet = nullptr) : packet_(packet) {}
    kel_nic_pkt_guard(const kel_nic_pkt_guard &) = delete;

    ~kel_nic_pkt_guard()
    {
        if (packet_)
            kel_nic_pkt_free(packet_);
    }

    // For a guard that holds no packet yet.
    sys_err_t alloc(u32 length) { return kel_nic_pkt_alloc(length, &packet_); }

    drv_nic_pkt_t *get() const { return packet_; }
    drv_nic_pkt_t *operator->() const { return packet_; }

    drv_nic_pkt_t *release()
    {
        drv_nic_pkt_t *packet = packet_;
        packet_ = nullptr;
        return packet;
    }

private:
    drv_nic_pkt_t *packet_;
};
