// The network module: a device of the host's IP stack for the management interface.
#include "os/netdev.h"
#include "siblings/net.h"
#include "sim/net/private.h"

namespace {

// Links the driver's management interface to a device of the host's IP stack. What the stack sends
// is copied into a packet for the driver's transmit callback; a packet left over by the receive
// hook goes through the driver's receive callback and then up the stack. There is one svi_t, and
// the device pointer changes only under the delivery mutex.
constexpr u32 INTF_VALUE_BASE = 100; // see os_packet_mark

svi_t svi;
os_netdev *device; // under the delivery mutex

void stack_send(void *, const u8 *frame, size_t length)
{
    constexpr sys_l3_intfId_t intf = {SYS_L3_INTF_MGMT};

    if (auto transmit = __atomic_load_n(&svi.transmit, __ATOMIC_ACQUIRE))
        if (drv_nic_pkt_t *packet = sim_packet_create({frame, length}))
            transmit(packet, &intf, nullptr, nullptr);
}

// Gives back the previous device, which the caller can destroy after the mutex is released.
os_netdev *device_exchange(os_netdev *next)
{
    sim_nic_delivery_guard guard;
    std::swap(device, next);
    return next;
}

} // namespace

void sim_svi_offer(drv_nic_pkt_t *packet)
{
    auto receive = device ? __atomic_load_n(&svi.receive, __ATOMIC_ACQUIRE) : nullptr;
    if (!receive)
        return;

    if (packet->rx.outerTag) {
        std::span<u8> untagged = sim_frame_untag({packet->data, packet->length});
        // Data goes up by four and length down by four, so they still agree with tail when the
        // packet is freed.
        packet->data = untagged.data();
        packet->length = untagged.size();
    }

    // Filled in by the callback. The id is split for the stack: 203 would give 3 and 2.
    sys_l3_intfId_t intf;
    if (receive(packet, &intf) == SYS_ERR_OK && packet->length >= SIM_HEADER_SIZE)
        os_netdev_receive(device, packet->data, packet->length,
                          {i8(intf.id % INTF_VALUE_BASE), i8(intf.id / INTF_VALUE_BASE), i8(packet->rx.port)});
}

svi_t *svi_create(const sys_mac_t *mac)
{
    os_netdev *created = sim_enter() ? nullptr : os_netdev_create("intfm", mac->octet, stack_send, nullptr);
    if (!created)
        return nullptr;

    device_exchange(created);
    sim_resource_add("management interface", 1);
    return &svi;
}

void svi_destroy(svi_t *own)
{
    os_netdev *ended = own == &svi ? device_exchange(nullptr) : nullptr;
    if (!ended)
        return sim_complain("destroying an interface that does not exist");

    // The device goes before the callbacks are cleared, as stack_send reads them while the device
    // exists.
    os_netdev_destroy(ended);
    svi = {};
    sim_resource_add("management interface", -1);
}
