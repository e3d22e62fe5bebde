/*
 * Tests the driver's management interface through its commands, its notifier events, the record it
 * shares with user space and a simulated chip. The address tests add and delete addresses and
 * compare the events raised with what the record then holds; on_event() collects events and
 * events() takes them out, so a check covers what happened since the one before. The traffic tests
 * put two ports in a VLAN, make it the management VLAN and watch which frames cross between the
 * front ports and the intfm device. Several tests write another VLAN into the shared record and
 * expect the driver to go by its own value.
 */
#include <tov/l3.h>

#include "plat/common/sys_l3.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/l3/kel_l3.h"
#include "plat/kel/sys/kel_sys.h"
#include "siblings/debug.h"
#include "sim/chip/l3.h"
#include "tests/support/packet.h"
#include "tests/support/port.h"
#include "tests/support/vlan.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr sys_l3_intfId_t MGMT = {SYS_L3_INTF_MGMT, 1};
constexpr sys_ipv4_t ADDRESS = 0xC0A80107;

std::vector<u32> raised;
// What came with the first event after raised was last emptied; the data of later events is not
// kept.
sys_nt_l3_data_t first_data;

sys_err_t on_event(u32 event, void *data)
{
    // Has to be asked before the push below, or no event would ever count as the first. The data
    // is copied, so a test can still read it when the command has returned.
    if (raised.empty())
        first_data = *static_cast<sys_nt_l3_data_t *>(data);
    raised.push_back(event);
    return SYS_ERR_OK;
}

std::vector<u32> events()
{
    // Leaves raised empty, so the next event overwrites first_data: a test reads that before it
    // gives another command.
    return std::exchange(raised, {});
}

// As user space maps it.
sys_l3_intfMgmt_t &record()
{
    // Refers to the memory that the driver itself fills, so a test sees here what a command
    // changed, and can write a field as a process would.
    return static_cast<sys_l3_db_t *>(os_host::mmap("l3db", SYS_L3_DB_SIZE, true).memory)->mgmt;
}

void mgmt_vlan(u32 vid)
{
    ask(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = vid});
}

class L3Address : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        // Registered after Switch::SetUp(), so events raised while that runs are not recorded.
        sys_notifier_observer_register("test", SYS_NT_L3, 0xFF, on_event, SYS_NT_PRI_LOW);
    }

    static tov_l3_ioctl_t ipv6(u8 host, u32 prefix = 64)
    {
        // Octets 0, 1 and 15 are set and the others stay zero, so host 7 gives 2001::7.
        tov_l3_ioctl_t argument{.intf = MGMT, .type = SYS_L3_IPV6, .ip = {.ipv6 = {{0x20, 0x01}, prefix}}};
        argument.ip.ipv6.address.octet[15] = host;
        return argument;
    }
};

TEST_F(L3Address, Ipv4AddressIsStoredAnnouncedAndDeletedByAnyAddress)
{
    ask(TOV_L3_INTFIP_ADD, tov_l3_ioctl_t{.intf = MGMT, .ip = {.ipv4 = {ADDRESS, 24}}});
    EXPECT_THAT(events(), ElementsAre(SYS_NT_L3_MGMT_IP_CHG, SYS_NT_L3_INTF_IP_ADD));
    EXPECT_EQ(first_data.ipv4.address, ADDRESS);
    EXPECT_THAT(debug_log(), HasSubstr("Notify MGMT IPv4 change to 192.168.1.7/24"));

    // Commands for a VLAN interface must leave the management record alone. They must raise no
    // event either: the next events() check also covers them, and it expects the later delete
    // alone.
    for (tov_cmd_t cmd : {TOV_L3_INTFIP_ADD, TOV_L3_INTFIP_DEL})
        ask(cmd, tov_l3_ioctl_t{.intf = {SYS_L3_INTF_VLAN, 1}, .ip = {.ipv4 = {1, 8}}});
    sys_l3_ipv4_t ipv4;
    EXPECT_EQ(kel_sys_mgmtIPv4Addr_get(&ipv4), SYS_ERR_OK);
    EXPECT_EQ(ipv4.address, ADDRESS);
    EXPECT_EQ(record().ipv4.prefix, 24u);

    ask(TOV_L3_INTFIP_DEL, tov_l3_ioctl_t{.intf = MGMT, .ip = {.ipv4 = {1, 8}}});
    EXPECT_THAT(events(), ElementsAre(SYS_NT_L3_INTF_IP_DEL));
    EXPECT_EQ(first_data.address.ip.ipv4.prefix, 8u);
    EXPECT_EQ(record().ipv4.address, 0u);
}

TEST_F(L3Address, SixIpv6SlotsAreFilledUpdatedAndReused)
{
    // Hosts 1 to 6 take slots 0 to 5 in order, so host 2 is ipv6[1] and host 5 is ipv6[4] below.
    for (u8 host = 1; host <= 6; host++) {
        ask(TOV_L3_INTFIP_ADD, ipv6(host));
        EXPECT_THAT(events(), ElementsAre(SYS_NT_L3_MGMT_IPV6_ADD, SYS_NT_L3_INTF_IP_ADD));
    }
    // With the slots full, the refused add still raises the interface event but not the management
    // one; the delete of an unknown address raises nothing.
    EXPECT_EQ(command(TOV_L3_INTFIP_ADD, ipv6(7)), SYS_ERR_L3_DB_FULL);
    EXPECT_EQ(command(TOV_L3_INTFIP_DEL, ipv6(7)), SYS_ERR_L3_NOT_FOUND);
    EXPECT_THAT(events(), ElementsAre(SYS_NT_L3_INTF_IP_ADD));

    // Stored with prefix 64 and deleted with 100: the address alone finds the slot, and the event
    // carries the prefix of the request.
    ask(TOV_L3_INTFIP_DEL, ipv6(2, 100));
    EXPECT_THAT(events(), ElementsAre(SYS_NT_L3_MGMT_IPV6_DEL, SYS_NT_L3_INTF_IP_DEL));
    EXPECT_EQ(first_data.ipv6.prefix, 100u);

    // An address that is there already gets its new prefix in place. It takes no second slot,
    // although slot 1 is free, and raises no management event.
    ask(TOV_L3_INTFIP_ADD, ipv6(5, 48));
    EXPECT_THAT(events(), ElementsAre(SYS_NT_L3_INTF_IP_ADD));
    EXPECT_EQ(record().ipv6[4].prefix, 48u);
    EXPECT_EQ(record().ipv6[1].prefix, 0u);

    ask(TOV_L3_INTFIP_ADD, ipv6(7));
    EXPECT_EQ(record().ipv6[1].address, ipv6(7).ip.ipv6.address);
}

TEST_F(L3Address, StacksIpv6AddressesAreAppendedAsFarAsTheyFit)
{
    // The count goes in as the number of entries already held and comes out as the new total.
    // Entries 0 and 1 stay as they are, host 0 lands at index 2 and host 13 at index 15; hosts 14
    // to 19 find no room.
    kel_sys_ipv6List_t list{.count = 2};

    for (u8 host = 0; host < 20; host++)
        os_host::net_add_address("intfm", {{0x20, host}, 64});
    EXPECT_EQ(kel_sys_intfIpv6Addr_get(&list), SYS_ERR_OK);
    EXPECT_EQ(list.count, 16u);
    EXPECT_EQ(list.addresses[1], sys_ipv6_t{});
    EXPECT_EQ(list.addresses[15], (sys_ipv6_t{0x20, 13}));
}

// VLAN 120 has port 1 as a tagged member, and port 25 as an untagged one.
class L3Traffic : public SwitchOn {
protected:
    void SetUp() override
    {
        SwitchOn::SetUp();
        link_up({1, 25});
        vlan_create({120, 130});
        vlan_join(1, SYS_VLAN_TAGGED, {120});
        vlan_join(25, SYS_VLAN_UNTAGGED, {120});
        vlan_pvid(25, 120);
        // Throws away what the setup itself sent, so that a test finds its own message at index 0.
        messages();
    }

    static std::vector<Bytes> frames_on(const char *device)
    {
        std::vector<Bytes> frames;
        for (const auto &received : os_host::net_received(device))
            frames.push_back(received.frame);
        return frames;
    }
};

RUN_ON(L3Traffic, EACH_FAMILY);

TEST_P(L3Traffic, OnlyTheManagementVlanReachesTheStack)
{
    // A forwardVid other than 0 overrides the tag: an untagged frame with 120 is delivered, while
    // one tagged 120 but forwarded in 130 is not. Tag 0 names no VLAN, so port 25 puts that frame
    // in its own VLAN 120, just as it does an untagged one.
    struct {
        u32 lport;
        std::vector<u16> tags;
        u32 forwardVid;
        bool delivered;
    } cases[] = {
        {25, {}, 0, true},  {1, {}, 0, false},  {1, {120}, 0, true},    {25, {130}, 0, false},
        {25, {0}, 0, true}, {1, {}, 120, true}, {1, {120}, 130, false},
    };

    mgmt_vlan(120);
    EXPECT_EQ(messages(TOV_MSG_MGMT_VLAN).at(0).as<u32>(), 120u);

    for (auto &[lport, tags, forwardVid, delivered] : cases) {
        receive_frame(lport, Frame{.tags = tags}, {.vid = forwardVid});

        auto received = os_host::net_received("intfm");
        // The bool counts as 0 or 1, so a delivered frame must arrive exactly once.
        ASSERT_EQ(received.size(), delivered) << lport << testing::PrintToString(tags) << forwardVid;
        for (auto &[frame, mark] : received) {
            // The stack gets the frame without its tag; the VLAN comes in the mark instead, split
            // at the hundreds: 120 as 1 and 20.
            EXPECT_EQ(frame, Bytes(Frame{}));
            EXPECT_EQ(mark.lport, lport);
            EXPECT_EQ(mark.intf_high * 100 + mark.intf_low, 120);
        }
    }
}

TEST_P(L3Traffic, StackAndHostsTalkThroughTheFrontPorts)
{
    const Bytes untagged = Frame{.payload = ipv4_payload(1)}, tagged = Frame{.tags = {120}, .payload = ipv4_payload(1)};

    ASSERT_TRUE(sim_nic_cables_set(SYS_ENABLED));
    mgmt_vlan(120);

    os_host::net_send("swp1", tagged);
    os_host::net_send("swp25", untagged);
    os_host::net_send("intfm", untagged);
    settle();
    // The stack gets one frame from each port. Each port gets one back, that of the stack, tagged
    // or not according to its membership; port 2 was not joined to VLAN 120 and gets nothing.
    EXPECT_THAT(frames_on("intfm"), ElementsAre(untagged, untagged));
    EXPECT_THAT(frames_on("swp1"), ElementsAre(tagged));
    EXPECT_THAT(frames_on("swp25"), ElementsAre(untagged));
    EXPECT_THAT(frames_on("swp2"), IsEmpty());
}

// User space can write its mapping of the record; what it writes there is not what the driver goes by.
TEST_P(L3Traffic, StackSendsInTheManagementVlanWhateverThePageSays)
{
    const Bytes untagged = Frame{.payload = ipv4_payload(1)}, tagged = Frame{.tags = {120}, .payload = ipv4_payload(1)};

    ASSERT_TRUE(sim_nic_cables_set(SYS_ENABLED));
    mgmt_vlan(120);
    // Written after the command, which sets this field itself and would wipe out an earlier value.
    record().vid = 130;

    os_host::net_send("intfm", untagged);
    settle();
    EXPECT_THAT(frames_on("swp1"), ElementsAre(tagged));
    EXPECT_THAT(frames_on("swp25"), ElementsAre(untagged));
}

TEST_P(L3Traffic, StackAndSiblingsSeeTheManagementVlanWhateverThePageSays)
{
    mgmt_vlan(120);
    record().vid = 130;

    // Both tags come in on port 1, and the one frame that arrives must bear the mark of 120, not
    // of the 130 in the page.
    for (u16 vid : {130, 120})
        receive_frame(1, Frame{.tags = {vid}});
    auto received = os_host::net_received("intfm");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].mark.intf_high * 100 + received[0].mark.intf_low, 120);

    sys_l3_intfId_t id{};
    sys_l3_intfMgmt_t mgmt{};
    EXPECT_EQ(sys_l3_str2IntfId("intfm", &id), SYS_ERR_OK);
    EXPECT_EQ(id.id, 120u);
    EXPECT_EQ(kel_l3_intfMgmt_get(&mgmt), SYS_ERR_OK);
    EXPECT_EQ(mgmt.vid, 120u);
}

TEST_P(L3Traffic, GratuitousArpAnnouncesTheAdministrativeAddress)
{
    const Bytes arp = {0, 1, 8, 0, 6, 4, 0, 1, 2, 0, 0, 0xAA, 0, 0, 192, 168, 1, 7, 0, 0, 0, 0, 0, 0, 192, 168, 1, 7};
    Frame expected{.smac = sim_board.mac, .type = 0x0806, .payload = arp};

    // Two requests that must send nothing: this one while no administrative address is set, and
    // the next one for the loopback interface although the address is there by then.
    ask(TOV_L3_INTFGRATUITOUSARP_SEND, tov_l3_ioctl_t{MGMT});
    record().admin.ipv4Address = ADDRESS;
    ask(TOV_L3_INTFGRATUITOUSARP_SEND, tov_l3_ioctl_t{{SYS_L3_INTF_LOOPBACK}});
    EXPECT_THAT(sent_frames(), IsEmpty());

    ask(TOV_L3_INTFGRATUITOUSARP_SEND, tov_l3_ioctl_t{MGMT});
    if (sim_board.family() != SIM_FAMILY_BRUNA)
        expected.tags = {1};
    EXPECT_EQ(sent_frames().at(0).frame, Bytes(expected));

    fail("drv_nic_pkt_tx", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_L3_INTFGRATUITOUSARP_SEND, tov_l3_ioctl_t{MGMT}), SYS_ERR_TIMEOUT);
}

using L3Sniffer = Switch;

TEST_F(L3Sniffer, LabelsTheFramesOfTheManagementInterface)
{
    const sys_dbg_config_t config = {SYS_ENABLED, SYS_ENABLED};
    const Bytes frames[] = {
        Frame{.type = 0x0806, .payload = {0, 1, 8, 0, 6, 4, 0, 1}},
        Frame{.type = 0x0806, .payload = {0, 1, 8, 0, 6, 4, 0}}, // ends within the opcode
        Frame{.payload = ipv4_payload(1)},
        Frame{.payload = ipv4_payload(17, 68, 67)},
        Frame{.payload = ipv4_payload(17, 67, 68)},
    };

    sys_dbg_cache_config_set(&config);
    link_up(1);
    // Each frame passes in both directions, first received and then sent, which gives the order of
    // the labels below.
    for (const Bytes &frame : frames) {
        receive_frame(1, frame);
        os_host::net_send("intfm", frame);
    }

    sys_dbg_sniffer_t sniffed;
    std::string seen;
    sys_dbg_cache_sniffer_dump(&sniffed);
    for (const sys_dbg_packet_t &packet : std::span(sniffed.packets, sniffed.count))
        seen += (packet.direction == SYS_DBG_RX ? " <" : " >") + std::string(packet.kind);
    // The cut ARP frame gets no label in either direction. The DHCP frame with 68, 67 is labelled
    // on its way out only, the one with 67, 68 on its way in only.
    EXPECT_EQ(seen, " <ARP-REQ >ARP-REQ <ICMP >ICMP >DHCP <DHCP");
}

class L3Jut : public L3Traffic {
protected:
    // Picks the interfaces that the driver made by their contents: a nonzero id, the board's MAC
    // and an MTU of 1500.
    static std::vector<u32> chip_vids()
    {
        std::vector<u32> vids;
        for (const qon_l3_intf_t &intf : sim_l3_intfs)
            if (intf.id != 0 && intf.mac == sim_board.mac && intf.mtu == 1500)
                vids.push_back(intf.vid);
        return vids;
    }
};

RUN_ON(L3Jut, std::vector<Board>{{"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

// The management VLAN command fails where the management interface stays behind; asked again, it tries once more.
TEST_P(L3Jut, ChipInterfaceFollowsTheManagementVlanOrNothingMoves)
{
    // Nine failed destroys are retried away, ten make the driver give up with the old interface
    // still in place. A failed create comes after the old interface is gone, so the old one is
    // made again: one failure leaves 120 in the chip, but two hit that second create as well and
    // leave none.
    struct {
        const char *function;
        qon_err_t code;
        u32 failures;
        u32 wanted;
        sys_err_t result;
        u32 vid;
        std::vector<u32> inChip;
    } steps[] = {
        {"qon_l3_intf_destroy", QON_ERR_ENTRY_IN_USE, 9, 120, SYS_ERR_OK, 120, {120}},
        {"qon_l3_intf_destroy", QON_ERR_ENTRY_IN_USE, 10, 130, sys_err_t(QON_ERR_ENTRY_IN_USE), 120, {120}},
        {"qon_l3_intf_create", QON_ERR_TIMEOUT, 1, 1, SYS_ERR_TIMEOUT, 120, {120}},
        {"qon_l3_intf_create", QON_ERR_TIMEOUT, 2, 130, SYS_ERR_TIMEOUT, 120, {}},
        {"qon_l3_intf_destroy", QON_ERR_ENTRY_IN_USE, 0, 1, SYS_ERR_OK, 1, {1}}, // the old one is gone already
    };

    EXPECT_THAT(chip_vids(), ElementsAre(1));
    for (auto &[function, code, failures, wanted, result, vid, inChip] : steps) {
        SCOPED_TRACE(function + std::to_string(failures));
        fail(function, {.code = code, .times = failures});

        EXPECT_EQ(command(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = wanted}), result);
        // The VLAN asked for is kept even when the command fails, while the record and the message
        // follow the chip interface.
        EXPECT_EQ(ask(TOV_VLAN_MGMTVID_GET, tov_vlan_ioctl_t{}).value, wanted);
        EXPECT_EQ(record().vid, vid);
        EXPECT_EQ(chip_vids(), inChip);
        EXPECT_EQ(messages(TOV_MSG_MGMT_VLAN).size(), vid == wanted);
    }

    unload();
    EXPECT_THAT(chip_vids(), IsEmpty());
}

TEST_P(L3Jut, ChipInterfaceIsMovedFromWhereTheDriverPutItWhateverThePageSays)
{
    struct {
        u32 written; // into the page by user space, before the change
        u32 wanted;
    } steps[] = {{120, 120}, {7, 130}, {130, 1}};

    // The true places before the steps are 1, 120 and 130. In the first step the page already
    // names the target, which must not make the driver think there is nothing to move; in the
    // second it names a VLAN without an interface.
    for (auto [written, wanted] : steps) {
        SCOPED_TRACE(wanted);
        record().vid = written;

        mgmt_vlan(wanted);
        EXPECT_THAT(chip_vids(), ElementsAre(wanted));
        EXPECT_EQ(record().vid, wanted);
        EXPECT_EQ(messages(TOV_MSG_MGMT_VLAN).size(), 1u);
    }

    record().vid = 5;
    unload();
    EXPECT_THAT(chip_vids(), IsEmpty());
}

} // namespace
