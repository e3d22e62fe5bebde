// Chip core driver: the CPU port's packets.
#pragma once

#include "siblings/qon/error.h"

struct drv_nic_pkt_t {
    u8 *head;
    u8 *data; // the frame, destination MAC first
    u8 *tail; // the end of the frame
    u8 *end;
    u32 length;
};
