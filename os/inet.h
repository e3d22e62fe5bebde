// Addresses of the host's network devices.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

struct os_ipv6_address {
    uint8_t address[16];
    uint32_t prefix_length;
    bool link_local;
};

// Fills at most `capacity` records in the device's own order. Returns their number or -OS_ENODEV.
int os_ipv6_addresses(const char *device, struct os_ipv6_address *addresses, size_t capacity);

OS_END_DECLS
