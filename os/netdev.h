// Ethernet devices of the host's IP stack.
#pragma once

#include "os/netfilter.h"

OS_BEGIN_DECLS

struct os_netdev;

// Gets each frame that the stack sends on the device, in soft-interrupt context.
typedef void (*os_netdev_transmit_t)(void *cookie, const uint8_t *frame, size_t length);

// Both may sleep. Once destroyed, the transmit function is no longer running.
struct os_netdev *os_netdev_create(const char *name, const uint8_t *mac, os_netdev_transmit_t transmit, void *cookie);
void os_netdev_destroy(struct os_netdev *device);

// Hands the stack a copy of a frame. Not to be called with a spinlock held.
void os_netdev_receive(struct os_netdev *device, const uint8_t *frame, size_t length, struct os_packet_mark mark);

OS_END_DECLS
