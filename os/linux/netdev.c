/*
 * Adds an Ethernet device to the host's IP stack: frames that the stack sends go to the transmit
 * callback, and frames given to os_netdev_receive go up the stack. The os_netdev record lives
 * inside the device's own allocation, so free_netdev ends it too.
 */
#include <linux/etherdevice.h>
#include <linux/netdevice.h>

#include "os/linux/mark.h"
#include "os/netdev.h"

// The private area of a network device.
struct os_netdev {
    struct net_device *device;
    os_netdev_transmit_t transmit;
    void *cookie;
};

static netdev_tx_t netdev_transmit(struct sk_buff *skb, struct net_device *device)
{
    struct os_netdev *own = netdev_priv(device);

    // The device offers no scatter-gather, so the frame is in one piece.
    own->transmit(own->cookie, skb->data, skb->len);
    // The frame is freed here, so the callback must copy what it wants to keep.
    dev_consume_skb_any(skb);
    return NETDEV_TX_OK;
}

static const struct net_device_ops netdev_operations = {
    .ndo_start_xmit = netdev_transmit,
    .ndo_set_mac_address = eth_mac_addr,
};

struct os_netdev *os_netdev_create(const char *name, const uint8_t *mac, os_netdev_transmit_t transmit, void *cookie)
{
    struct net_device *device = alloc_netdev(sizeof(struct os_netdev), name, NET_NAME_PREDICTABLE, ether_setup);
    struct os_netdev *own;

    if (!device)
        return NULL;

    own = netdev_priv(device);
    *own = (struct os_netdev){.device = device, .transmit = transmit, .cookie = cookie};
    device->netdev_ops = &netdev_operations;
    device->priv_flags |= IFF_NO_QUEUE | IFF_LIVE_ADDR_CHANGE;
    // With no queue and no transmit lock, the callback can run on several processors at once.
    device->features |= NETIF_F_LLTX;
    eth_hw_addr_set(device, mac);

    if (register_netdev(device)) {
        free_netdev(device);
        return NULL;
    }
    return own;
}

void os_netdev_destroy(struct os_netdev *own)
{
    // Waits for running transmits to end, so it comes before the free.
    unregister_netdev(own->device);
    free_netdev(own->device);
}

void os_netdev_receive(struct os_netdev *own, const uint8_t *frame, size_t length, struct os_packet_mark mark)
{
    struct sk_buff *skb;

    // eth_type_trans takes off a full 14-byte header, so a 13-byte frame is dropped here.
    if (length < ETH_HLEN || !netif_running(own->device))
        return;

    skb = netdev_alloc_skb_ip_align(own->device, length);
    if (!skb)
        return;

    skb_put_data(skb, frame, length);
    skb->protocol = eth_type_trans(skb, own->device);
    *packet_mark(skb) = mark;
    // The stack owns the buffer from here on, so the mark has to be written before.
    netif_rx(skb);
}
