/*
 * Builds packets with just the bytes that are set here, all others staying zero, lengths and
 * checksums included. send_syns delivers one such packet again and again from the same port.
 */
#include "tests/support/tcp.h"

Bytes tcp_packet(os_nf_family family, u8 flags, u8 extra)
{
    constexpr size_t IPV4_SIZE = 20, IPV6_SIZE = 40, TCP_SIZE = 20;
    constexpr size_t IPV4_PROTOCOL_AT = 9, IPV6_NEXT_HEADER_AT = 6, TCP_FLAGS_AT = 13;
    constexpr u8 TCP = 6, DESTINATION_OPTIONS = 60;

    const size_t start = (family == OS_NF_IPV4 ? IPV4_SIZE : IPV6_SIZE) + extra;
    Bytes packet(start + TCP_SIZE);

    if (family == OS_NF_IPV4) {
        // The low half is the header length in 4-byte words: no extra gives 0x45, 8 extra bytes
        // give 0x47.
        packet[0] = u8(0x40 | start / 4);
        packet[IPV4_PROTOCOL_AT] = TCP;
    } else {
        packet[0] = 0x60;
        packet[IPV6_NEXT_HEADER_AT] = extra ? DESTINATION_OPTIONS : TCP;
        if (extra) {
            packet[IPV6_SIZE] = TCP;
            // The length field leaves out the first 8 bytes: 8 gives 0, 16 gives 1.
            packet[IPV6_SIZE + 1] = extra / 8 - 1;
        }
    }
    packet[start + TCP_FLAGS_AT] = flags;
    return packet;
}

void send_syns(u32 lport, u32 count, os_nf_family family)
{
    const Bytes syn = tcp_packet(family, TCP_SYN);

    while (count-- > 0)
        EXPECT_EQ(os_host::deliver(family, syn, {.lport = i8(lport)}), OS_NF_ACCEPT);
}
