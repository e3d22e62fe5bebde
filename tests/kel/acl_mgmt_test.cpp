/*
 * Sends management ACL commands to the switch, delivers hand-built packets to its IP hook, and
 * checks the stored lists, result codes, verdicts and log lines. ace builds on named to fill a
 * command argument, which ask or command then sends. enforce turns a set of ACEs into a fresh list
 * and makes it the active class, after which gets_in tells whether a Packet is accepted. Order
 * counts: a list has to exist before its ACEs are added, and has to be filled before it becomes
 * active, because an active list refuses changes.
 */
#include <tov/acl_mgmt.h>
#include <tov/l3.h>

#include "plat/kel/acl/mgmt/kel_acl_mgmt.h"
#include "tests/support/library.h"
#include "tests/support/log.h"
#include "tests/support/packet.h"
#include "tests/support/trunk.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using Match = kel_acl_mgmt_match_t;

constexpr u8 TCP = 6, UDP = 17;
constexpr u32 PERMIT = KEL_ACL_MGMT_PERMIT, DENY = KEL_ACL_MGMT_DENY;
constexpr sys_ipv4_t HOST = 0x0A010203;
constexpr sys_ipv6_t HOST6 = {0x20, 0x01, 0x0D, 0xB8, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09};

// ---- Commands

// Fills the name fields without a terminator, if the name is that long.
tov_acl_mgmt_ioctl_t named(const std::string &name, tov_acl_mgmt_ioctl_t argument = {})
{
    // copy adds no terminator of its own. A shorter name is ended by the zeros already in the
    // argument, so callers leave both name fields unset.
    name.copy(argument.name, sizeof(argument.name));
    name.copy(argument.className, sizeof(argument.className));
    return argument;
}

// Sequence 0 asks for the number after the highest one in the list, and an empty match sets no
// condition at all.
tov_acl_mgmt_ioctl_t ace(const std::string &list, u32 sequence, const Match &match = {}, u32 action = PERMIT)
{
    return named(list, {.ace = {action, sequence, match}});
}

std::vector<std::string> list_names()
{
    std::vector<std::string> names(ask(TOV_ACL_MGMT_LIST_NUM_GET, named("")).listCount);

    // The name sent in is longer than some of the stored ones. A reply that did not end "beta"
    // properly would come back as "betae name" and fail the comparison.
    for (u32 index = 0; index < names.size(); index++)
        names[index] = ask(TOV_ACL_MGMT_NAME_GET, named("stale name", {.listIndex = index})).name;
    return names;
}

// A list that does not exist counts 0 ACEs, so the result is empty and the loop never asks for an
// ACE.
std::vector<u32> sequences(const std::string &list)
{
    std::vector<u32> found(ask(TOV_ACL_MGMT_LIST_ACENUM_GET, named(list)).aceCount);

    for (u32 index = 0; index < found.size(); index++)
        found[index] = ask(TOV_ACL_MGMT_ACE_GET, named(list, {.aceIndex = index})).ace.sequence;
    return found;
}

u32 all_aces()
{
    return ask(TOV_ACL_MGMT_ALL_ACENUM_GET, named("")).aceCount;
}

// Makes a new list of the ACEs the active class.
void enforce(const std::vector<std::pair<u32, Match>> &aces)
{
    // The counter gives each call a new name. The previous list is still the active class at that
    // point and would refuse new ACEs, so it can't be filled again.
    static u32 lists;
    const std::string name = "list" + std::to_string(lists++);

    ask(TOV_ACL_MGMT_LIST_ADD, named(name));
    // With sequence 0 the ACEs are numbered 1, 2 and so on, which keeps them in the order of the
    // argument.
    for (const auto &[action, match] : aces)
        ask(TOV_ACL_MGMT_ACE_ADD, ace(name, 0, match, action));
    // Comes last, since an active list takes no more ACEs. It also replaces the list that was
    // active before.
    ask(TOV_ACL_MGMT_CLASS_ADD, named(name));
}

// ---- Packets

struct Packet {
    // The defaults describe a TCP packet from HOST to port 80 that came in on logical port 4, so a
    // test case names only what it changes. Only the source address of the chosen family is used.
    bool ipv6 = false;
    u8 protocol = TCP;
    u16 port = 80;
    sys_ipv4_t sip = HOST;
    sys_ipv6_t sip6 = HOST6;
    os_packet_mark mark = {.lport = 4};
    Bytes between;    // IPv4 options or IPv6 extension headers
    u16 fragment = 0; // IPv4: the flags and the offset
    // The destination port ends at octet 4 of the transport header, so a size below 4 cuts it off.
    size_t transportSize = 8;

    // Fills in only the header fields that the tests vary. Lengths, checksums and destination
    // addresses stay zero.
    Bytes bytes() const
    {
        Bytes all(ipv6 ? 40 : 20);
        Bytes transport = {0xC0, 0x01, u8(port >> 8), u8(port)};

        if (ipv6) {
            all[0] = 0x60;
            all[6] = protocol;
            std::ranges::copy(sip6.octet, &all[8]);
        } else {
            // The low four bits count the header in 32-bit words: 5 without options, and 8 octets
            // of options make it 0x47, a header of 28 octets. The size of the options has to be a
            // multiple of 4 and at most 40, or the count would be wrong or run into the version.
            all[0] = u8(0x45 + between.size() / 4);
            all[6] = u8(fragment >> 8);
            all[7] = u8(fragment);
            all[9] = protocol;
            // Network byte order: HOST becomes 10, 1, 2, 3 in octets 12 to 15.
            for (u32 i = 0; i < 4; i++)
                all[12 + i] = u8(sip >> (24 - 8 * i));
        }
        // Cuts the header or pads it with zeros. A size of 3 leaves the source port and just the
        // high octet of the destination port.
        transport.resize(transportSize);
        std::ranges::copy(between, std::back_inserter(all));
        std::ranges::copy(transport, std::back_inserter(all));
        return all;
    }
};

// Without a MAC the packet is delivered with an empty span, and the log then shows the source MAC
// as all zeros.
bool gets_in(const Packet &packet, std::span<const u8> mac = {})
{
    return os_host::deliver(packet.ipv6 ? OS_NF_IPV6 : OS_NF_IPV4, packet.bytes(), packet.mark, mac) == OS_NF_ACCEPT;
}

// Builds a match on HOST6 with one bit flipped, counting bits from the top of octet 0. A prefix of
// 43 covers bits 0 to 42: from6(43, 42) turns octet 5 from 0xCD into 0xED and must not match,
// while a flip of bit 43 lies outside the prefix. With 128 or more nothing is flipped.
Match from6(u32 prefix, u32 differentBit)
{
    Match match{.byIpv6 = 1, .sip6 = HOST6, .sip6Prefix = prefix};

    if (differentBit < 128)
        match.sip6.octet[differentBit / 8] ^= 0x80 >> differentBit % 8;
    return match;
}

class MgmtAcl : public Switch {};

TEST_F(MgmtAcl, ListsStandInNameOrderAndAcesInSequenceOrder)
{
    // 32 characters is the longest name accepted; 33 are refused further down.
    const std::string longest(32, 'z');
    // Gives the fields values of their own, so that one lost or swapped between add and get shows
    // in the comparison.
    const Match match{1, 2, 3, 4, HOST, 0xFF00, HOST6, 64, ports({2, 95}), 77, KEL_ACL_MGMT_SERVICE_SSH};

    for (std::string name : {"gamma", "\xE4", "alpha", longest.c_str(), "beta"})
        ask(TOV_ACL_MGMT_LIST_ADD, named(name));
    // "\xE4" comes after the z's, so names compare as unsigned bytes. As a signed char it would be
    // negative and come first.
    EXPECT_THAT(list_names(), ElementsAre("alpha", "beta", "gamma", longest, "\xE4"));

    // Each ACE gets its own intf because a list refuses a second ACE with the same action and
    // match. The sequences become 1, 2, 9 and 10: a 0 continues after the highest, not in the
    // first gap.
    for (u32 intf = 0; u32 sequence : {0, 0, 9, 0})
        ask(TOV_ACL_MGMT_ACE_ADD, ace("beta", sequence, {.intf = intf++}));
    ask(TOV_ACL_MGMT_ACE_ADD, named("beta", {.ace = {DENY, 5, match, {7, 7, 7}}}));
    // The same ACE may stand in another list, since duplicates count only within one.
    ask(TOV_ACL_MGMT_ACE_ADD, ace("gamma", 5, match, DENY));
    EXPECT_THAT(sequences("beta"), ElementsAre(1, 2, 5, 9, 10));

    // Index 2 of 1, 2, 5, 9, 10 is the ACE with sequence 5. The reserved octets come back as this
    // call sent them, not as the 7s given to the add.
    kel_acl_mgmt_ace_t read = ask(TOV_ACL_MGMT_ACE_GET, named("beta", {.ace = {.reserved = {1}}, .aceIndex = 2})).ace;
    EXPECT_TRUE(read.action == DENY && read.match == match);
    EXPECT_THAT(read.reserved, ElementsAre(1, 0, 0));
    // Index 5 is one past the last ACE, and the sequence sent in comes back untouched.
    EXPECT_EQ(ask(TOV_ACL_MGMT_ACE_GET, named("beta", {.ace = {.sequence = 99}, .aceIndex = 5})).ace.sequence, 99u);

    // A delete goes by sequence alone: the match sent here is empty, although the ACE with
    // sequence 9 was stored with intf 2.
    for (u32 sequence : {1, 9})
        ask(TOV_ACL_MGMT_ACE_DEL, ace("beta", sequence));
    EXPECT_THAT(sequences("beta"), ElementsAre(2, 5, 10));

    for (const char *name : {"beta", "alpha"})
        ask(TOV_ACL_MGMT_LIST_DEL, named(name));
    EXPECT_THAT(list_names(), ElementsAre("gamma", longest, "\xE4"));
    EXPECT_THAT(sequences("beta"), IsEmpty());
    // The ACEs of beta went with their list, which leaves the one in gamma.
    EXPECT_EQ(all_aces(), 1u);
}

TEST_F(MgmtAcl, EachRefusalHasItsCode)
{
    const Match other{.intf = 1};
    // The steps build on each other, so their order matters. The first two run while there is no
    // list at all and get other codes than the same commands get later for the absent list b.
    // Sequence 0 is refused behind 65535, where no number is left. List a can't be changed or
    // deleted while it is the active class, and the last delete succeeds only because b has taken
    // its place.
    struct {
        tov_cmd_t cmd;
        tov_acl_mgmt_ioctl_t argument;
        sys_err_t result;
    } steps[] = {
        {TOV_ACL_MGMT_LIST_DEL, named("a"), SYS_ERR_MGMT_ACL_NO_SUCH_LIST},
        {TOV_ACL_MGMT_ACE_DEL, ace("a", 1), SYS_ERR_MGMT_ACE_NOT_FOUND},
        {TOV_ACL_MGMT_CLASS_GET, {}, SYS_ERR_MGMT_ACL_NO_CLASS},
        {TOV_ACL_MGMT_LIST_ADD, named("a"), SYS_ERR_OK},
        {TOV_ACL_MGMT_LIST_ADD, named("a"), 661},
        {TOV_ACL_MGMT_NAME_GET, {.listIndex = 1}, SYS_ERR_MGMT_ACL_NOT_FOUND},

        {TOV_ACL_MGMT_ACE_ADD, ace("a", 65535), SYS_ERR_OK},
        {TOV_ACL_MGMT_ACE_ADD, ace("a", 65535, other), SYS_ERR_MGMT_ACE_EXISTS},
        {TOV_ACL_MGMT_ACE_ADD, ace("a", 7), SYS_ERR_MGMT_ACE_EXISTS},
        {TOV_ACL_MGMT_ACE_ADD, ace("a", 7, {}, DENY), SYS_ERR_OK},
        {TOV_ACL_MGMT_ACE_ADD, ace("a", 0, other), SYS_ERR_MGMT_ACE_SEQUENCE},
        {TOV_ACL_MGMT_ACE_ADD, ace("a", 65536, other), SYS_ERR_MGMT_ACL_RANGE},
        {TOV_ACL_MGMT_ACE_DEL, ace("a", 8), SYS_ERR_MGMT_ACE_NOT_FOUND},

        {TOV_ACL_MGMT_LIST_DEL, named("b"), SYS_ERR_MGMT_ACL_NOT_FOUND},
        {TOV_ACL_MGMT_ACE_ADD, ace("b", 1), SYS_ERR_MGMT_ACL_NOT_FOUND},
        {TOV_ACL_MGMT_ACE_DEL, ace("b", 7), SYS_ERR_MGMT_ACL_NOT_FOUND},
        {TOV_ACL_MGMT_ACE_GET, named("b"), SYS_ERR_MGMT_ACL_NOT_FOUND},
        {TOV_ACL_MGMT_CLASS_ADD, named("b"), SYS_ERR_MGMT_ACL_NOT_FOUND},

        {TOV_ACL_MGMT_LIST_ADD, named("b"), SYS_ERR_OK},
        {TOV_ACL_MGMT_ACE_ADD, ace("b", 70000), SYS_ERR_OK},
        {TOV_ACL_MGMT_ACE_ADD, ace("b", 0, other), SYS_ERR_MGMT_ACE_SEQUENCE},
        {TOV_ACL_MGMT_ACE_DEL, ace("b", 70000), SYS_ERR_OUT_OF_RANGE},

        {TOV_ACL_MGMT_CLASS_ADD, named("a"), SYS_ERR_OK},
        {TOV_ACL_MGMT_ACE_ADD, ace("a", 8, other), SYS_ERR_MGMT_ACL_ACTIVE},
        {TOV_ACL_MGMT_ACE_DEL, ace("a", 7), SYS_ERR_MGMT_ACL_ACTIVE_DELETE},
        {TOV_ACL_MGMT_LIST_DEL, named("a"), SYS_ERR_MGMT_ACL_ACTIVE_DELETE},
        {TOV_ACL_MGMT_CLASS_ADD, named("b"), SYS_ERR_OK},
        {TOV_ACL_MGMT_LIST_DEL, named("a"), SYS_ERR_OK},
    };

    for (auto &step : steps)
        EXPECT_EQ(command(step.cmd, step.argument), step.result) << "step " << &step - steps;

    // One character too many is refused for its length, before any question of whether such a list
    // exists.
    for (tov_cmd_t cmd : {TOV_ACL_MGMT_LIST_ADD, TOV_ACL_MGMT_LIST_DEL, TOV_ACL_MGMT_ACE_ADD, TOV_ACL_MGMT_ACE_DEL,
                          TOV_ACL_MGMT_CLASS_ADD, TOV_ACL_MGMT_LIST_ACENUM_GET, TOV_ACL_MGMT_ACE_GET})
        EXPECT_EQ(command(cmd, named(std::string(33, 'x'))), SYS_ERR_INPUT) << std::hex << cmd;
    EXPECT_THAT(list_names(), ElementsAre("b"));
    // The two ACEs of a went with it, and the one left belongs to b, whose delete was refused.
    EXPECT_EQ(all_aces(), 1u);
}

TEST_F(MgmtAcl, FullPoolsRecoverWhenAListGoes)
{
    for (u32 i = 0; i < 256; i++) {
        ask(TOV_ACL_MGMT_LIST_ADD, named(std::to_string(i)));
        // Uses up 256 ACEs on lists 0 to 127, two each, and leaves lists 128 to 255 empty. The
        // differing intf keeps the two in a list from being duplicates.
        ask(TOV_ACL_MGMT_ACE_ADD, ace(std::to_string(i / 2), 0, {.intf = i}));
    }
    EXPECT_EQ(command(TOV_ACL_MGMT_LIST_ADD, named("new")), SYS_ERR_MGMT_ACL_FULL);
    // List 200 has no ACE and list 100 has two. Both are refused, so the limit is on the pool and
    // not on the list.
    EXPECT_EQ(command(TOV_ACL_MGMT_ACE_ADD, ace("200", 0)), SYS_ERR_MGMT_ACL_FULL);
    EXPECT_EQ(command(TOV_ACL_MGMT_ACE_ADD, ace("100", 0)), SYS_ERR_MGMT_ACL_FULL);

    // Gives back one list and its two ACEs, exactly what the new list then takes.
    ask(TOV_ACL_MGMT_LIST_DEL, named("17"));
    ask(TOV_ACL_MGMT_LIST_ADD, named("new"));
    for (u32 action : {PERMIT, DENY})
        ask(TOV_ACL_MGMT_ACE_ADD, ace("new", 0, {}, action));
    EXPECT_THAT(sequences("new"), ElementsAre(1, 2));
    EXPECT_EQ(all_aces(), 256u);
}

TEST_F(MgmtAcl, OnlyTheActiveClassFiltersAndEachChangeIsLoggedOnce)
{
    system_ready();
    ask(TOV_ACL_MGMT_LIST_ADD, named("empty"));
    ask(TOV_ACL_MGMT_LIST_ADD, named("closed"));
    ask(TOV_ACL_MGMT_ACE_ADD, ace("closed", 0, {}, DENY));
    // A list that denies everything has no effect until it is the active class.
    EXPECT_TRUE(gets_in({}));

    // Activating closed a second time succeeds but must not be logged again. An active list
    // without ACEs lets packets in, unlike one whose ACEs don't match.
    for (std::string name : {"empty", "closed", "closed"}) {
        ask(TOV_ACL_MGMT_CLASS_ADD, named(name));
        EXPECT_EQ(ask(TOV_ACL_MGMT_CLASS_GET, named("")).className, name);
        EXPECT_EQ(gets_in({}), name == "empty");
    }
    for (int twice = 0; twice < 2; twice++)
        ask(TOV_ACL_MGMT_CLASS_DEL, named(""));
    EXPECT_TRUE(gets_in({}));

    // Five class commands leave three lines: the repeated add and the repeated delete changed
    // nothing.
    EXPECT_THAT(system_log("inspection"),
                ElementsAre(EndsWith("ACL empty inspection is started"), EndsWith("ACL closed inspection is started"),
                            EndsWith("ACL inspection is stopped")));
}

TEST_F(MgmtAcl, AceMatchesBySourcePortAndInterface)
{
    const struct {
        Match match;
        // A port number outside the range is ignored in a match, and a mask holding nothing else
        // restricts nothing. A packet from such a port fits no match that names real ports.
        // Members of a trunk are matched by the trunk's port, not by their own.
        Packet packet;
        // The mark carries the interface in two parts, hundreds and rest: 40 * 100 + 94 = 4094.
        bool matches;
    } cases[] = {
        {{.service = 6}, {}, true},
        {{.byIpv4 = 1, .sip = HOST}, {}, true},
        {{.byIpv4 = 1, .sip = HOST ^ 1}, {}, false},
        {{.byIpv4 = 1, .byIpv4Mask = 9, .sip = HOST ^ 0xFF, .sipMask = 0xFFFFFF00}, {}, true},
        {{.byIpv4 = 1, .byIpv4Mask = 9, .sip = HOST ^ 0x100, .sipMask = 0xFFFFFF00}, {}, false},
        {{.byIpv4 = 1, .byIpv4Mask = 1}, {.ipv6 = true}, false},
        {from6(0, 0), {.ipv6 = true}, true},
        {from6(0, 0), {}, false},
        {from6(43, 43), {.ipv6 = true}, true},
        {from6(43, 42), {.ipv6 = true}, false},
        {from6(48, 48), {.ipv6 = true}, true},
        {from6(~0u, 128), {.ipv6 = true}, true},
        {from6(~0u, 127), {.ipv6 = true}, false},
        {{.byIpv4 = 1, .byIpv4Mask = 1, .byIpv6 = 1}, {}, false},
        {{.byIpv4 = 1, .byIpv4Mask = 1, .byIpv6 = 1}, {.ipv6 = true}, false},
        {{.ports = ports({4, 5})}, {}, true},
        {{.ports = ports({5})}, {}, false},
        {{.ports = ports({LOGIC_PORTS})}, {}, true},
        {{.ports = ports({5, LOGIC_PORTS})}, {.mark = {.lport = LOGIC_PORTS}}, false},
        {{.ports = ports({5})}, {.mark = {.lport = -1}}, false},
        {{.ports = ports({trunk(2)})}, {.mark = {.lport = 9}}, true},
        {{.ports = ports({9})}, {.mark = {.lport = 9}}, false},
        {{.byIntf = 1, .intf = 4094}, {.mark = {.intf_low = 94, .intf_high = 40}}, true},
        {{.byIntf = 1, .intf = 4094}, {.mark = {.intf_low = 94}}, false},
    };

    static_trunk(2, {8, 9});
    for (const auto &one : cases) {
        enforce({{PERMIT, one.match}});
        EXPECT_EQ(gets_in(one.packet), one.matches) << "case " << &one - cases;
        // The reverse of the check above: what the match misses now falls through to the permit.
        // Together they show that the match decided, not the refusal of packets that no ACE fits.
        enforce({{DENY, one.match}, {PERMIT, {}}});
        EXPECT_EQ(gets_in(one.packet), !one.matches) << "case " << &one - cases;
    }
}

TEST_F(MgmtAcl, EachServiceIsFilteredAloneAndEachDropLogged)
{
    const struct {
        u32 id;
        u8 protocol;
        u16 port;
        std::string name;
    } services[] = {{1, TCP, 80, "HTTP"},
                    {2, TCP, 443, "HTTPS"},
                    {3, UDP, 161, "SNMP"},
                    {4, TCP, 22, "SSH"},
                    {5, TCP, 23, "TELNET"}};
    const sys_mac_t mac = host_mac(0x1C);

    system_ready();
    for (const auto &closed : services) {
        // One service is closed at a time, so among ten packets exactly two are dropped, one for
        // each address family.
        enforce({{DENY, {.service = closed.id}}, {PERMIT, {}}});
        for (const auto &service : services) {
            EXPECT_EQ(gets_in({false, service.protocol, service.port}, mac.octet), service.id != closed.id);
            EXPECT_EQ(gets_in({true, service.protocol, service.port}), service.id != closed.id);
        }

        // Logical port 4 is written as GigabitEthernet5.
        std::string start = "Management ACL " + closed.name + " deny. Packet drop: interface GigabitEthernet5, SMAC ";
        EXPECT_THAT(system_log("deny"),
                    ElementsAre(EndsWith(start + "02:00:00:BB:00:1C and SIP 10.1.2.3"),
                                EndsWith(start + "00:00:00:00:00:00 and SIP 2001:db8:abcd:0:0:0:0:9")));
    }
}

TEST_F(MgmtAcl, SwitchReachesItselfOverIpv4Only)
{
    enforce({{DENY, {}}});
    EXPECT_TRUE(gets_in({.sip = 0x7F000001}));
    EXPECT_FALSE(gets_in({.sip = 0x7F000002}));
    EXPECT_FALSE(gets_in({.sip = 0}));
    EXPECT_FALSE(gets_in({.ipv6 = true, .sip6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}));

    // Once HOST is the switch's own interface address it is exempt as well, but only that address
    // and not the rest of its /24.
    ask(TOV_L3_INTFIP_ADD, tov_l3_ioctl_t{.intf = {SYS_L3_INTF_MGMT, 1}, .ip = {.ipv4 = {HOST, 24}}});
    EXPECT_TRUE(gets_in({.sip = HOST}));
    EXPECT_FALSE(gets_in({.sip = HOST + 1}));
}

TEST_F(MgmtAcl, NoHeaderHidesAServiceAndOtherTrafficPasses)
{
    constexpr u8 ICMP = 1, FRAGMENT = 44, NO_NEXT_HEADER = 59, ICMPV6 = 58, OPTIONS = 60;
    constexpr u16 MORE_FRAGMENTS = 0x2000;
    // Octet 0 names the next header. Octet 1 counts the units of 8 octets after the first, so 0
    // means 8 octets in all.
    const Bytes options = {TCP, 0, 0, 0, 0, 0, 0, 0};
    // In the fragment header, octets 2 and 3 hold the offset above three low bits. 0x0001 is
    // offset 0 with more to come, so the ports still follow.
    const Bytes optionsAndFirstFragment = {FRAGMENT, 0, 0, 0, 0, 0, 0, 0, TCP, 0, 0, 1, 0, 0, 0, 0};
    // 0x0008 is offset 1: a later fragment, which carries no ports and passes.
    const Bytes laterFragment = {TCP, 0, 0, 8, 0, 0, 0, 0};
    // A length of 200 claims (200 + 1) * 8 = 1608 octets, far more than the packet has.
    const Bytes optionsPastTheEnd = {OPTIONS, 200, 0, 0, 0, 0, 0, 0};
    // A packet whose headers end before the port can be read is dropped without a log line, as no
    // service can be named for it.
    enum Outcome { PASSES, DENIED, DROPPED_SILENTLY };

    const struct {
        Packet packet;
        Outcome outcome;
    } cases[] = {
        {{.port = 81}, PASSES},
        {{.port = 161}, PASSES},
        {{.protocol = UDP, .port = 80}, PASSES},
        {{.protocol = ICMP, .transportSize = 0}, PASSES},
        {{.between = Bytes(8, 1)}, DENIED},
        {{.fragment = MORE_FRAGMENTS}, DENIED},
        {{.fragment = 1}, PASSES},
        {{.transportSize = 3}, DROPPED_SILENTLY},
        {{.ipv6 = true, .protocol = OPTIONS, .between = options}, DENIED},
        {{.ipv6 = true, .protocol = OPTIONS, .port = 81, .between = options}, PASSES},
        {{.ipv6 = true, .protocol = OPTIONS, .between = optionsAndFirstFragment}, DENIED},
        {{.ipv6 = true, .protocol = OPTIONS, .between = optionsAndFirstFragment, .transportSize = 0}, DROPPED_SILENTLY},
        {{.ipv6 = true, .protocol = FRAGMENT, .between = laterFragment}, PASSES},
        {{.ipv6 = true, .protocol = OPTIONS, .between = optionsPastTheEnd}, DROPPED_SILENTLY},
        {{.ipv6 = true, .protocol = NO_NEXT_HEADER, .transportSize = 0}, PASSES},
        {{.ipv6 = true, .protocol = OPTIONS, .between = {NO_NEXT_HEADER, 0, 0, 0, 0, 0, 0, 0}}, PASSES},
        {{.ipv6 = true, .protocol = OPTIONS, .between = {ICMPV6, 0, 0, 0}, .transportSize = 0}, DROPPED_SILENTLY},
    };

    system_ready();
    // Denies the five services only, so other ports and protocols still pass.
    enforce({{DENY, {}}});
    for (const auto &one : cases) {
        EXPECT_EQ(gets_in(one.packet), one.outcome == PASSES) << "case " << &one - cases;
        EXPECT_EQ(system_log("deny").size(), one.outcome == DENIED) << "case " << &one - cases;
    }
}

// Based on Library instead of Switch, so the call arrives before the module is initialized.
class MgmtAclNotStarted : public Library {};

TEST_F(MgmtAclNotStarted, CallsFail)
{
    EXPECT_EQ(kel_acl_mgmt_list_add("a"), SYS_ERR_NOT_INIT);
}

} // namespace
