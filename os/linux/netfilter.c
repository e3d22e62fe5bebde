/*
 * Runs os_nf_hook functions on packets addressed to the host and lets them look inside.
 * os_nf_register wraps a hook for the kernel; hook_run then describes each packet in an
 * os_nf_packet and translates the verdict, while the hook reads headers through os_nf_read and
 * os_nf_transport. That description lives on hook_run's stack, so a hook must not keep it. The
 * mutex guards the list of registrations, which the packet path does not touch.
 */
#include <linux/if_arp.h>
#include <linux/netfilter.h>
#include <linux/slab.h>
#include <net/ip.h>
#include <net/ipv6.h>

#include "os/linux/mark.h"
#include "os/netfilter.h"

struct registration {
    struct list_head link;
    struct nf_hook_ops operations;
};

static LIST_HEAD(registrations);
static DEFINE_MUTEX(registrations_mutex);

static unsigned int hook_run(void *private, struct sk_buff *skb, const struct nf_hook_state *state)
{
    const struct os_nf_hook *hook = private;
    struct os_nf_packet packet = {.family = hook->family, .mark = *packet_mark(skb), .buffer = skb};

    // Packets that fail this test keep the zero address that the initializer gave them.
    if (skb->dev && skb->dev->type == ARPHRD_ETHER && skb_mac_header_was_set(skb) &&
        skb_mac_header_len(skb) >= ETH_HLEN)
        memcpy(packet.source_mac, eth_hdr(skb)->h_source, ETH_ALEN);

    return hook->run(&packet) == OS_NF_DROP ? NF_DROP : NF_ACCEPT;
}

static struct registration *registration_of(const struct os_nf_hook *hook)
{
    struct registration *registration;

    list_for_each_entry(registration, &registrations, link)
        if (registration->operations.priv == hook)
            return registration;
    return NULL;
}

static int registration_add(const struct os_nf_hook *hook)
{
    struct registration *registration = kzalloc(sizeof(*registration), GFP_KERNEL);
    int err;

    if (!registration)
        return -ENOMEM;

    registration->operations = (struct nf_hook_ops){
        .hook = hook_run,
        .priv = (void *)hook,
        .pf = hook->family == OS_NF_IPV4 ? NFPROTO_IPV4 : NFPROTO_IPV6,
        .hooknum = NF_INET_LOCAL_IN,
        .priority = INT_MIN,
    };
    err = nf_register_net_hook(&init_net, &registration->operations);
    if (err)
        kfree(registration);
    else
        list_add(&registration->link, &registrations);
    return err;
}

int os_nf_register(const struct os_nf_hook *hook)
{
    int err;

    mutex_lock(&registrations_mutex);
    // Registrations are found by the hook's address, so the same record cannot be registered
    // twice.
    err = registration_of(hook) ? -EBUSY : registration_add(hook);
    mutex_unlock(&registrations_mutex);
    return err;
}

void os_nf_unregister(const struct os_nf_hook *hook)
{
    struct registration *registration;

    mutex_lock(&registrations_mutex);
    registration = registration_of(hook);
    if (registration) {
        nf_unregister_net_hook(&init_net, &registration->operations);
        // Another processor may still be in hook_run; it must leave before the record is freed and
        // the caller lets go of the hook.
        synchronize_net();
        list_del(&registration->link);
        kfree(registration);
    }
    mutex_unlock(&registrations_mutex);
}

bool os_nf_read(const struct os_nf_packet *packet, size_t offset, void *to, size_t size)
{
    const struct sk_buff *skb = packet->buffer;
    int start = skb_network_offset(skb);
    size_t length = skb->len - start;

    // Compared in two steps so that offset + size cannot overflow: with 60 bytes, offset 40 and
    // size 30, 30 exceeds the 20 left and the read fails.
    return offset <= length && size <= length - offset && skb_copy_bits(skb, start + offset, to, size) == 0;
}

// The offset of the first header that is no extension, or of a later fragment's fragment header; else negative.
// "No next header" ends the chain as a transport would, and an extension header with fewer than the eight bytes of
// the shortest left in the packet makes it malformed: the host build walks by the same rules.
static int ipv6_walk(const struct os_nf_packet *packet, uint8_t *protocol, bool *later_fragment)
{
    int offset = sizeof(struct ipv6hdr);

    *protocol = ipv6_hdr(packet->buffer)->nexthdr;
    *later_fragment = false;
    // ipv6_ext_hdr counts "no next header" as an extension, so it is excluded by name.
    while (*protocol != NEXTHDR_NONE && ipv6_ext_hdr(*protocol)) {
        union {
            struct ipv6_opt_hdr options;
            struct frag_hdr fragment;
        } header;

        if (!os_nf_read(packet, offset, &header, sizeof(header)))
            return -EINVAL;
        // A first fragment has offset 0, so the walk goes on behind its fragment header.
        if (*protocol == NEXTHDR_FRAGMENT && (header.fragment.frag_off & htons(IP6_OFFSET))) {
            *later_fragment = true;
            return offset;
        }

        // An options header with length field 1 takes (1 + 1) * 8 = 16 bytes and moves the offset
        // from 40 to 56. An authentication header counts in 4-byte units instead, and a fragment
        // header has a fixed size and no length field.
        offset += *protocol == NEXTHDR_FRAGMENT ? sizeof(header.fragment)
                  : *protocol == NEXTHDR_AUTH   ? ipv6_authlen(&header.options)
                                                : ipv6_optlen(&header.options);
        *protocol = header.options.nexthdr;
    }
    return offset;
}

static int transport_find(const struct os_nf_packet *packet, uint8_t *protocol, bool *later_fragment)
{
    const struct sk_buff *skb = packet->buffer;

    if (packet->family == OS_NF_IPV6)
        return ipv6_walk(packet, protocol, later_fragment);

    *protocol = ip_hdr(skb)->protocol;
    *later_fragment = ip_hdr(skb)->frag_off & htons(IP_OFFSET);
    return ip_hdrlen(skb);
}

// The offset is written even when the result is false. It is not checked against the packet's
// length; os_nf_read does that.
bool os_nf_transport(const struct os_nf_packet *packet, size_t *offset, uint8_t *protocol)
{
    bool later_fragment;
    int found = transport_find(packet, protocol, &later_fragment);

    *offset = found;
    // The cast keeps the comparison signed: as an unsigned number, -EINVAL would pass for a huge
    // offset.
    return found >= (int)sizeof(struct iphdr) && !later_fragment;
}

bool os_nf_is_later_fragment(const struct os_nf_packet *packet)
{
    bool later_fragment;
    uint8_t protocol;

    return transport_find(packet, &protocol, &later_fragment) >= (int)sizeof(struct iphdr) && later_fragment;
}
