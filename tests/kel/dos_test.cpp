/*
 * Drives the denial-of-service protection through its ioctl commands and compares the outcome with
 * the simulated chip, the proc text and the system log. The first half covers checks that the chip
 * makes itself, switched by type or by port, where a trunk's setting has to reach its members and
 * follow them as they change. The second half floods the switch with SYNs, which netfilter hooks
 * count for a port or its trunk; one-second windows end attacks and blocks, and a reserved ACL
 * rule drops the SYNs of blocked ports.
 */
#include <tov/dos.h>

#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/sys/kel_sys.h"
#include "sim/chip/sec.h"
#include "sim/chip/trap.h"
#include "tests/support/acl.h"
#include "tests/support/log.h"
#include "tests/support/port.h"
#include "tests/support/tcp.h"
#include "tests/support/trunk.h"

using testing::Contains;
using testing::ElementsAre;
using testing::SizeIs;

namespace {

sys_err_t set(tov_cmd_t cmd, u32 value)
{
    return command(cmd, tov_dos_ioctl_t{.value = value});
}

// ---- The chip's checks

class Dos : public SwitchOn {};

RUN_ON(Dos, EACH_FAMILY);

TEST_P(Dos, EachTypeSwitchesItsOwnCheck)
{
    // The index is the type that the command takes. Type 12 is accepted but shows no "Drop" in the
    // proc text, so its place holds a null pointer.
    const char *names[] = {
        "syn-fin",        "syn-rst", "xma",         "null-scan",     "sport-less1024", "tcp-frag-off-min",
        "icmp-frag-pkts", "pod",     "tcp-blat",    "udp-blat",      "land",           "da-eq-sa",
        nullptr,          "smurf",   "tcp-hdr-min", "ipv4-ping-max", "ipv6-ping-max",  "ipv6-min-frag"};

    for (u32 type = 0; type < std::size(names); type++) {
        ask(TOV_DOS_TYPEENABLE_SET, tov_dos_ioctl_t{.check = {type, SYS_ENABLED}});

        const std::string text = proc("dos");
        EXPECT_EQ(occurrences(text, "Drop"), names[type] ? 1u : 0u) << type;
        if (names[type]) {
            EXPECT_THAT(text, HasSubstr(std::string(" ") + names[type] + ": Drop\n"));
        }
        // The next round expects a single "Drop" in the whole text, which holds only if the value
        // 2 leaves this check off again.
        ask(TOV_DOS_TYPEENABLE_SET, tov_dos_ioctl_t{.check = {type, 2}});
    }
    // 18 is the first type past the table, whose last index is 17.
    EXPECT_EQ(command(TOV_DOS_TYPEENABLE_SET, tov_dos_ioctl_t{.check = {18, SYS_ENABLED}}), SYS_ERR_INPUT);
}

TEST_P(Dos, LengthsReachTheChipUpToTheirLimits)
{
    struct {
        tov_cmd_t cmd;
        u32 largest;
        sys_err_t beyond;
        const char *line;
    } cases[] = {
        {TOV_DOS_MAXPINGLEN_SET, 65535, SYS_ERR_OUT_OF_RANGE, "\nmaxPingLen     : 65535\n"},
        {TOV_DOS_MINIPV6FRAGLEN_SET, 65535, SYS_ERR_INPUT, "\nminIPv6FragLen : 65535\n"},
        {TOV_DOS_SMURFNETMASKLEN_SET, 32, SYS_ERR_INPUT, "\nsmurfNetmaskLen: 32\n"},
        {TOV_DOS_MINTCPHDRLEN_SET, 31, SYS_ERR_INPUT, "\nminTCPHdrLen   : 31\n"},
    };

    for (auto [cmd, largest, beyond, line] : cases) {
        EXPECT_EQ(set(cmd, largest), SYS_ERR_OK);
        // The line read next still shows the largest value, so a refused length has not replaced
        // the one before it.
        EXPECT_EQ(set(cmd, largest + 1), beyond);
        EXPECT_THAT(proc("dos"), HasSubstr(line));
    }

    // A value that cannot be read does not cut the dump short: the failed action prints as Forward
    // and the failed length as 0.
    fail("qon_sec_attackPreventAction_get");
    fail("qon_sec_maxPingLen_get");
    EXPECT_THAT(proc("dos"), testing::AllOf(testing::StartsWith("Chip Value:\n\t             land: Forward\n"),
                                            HasSubstr("\nmaxPingLen     : 0\n")));
}

TEST_P(Dos, PortChecksReachEveryMemberOfATrunk)
{
    const auto enable = [](u32 lport, u32 type, u32 value = SYS_ENABLED) {
        return command(TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {lport, value, type}});
    };
    sys_physic_portmask_t checked{}, arpChecked{};

    static_trunk(0, {1, 2});
    EXPECT_EQ(enable(trunk(0), KEL_DOS_PORT_GRATUITOUS_ARP), SYS_ERR_OK);
    EXPECT_EQ(enable(3, KEL_DOS_PORT_ALL), SYS_ERR_OK);
    EXPECT_EQ(enable(1, KEL_DOS_PORT_ALL), SYS_ERR_TRUNK_MEMBER_SKIP);
    // This type is accepted for a port but switches neither of the two checks read below, so port
    // 4 is in neither mask.
    EXPECT_EQ(enable(4, KEL_DOS_POD), SYS_ERR_OK);
    EXPECT_EQ(enable(4, KEL_DOS_PORT_ALL, 2), SYS_ERR_INPUT);
    EXPECT_EQ(enable(LOGIC_PORTS, KEL_DOS_PORT_ALL), SYS_ERR_PORT_ID);

    for (u32 port : sim_board.frontPorts) {
        checked.set(port, sim_sec.portEnable.at(port));
        // Where the gratuitous ARP check lives depends on the chip: in the trap unit's action for
        // the port on some boards, in the security unit's port checks on the others.
        arpChecked.set(port, sim_board.is_jut() ? sim_trap.portMgmtAction.at(port, 5) == QON_TRAP_MGMT_ACTION_DROP
                                                : sim_sec.portCheck.at(port, 18));
    }
    // Port 3 alone was given the checks of every kind. Ports 1 and 2 got only the ARP check,
    // through their trunk, and the refused command for member 1 added nothing.
    EXPECT_EQ(checked, chip_ports({3}));
    EXPECT_EQ(arpChecked, chip_ports({1, 2}));
}

void port_enable(u32 lport, u32 type, u32 value)
{
    EXPECT_EQ(command(TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {lport, value, type}}), SYS_ERR_OK);
}

// Whether the chip has a port's checks of every kind, and of gratuitous ARP, switched on.
std::pair<bool, bool> checks(u32 lport)
{
    const u32 port = chip_port(lport);
    const bool arp = sim_board.is_jut() ? sim_trap.portMgmtAction.at(port, 5) == QON_TRAP_MGMT_ACTION_DROP
                                        : sim_sec.portCheck.at(port, 18) != 0;
    return std::pair{sim_sec.portEnable.at(port) == SYS_ENABLED, arp};
}

// A port that joins a trunk checks as the trunk does; one that leaves goes back to what it asked for itself, and where
// it never asked, to the unchecked port that the start made it.
TEST_P(Dos, PortChecksFollowTrunkMembers)
{
    // Ports 1, 3 and 6 now have a setting of their own, while 2 and 5 have never been given one.
    for (u32 lport : {1, 3, 6})
        port_enable(lport, KEL_DOS_PORT_ALL, SYS_DISABLED);
    static_trunk(0, {1, 2});
    lacp_trunk(1, {5});
    for (u32 lport : {trunk(0), trunk(1)})
        for (u32 type : {KEL_DOS_PORT_ALL, KEL_DOS_PORT_GRATUITOUS_ARP})
            port_enable(lport, type, SYS_ENABLED);

    // Port 1 leaves and 3 joins trunk 0, and 6 joins trunk 1. The trunks get no new command, so
    // the checks can only have moved with the members.
    static_trunk(0, {2, 3});
    lacp_trunk(1, {5, 6});
    struct {
        u32 lport;
        std::pair<bool, bool> checks;
    } cases[] = {{1, {false, false}}, {2, {true, true}}, {3, {true, true}}, {5, {true, true}}, {6, {true, true}}};
    for (auto [lport, expected] : cases)
        EXPECT_EQ(checks(lport), expected) << lport;

    lacp_trunk(1, {5});
    // Port 6 had asked for the checks of every kind to be off, but never for anything about ARP,
    // so this covers both ways back.
    EXPECT_EQ(checks(6), std::pair(false, false));
}

class DosMember : public SwitchOn {};

RUN_ON(DosMember, std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

// A member is checked through its trunk alone. A check given to it is refused and kept nowhere: in a trunk given none
// it keeps what it was given before it joined, and has that once it has left by any way.
TEST_P(DosMember, CheckGivenToAMemberIsRefusedAndItLeavesWithItsOwn)
{
    // Each round takes another way of forming and leaving a trunk, and gives port 3 its checks
    // anew first.
    for (const auto &[way, form, leave] : TRUNK_LEAVES) {
        SCOPED_TRACE(way);
        for (u32 type : {KEL_DOS_PORT_ALL, KEL_DOS_PORT_GRATUITOUS_ARP})
            port_enable(3, type, SYS_ENABLED);

        form(0, {3, 4});
        for (u32 type : {KEL_DOS_PORT_ALL, KEL_DOS_PORT_GRATUITOUS_ARP})
            EXPECT_EQ(command(TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {3, SYS_DISABLED, type}}),
                      SYS_ERR_TRUNK_MEMBER_SKIP)
                << type;
        // The trunk has no checks of its own here, so true can only be what port 3 was given
        // before it joined.
        EXPECT_EQ(checks(3), std::pair(true, true));

        leave(0, {3, 4});
        EXPECT_EQ(checks(3), std::pair(true, true));
    }
}

// A check that the chip refuses for one member holds back neither that member's other check nor the other members.
TEST_P(Dos, RefusedCheckOfOneMemberLeavesTheOtherChecksFollowing)
{
    const struct {
        const char *step;
        sys_logic_portmask_t members;
        u32 refusedCall; // of the checks of every kind, which go to the ports in ascending order
        // Each pair is {every kind, gratuitous ARP}. In the first step call 1 is for port 3, as
        // member 1 needs no new write, so 3 gets only the ARP check. In the second, call 2 is for
        // port 4, which keeps its first check while its ARP check goes off.
        std::pair<bool, bool> three, four;
    } steps[] = {
        {"3 and 4 join, 3 refused", ports({1, 3, 4}), 1, {false, true}, {true, true}},
        {"3 and 4 leave, 4 refused", ports({1}), 2, {false, false}, {true, false}},
    };

    static_trunk(0, {1});
    for (u32 type : {KEL_DOS_PORT_ALL, KEL_DOS_PORT_GRATUITOUS_ARP}) {
        port_enable(trunk(0), type, SYS_ENABLED);
        // The ports' own settings are the opposite of the trunk's, so both joining and leaving
        // have to write to the chip.
        for (u32 lport : {3, 4})
            port_enable(lport, type, SYS_DISABLED);
    }

    for (const auto &[step, members, refusedCall, three, four] : steps) {
        SCOPED_TRACE(step);
        fail("qon_sec_portAttackPreventEnable_set", {.on_call = refusedCall});
        EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 0, members), SYS_ERR_OK);
        EXPECT_EQ(checks(3), three);
        EXPECT_EQ(checks(4), four);
    }
}

// ---- TCP SYN floods

constexpr u32 PORT = 5;
// A fixed clock lets the tests compare the log time in records and in the proc text exactly.
constexpr u32 NOW = 1700000000;
constexpr char THREAD[] = "Tcp Syn Chk Thread";

class TcpSyn : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        system_ready();
        os_host::set_time_of_day(NOW);
    }

    // The test then runs in the middle of the windows.
    static void protect(u32 action)
    {
        // A failed ASSERT_EQ returns from this helper only, not from the test that called it.
        ASSERT_EQ(set(TOV_DOS_TCPSYNACTION_SET, action), SYS_ERR_OK);
        advance(500ms);
    }

    static kel_dos_tcpSynPortStatus_t record(u32 lport)
    {
        return ask(TOV_DOS_TCPSYNPORTSTATUS_GET, tov_dos_ioctl_t{}).status[lport];
    }

    static u32 status(u32 lport) { return record(lport).status; }

    // The front ports on which the chip drops a SYN to the switch.
    static sys_logic_portmask_t blocked()
    {
        // An IPv4 frame carrying TCP (protocol 6), to which the switch's own MAC address is added
        // below.
        sim_acl_frame_t frame{.ethertype = 0x0800, .ipProto = 6, .l4Dport = 80, .tcpFlags = TCP_SYN, .mgmtVlan = true};
        sys_logic_portmask_t lports{};

        EXPECT_EQ(kel_sys_macAddr_get(0, &frame.dmac), SYS_ERR_OK);
        for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++) {
            frame.port = chip_port(lport);
            const auto hit = acl_hit(frame);
            // A hit on another rule, or on this rule without the drop action, does not count as
            // blocked. The test of hit comes first because a frame may match nothing.
            lports.set(lport, hit && hit->key == kel_acl_rsv_entryKey_ret(ACL_RSV_DOS_TCP_SYN) &&
                                  hit->action.has(KEL_ACL_ACTION_DROP));
        }
        return lports;
    }
};

class TcpSynOn : public TcpSyn, public testing::WithParamInterface<Board> {
protected:
    Board board() const override { return GetParam(); }
};

RUN_ON(TcpSynOn, EACH_FAMILY);

TEST_P(TcpSynOn, FloodOnTwoMembersBlocksTheTrunkUntilItHasRecovered)
{
    static_trunk(0, {1, 2});
    protect(KEL_DOS_TCPSYN_BLOCK);

    // Counting a SYN must not allocate memory: the number of allocations is the same after 59
    // packets.
    const u32 allocations = calls("osapi_malloc_track");
    send_syns(1, 30, OS_NF_IPV4);
    // 30 + 29 = 59 SYNs, counted together over both members and both IP versions, stay one below
    // the limit. The next 20 bring the count to 79 and the block is recorded at once, before the
    // window ends.
    send_syns(2, 29, OS_NF_IPV6);
    EXPECT_EQ(calls("osapi_malloc_track"), allocations);
    EXPECT_EQ(status(trunk(0)), KEL_DOS_TCPSYN_NORMAL);
    send_syns(2, 20, OS_NF_IPV6);
    EXPECT_THAT(record(trunk(0)), testing::FieldsAre(NOW, KEL_DOS_TCPSYN_BLOCKED, KEL_DOS_TCPSYN_BLOCK));
    EXPECT_THAT(system_log("%DOS"),
                ElementsAre(testing::EndsWith("A TCP SYN Attack was identified on Port-Channel1"),
                            testing::EndsWith("local system is automatically blocked for 60 second.")));
    EXPECT_THAT(proc("dos"), testing::AllOf(HasSubstr("\nBlockPM 10000000 0\n"),
                                            HasSubstr("1\n  lastLogTime     : 1700000000\n  PktCnt          : 79\n"
                                                      "  RecovTimer      : 60\n  SynPortStatus   : Blocked\n\n")));

    advance(1s);
    EXPECT_EQ(blocked(), ports({1, 2}));
    // The block belongs to the trunk, so a change of members moves the rule with it, without
    // waiting for a window.
    static_trunk(0, {2, 3});
    EXPECT_EQ(blocked(), ports({2, 3}));

    // The recovery time is 60 seconds: 1 + 58 = 59 have passed and the ports are still blocked,
    // and the next second frees them.
    advance(58s);
    EXPECT_EQ(blocked(), ports({2, 3}));
    advance(1s);
    EXPECT_EQ(blocked(), ports({}));
    EXPECT_EQ(status(trunk(0)), KEL_DOS_TCPSYN_NORMAL);
}

// Without a recovery time nothing else would write the rule again, and the port that left would stay blocked.
TEST_P(TcpSynOn, RuleThatTheChipRefusedAsTheMembersChangedIsWrittenInTheNextWindow)
{
    set(TOV_DOS_TCPSYNRECOVERYTIME_SET, 0);
    static_trunk(0, {1, 2});
    protect(KEL_DOS_TCPSYN_BLOCK);
    send_syns(1, 60);
    advance(1s);
    EXPECT_EQ(blocked(), ports({1, 2}));

    // The fault has to last through the whole change of members, so that no repeated write within
    // it succeeds.
    fail("qon_acl_ruleEntryField_write", {.times = SIM_FOREVER});
    static_trunk(0, {2, 3});
    sim_faults_clear();
    // The refused write left the old rule as it was: port 1 is still blocked and port 3 is not.
    EXPECT_EQ(blocked(), ports({1, 2}));
    advance(1s);
    EXPECT_EQ(blocked(), ports({2, 3}));
    EXPECT_EQ(status(trunk(0)), KEL_DOS_TCPSYN_BLOCKED);
}

TEST_F(TcpSyn, OnlyWholeSynHeadersFromAPortCount)
{
    // Both helpers take the packet by value, so v4 and v6 stay intact for the other cases. In an
    // IPv4 header byte 9 is the protocol, where 17 is UDP, and byte 7 is the low part of the
    // fragment offset.
    const auto changed = [](Bytes packet, size_t at, u8 value) { return packet[at] = value, packet; };
    const auto cut = [](Bytes packet) { return packet.pop_back(), packet; };
    const Bytes v4 = tcp_packet(OS_NF_IPV4, TCP_SYN), v6 = tcp_packet(OS_NF_IPV6, TCP_SYN);
    struct {
        const char *what;
        os_nf_family family;
        Bytes packet;
        bool counts;
        i8 lport = PORT;
    } cases[] = {
        {"SYN-ACK", OS_NF_IPV4, tcp_packet(OS_NF_IPV4, TCP_SYN | TCP_ACK), true},
        {"behind options", OS_NF_IPV4, tcp_packet(OS_NF_IPV4, TCP_SYN, 8), true},
        {"behind an extension header", OS_NF_IPV6, tcp_packet(OS_NF_IPV6, TCP_SYN, 16), true},
        {"ACK", OS_NF_IPV6, tcp_packet(OS_NF_IPV6, TCP_ACK), false},
        {"UDP", OS_NF_IPV4, changed(v4, 9, 17), false},
        {"later fragment", OS_NF_IPV4, changed(v4, 7, 1), false},
        {"short", OS_NF_IPV6, cut(v6), false},
        {"from the switch itself", OS_NF_IPV4, v4, false, -1},
        {"from no port", OS_NF_IPV4, v4, false, 127},
    };

    set(TOV_DOS_TCPSYNTHRESHOLD_SET, 0x10001);
    // One counted SYN is already an attack here, as the threshold 0x10001 takes effect as its low
    // 16 bits, 1.
    protect(KEL_DOS_TCPSYN_LOG);
    for (auto &[what, family, packet, counts, lport] : cases) {
        // The hook only watches: it accepts the packet whether it counts or not.
        EXPECT_EQ(os_host::deliver(family, packet, {.lport = lport}), OS_NF_ACCEPT) << what;
        EXPECT_EQ(occurrences(proc("dos"), "PktCnt          : 1\n"), counts) << what;
        EXPECT_EQ(status(PORT), counts ? KEL_DOS_TCPSYN_ATTACKED : KEL_DOS_TCPSYN_NORMAL) << what;
        // Two seconds include a whole window without SYNs, so the next case starts from a normal
        // port and a count of zero.
        advance(2s);
    }
}

TEST_F(TcpSyn, LastingAttackIsReportedOnceIn61SecondsAndEndsWithAQuietWindow)
{
    protect(KEL_DOS_TCPSYN_LOG);

    for (u32 second = 0; second <= 61; second++) {
        send_syns(PORT, 60);
        // Reading the log takes its lines away, so each round sees only its own. The comparison
        // gives a size of 1 at seconds 0 and 61, and 0 at those between.
        EXPECT_THAT(system_log("%DOS"), SizeIs(second % 61 == 0)) << second;
        advance(1s);
    }
    EXPECT_EQ(status(PORT), KEL_DOS_TCPSYN_ATTACKED);
    EXPECT_EQ(blocked(), ports({}));

    // 59 SYNs are one too few to keep the attack going, so a window need not be empty to count as
    // quiet.
    send_syns(PORT, 59);
    advance(1s);
    EXPECT_EQ(status(PORT), KEL_DOS_TCPSYN_NORMAL);
}

TEST_F(TcpSyn, LinkDownEndsAnAttackButNotABlock)
{
    for (auto [action, after] :
         {std::pair{KEL_DOS_TCPSYN_LOG, KEL_DOS_TCPSYN_NORMAL}, {KEL_DOS_TCPSYN_BLOCK, KEL_DOS_TCPSYN_BLOCKED}}) {
        protect(action);
        link_up(PORT);
        send_syns(PORT, 60);
        link_down(PORT);
        // No time passes after the link goes down, so the change of status is not the work of a
        // window's end.
        EXPECT_EQ(status(PORT), after);
    }
}

TEST_F(TcpSyn, FloodRestartsTheRecoveryAndARefusedUnblockIsRepeated)
{
    set(TOV_DOS_TCPSYNRECOVERYTIME_SET, 3);
    protect(KEL_DOS_TCPSYN_BLOCK);
    // The floods are 2 seconds apart and the check comes 4 seconds after the first. Its recovery
    // of 3 seconds would be over by then had the second flood not started it again.
    for (int i = 0; i < 2; i++) {
        send_syns(PORT, 60);
        advance(2s);
    }
    EXPECT_EQ(status(PORT), KEL_DOS_TCPSYN_BLOCKED);

    fail("qon_acl_ruleEntryField_write", {.times = SIM_FOREVER});
    // This second completes the recovery of the second flood, but the chip refuses the write, so
    // the port stays blocked until the next window tries again.
    advance(1s);
    sim_faults_clear();
    EXPECT_EQ(blocked(), ports({PORT}));
    advance(1s);
    EXPECT_EQ(blocked(), ports({}));
}

TEST_F(TcpSyn, AnotherActionLiftsTheBlocks)
{
    for (u32 action : {1, 7, 0}) {
        protect(KEL_DOS_TCPSYN_BLOCK);
        EXPECT_EQ(blocked(), ports({}));
        send_syns(PORT, 60);
        advance(1s);
        // Setting the same action once more keeps the block, unlike the change to another action
        // below.
        protect(KEL_DOS_TCPSYN_BLOCK);
        EXPECT_EQ(blocked(), ports({PORT}));
        EXPECT_THAT(system_log("%DOS"), SizeIs(2));

        protect(action);
        EXPECT_EQ(blocked(), ports({}));
        EXPECT_EQ(status(PORT), KEL_DOS_TCPSYN_NORMAL);
    }
    // The last action was 0, after which the thread is gone and a flood no longer changes the
    // status.
    EXPECT_THAT(os_host::thread_names(), Not(Contains(THREAD)));
    send_syns(PORT, 60);
    EXPECT_EQ(status(PORT), KEL_DOS_TCPSYN_NORMAL);
}

TEST_F(TcpSyn, ProtectionStaysOffWithoutItsThreadOrAHook)
{
    const size_t hooks = os_host::hook_count();

    fail("osapi_thread_create_track");
    EXPECT_EQ(set(TOV_DOS_TCPSYNACTION_SET, KEL_DOS_TCPSYN_LOG), SYS_ERR_FAILED);
    os_host::refuse_hooks(OS_NF_IPV6);
    EXPECT_EQ(set(TOV_DOS_TCPSYNACTION_SET, KEL_DOS_TCPSYN_LOG), SYS_ERR_FAILED);
    // Whatever the two failed attempts had set up is gone again, so the later attempt starts
    // afresh and adds exactly two hooks.
    EXPECT_EQ(os_host::hook_count(), hooks);
    EXPECT_THAT(os_host::thread_names(), Not(Contains(THREAD)));

    os_host::refuse_hooks({});
    protect(KEL_DOS_TCPSYN_LOG);
    EXPECT_EQ(os_host::hook_count(), hooks + 2);
}

} // namespace
