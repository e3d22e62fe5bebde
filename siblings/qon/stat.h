// Chip SDK: counters.
#pragma once

#include "siblings/qon/error.h"

// On hov chips the unicast, multicast and broadcast counts have 32 bits, and wrap.
enum qon_stat_portType_t : u32 {
    // From 0x00 to 0x0F the numbers follow a pattern: an _HC type is its plain type plus 1, and a
    // sent count is the received one plus 8. IN_MCAST is 0x04, so OUT_MCAST_HC is 0x04 + 8 + 1 =
    // 0x0D.
    QON_STAT_IN_OCTETS = 0x00,
    QON_STAT_IN_OCTETS_HC = 0x01,
    QON_STAT_IN_UCAST = 0x02,
    QON_STAT_IN_UCAST_HC = 0x03,
    QON_STAT_IN_MCAST = 0x04,
    QON_STAT_IN_MCAST_HC = 0x05,
    QON_STAT_IN_BCAST = 0x06,
    QON_STAT_IN_BCAST_HC = 0x07,
    QON_STAT_OUT_OCTETS = 0x08,
    QON_STAT_OUT_OCTETS_HC = 0x09,
    QON_STAT_OUT_UCAST = 0x0A,
    QON_STAT_OUT_UCAST_HC = 0x0B,
    QON_STAT_OUT_MCAST = 0x0C,
    QON_STAT_OUT_MCAST_HC = 0x0D,
    QON_STAT_OUT_BCAST = 0x0E,
    QON_STAT_OUT_BCAST_HC = 0x0F,
    QON_STAT_OUT_DISCARDS = 0x10,
    QON_STAT_SINGLE_COLLISIONS = 0x11,
    QON_STAT_MULTIPLE_COLLISIONS = 0x12,
    QON_STAT_DEFERRED = 0x13,
    QON_STAT_LATE_COLLISIONS = 0x14,
    QON_STAT_EXCESSIVE_COLLISIONS = 0x15,
    QON_STAT_SYMBOL_ERRORS = 0x16,
    QON_STAT_UNKNOWN_OPCODES = 0x17,
    QON_STAT_IN_PAUSE = 0x18,
    QON_STAT_OUT_PAUSE = 0x19,
    QON_STAT_DROP_EVENTS = 0x1A,
    // The numbering has gaps from here on, so new entries need explicit values.
    QON_STAT_CRC_ERRORS = 0x1F,
    QON_STAT_UNDERSIZE = 0x22,
    QON_STAT_IN_UNDERSIZE = 0x23,
    QON_STAT_OUT_UNDERSIZE = 0x24,
    QON_STAT_OVERSIZE = 0x25,
    QON_STAT_IN_OVERSIZE = 0x26,
    QON_STAT_OUT_OVERSIZE = 0x27,
    QON_STAT_FRAGMENTS = 0x28,
    QON_STAT_JABBERS = 0x2B,
    QON_STAT_COLLISIONS = 0x2E,
    // Each received size range is 3 above the one before, with the sent range, where listed, 1
    // above the received.
    QON_STAT_IN_64 = 0x30,
    QON_STAT_OUT_64 = 0x31,
    QON_STAT_IN_65_TO_127 = 0x33,
    QON_STAT_OUT_65_TO_127 = 0x34,
    QON_STAT_IN_128_TO_255 = 0x36,
    QON_STAT_OUT_128_TO_255 = 0x37,
    QON_STAT_IN_256_TO_511 = 0x39,
    QON_STAT_OUT_256_TO_511 = 0x3A,
    QON_STAT_IN_512_TO_1023 = 0x3C,
    QON_STAT_OUT_512_TO_1023 = 0x3D,
    QON_STAT_IN_1024_TO_1518 = 0x3F,
    QON_STAT_OUT_1024_TO_1518 = 0x40,
    QON_STAT_IN_1519_TO_MAX = 0x42,
    QON_STAT_IN_BRIDGE_DISCARDS = 0x7D,
    // One past the highest type, 0x7E. It bounds the type numbers but does not count them, because
    // of the gaps.
    QON_STAT_PORT_TYPE_END,
};

enum qon_stat_globalType_t : u32 {
    QON_STAT_LEARNED_ENTRY_DISCARDS,
    QON_STAT_GLOBAL_TYPE_END,
};

extern "C" {
// The value is 64 bits wide even where the counter has 32 and wraps. Such differences must be
// taken modulo 2^32: from 0xFFFFFFF0 to 0x10 is 0x20.
qon_err_t qon_stat_port_get(u32 unit, u32 port, u32 type, u64 *value);
// Clears every counter of the port.
qon_err_t qon_stat_port_reset(u32 unit, u32 port);
qon_err_t qon_stat_global_get(u32 unit, u32 type, u64 *value);
}
