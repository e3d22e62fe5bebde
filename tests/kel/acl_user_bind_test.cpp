// User ACLs on ports, judged by the rule that the simulated chip finds for a frame.
#include <array>

#include "tests/support/log.h"
#include "tests/support/packet.h"
#include "tests/support/port.h"
#include "tests/support/reserved.h"
#include "tests/support/trunk.h"
#include "tests/support/user_acl.h"

namespace {

using testing::ElementsAre;

constexpr u32 MAC = KEL_ACL_USR_MAC, IPV4 = KEL_ACL_USR_IPV4, IPV6 = KEL_ACL_USR_IPV6;
constexpr u32 PERMIT = KEL_ACL_USR_PERMIT, DENY = KEL_ACL_USR_DENY, SHUTDOWN = KEL_ACL_USR_SHUTDOWN;
// The closing deny that follows the ACEs of a bound ACL is found under sequence 0. UNFILTERED is a
// value that no ACE in these tests has.
constexpr u32 CLOSING = 0, UNFILTERED = ~0u;

// The sequence of the ACE that the frame hits.
u32 hit(const sim_acl_frame_t &frame)
{
    std::optional<kel_acl_entry_t> entry = acl_hit(frame);

    // Relies on the three types being neighbours in number. A frame that hits a reserved rule
    // counts as unfiltered, because its entry belongs to another owner.
    return entry && entry->proto >= MAC && entry->proto <= IPV6 ? entry->key.words[0] : UNFILTERED;
}

// The ports on which a host's frames hit an ACE.
sys_logic_portmask_t ports_hitting(u32 type, u8 host, u32 seq)
{
    sys_logic_portmask_t found{};

    // Walks the front ports alone, so a trunk shows up through its members and never by itself.
    for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++)
        found.set(lport, hit(host_frame(type, host, lport)) == seq);
    return found;
}

bool is_bound(const std::string &name)
{
    return ask(TOV_ACL_ISACLBIND_RET, acl_argument(name)).bound;
}

kel_acl_binding_t binding_of(u32 lport)
{
    return ask(TOV_ACL_ENTRY_PORTBINDING_GET, tov_acl_ioctl_t{.lport = lport}).binding;
}

u32 reserved(u32 type)
{
    return ask(TOV_ACL_PIEUSAGE_GET, tov_acl_ioctl_t{}).usage.reserved[type];
}

class UserAclBinding : public SwitchOn {};

RUN_ON(UserAclBinding, EACH_FAMILY);

TEST_P(UserAclBinding, InterleavedAclsEachRuleTheirOwnPortsUntilTheLastIsUnbound)
{
    for (u32 type : {MAC, IPV4, IPV6}) {
        SCOPED_TRACE(type);
        const std::string a = "a" + std::to_string(type), b = "b" + std::to_string(type);
        // Tells apart ACEs by what they do, where `hit` tells them apart by sequence.
        auto fate = [&](u8 host, u32 lport) { return fate_of(host_frame(type, host, lport)); };

        make_acl(a, type, {host_ace(type, 1, DENY, 10), host_ace(type, 1, PERMIT, 30), host_ace(type, 2, 7, 50)});
        make_acl(b, type, {host_ace(type, 1, PERMIT, 20), host_ace(type, 1, DENY, 40)});
        ASSERT_EQ(bind_acl(a, type, ports({1, 2})), SYS_ERR_OK);
        ASSERT_EQ(bind_acl(b, type, ports({25})), SYS_ERR_OK);
        // A second bind of the same ACL adds ports to the first. The numbers beyond the logical
        // ports are passed over without an error.
        ASSERT_EQ(bind_acl(a, type, ports({3, LOGIC_PORTS, 95})), SYS_ERR_OK);

        std::vector<u32> order;
        for (const kel_acl_entry_t &entry : acl_entries(type))
            order.push_back(entry.key.words[0]);
        // The entries of both ACLs are sorted together by sequence, and the closing denies, one
        // per ACL, come after the last ACE. A deny placed earlier would hide the ACEs behind it on
        // its ports.
        EXPECT_THAT(order, ElementsAre(10, 20, 30, 40, 50, CLOSING, CLOSING));
        // ACLs are numbered from 0 in the order they were made, two for each type, so `b` has 2 *
        // type - 1. For type 2 that is 3, and 40 is the later of its two ACEs.
        EXPECT_THAT(proc("acl_block"), HasSubstr("aclIdx " + std::to_string(2 * type - 1) + " priority 40"));
        EXPECT_EQ(ports_hitting(type, 1, 10), ports({1, 2, 3}));
        EXPECT_EQ(ports_hitting(type, 3, CLOSING), ports({1, 2, 3, 25}));
        // Host 1 meets the deny at 10 on port 3, but the permit at 20 on port 25, where the deny
        // at 40 comes too late. Host 3 on port 3 and host 2 on port 25 match no ACE and fall to
        // the closing deny.
        EXPECT_THAT((std::array{fate(1, 3), fate(2, 3), fate(3, 3), fate(1, 25), fate(2, 25)}),
                    ElementsAre(Fate::DROP, Fate::PASS, Fate::DROP, Fate::PASS, Fate::DROP));
        // The closing deny of an IPv4 or IPv6 ACL leaves the other protocol alone, while that of a
        // MAC ACL stops both.
        EXPECT_EQ(hit(host_frame(type == IPV4 ? IPV6 : IPV4, 1, 3)), type == MAC ? CLOSING : UNFILTERED);

        // Unbinding goes by type and port, without a name. Port 4 has nothing bound and 95 is no
        // port, and neither is an error. Port 25 was the last one of `b`.
        ASSERT_EQ(unbind_acl(type, ports({2, 4, 25, 95})), SYS_ERR_OK);
        EXPECT_EQ(ports_hitting(type, 3, CLOSING), ports({1, 3}));
        EXPECT_TRUE(is_bound(a) && !is_bound(b));

        ASSERT_EQ(unbind_acl(type, ports({1, 3})), SYS_ERR_OK);
        EXPECT_FALSE(is_bound(a));
        EXPECT_EQ(reserved(type), 0u);
        EXPECT_TRUE(acl_chip_equals_shadow());
    }
}

TEST_P(UserAclBinding, EachFieldMatchesItsPartOfTheFrame)
{
    using Change = void (*)(sim_acl_frame_t &);
    // Every ACE below matches this frame. The TOS byte serves two of them: 46 << 2 is 184, which
    // reads as DSCP 46 and as precedence 5, so adding 4 gives DSCP 47 and adding 32 gives
    // precedence 6.
    const sim_acl_frame_t base{.port = chip_port(1),
                               .dmac = {{2, 1, 2, 3, 4, 5}},
                               .smac = {{2, 6, 7, 8, 9, 10}},
                               .vid = 20,
                               .tagged = 1,
                               .priority = 5,
                               .sip = 0x0A010203,
                               .dip = 0x0B040506,
                               .sip6 = {{0x20, 0x1F}},
                               .dip6 = {{0x30, 0x01, 0x02}},
                               .tos = 46 << 2,
                               .ipProto = 6,
                               .l4Sport = 1000,
                               .l4Dport = 80,
                               .tcpFlags = 0x12,
                               .icmpType = 8,
                               .icmpCode = 3,
                               .igmpType = 0x16};
    auto range = [](u16 port, u32 direction) {
        // The port is the upper end of the range, so one more falls outside it: 995 to 1000 takes
        // 1000 and misses 1001.
        return ask(TOV_ACL_L4PORT_RANGE_SET, tov_acl_ioctl_t{.range = {0, u16(port - 5), port, 0, direction}}).rangeIdx;
    };
    // The ACE is the only one, and the changed frame must miss it.
    auto check = [&](u32 type, const kel_acl_ace_t &ace, Change change) {
        sim_acl_frame_t frame = base;

        frame.ethertype = type == IPV6 ? 0x86DD : 0x0800;
        make_acl("a", type, {ace});
        ASSERT_EQ(bind_acl("a", type, ports({1})), SYS_ERR_OK);
        EXPECT_EQ(hit(frame), 1u);
        change(frame);
        // The changed frame has to reach the closing deny. Finding no entry would mean that the
        // ACL is not on the port at all.
        EXPECT_EQ(hit(frame), CLOSING);
        // Unbind first, because an ACL that is still bound refuses to be removed. Removing it
        // frees the name for the next case.
        unbind_acl(type, ports({1}));
        ask(TOV_ACL_ENTRY_REMOVE, acl_argument("a", type));
    };

    // Masked fields are changed inside the mask. Priority 5 under mask 6 gives 4 and matches,
    // whereas 6 gives 6 and misses.
    const std::pair<kel_acl_usr_macField_t, Change> mac[] = {
        {{.dmac = {{2, 1}}, .dmacMask = {{0xFF, 0xFF}}, .dmacCare = 1}, [](auto &f) { f.dmac.octet[1]++; }},
        {{.smac = {{2, 6}}, .smacMask = {{0xFF, 0xFF}}, .smacCare = 1}, [](auto &f) { f.smac.octet[1]++; }},
        {{.vid = 20, .vidCare = 1}, [](auto &f) { f.vid++; }},
        {{.ethertype = 0x0800, .ethertypeCare = 1}, [](auto &f) { f.ethertype++; }},
        {{.dot1p = 4, .dot1pMask = 6, .dot1pCare = 1}, [](auto &f) { f.priority = 6; }},
    };
    for (const auto &c : mac) {
        SCOPED_TRACE(&c - mac);
        check(MAC, {.field = {.mac = c.first}}, c.second);
    }

    // One table serves both protocols, so address cases carry an IPv4 and an IPv6 half. The 12-bit
    // prefix of 2010:: takes in 201f:: but not 200f::. The TCP flags 0x12 under mask 3 give 2, and
    // 0x13 gives 3, which misses.
    for (u32 type : {IPV4, IPV6}) {
        // `isIpv4` stays 0: the ACL's type decides.
        const std::pair<kel_acl_usr_ipField_t, Change> ip[] = {
            {{.sip6 = {{0x20, 0x10}}, .sip6PrefixLen = 12, .sip = 0x0A000000, .sipMask = 0xFF000000, .sipCare = 1},
             [](auto &f) { f.sip = 0, f.sip6.octet[1] = 0x0F; }},
            {{.dip6 = base.dip6, .dip6PrefixLen = 128, .dip = base.dip, .dipMask = ~0u, .dipCare = 1},
             [](auto &f) { f.dip++, f.dip6.octet[15]++; }},
            {{.l4Sport = 1000, .l4SportCare = 1}, [](auto &f) { f.l4Sport++; }},
            {{.l4Dport = 80, .l4DportCare = 1}, [](auto &f) { f.l4Dport++; }},
            {{.l4SportRangeIdx = range(1000, KEL_ACL_L4_SOURCE), .l4SportRangeCare = 1}, [](auto &f) { f.l4Sport++; }},
            {{.l4DportRangeIdx = range(80, KEL_ACL_L4_DESTINATION), .l4DportRangeCare = 1},
             [](auto &f) { f.l4Dport++; }},
            {{.ipProto = 6, .ipProtoCare = 1}, [](auto &f) { f.ipProto++; }},
            {{.dscp = 46, .dscpCare = 1}, [](auto &f) { f.tos += 4; }},
            {{.precedence = 5, .precedenceCare = 1}, [](auto &f) { f.tos += 32; }},
            {{.tcpFlag = 0x02, .tcpFlagMask = 0x03, .tcpFlagCare = 1}, [](auto &f) { f.tcpFlags++; }},
            {{.icmpType = 8, .icmpTypeCare = 1}, [](auto &f) { f.icmpType++; }},
            {{.icmpCode = 3, .icmpCodeCare = 1}, [](auto &f) { f.icmpCode++; }},
            {{.igmpType = 0x16, .igmpTypeCare = 1}, [](auto &f) { f.igmpType++; }},
        };
        for (const auto &c : ip) {
            SCOPED_TRACE(testing::Message() << "type " << type << " case " << &c - ip);
            check(type, {.field = {.ip = c.first}}, c.second);
        }
    }
}

TEST_P(UserAclBinding, RefusalsChangeNothing)
{
    make_host_acl("v4", IPV4, 1);
    make_host_acl("other", IPV4, 1);
    make_host_acl("mac", MAC, 1);
    make_acl("empty", IPV6, {});
    ASSERT_EQ(bind_acl("v4", IPV4, ports({1})), SYS_ERR_OK);
    ASSERT_EQ(bind_acl("mac", MAC, ports({1})), SYS_ERR_OK);

    // Port 0 is free, yet the whole bind is refused because of port 1. The count of 0 for port 0
    // further down proves that nothing was bound halfway.
    EXPECT_EQ(bind_acl("other", IPV4, ports({0, 1})), SYS_ERR_ACL_SAME_TYPE_BOUND);
    // Naming a port that already has this very ACL is refused as well; a bind may extend an ACL to
    // new ports only.
    EXPECT_EQ(bind_acl("v4", IPV4, ports({0, 1})), SYS_ERR_ACL_SAME_TYPE_BOUND);
    EXPECT_EQ(bind_acl("empty", IPV6, ports({0})), SYS_ERR_ACL_EMPTY);
    // The name exists, but with another type. Both must agree for an ACL to be found.
    EXPECT_EQ(bind_acl("other", MAC, ports({0})), SYS_ERR_ACL_NOT_FOUND);
    EXPECT_EQ(bind_acl("other", 6, ports({0})), SYS_ERR_ACL_NOT_FOUND);
    EXPECT_EQ(bind_acl("", IPV4, ports({0})), SYS_ERR_FAILED);
    EXPECT_EQ(bind_acl(std::string(33, 'x'), IPV4, ports({0})), SYS_ERR_INPUT);
    // With no valid port left in the mask the bind succeeds and does nothing, so the ACL still
    // counts as unbound below.
    EXPECT_EQ(bind_acl("other", IPV4, ports({LOGIC_PORTS})), SYS_ERR_OK);
    EXPECT_EQ(unbind_acl(4, ports({1})), SYS_ERR_FAILED);
    EXPECT_EQ(command(TOV_ACL_ENTRY_PORTBINDING_GET, tov_acl_ioctl_t{.lport = LOGIC_PORTS}), SYS_ERR_PORT_ID);
    for (tov_cmd_t cmd :
         {TOV_ACL_ENTRY_REMOVE, TOV_ACL_ACE_ENTRY_CREATE, TOV_ACL_ACE_ENTRY_MODIFY, TOV_ACL_ACE_ENTRY_DEL})
        EXPECT_EQ(command(cmd, tov_acl_ioctl_t{.name = "v4", .type = IPV4, .ace = {.seq = 1}, .seq = 1}),
                  SYS_ERR_ACL_BOUND);

    EXPECT_FALSE(is_bound("other"));
    EXPECT_EQ(binding_of(0).aclNum, 0);
    EXPECT_EQ(binding_of(1).aclNum, 2);
    ASSERT_EQ(unbind_acl(MAC, ports({1})), SYS_ERR_OK);
    kel_acl_binding_t binding = binding_of(1);
    EXPECT_EQ(binding.aclNum, 1);
    // The name stays at index 2 although only one ACL is left. `aclNum` is therefore a count and
    // not the end of a packed list.
    EXPECT_THAT((std::vector<std::string>(binding.aclName, binding.aclName + 4)), ElementsAre("", "", "v4", ""));
}

class UserAclHov : public SwitchOn {};

RUN_ON(UserAclHov, std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X2A"}});

TEST_P(UserAclHov, FillsTheBlocksToTheLastAndNeedsRoomForTheClosingDeny)
{
    u32 lport = 0, available = 0;

    // An ACL of 127 ACEs and its closing deny take 128 entries. The loop stops while one such
    // portion is left, and uses a new port each time because a port takes one ACL of a type.
    while (kel_acl_typeAvailable_get(MAC, &available) == SYS_ERR_OK && available > 128) {
        make_host_acl(std::to_string(lport), MAC, 127);
        ASSERT_EQ(bind_acl(std::to_string(lport), MAC, ports({lport})), SYS_ERR_OK);
        lport++;
    }
    make_host_acl("small", MAC, 1);
    make_host_acl("last", MAC, 126);
    // The small ACL takes 2 of the last 128 entries and leaves 126. The next one needs 126 + 1 and
    // is refused; without one of its ACEs it needs 125 + 1 and fits exactly. The trunks have no
    // members, so these entries catch nothing on the front ports.
    ASSERT_EQ(bind_acl("small", MAC, ports({trunk(6)})), SYS_ERR_OK);

    EXPECT_EQ(bind_acl("last", MAC, ports({trunk(7)})), SYS_ERR_ACL_ENTRIES_INSUFFICIENT);
    ask(TOV_ACL_ACE_ENTRY_DEL, tov_acl_ioctl_t{.name = "last", .seq = 1});
    EXPECT_EQ(bind_acl("last", MAC, ports({trunk(7)})), SYS_ERR_OK);
    // The last ACE of each full ACL must still be found on its own port after the blocks have been
    // moved about.
    EXPECT_EQ(ports_hitting(MAC, 127, 127), sys_logic_portmask_t::first_n(lport));

    // The reserved rules have been pushed into the last block of the ingress phase.
    EXPECT_EQ(acl_entries(KEL_ACL_PROTO_RSV).front().hwIdx / QON_PIE_BLOCK_SIZE, sim_board.is_vardo() ? 9u : 15u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(UserAclBinding, ChipFailureAtAnyPointLeavesThePortsAsTheyWere)
{
    const struct {
        sys_err_t (*change)();
        // The ports that have the ACL once the change has gone through, and so the state that the
        // failures of the next step must leave alone.
        sys_logic_portmask_t after;
    } steps[] = {
        {[] { return bind_acl("a", IPV6, ports({1})); }, ports({1})},
        {[] {
             return bind_acl("a", IPV6, ports({2, 3}));
         },
         ports({1, 2, 3})},
        {[] { return unbind_acl(IPV6, ports({1})); }, ports({2, 3})},
    };
    sys_logic_portmask_t bound{};

    make_host_acl("a", IPV6, 2);
    for (const auto &step : steps) {
        // Fails the first write of the change, then the second, and so on. The loop ends when the
        // change succeeds, that is when it makes fewer writes than the number armed. The failure
        // is then still pending and has to be cleared before the next step.
        for (u32 call = 1; fail("qon_acl_ruleEntryField_write", {.on_call = call}), step.change(); call++) {
            ASSERT_EQ(ports_hitting(IPV6, 1, 1), bound) << call;
            ASSERT_EQ(ports_hitting(IPV6, 9, CLOSING), bound) << call;
            // Two ACEs and the closing deny, or nothing at all before the first bind. Entries left
            // over from a failed attempt would show up here.
            ASSERT_EQ(acl_entries(IPV6).size(), bound.any() ? 3u : 0u) << call;
        }
        sim_faults_clear();
        bound = step.after;
        EXPECT_EQ(ports_hitting(IPV6, 1, 1), bound);
    }

    // Removing the ACL from its last ports also deletes its rules. When a delete fails, port 2 has
    // already left but port 3 stays behind the closing deny, and a second unbind finishes the
    // work.
    fail("qon_acl_rule_del", {.on_call = 2});
    EXPECT_NE(unbind_acl(IPV6, bound), SYS_ERR_OK);
    EXPECT_EQ(ports_hitting(IPV6, 9, CLOSING), ports({3}));
    EXPECT_EQ(unbind_acl(IPV6, bound), SYS_ERR_OK);
    EXPECT_EQ(reserved(IPV6), 0u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(UserAclBinding, FollowsTheMembersOfATrunk)
{
    auto expect = [](std::initializer_list<u32> ofTrunk, std::initializer_list<u32> own) {
        EXPECT_EQ(ports_hitting(IPV4, 1, 10), ports(ofTrunk));
        EXPECT_EQ(ports_hitting(IPV4, 1, 20), ports(own));
        EXPECT_EQ(ports_hitting(IPV4, 9, CLOSING), ports(ofTrunk) | ports(own));
    };

    make_acl("trunk", IPV4, {host_ace(IPV4, 1, PERMIT, 10)});
    make_acl("own", IPV4, {host_ace(IPV4, 1, PERMIT, 20)});
    ASSERT_EQ(bind_acl("own", IPV4, ports({4, 9})), SYS_ERR_OK);
    // Binding to a trunk without members is allowed and filters no port yet.
    ASSERT_EQ(bind_acl("trunk", IPV4, ports({trunk(1)})), SYS_ERR_OK);
    expect({}, {4, 9});
    static_trunk(1, {4, 5});
    // While 4 is a member the trunk's ACL replaces its own one, which is kept and not lost: it
    // returns below as soon as 4 leaves.
    expect({4, 5}, {9});
    static_trunk(1, {5, 26});
    expect({5, 26}, {4, 9});
    static_trunk(1, {});
    expect({}, {4, 9});
    // Membership negotiated by LACP has the same effect as a static trunk.
    lacp_trunk(1, {9});
    expect({9}, {4});
}

// The chip refuses one entry of the MAC ACL of 4 as it joins or leaves the trunk; every other entry follows the
// members all the same. The MAC ACL's closing deny comes first in the lookup and would hide the IPv6 ACLs on 4.
TEST_P(UserAclBinding, RefusedRuleLeavesTheOtherEntriesFollowingTheMembers)
{
    const struct {
        const char *step;
        std::initializer_list<u32> members;
        // The calls are picked so that the closing deny is off port 4 after both steps. On
        // joining, the ACE is refused and the deny leaves; on leaving, the refused write is the
        // one that would put the deny back. Otherwise the IPv6 entries on 4 could not be seen.
        u32 refusedCall; // 1 for the MAC ACL's ACE, 2 for its closing deny
        std::initializer_list<u32> own;
    } steps[] = {
        {"4 joins", {4, 5}, 1, {9}},
        {"4 leaves", {5}, 2, {4, 9}},
    };

    make_host_acl("mac", MAC, 1);
    make_acl("trunk", IPV6, {host_ace(IPV6, 1, PERMIT, 10)});
    make_acl("own", IPV6, {host_ace(IPV6, 1, PERMIT, 20)});
    static_trunk(1, {5});
    ASSERT_EQ(bind_acl("mac", MAC, ports({4})), SYS_ERR_OK);
    ASSERT_EQ(bind_acl("own", IPV6, ports({4, 9})), SYS_ERR_OK);
    ASSERT_EQ(bind_acl("trunk", IPV6, ports({trunk(1)})), SYS_ERR_OK);

    for (const auto &[step, members, refusedCall, own] : steps) {
        SCOPED_TRACE(step);
        // Armed right before the change, so that the count starts with the writes that the new
        // membership causes.
        fail("qon_acl_ruleEntryField_write", {.on_call = refusedCall});
        static_trunk(1, members);
        EXPECT_EQ(ports_hitting(IPV6, 1, 10), ports(members));
        EXPECT_EQ(ports_hitting(IPV6, 1, 20), ports(own));
    }
}

TEST_P(UserAclBinding, ShutdownAceErrorDisablesThePortOrItsTrunkWithOneLogLine)
{
    // Three frames in a row, so that a port disabled or logged once per frame would be noticed.
    // The index is looked up at each burst, because the ACE may have moved since the last one.
    auto receive_burst = [](u8 host, u32 lport, u32 reason = DRV_NIC_REASON_ACL_HIT) {
        for (int frame = 0; frame < 3; frame++)
            trap_frame(lport, Frame{},
                       {.reason = reason, .aclIndex = acl_lookup(host_frame(IPV4, host, lport))->index});
        advance(1s);
    };
    auto disabled = [](u32 lport) { return port_get(TOV_PORT_ERRDISABLE_GET, lport) == KEL_PORT_ERRDISABLE_ACL; };

    system_ready();
    static_trunk(0, {4, 5});
    link_up({1, 2, 4, 5});
    make_acl("a", IPV4, {host_ace(IPV4, 1, DENY), host_ace(IPV4, 2, SHUTDOWN)});
    ASSERT_EQ(bind_acl("a", IPV4, ports({1, 2, trunk(0)})), SYS_ERR_OK);
    EXPECT_EQ(fate_of(host_frame(IPV4, 2, 1)), Fate::TRAP);
    EXPECT_EQ(acl_hit(host_frame(IPV4, 2, 1))->action.has(KEL_ACL_ACTION_BYPASS_STP), sim_board.is_vardo());

    // None of these may close the port: hits on a plain deny, a frame whose reason is not an ACL
    // hit although its index names the shutdown ACE, and an index that belongs to no entry.
    receive_burst(1, 1);
    receive_burst(2, 1, 0);
    receive_frame(1, Frame{}, {.reason = DRV_NIC_REASON_ACL_HIT, .aclIndex = 0xFFFF});
    EXPECT_TRUE(port_enabled(1));

    // On vardo and selko this moves the block of the shutdown ACE.
    make_host_acl("mac", MAC, 1);
    // The index of the shutdown ACE may now differ from the one it had at binding, and a trapped
    // frame must still lead to the right ACE.
    ASSERT_EQ(bind_acl("mac", MAC, ports({9})), SYS_ERR_OK);
    receive_burst(2, 1);
    receive_burst(2, 5);
    EXPECT_THAT((std::array{disabled(1), disabled(2), disabled(trunk(0))}), ElementsAre(true, false, true));
    // Port 4 received nothing but goes down with its trunk, because port 5 did. Port 2 has the
    // same ACL and stays up.
    EXPECT_THAT((std::array{port_enabled(1), port_enabled(2), port_enabled(4), port_enabled(5)}),
                ElementsAre(false, true, false, false));
    // Six frames make two lines, one for the port and one for the trunk. Names count from 1, so
    // port 1 is logged as GigabitEthernet2 and trunk 0 with a final 1.
    EXPECT_THAT(system_log("User-defined ACL"),
                ElementsAre(testing::EndsWith("errdisable on port GigabitEthernet2"), testing::EndsWith("1")));
}

} // namespace
