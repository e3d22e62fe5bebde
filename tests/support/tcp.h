// TCP segments as the IP stack hands them to the hooks of local delivery.
#pragma once

#include "tests/support/switch.h"

inline constexpr u8 TCP_SYN = 0x02, TCP_ACK = 0x10;

// From the IP header on. `extra` bytes, a multiple of 8, of options or of an extension header stand before TCP's.
Bytes tcp_packet(os_nf_family family, u8 flags, u8 extra = 0);

// They must all be accepted.
void send_syns(u32 lport, u32 count, os_nf_family family = OS_NF_IPV4);
