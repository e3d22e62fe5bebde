/*
 * Sends packets through the kernel NIC calls on a simulated switch and checks the frames that come
 * out: the chip ports of each copy, its VLAN tag and the transmit tag in front of it. The fixture
 * gives the VLAN tests one VLAN with tagged, untagged, trunk and blocking ports, and they run for
 * each family. A test hands over a packet from packet_of() and then reads sent_frames(), which
 * gives what has left since the last read. The tests on the plain switch cover cloning, the
 * checksum and the debug line.
 */
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/port/kel_port.h"
#include "siblings/debug.h"
#include "tests/support/l2.h"
#include "tests/support/packet.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr u32 VID = 20;

// The two frames differ only in the tag, so comparing whole frames shows that a tag was added or
// removed and that nothing else changed.
const Bytes UNTAGGED = Frame{.payload = ipv4_payload(1)};
const Bytes TAGGED = Frame{.tags = {VID}, .payload = ipv4_payload(1)};

// Ports 1, 2 and the trunk of 4 and 5 are tagged members of the VLAN, 3 and 25 untagged. Port 2 is blocking.
class NicTx : public SwitchOn {
protected:
    void SetUp() override
    {
        SwitchOn::SetUp();
        // The trunk comes first because trunk(0) joins the VLAN below as a port of its own.
        static_trunk(0, {4, 5});
        link_up({1, 2, 3, 4, 5, 25});
        vlan_create({VID});
        for (u32 lport : {1u, 2u, trunk(0)})
            vlan_join(lport, SYS_VLAN_TAGGED, {VID});
        for (u32 lport : {3, 25})
            vlan_join(lport, SYS_VLAN_UNTAGGED, {VID});
        // Port 2 has link and membership, so when a mask lacks it, the spanning tree state is the
        // reason.
        kel_port_state_set(KEL_PORT_PROTO_STP, 2, KEL_PORT_STATE_BLOCKING, 0);
    }

    // Selects the expectations that depend on the family. Where this is true, the masks keep the
    // blocking port 2 and the transmit tag has other bytes.
    static bool jut() { return sim_board.family() == SIM_FAMILY_BRUNA; }
};

RUN_ON(NicTx, EACH_FAMILY);

TEST_P(NicTx, FloodGivesOneTaggedAndOneUntaggedFrame)
{
    for (const Bytes &frame : {UNTAGGED, TAGGED}) {
        // Port 3 is held back, which leaves 25 as the only untagged member, and 5 is the priority
        // that the tag must show.
        EXPECT_EQ(kel_nic_pktBlkPort_flood(packet_of(frame), VID, 3, 5), SYS_ERR_OK);

        auto sent = sent_frames();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].frame, TAGGED);
        // The trunk of 4 and 5 counts once, through port 4, so the far end does not get the frame
        // twice.
        EXPECT_EQ(sent[0].ports, jut() ? chip_ports({1, 2, 4}) : chip_ports({1, 4}));
        EXPECT_EQ(sent[1].frame, UNTAGGED);
        EXPECT_EQ(sent[1].ports, chip_ports({25}));
        EXPECT_EQ(sent[1].tag.priority, 5u);
        EXPECT_FALSE(sent[1].tag.jutBypassStp);
    }

    // 1000 matches no port, so nothing is held back and port 3 appears beside 25.
    EXPECT_EQ(kel_nic_pktByDmacBlkPort_tx(packet_of(UNTAGGED), 0, VID, 1000), SYS_ERR_OK);
    EXPECT_EQ(sent_frames().at(1).ports, chip_ports({3, 25}));
    EXPECT_TRUE(kel_nic_isPortSTPForwad_ret(1, VID));
    EXPECT_FALSE(kel_nic_isPortSTPForwad_ret(2, VID));
    // Port 1 forwards in VLAN 20, so the false here comes from the VLAN ID, which 802.1Q reserves.
    EXPECT_FALSE(kel_nic_isPortSTPForwad_ret(1, 4095));
}

TEST_P(NicTx, AKnownDestinationGetsTheFrameOnItsOwnPortOnly)
{
    // An address learnt on trunk member 5 may be reached through 4 or 5. The checks below
    // therefore ask for exactly one port out of the allowed set.
    for (auto [arrival, exits] : {std::pair(25, chip_ports({25})), {5, chip_ports({4, 5})}}) {
        learn(arrival, host_mac(7), VID);
        EXPECT_EQ(kel_nic_pktByDmacBlkPM_tx(packet_of(Frame{.dmac = host_mac(7)}), 0, VID, {}), SYS_ERR_OK);

        const std::vector<SentFrame> sent = sent_frames();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].ports.count(), 1u);
        EXPECT_TRUE((sent[0].ports & exits).any());
    }

    // A frame to the board's own address is an error and is not flooded instead.
    EXPECT_EQ(kel_nic_pktByDmacBlkPM_tx(packet_of(Frame{.dmac = sim_board.mac}), 0, 1, {}), SYS_ERR_FAILED);
    EXPECT_THAT(sent_frames(), IsEmpty());
}

TEST_P(NicTx, EachFilterNarrowsThePortsInItsOwnWay)
{
    // Each entry answers to a different rule: 2 is blocking, 5 is a trunk member, 7 is outside
    // VLAN 20, 25 is untagged, and trunk(1) and 95 yield no chip port in any row. Without the
    // trunk filter trunk(0) yields none either; with it, 4 stands for the trunk and 5 drops out.
    const sys_logic_portmask_t wanted = ports({2, 5, 7, 25, trunk(0), trunk(1), 95});
    struct {
        kel_nic_txFilter_t filters;
        u32 vid;
        // Covers the first frame only. The tagged copy goes first, so the VLAN 20 row shows port 2
        // without the untagged 25.
        sys_physic_portmask_t first;
    } cases[] = {
        {KEL_NIC_TX_FILTER_NONE, VID, chip_ports({2, 5, 7, 25})},
        {KEL_NIC_TX_FILTER_TRUNK, VID, chip_ports({2, 4, 7, 25})},
        {KEL_NIC_TX_FILTER_STP | KEL_NIC_TX_FILTER_TRUNK, VID,
         jut() ? chip_ports({2, 4, 7, 25}) : chip_ports({4, 7, 25})},
        {KEL_NIC_TX_FILTER_VLAN, VID, chip_ports({2})},
        {KEL_NIC_TX_FILTER_VLAN, 0, chip_ports({2, 7, 25})}, // the default VLAN
    };

    for (auto &[filters, vid, first] : cases) {
        EXPECT_EQ(kel_nic_pkt_tx(packet_of(UNTAGGED), &wanted, 0, vid, filters), SYS_ERR_OK);
        EXPECT_EQ(sent_frames().at(0).ports, first) << int(filters);
    }
}

TEST_P(NicTx, PacketToATrunkLeavesOnOneActiveMember)
{
    // Returns one port mask for each frame sent. The status of the send is not looked at, so the
    // result rests on the frames alone.
    auto leaves_on = [](u32 lport) {
        const sys_logic_portmask_t wanted = ports({lport});
        std::vector<sys_physic_portmask_t> masks;

        kel_nic_pkt_tx(packet_of(UNTAGGED), &wanted, 0, VID, KEL_NIC_TX_FILTER_TRUNK);
        for (const SentFrame &sent : sent_frames()) {
            EXPECT_EQ(u32(sent.tag.forward), DRV_NIC_FORWARD_PORTMASK);
            masks.push_back(sent.ports);
        }
        return masks;
    };

    EXPECT_THAT(leaves_on(trunk(0)), ElementsAre(chip_ports({4})));
    link_down(4);
    EXPECT_THAT(leaves_on(trunk(0)), ElementsAre(chip_ports({5})));
    link_down(5);
    // Each() also holds for an empty list, so sending nothing and sending with an empty mask both
    // pass.
    EXPECT_THAT(leaves_on(trunk(0)), testing::Each(chip_ports({})));

    lacp_trunk(1, {1, 25});
    // Port 1 has link but has not joined, so the trunk must pass over it although it comes first.
    lacp_join(1, 25);
    EXPECT_THAT(leaves_on(trunk(1)), ElementsAre(chip_ports({25})));
}

TEST_P(NicTx, TransmitTagHasTheChipsLayout)
{
    // Copies the tag as it lies in memory, which checks field order, packing and size together. A
    // frame without a tag gives an empty list.
    auto tag_bytes = [] {
        SentFrame sent = sent_frames().at(0);
        auto *bytes = reinterpret_cast<const u8 *>(&sent.tag);
        return sent.hasTag ? Bytes(bytes, bytes + sizeof(sent.tag)) : Bytes{};
    };
    const u8 hov = jut() ? 0 : 0x20;

    kel_nic_pkt_tx(packet_of(UNTAGGED), nullptr, 7, VID, KEL_NIC_TX_FILTER_NONE);
    EXPECT_THAT(tag_bytes(), ElementsAre(0x09, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, hov, 0, jut() ? 0x20 : 0, 0, 0, 0, 0));

    // The expected bytes contain chip port bits, so they hold only for the wiring that maps ports
    // 1 and 25 to 9 and 49.
    if (GetParam().wiring == SIM_BOARD_OFFSET) {
        const sys_logic_portmask_t wanted = ports({1, 25}); // chip ports 9 and 49
        kel_nic_pkt_tx(packet_of(UNTAGGED), &wanted, 1, VID, KEL_NIC_TX_FILTER_NONE);
        EXPECT_THAT(tag_bytes(), ElementsAre(0x28, 0x40, 0, 0, 2, 0, 0, 2, 0, 0, hov, 0, jut() ? 0x60 : 0, 0, 0, 0, 0));
    }

    kel_nic_pktByVlanDmac_txcb(packet_of(UNTAGGED), 0xABD, nullptr, nullptr);
    EXPECT_EQ(tag_bytes(), jut() ? Bytes({0, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0xAF, 0x40, 0, 0}) : Bytes{});
}

TEST_P(NicTx, CallbackGetsEachFrameThatLeft)
{
    std::vector<Bytes> done;
    // The callback owns the packet, so it copies the bytes before it frees it. It captures nothing
    // because it is passed as a plain function pointer, and the list arrives as the last argument.
    auto keep = [](u32, drv_nic_pkt_t *packet, void *list) {
        static_cast<std::vector<Bytes> *>(list)->push_back(frame_of(packet));
        kel_nic_pkt_free(packet);
    };

    kel_nic_pkt_txcb(packet_of(UNTAGGED), nullptr, 0, VID, KEL_NIC_TX_FILTER_ALL, keep, &done);
    kel_nic_pktByVlanDmac_txcb(packet_of(UNTAGGED), VID, keep, &done);
    // The first send leaves as two copies and calls back for each. In the second, the families
    // that send no transmit tag carry the VLAN ID in the frame itself.
    EXPECT_THAT(done, ElementsAre(TAGGED, UNTAGGED, jut() ? UNTAGGED : TAGGED));
}

TEST_P(NicTx, NoFailureLeavesAPacketBehind)
{
    auto flood = [](drv_nic_pkt_t *packet) { return kel_nic_pktBlkPM_flood(packet, VID, {}, 0); };
    auto direct = [](drv_nic_pkt_t *packet) { return kel_nic_pkt_tx(packet, nullptr, 0, VID, 0); };
    auto lookup = [](drv_nic_pkt_t *packet) { return kel_nic_pktByVlanDmac_txcb(packet, VID, nullptr, nullptr); };
    struct {
        sys_err_t (*send)(drv_nic_pkt_t *);
        const char *function;
        u32 call;
    } cases[] = {
        {flood, "drv_nic_pkt_alloc", 1}, {flood, "drv_nic_pkt_alloc", 2}, {flood, "drv_nic_pkt_tx", 1},
        {flood, "drv_nic_pkt_tx", 2},    {direct, "drv_nic_pkt_tx", 1},   {lookup, "drv_nic_pkt_tx", 1},
    };

    // This is the one code that a setting would take for success.
    for (auto &[send, function, call] : cases) {
        // Made before the failure is armed, so that the failure strikes inside the send.
        drv_nic_pkt_t *packet = packet_of(UNTAGGED);

        fail(function, {.on_call = call, .code = QON_ERR_PORT_ID});
        EXPECT_EQ(send(packet), SYS_ERR_PORT_ID) << function << call;
        EXPECT_EQ(sim_nic_packets_ret(), 0u) << function << call;
    }

    // Priorities end at 7, and 11 bytes cannot hold the two 6-byte addresses. Refused calls
    // consume their packet as well, so the caller must not free it.
    EXPECT_EQ(kel_nic_pkt_tx(packet_of(UNTAGGED), nullptr, 8, VID, 0), SYS_ERR_PRIORITY);
    EXPECT_EQ(flood(packet_of(Bytes(11))), SYS_ERR_INPUT);
    EXPECT_EQ(flood(nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(sim_nic_packets_ret(), 0u);
}

TEST_P(NicTx, ProcFileTurnsAllTransmissionOff)
{
    EXPECT_EQ(os_host::proc_write("nic/tx", "0\n"), 2);
    // A write without a leading number is accepted in full but leaves the setting at 0.
    EXPECT_EQ(os_host::proc_write("nic/tx", "x1"), 2);
    EXPECT_EQ(os_host::proc_write("nic/tx", ""), 0);
    EXPECT_EQ(proc("nic/tx"), "0\n");

    // While transmission is off, a send still reports success and the frame is dropped.
    EXPECT_EQ(kel_nic_pktBlkPM_flood(packet_of(UNTAGGED), VID, {}, 0), SYS_ERR_OK);
    os_host::net_send("intfm", UNTAGGED);
    EXPECT_THAT(sent_frames(), IsEmpty());

    EXPECT_EQ(os_host::proc_write("nic/tx", "1000"), 4);
    os_host::net_send("intfm", UNTAGGED);
    EXPECT_EQ(sent_frames().size(), 1u);
}

using NicPacket = Switch;

TEST_F(NicPacket, CloneNeedsRoomForTheFrame)
{
    // The 14-byte Ethernet header and 50 bytes of payload make 64, so a clone of 63 is one byte
    // short.
    const Bytes frame = Frame{.dmac = sim_board.mac, .payload = Bytes(50, 7)};
    kel_nic_pkt_guard source(packet_of(frame)), runt(packet_of(Bytes(5)));
    drv_nic_pkt_t *copy;

    for (u32 length : {63, 1601})
        EXPECT_EQ(kel_nic_pkt_clone(length, &copy, source.get()), SYS_ERR_FAILED) << length;
    // 59 bytes would hold the 5-byte source, so the refusal shows a condition besides room for the
    // frame.
    EXPECT_EQ(kel_nic_pkt_clone(59, &copy, runt.get()), SYS_ERR_FAILED);

    ASSERT_EQ(kel_nic_pkt_clone(1600, &copy, source.get()), SYS_ERR_OK);
    EXPECT_EQ(frame_of(copy), frame);
    EXPECT_TRUE(kel_nic_isPktMyMac_ret(copy));
    // Five bytes are less than one address, so the answer must be false.
    EXPECT_FALSE(kel_nic_isPktMyMac_ret(runt.get()));
    kel_nic_pkt_free(copy);
}

TEST_F(NicPacket, ChecksumIsRightInEitherByteOrder)
{
    // The first row adds up to 0x2DDF0, folds to 0xDDF2 and inverts to 0x220D. Rows two and three
    // are mirrored so that one of them carries twice on a host of either byte order. The last row
    // has an odd length, and its 0x56 counts as 0x5600.
    const std::pair<Bytes, Bytes> cases[] = {
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, {0x22, 0x0D}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01}, {0xFF, 0xFE}}, // the carry carries again
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00}, {0xFE, 0xFF}},
        {{0x12, 0x34, 0x56}, {0x97, 0xCB}},
    };

    for (auto &[data, expected] : cases) {
        Bytes sum(2);
        kel_nic_checksum_get(reinterpret_cast<const u16 *>(data.data()), data.size(), reinterpret_cast<u16 *>(&sum[0]));
        EXPECT_EQ(sum, expected);
    }
}

TEST_F(NicPacket, DebugLinesNameThePortsOnceTheLevelIsRaised)
{
    // Names count from one and runs are joined, so 0, 1, 2 and 7 print as gi1-3,gi8.
    const sys_logic_portmask_t wanted = ports({0, 1, 2, 7});
    const sys_dbg_comp_config_t config = {SYS_ENABLED, SYS_DBG_DETAIL};

    sys_dbg_cache_comp_config_set(SYS_COMP_NIC, &config);
    kel_nic_pkt_tx(packet_of(UNTAGGED), &wanted, 0, VID, KEL_NIC_TX_FILTER_NONE);
    EXPECT_THAT(debug_log(), HasSubstr("Original Tx vid 20 mask 0 Ports = gi1-3,gi8\n"));
}

} // namespace
