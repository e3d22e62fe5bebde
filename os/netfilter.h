// Hooks on the packets that the IP stack is about to deliver to the switch itself.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

enum os_nf_family { OS_NF_IPV4, OS_NF_IPV6 };
enum os_nf_verdict { OS_NF_DROP, OS_NF_ACCEPT };

// What the network module notes in a packet's control block about its arrival.
struct os_packet_mark {
    int8_t intf_low; // the interface value is intf_high * 100 + intf_low
    int8_t intf_high;
    int8_t lport;
};

struct os_nf_packet {
    enum os_nf_family family;
    struct os_packet_mark mark;
    uint8_t source_mac[6]; // zero for a packet without an Ethernet header
    const void *buffer;    // private to os/
};

struct os_nf_hook {
    enum os_nf_family family;
    // Runs before all other hooks, in soft-interrupt context.
    enum os_nf_verdict (*run)(const struct os_nf_packet *packet);
};

// Both may sleep. The record must stay in place; once unregistered, the hook is no longer running.
// Unregistering a hook that is not registered does nothing.
int os_nf_register(const struct os_nf_hook *hook);
void os_nf_unregister(const struct os_nf_hook *hook);

// Copies bytes from an offset behind the start of the IP header. False when the packet is too short.
bool os_nf_read(const struct os_nf_packet *packet, size_t offset, void *to, size_t size);

// Where the transport header starts, behind options or extension headers, and its protocol: IPv6's "no next
// header" for a chain that ends in it. False for a malformed packet and for any fragment but the first.
bool os_nf_transport(const struct os_nf_packet *packet, size_t *offset, uint8_t *protocol);
// Tells those two apart.
bool os_nf_is_later_fragment(const struct os_nf_packet *packet);

OS_END_DECLS
