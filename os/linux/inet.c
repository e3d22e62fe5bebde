/*
 * Lists a network device's IPv6 addresses by its name in the initial network namespace. One RCU
 * read lock covers lookup and walk, so neither device nor entries are freed meanwhile, and the
 * caller gets copies.
 */
#include <linux/netdevice.h>
#include <net/addrconf.h>

#include "os/inet.h"

static int addresses_copy(struct inet6_dev *device, struct os_ipv6_address *addresses, size_t capacity)
{
    const struct inet6_ifaddr *address;
    size_t count = 0;

    list_for_each_entry_rcu(address, &device->addr_list, if_list) {
        /* A full array ends the walk without an error: with capacity 2 and three addresses, the
           result is 2. */
        if (count == capacity)
            break;
        memcpy(addresses[count].address, &address->addr, sizeof(address->addr));
        addresses[count].prefix_length = address->prefix_len;
        addresses[count].link_local = address->scope == IFA_LINK;
        count++;
    }
    return count;
}

int os_ipv6_addresses(const char *name, struct os_ipv6_address *addresses, size_t capacity)
{
    struct net_device *device;
    struct inet6_dev *ipv6;
    int count = -ENODEV;

    rcu_read_lock();
    device = dev_get_by_name_rcu(&init_net, name);
    if (device) {
        ipv6 = __in6_dev_get(device);
        /* A device without IPv6 has zero addresses; only an unknown name gives -ENODEV. */
        count = ipv6 ? addresses_copy(ipv6, addresses, capacity) : 0;
    }
    rcu_read_unlock();
    return count;
}
