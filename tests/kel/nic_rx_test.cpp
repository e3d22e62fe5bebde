/*
 * Checks which received packets go to the registered handlers and which to the network stack.
 * listen() registers a Listener whose cookie is its own address, and its receive() stores what
 * arrives and frees the packet. Handlers run on their own time: after trap_frame() a test lets
 * time pass with settle() or advance(), while after receive_frame() it can look at the result at
 * once. Packet and resource counts of the simulator show that nothing is left over.
 */
#include <deque>

#include "plat/kel/nic/kel_nic.h"
#include "siblings/osapi.h"
#include "tests/support/packet.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr u16 TEST_TYPE = 0x88B5;
constexpr u8 UDP = 17;

// A handler that keeps what it gets.
struct Listener {
    struct Packet {
        Bytes frame;
        u32 reason;
        drv_nic_rx_tag_t rx;
    };

    // Kept for the whole test, because unregistering needs a record equal to the one registered.
    kel_nic_handler_t record;
    std::vector<Packet> packets;

    // Static, so that it fits the plain function pointer of the record; the cookie brings the
    // object back. The handler owns the packet it is given, so the frame is copied out before the
    // packet is freed.
    static sys_err_t receive(drv_nic_pkt_t *packet, void *self)
    {
        static_cast<Listener *>(self)->packets.push_back({frame_of(packet), packet->reason, packet->rx});
        return kel_nic_pkt_free(packet);
    }

    std::vector<u32> source_ports() const
    {
        std::vector<u32> lports;
        for (const Packet &packet : packets)
            lports.push_back(packet.rx.port);
        return lports;
    }
};

class NicRx : public SwitchOn {
protected:
    void SetUp() override
    {
        SwitchOn::SetUp();
        // Packets from a port without link are not delivered, so the ports that most tests use
        // need link first.
        link_up({1, 25});
    }

    Listener &listen(kel_nic_handler_t record)
    {
        // The cookie is set only after the Listener is in its container, as its address is final
        // only there.
        Listener &listener = listeners_.emplace_back(record);

        listener.record.receive = Listener::receive;
        listener.record.cookie = &listener;
        EXPECT_EQ(kel_nic_handler_register(&listener.record), SYS_ERR_OK);
        return listener;
    }

    static size_t stack_frames() { return os_host::net_received("intfm").size(); }

private:
    // A deque, because adding at its end leaves references to earlier elements valid. A vector
    // could move the listeners and leave registered cookies pointing at freed memory.
    std::deque<Listener> listeners_;
};

RUN_ON(NicRx, {Board{"X2A"}, Board{"X3B"}});

TEST_P(NicRx, HandlersAreAskedByPriorityAndThenInTheOrderOfRegistration)
{
    // Lower numbers are asked first. The copier (2) sees the three frames, the dropper (3) ends
    // the one from port 1, and the taker (4) gets the two from port 25. The late handler has the
    // same priority but registered second, so nothing reaches it.
    Listener &taker = listen({.priority = 4, .matchAny = true, .action = KEL_NIC_ACTION_TAKE});
    Listener &late = listen({.priority = 4, .matchAny = true, .action = KEL_NIC_ACTION_TAKE});
    // The 7 is no known action and has to count as no interest, so the frames from port 25 go on
    // to the next handler.
    Listener &dropper = listen({.priority = 3, .classify = [](drv_nic_pkt_t *packet, void *) {
                                    return packet->rx.port == 1 ? KEL_NIC_ACTION_DROP : kel_nic_action_t(7);
                                }});
    Listener &copier = listen({.priority = 2, .matchAny = true, .action = KEL_NIC_ACTION_COPY});
    const Bytes frame = Frame{.tags = {20}, .type = TEST_TYPE};
    u32 allocations = calls("drv_nic_pkt_alloc");

    trap_frame(25, frame, {.reason = DRV_NIC_REASON_ACL_HIT, .aclIndex = 0x183});
    trap_frame(1, frame);
    receive_frame(25, frame);

    EXPECT_THAT(copier.source_ports(), ElementsAre(25, 1, 25));
    EXPECT_THAT(taker.source_ports(), ElementsAre(25, 25));
    EXPECT_THAT(dropper.packets, IsEmpty());
    EXPECT_THAT(late.packets, IsEmpty());
    // One allocation per copy; the taker gets the original packet.
    EXPECT_EQ(calls("drv_nic_pkt_alloc"), allocations + 3);

    const Listener::Packet &copy = copier.packets.at(0);
    EXPECT_EQ(copy.frame, frame);
    EXPECT_EQ(copy.reason, DRV_NIC_REASON_ACL_HIT);
    EXPECT_EQ(copy.rx.aclIndex, 0x183u);
    EXPECT_EQ(copy.rx.tagVid, 20u);

    // A copy that cannot be allocated is skipped, and the original still goes on: the copier stays
    // at 3 packets while the taker reaches 3.
    fail("drv_nic_pkt_alloc");
    receive_frame(25, frame);
    EXPECT_EQ(copier.packets.size(), 3u);
    EXPECT_EQ(taker.packets.size(), 3u);
    EXPECT_EQ(sim_nic_packets_ret(), 0u);
}

TEST_P(NicRx, FieldsAreMatchedBehindTagsAndLlcHeadersAndNeverBeyondTheFrame)
{
    const kel_nic_handler_t dhcp = {.etherType = 0x0800, .ipProtocol = UDP, .l4DstPort = 67, .l4SrcPort = 68};
    // The zero in the last mask byte leaves that byte out of the comparison, so 0x01FE matches
    // 0x0100 and 0x02FE does not.
    const kel_nic_handler_t by_source = {.smac = host_mac(0x0100), .smacMask = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}};
    // Only the lowest bit of the first byte is compared, the one that marks a group address.
    const kel_nic_handler_t multicast = {.dmac = {1}, .dmacMask = {1}};
    const Bytes request = ipv4_payload(UDP, 68, 67), snap = {0xAA, 0xAA, 0x03, 0, 0, 0x0C, 0x20, 0x00};
    auto cut = [](Bytes bytes, size_t size) { return bytes.resize(size), bytes; };

    // The ports end at byte 38: 14 of Ethernet header, 20 of IPv4 header and 4 of ports. A frame
    // cut to 37 lacks half of the destination port and must not match. With SNAP the type is in
    // the last two of the eight bytes, so seven are too short. The runt has the group bit in its
    // single byte but no full address, while matchAny accepts even that and ignores the type given
    // with it.
    struct {
        const char *name;
        kel_nic_handler_t handler;
        Bytes frame;
        bool matches;
    } cases[] = {
        {"untagged", dhcp, Frame{.payload = request}, true},
        {"one tag", dhcp, Frame{.tags = {5}, .payload = request}, true},
        {"two tags", dhcp, Frame{.tags = {5, 6}, .payload = request}, true},
        {"other type", dhcp, Frame{.type = TEST_TYPE, .payload = request}, false},
        {"other protocol", dhcp, Frame{.payload = ipv4_payload(6, 68, 67)}, false},
        {"other source port", dhcp, Frame{.payload = ipv4_payload(UDP, 67, 67)}, false},
        {"other destination port", dhcp, Frame{.payload = ipv4_payload(UDP, 68, 68)}, false},
        {"ends with the ports", dhcp, cut(Frame{.payload = request}, 38), true},
        {"ends within the ports", dhcp, cut(Frame{.payload = request}, 37), false},
        {"SNAP", {.etherType = 0x2000}, Frame{.tags = {5}, .type = 8, .payload = snap}, true},
        {"short SNAP", {.etherType = 0x2000}, Frame{.type = 8, .payload = cut(snap, 7)}, false},
        {"LLC", {.etherType = 0x4242}, Frame{.type = 38, .payload = {0x42, 0x42, 0x03}}, true},
        {"source in the mask", by_source, Frame{.smac = host_mac(0x01FE)}, true},
        {"source outside", by_source, Frame{.smac = host_mac(0x02FE)}, false},
        {"multicast", multicast, Frame{}, true},
        {"unicast", multicast, Frame{.dmac = host_mac(2)}, false},
        {"runt", multicast, Bytes{0xFF}, false},
        {"any", {.matchAny = true, .etherType = TEST_TYPE}, Bytes{0xFF}, true},
    };

    for (auto &[name, handler, frame, matches] : cases) {
        handler.action = KEL_NIC_ACTION_TAKE;
        Listener &listener = listen(handler);

        receive_frame(1, frame);
        EXPECT_EQ(listener.packets.size(), matches) << name;
        // Unregistered after each case, since a handler left behind could take the next frame
        // first.
        EXPECT_EQ(kel_nic_handler_unregister(&listener.record), SYS_ERR_OK) << name;
    }
}

TEST_P(NicRx, NothingIsDeliveredFromAPortWhoseLinkIsDown)
{
    Listener &listener = listen({.matchAny = true, .action = KEL_NIC_ACTION_TAKE});

    receive_frame(2, Frame{});
    link_up(2);
    receive_frame(2, Frame{});
    EXPECT_THAT(listener.source_ports(), ElementsAre(2));

    // The packet is already queued for the handler when the link goes down, so the link has to be
    // checked again at delivery, and the packet freed instead of handed over.
    trap_frame(2, Frame{});
    settle();
    link_down(2);
    advance(HANDLER_LATENCY);
    EXPECT_THAT(listener.source_ports(), ElementsAre(2));
    EXPECT_EQ(sim_nic_packets_ret(), 0u);
}

TEST_P(NicRx, HandlersHearAMemberBeforeItsTrunkIsUpButTheStackDoesNot)
{
    Listener &member = listen({.matchAny = true, .action = KEL_NIC_ACTION_COPY});
    // With this flag the handler gets packets under the trunk's logical port, and none from a
    // member that has not joined. Without it the same packet is reported under member port 5,
    // joined or not.
    Listener &whole = listen({.matchAny = true, .action = KEL_NIC_ACTION_COPY, .flags = KEL_NIC_FLAG_TRUNK_PORT});

    lacp_trunk(2, {4, 5});
    link_up(5);
    receive_frame(5, Frame{}, {.vid = 1});
    EXPECT_THAT(member.source_ports(), ElementsAre(5));
    EXPECT_THAT(whole.source_ports(), IsEmpty());
    EXPECT_EQ(stack_frames(), 0u);

    lacp_join(2, 5);
    receive_frame(5, Frame{}, {.vid = 1});
    EXPECT_THAT(member.source_ports(), ElementsAre(5, 5));
    EXPECT_THAT(whole.source_ports(), ElementsAre(trunk(2)));
    EXPECT_EQ(stack_frames(), 1u);
}

TEST_P(NicRx, FullRingDropsATakenPacketAndSkipsACopy)
{
    Listener &copier = listen({.etherType = TEST_TYPE, .action = KEL_NIC_ACTION_COPY});
    Listener &taker = listen({.etherType = TEST_TYPE, .action = KEL_NIC_ACTION_TAKE});
    settle();

    for (u16 host = 1; host <= 161; host++)
        trap_frame(1, Frame{.smac = host_mac(host), .type = TEST_TYPE});
    settle();
    // Each handler has a ring of its own holding 160 packets, so of 161 frames 320 packets wait in
    // the two rings. The last frame finds both full: its copy is skipped and the taken packet is
    // dropped, not passed to the stack.
    EXPECT_EQ(sim_nic_packets_ret(), 320u);
    EXPECT_EQ(stack_frames(), 0u);

    advance(HANDLER_LATENCY);
    receive_frame(1, Frame{.smac = host_mac(162), .type = TEST_TYPE});
    for (const Listener *listener : {&copier, &taker}) {
        ASSERT_EQ(listener->packets.size(), 161u);
        // Entry 159 is host 160 and the next is host 162, so host 161 was lost and the rings work
        // again once emptied.
        EXPECT_EQ(listener->packets[159].frame, Bytes(Frame{.smac = host_mac(160), .type = TEST_TYPE}));
        EXPECT_EQ(listener->packets[160].frame, Bytes(Frame{.smac = host_mac(162), .type = TEST_TYPE}));
    }
}

TEST_P(NicRx, HandlerUnderAFloodRestsAfterEachRingOfPackets)
{
    constexpr u32 FLOOD = 200;
    // Static because the handler is a lambda without captures; for the same reason it is reset by
    // hand before each run.
    static u32 handled;
    const kel_nic_handler_t handler = {
        .etherType = TEST_TYPE, .action = KEL_NIC_ACTION_TAKE, .receive = [](drv_nic_pkt_t *packet, void *) {
            // The next frame is queued while this one is handled, so the ring is never empty.
            if (++handled < FLOOD)
                trap_frame(1, frame_of(packet));
            osapi_time_usleep(1);
            return kel_nic_pkt_free(packet);
        }};

    handled = 0;
    ASSERT_EQ(kel_nic_handler_register(&handler), SYS_ERR_OK);
    settle();
    receive_frame(1, Frame{.type = TEST_TYPE});
    advance(HANDLER_LATENCY / 2);
    // The handler pauses after 161 packets although more are waiting, which leaves time for
    // others. The remaining 39 of the 200 follow after its rest.
    EXPECT_EQ(handled, 161u);
    advance(HANDLER_LATENCY);
    EXPECT_EQ(handled, FLOOD);
}

TEST_P(NicRx, UnregisteringNeedsTheSameRecordAndLeavesNothingBehind)
{
    u32 resources = sim_resources_ret();
    Listener &listener = listen({.etherType = TEST_TYPE, .action = KEL_NIC_ACTION_TAKE, .name = "listener"});
    kel_nic_handler_t other = listener.record;

    settle();
    // Two packets are left waiting in the ring, so unregistering has to free them along with the
    // handler's own resources for the count to return to its start.
    trap_frame(1, Frame{.type = TEST_TYPE});
    trap_frame(1, Frame{.type = TEST_TYPE});
    settle();

    // A difference in one field is enough to make it another record, and the registered handler
    // must stay.
    other.dmac = host_mac(1);
    EXPECT_EQ(kel_nic_handler_unregister(&other), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(kel_nic_handler_unregister(&listener.record), SYS_ERR_OK);
    EXPECT_EQ(sim_resources_ret(), resources);

    // Registration fails once at the thread and once at the memory. Either way no handler may
    // remain, so the next frame goes to the stack and the resource count is unchanged.
    fail("osapi_thread_create_track");
    EXPECT_EQ(kel_nic_handler_register(&listener.record), SYS_ERR_FAILED);
    fail("osapi_malloc_track");
    EXPECT_EQ(kel_nic_handler_register(&listener.record), SYS_ERR_NO_MEMORY);
    receive_frame(1, Frame{.type = TEST_TYPE});
    EXPECT_EQ(stack_frames(), 1u);
    EXPECT_EQ(sim_resources_ret(), resources);

    // The fixture unloads the driver with this packet still queued.
    listen(listener.record);
    settle();
    trap_frame(1, Frame{.type = TEST_TYPE});
    settle();
}

class NicRxJut : public NicRx {};
RUN_ON(NicRxJut, {Board{"X3B"}});

TEST_P(NicRxJut, PortOfAMovedAddressBecomesTheLogicalOne)
{
    Listener &listener = listen({.priority = 0, .etherType = TEST_TYPE, .action = KEL_NIC_ACTION_TAKE});

    receive_frame(1, Frame{.type = TEST_TYPE}, {.reason = DRV_NIC_REASON_PORT_MOVE, .movePort = 24});
    EXPECT_EQ(listener.packets.at(0).rx.movePort, 24);

    // A port that cannot be converted sends the packet straight back, and the stack must still learn the right port.
    sim_nic_rx_t rx{{.port = chip_port(25), .reason = DRV_NIC_REASON_PORT_MOVE, .movePort = 200, .vid = 1}, 60};
    sim_nic_inject(&rx);
    settle();
    // The mark has to hold logical port 25 and not the chip's number for it, even though 200 could
    // not be converted.
    EXPECT_EQ(os_host::net_received("intfm").at(0).mark.lport, 25);
}

} // namespace
