/*
 * Turns frames into bytes and back on both sides of the simulated NIC. receive_frame() queues a
 * trapped frame through trap_frame() and then gives the handlers time to run, while sent_frames()
 * empties the queue of what the CPU has sent.
 */
#include "tests/support/packet.h"

#include "plat/kel/nic/kel_nic.h"

namespace {

// High byte first, as on the wire: 0x8100 becomes 81 00.
void append(Bytes &bytes, u16 word)
{
    bytes.insert(bytes.end(), {u8(word >> 8), u8(word)});
}

} // namespace

Frame::operator Bytes() const
{
    Bytes bytes;

    for (const sys_mac_t &mac : {dmac, smac})
        bytes.insert(bytes.end(), std::begin(mac.octet), std::end(mac.octet));
    for (u16 vid : tags) {
        append(bytes, 0x8100);
        append(bytes, vid);
    }
    append(bytes, type);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes ipv4_payload(u8 protocol, u16 srcPort, u16 dstPort)
{
    Bytes bytes = {0x45, 0, 0, 46, 0, 0, 0, 0, 64, protocol, 0, 0, 10, 0, 0, 2, 10, 0, 0, 1};

    append(bytes, srcPort);
    append(bytes, dstPort);
    bytes.resize(46);
    return bytes;
}

void trap_frame(u32 lport, const Bytes &frame, Trap trap)
{
    // Callers name logical ports, but the chip reports its own numbers, for the port moved from as
    // well.
    sim_nic_rx_t rx{{chip_port(lport), trap.reason, trap.aclIndex, chip_port(trap.movePort), trap.vid},
                    u32(frame.size())};

    std::copy_n(frame.begin(), std::min(frame.size(), sizeof(rx.frame)), rx.frame);
    EXPECT_TRUE(sim_nic_inject(&rx));
}

void receive_frame(u32 lport, const Bytes &frame, Trap trap)
{
    trap_frame(lport, frame, trap);
    settle();
    advance(HANDLER_LATENCY);
}

std::vector<SentFrame> sent_frames()
{
    std::vector<SentFrame> frames;

    for (sim_nic_tx_t tx; sim_nic_sent_read(&tx);) {
        // Copies the whole buffer, then cuts it to the length sent.
        Bytes frame(std::begin(tx.frame), std::end(tx.frame));
        frame.resize(tx.length);
        frames.push_back({frame, tx.ports, tx.hasTag != 0, tx.tag});
    }
    return frames;
}

drv_nic_pkt_t *packet_of(const Bytes &frame)
{
    drv_nic_pkt_t *packet = nullptr;

    EXPECT_EQ(kel_nic_pkt_alloc(frame.size(), &packet), SYS_ERR_OK);
    kel_nic_pkt_append(packet, frame.data(), frame.size());
    return packet;
}

Bytes frame_of(const drv_nic_pkt_t *packet)
{
    return {packet->data, packet->tail};
}
