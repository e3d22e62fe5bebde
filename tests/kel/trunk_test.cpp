#include "tests/support/trunk.h"

#include <map>

#include "plat/common/sys_notifier.h"
#include "plat/common/sys_portview.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "sim/chip/port.h"
#include "sim/chip/trunk.h"
#include "tests/support/l2.h"
#include "tests/support/port.h"
#include "tests/support/vlan.h"

namespace {

using Lines = std::vector<std::string>;

Lines raised;

sys_err_t on_trunk_event(u32 event, void *data)
{
    const std::map<u32, std::string> names = {{SYS_NT_TRK_MBR_JOIN, "join"},
                                              {SYS_NT_TRK_MBR_LEAVE, "leave"},
                                              {SYS_NT_TRK_ACT_MBR_JOIN, "actual join"},
                                              {SYS_NT_TRK_ACT_MBR_LEAVE, "actual leave"}};
    auto *change = static_cast<kel_trunk_event_t *>(data);

    raised.push_back(std::to_string(change->trunkId) + ' ' + names.at(event) + ' ' +
                     testing::PrintToString(change->portmask));
    return SYS_ERR_OK;
}

sys_err_t on_link_event(u32, void *data)
{
    auto [lport, link] = *static_cast<sys_nt_port_data_t *>(data);

    if (lport >= trunk(0))
        raised.push_back(std::to_string(lport - trunk(0)) + (link == SYS_LINK_UP ? " up" : " down"));
    return SYS_ERR_OK;
}

class Trunk : public Switch {
protected:
    // Wired backwards, so that a trunk's lowest member is not its lowest chip port.
    void prepare() override
    {
        std::vector rows(sim_board.ports, sim_board.ports + SIM_FRONT_PORTS);

        for (u32 lport = 0; lport < SIM_COPPER_PORTS; lport++)
            rows[lport].chipPort = chip_port(SIM_COPPER_PORTS - 1 - lport);
        sim_board_ports_set(rows, cpu_port());
    }

    void SetUp() override
    {
        Switch::SetUp();
        sys_notifier_observer_register("test", SYS_NT_TRUNK,
                                       SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE | SYS_NT_TRK_ACT_MBR_JOIN |
                                           SYS_NT_TRK_ACT_MBR_LEAVE,
                                       on_trunk_event, SYS_NT_PRI_LOW);
        sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, on_link_event, SYS_NT_PRI_LOW);
        events();
    }

    // The trunks' events since the last call.
    static Lines events() { return std::exchange(raised, {}); }

    // The link messages about one trunk since the last call.
    static std::vector<u32> link_messages(u32 id)
    {
        std::vector<u32> ids;
        for (const Message &message : messages())
            if ((message.id == TOV_MSG_LINK_UP || message.id == TOV_MSG_LINK_DOWN) && message.as<u32>() == trunk(id))
                ids.push_back(message.id);
        return ids;
    }

    static u32 get(tov_cmd_t cmd, u32 lport) { return ask(cmd, tov_trunk_ioctl_t{.port = {lport}}).port.value; }
    static u32 role(u32 lport) { return get(TOV_TRUNK_PORTROLE_GET, lport); }
    static u32 trunk_of(u32 lport) { return get(TOV_TRUNK_MEMBERPORTTRUNKID_GET, lport); }

    static sys_logic_portmask_t active(u32 id)
    {
        UserCopy mask(ports({95}));
        ask(TOV_TRUNK_ACTIVEMEMBER_GET, tov_trunk_ioctl_t{.group = {id, mask.address()}});
        return *mask.value;
    }

    // The chip ports that the chip keeps a front port's frames from.
    static sys_physic_portmask_t cut_off_from(u32 lport)
    {
        return (sim_board.frontPorts | sys_physic_portmask_t::of(cpu_port())) - sim_port.isolation.at(chip_port(lport));
    }

    // The chip refuses these of its flushes, counted from now, in rising order. A fault takes the call that it is due
    // at from the faults after it, so the latest is given first.
    static void flushes_refuse(const std::vector<u32> &onCalls)
    {
        for (auto call = std::rbegin(onCalls); call != std::rend(onCalls); call++)
            fail("qon_l2_ucastAddr_flush", {.on_call = *call, .code = QON_ERR_TIMEOUT});
    }

    // The chip port that stands for a trunk.
    static u32 resolved(u32 id)
    {
        sys_physic_port_t phys{};
        EXPECT_EQ(sys_logic_to_physic_port(trunk(id), &phys), SYS_ERR_OK);
        return phys.port;
    }
};

TEST_F(Trunk, StaticSetAnnouncesOnlyTheDifference)
{
    static_trunk(2, {1, 2, 25});
    EXPECT_EQ(sim_trunk.members.at(2), chip_ports({1, 2, 25}));
    EXPECT_EQ(role(trunk(2)), KEL_TRUNK_ROLE_TRUNK_STATIC);
    EXPECT_EQ(events(), Lines{"2 join { 1 2 25 }"});

    static_trunk(2, {1, 2, 25});
    EXPECT_EQ(events(), Lines{});

    static_trunk(2, {2, 3});
    EXPECT_EQ(sim_trunk.members.at(2), chip_ports({2, 3}));
    EXPECT_EQ(events(), (Lines{"2 leave { 1 25 }", "2 join { 3 }"}));
    EXPECT_EQ(role(1), KEL_TRUNK_ROLE_NONE);
    EXPECT_EQ(trunk_of(1), KEL_TRUNK_ID_NONE);
    EXPECT_EQ(role(3), KEL_TRUNK_ROLE_MEMBER);
    EXPECT_EQ(trunk_of(3), 2u);
    EXPECT_EQ(resolved(2), chip_port(2));
    EXPECT_THAT(debug_log(), HasSubstr("Trunk 3 set as STATIC type with member gi3-4\n"));
}

TEST_F(Trunk, DeleteOrAnEmptySetLeavesAStaticTrunkUnusedAndDown)
{
    link_up(4);
    for (tov_cmd_t cmd : {TOV_TRUNK_STATICGROUP_DEL, TOV_TRUNK_STATICGROUP_SET}) {
        static_trunk(7, {4, 5});
        EXPECT_EQ(trunk_command(cmd, 7, {}), SYS_ERR_OK);

        EXPECT_EQ(events(), (Lines{"7 join { 4 5 }", "7 up", "7 leave { 4 5 }", "7 down"}));
        EXPECT_EQ(sim_trunk.members.at(7), chip_ports({}));
        EXPECT_EQ(role(trunk(7)), KEL_TRUNK_ROLE_TRUNK_EMPTY);
        EXPECT_EQ(role(4), KEL_TRUNK_ROLE_NONE);
        EXPECT_EQ(active(7), ports({}));

        sys_physic_port_t phys;
        EXPECT_EQ(sys_logic_to_physic_port(trunk(7), &phys), SYS_ERR_TRUNK_EMPTY);
    }
}

TEST_F(Trunk, LinkComesWithTheFirstMemberAndGoesWithTheLast)
{
    static_trunk(0, {1, 2});
    lacp_trunk(1, {3, 4, 5});
    lacp_join(1, 3);
    lacp_join(1, 4);
    link_up(5); // only a candidate
    events();

    for (auto [id, first, second] : {std::array{0u, 1u, 2u}, std::array{1u, 3u, 4u}}) {
        link_up(first);
        EXPECT_EQ(events(), Lines{std::to_string(id) + " up"});

        link_up(second);
        EXPECT_EQ(active(id), ports({first, second}));
        EXPECT_EQ(resolved(id), chip_port(first));
        link_down(first);
        EXPECT_EQ(events(), Lines{});
        EXPECT_EQ(resolved(id), chip_port(id == 0 ? first : second));

        link_down(second);
        EXPECT_EQ(events(), Lines{std::to_string(id) + " down"});
        EXPECT_EQ(link_messages(id), (std::vector<u32>{TOV_MSG_LINK_UP, TOV_MSG_LINK_DOWN}));
    }
}

TEST_F(Trunk, LacpCandidatesAreInTheChipOnlyWhileJoined)
{
    link_up(6);
    lacp_trunk(3, {5, 6, 8});
    lacp_trunk(3, {5, 6, 7});
    EXPECT_EQ(events(), (Lines{"3 join { 5 6 8 }", "3 leave { 8 }", "3 join { 7 }"}));
    EXPECT_EQ(sim_trunk.members.at(3), chip_ports({}));
    EXPECT_EQ(role(trunk(3)), KEL_TRUNK_ROLE_TRUNK_LACP);
    EXPECT_EQ(trunk_of(7), 3u);
    EXPECT_EQ(role(8), KEL_TRUNK_ROLE_NONE);

    lacp_join(3, 5);
    lacp_join(3, 6);
    lacp_join(3, 6);
    lacp_leave(3, 7);
    lacp_leave(4, 6); // not that port's trunk
    EXPECT_EQ(events(), (Lines{"3 actual join { 5 }", "3 up", "3 actual join { 5 6 }"}));

    EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_DEL, 3, {}), SYS_ERR_OK);
    EXPECT_EQ(events(), Lines{"3 leave { 5 6 7 }"});
    EXPECT_EQ(role(trunk(3)), KEL_TRUNK_ROLE_TRUNK_EMPTY);
    EXPECT_EQ(trunk_of(6), KEL_TRUNK_ID_NONE);
    EXPECT_EQ(sim_trunk.members.at(3), chip_ports({5, 6}));

    u32 id;
    EXPECT_EQ(kel_trunk_port2Trunk_get(6, &id), SYS_ERR_OK);
    EXPECT_EQ(id, 3u);

    lacp_leave(3, 6);
    EXPECT_EQ(events(), (Lines{"3 down", "3 actual leave { 5 }"}));
    EXPECT_EQ(sim_trunk.members.at(3), chip_ports({5}));
}

// A port that a second trunk takes leaves the first, off its list and out of its chip membership, stays the second's
// when the first is set or deleted, and joins the first again when that names it again. Each case has its own two
// trunks and ports.
TEST_F(Trunk, PortThatAnotherTrunkTookIsThatTrunksUntilTheFirstNamesItAgain)
{
    const struct {
        const char *letGo;
        tov_cmd_t firstSet, takerSet, firstLetGo;
        bool lacpTaker;
    } cases[] = {
        {"static set", TOV_TRUNK_STATICGROUP_SET, TOV_TRUNK_LACPGROUP_SET, TOV_TRUNK_STATICGROUP_SET, true},
        {"static delete", TOV_TRUNK_STATICGROUP_SET, TOV_TRUNK_LACPGROUP_SET, TOV_TRUNK_STATICGROUP_DEL, true},
        {"LACP set", TOV_TRUNK_LACPGROUP_SET, TOV_TRUNK_STATICGROUP_SET, TOV_TRUNK_LACPGROUP_SET, false},
        {"LACP delete", TOV_TRUNK_LACPGROUP_SET, TOV_TRUNK_STATICGROUP_SET, TOV_TRUNK_LACPGROUP_DEL, false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.letGo);
        const u32 first = 2 * (&c - cases), taker = first + 1;
        const u32 taken = 4 * (&c - cases), kept = taken + 1, other = taken + 2;
        const std::string id = std::to_string(first);

        EXPECT_EQ(trunk_command(c.firstSet, first, ports({taken, kept})), SYS_ERR_OK);
        events();
        EXPECT_EQ(trunk_command(c.takerSet, taker, ports({taken, other})), SYS_ERR_OK);
        EXPECT_EQ(trunk_of(taken), taker);
        EXPECT_EQ(events(), (Lines{id + " leave " + testing::PrintToString(ports({taken})),
                                   std::to_string(taker) + " join " + testing::PrintToString(ports({taken, other}))}));
        sys_logic_portmask_t listed;
        EXPECT_EQ(kel_trunk_member_get(first, &listed), SYS_ERR_OK);
        EXPECT_EQ(listed, ports({kept}));
        EXPECT_EQ(sim_trunk.members.at(first), c.lacpTaker ? chip_ports({kept}) : chip_ports({}));

        const bool deleted = c.firstLetGo != c.firstSet;
        EXPECT_EQ(trunk_command(c.firstLetGo, first, deleted ? ports({}) : ports({kept})), SYS_ERR_OK);
        EXPECT_EQ(events(), deleted ? Lines{id + " leave " + testing::PrintToString(ports({kept}))} : Lines{});
        EXPECT_EQ(role(taken), KEL_TRUNK_ROLE_MEMBER);
        EXPECT_EQ(trunk_of(taken), taker);
        EXPECT_EQ(role(kept), deleted ? KEL_TRUNK_ROLE_NONE : KEL_TRUNK_ROLE_MEMBER);
        u32 inChip;
        EXPECT_EQ(kel_trunk_port2Trunk_get(taken, &inChip), SYS_ERR_OK);
        EXPECT_EQ(inChip, c.lacpTaker ? KEL_TRUNK_ID_NONE : taker);
        if (c.lacpTaker) {
            lacp_join(taker, taken);
            EXPECT_EQ(sim_trunk.members.at(taker), chip_ports({taken}));
            lacp_leave(taker, taken);
            events();
        }

        EXPECT_EQ(trunk_command(c.firstSet, first, ports({taken, kept})), SYS_ERR_OK);
        EXPECT_EQ(trunk_of(taken), first);
        EXPECT_EQ(events(),
                  (Lines{std::to_string(taker) + " leave " + testing::PrintToString(ports({taken})),
                         id + " join " + testing::PrintToString(deleted ? ports({taken, kept}) : ports({taken}))}));
        EXPECT_EQ(kel_trunk_member_get(taker, &listed), SYS_ERR_OK);
        EXPECT_EQ(listed, ports({other}));
    }
}

TEST_F(Trunk, ChangeThatTheChipRefusedIsAnnouncedByTheRetry)
{
    static_trunk(0, {0});
    lacp_trunk(1, {20});
    events();

    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 0, sys_logic_portmask_t::first_n(9)), SYS_ERR_TRUNK_OVER_8);
    EXPECT_EQ(role(1), KEL_TRUNK_ROLE_NONE);
    static_trunk(0, {0, 1});
    EXPECT_EQ(events(), Lines{"0 join { 1 }"});

    for (auto change : {kel_trunk_port_set, kel_trunk_port_del}) {
        fail("qon_trunk_port_set", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(change(1, 20), SYS_ERR_TIMEOUT);
        EXPECT_EQ(change(1, 20), SYS_ERR_OK);
        EXPECT_EQ(sim_trunk.members.at(1).any(), change == kel_trunk_port_set);
    }
    EXPECT_EQ(events(), (Lines{"1 actual join { 20 }", "1 actual leave { }"}));

    // An LACP set that takes a static member, whose trunk the chip refuses to let it go.
    fail("qon_trunk_port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_SET, 1, ports({1, 20})), SYS_ERR_TIMEOUT);
    EXPECT_EQ(events(), Lines{});
    EXPECT_EQ(trunk_of(1), 0u);
    EXPECT_EQ(sim_trunk.members.at(0), chip_ports({0, 1}));
    EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_SET, 1, ports({1, 20})), SYS_ERR_OK);
    EXPECT_EQ(events(), (Lines{"0 leave { 1 }", "1 join { 1 }"}));
    EXPECT_EQ(trunk_of(1), 1u);
    EXPECT_EQ(sim_trunk.members.at(0), chip_ports({0}));
}

TEST_F(Trunk, StaticSetThatTheChipRefusedLeavesTheTrunkAndItsObserversAsTheyWere)
{
    static_trunk(0, {1, 2});
    for (u32 lport : {5u, trunk(0)})
        port_set(TOV_PORT_PROTECTED_SET, lport, SYS_ENABLED);
    events();

    fail("qon_trunk_port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 0, ports({2, 3})), SYS_ERR_TIMEOUT);
    EXPECT_EQ(events(), Lines{});
    EXPECT_EQ(sim_trunk.members.at(0), chip_ports({1, 2}));
    EXPECT_EQ(trunk_of(1), 0u);
    EXPECT_EQ(role(3), KEL_TRUNK_ROLE_NONE);
    EXPECT_EQ(cut_off_from(1), chip_ports({5}));
    EXPECT_EQ(cut_off_from(3), chip_ports({}));

    static_trunk(0, {2, 3});
    EXPECT_EQ(events(), (Lines{"0 leave { 1 }", "0 join { 3 }"}));
    EXPECT_EQ(sim_trunk.members.at(0), chip_ports({2, 3}));
    EXPECT_EQ(cut_off_from(1), chip_ports({}));
    EXPECT_EQ(cut_off_from(3), chip_ports({5}));
}

TEST_F(Trunk, MembersAreAnnouncedWhenTheirAddressesCouldNotBeFlushed)
{
    vlan_create({10});
    vlan_join(trunk(1), SYS_VLAN_UNTAGGED, {10});
    vlan_pvid(trunk(1), 10);
    static_trunk(1, {3, 4});
    events();

    // Which flush fails: members are flushed in ascending order, after the ports that left.
    const struct {
        u32 on_call;
        sys_logic_portmask_t members;
        sys_physic_portmask_t chip;
        Lines announced;
        u32 joined, left;
    } cases[] = {
        {1, ports({4, 5}), chip_ports({4, 5}), {"1 leave { 3 }", "1 join { 5 }"}, 5, 3},
        {2, ports({4, 5, 6}), chip_ports({4, 5, 6}), {"1 join { 6 }"}, 6, 3},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(&c - cases);
        fail("qon_l2_ucastAddr_flush", {.on_call = c.on_call, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 1, c.members), SYS_ERR_TIMEOUT);
        EXPECT_EQ(events(), c.announced);
        EXPECT_EQ(sim_trunk.members.at(1), c.chip);
        EXPECT_EQ(chip_vlans(c.joined), "1t 10u");
        EXPECT_EQ(chip_pvid(c.joined), 10u);
        EXPECT_EQ(chip_vlans(c.left), "1t");
        EXPECT_EQ(chip_pvid(c.left), 1u);
    }

    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 1, ports({4, 5, 6})), SYS_ERR_OK);
    EXPECT_EQ(events(), Lines{});

    fail("qon_l2_ucastAddr_flush", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_DEL, 1, {}), SYS_ERR_TIMEOUT);
    EXPECT_EQ(events(), Lines{"1 leave { 4 5 6 }"});
    EXPECT_EQ(role(trunk(1)), KEL_TRUNK_ROLE_TRUNK_EMPTY);
    EXPECT_EQ(chip_vlans(6), "1t");
    EXPECT_EQ(chip_pvid(6), 1u);
}

TEST_F(Trunk, LacpChangeIsAnnouncedWhenTheAddressesCouldNotBeFlushed)
{
    lacp_trunk(2, {20, 21});
    lacp_join(2, 21);
    link_up(20);
    events();

    // A leave flushes the leaving port before the chip lets it go, which a retry repeats; the second flush follows.
    for (auto [change, on_call] : {std::pair{&kel_trunk_port_set, 1u}, std::pair{&kel_trunk_port_del, 2u}}) {
        fail("qon_l2_ucastAddr_flush", {.on_call = on_call, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(change(2, 20), SYS_ERR_TIMEOUT);
        EXPECT_EQ(change(2, 20), SYS_ERR_OK);
    }
    EXPECT_EQ(events(), (Lines{"2 up", "2 actual join { 20 21 }", "2 down", "2 actual leave { 21 }"}));
    EXPECT_EQ(sim_trunk.members.at(2), chip_ports({21}));
}

// The chip keeps the addresses of one port; the ports flushed after it lose theirs all the same, as no retry would
// flush them: one of the static set or delete no longer has the ports that left, and one of the LACP join or leave
// finds it made. Where the port stays a member, the flush of the trunk's hosts that follows takes its addresses too,
// and so the chip refuses that as well.
TEST_F(Trunk, AddressesThatOnePortKeepsLeaveTheOtherPortsFlushed)
{
    const struct {
        const char *change;
        sys_err_t (*make)();
        u32 keeps, flushed;             // ports, in the order of their flush
        std::vector<u32> refused = {1}; // the flushes that the chip refuses: the port's, and the trunk's hosts'
    } changes[] = {
        {"3 and 4 leave", [] { return trunk_command(TOV_TRUNK_STATICGROUP_SET, 1, ports({5})); }, 3, 4},
        {"20 joins", [] { return kel_trunk_port_set(2, 20); }, 20, 21, {1, 4}},
        {"trunk 3 deleted", [] { return trunk_command(TOV_TRUNK_STATICGROUP_DEL, 3, {}); }, 6, 7},
        {"20 leaves", [] { return kel_trunk_port_del(2, 20); }, 21, 22, {2, 4}},
    };

    static_trunk(1, {3, 4, 5});
    static_trunk(3, {6, 7});
    lacp_trunk(2, {20, 21, 22});
    lacp_join(2, 21);
    lacp_join(2, 22);
    for (const auto &[change, make, keeps, flushed, refused] : changes) {
        SCOPED_TRACE(change);
        for (u32 lport : {keeps, flushed})
            learn(lport, host_mac(lport));
        flushes_refuse(refused);
        EXPECT_EQ(make(), SYS_ERR_TIMEOUT);
        EXPECT_TRUE(chip_mac(host_mac(keeps)));
        EXPECT_FALSE(chip_mac(host_mac(flushed)));
    }
}

// A static trunk given the members that it has keeps the addresses learned on them, until a flush that the chip refused
// is asked again. The chip refuses the flush of the first member and that of the trunk's hosts, which would take the
// first member's addresses too.
TEST_F(Trunk, StaticSetAskedAgainFlushesOnlyWhatAFlushLeft)
{
    static_trunk(1, {3, 4});
    events();
    for (u32 lport : {3, 4, 5})
        learn(lport, host_mac(lport));
    static_trunk(1, {3, 4});
    EXPECT_TRUE(chip_mac(host_mac(3)));
    EXPECT_TRUE(chip_mac(host_mac(4)));
    EXPECT_EQ(events(), Lines{});

    flushes_refuse({1, 4});
    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 1, ports({3, 4, 5})), SYS_ERR_TIMEOUT);
    EXPECT_TRUE(chip_mac(host_mac(3)));
    EXPECT_FALSE(chip_mac(host_mac(4)));
    static_trunk(1, {3, 4, 5});
    EXPECT_FALSE(chip_mac(host_mac(3)));

    learn(4, host_mac(4));
    static_trunk(1, {3, 4, 5});
    EXPECT_TRUE(chip_mac(host_mac(4)));
}

TEST_F(Trunk, BadArgumentsChangeNothing)
{
    const u32 written = calls("qon_trunk_port_set"); // by the start

    for (tov_cmd_t cmd : {TOV_TRUNK_STATICGROUP_SET, TOV_TRUNK_STATICGROUP_DEL, TOV_TRUNK_LACPGROUP_SET,
                          TOV_TRUNK_LACPGROUP_DEL, TOV_TRUNK_ACTIVEMEMBER_GET})
        EXPECT_EQ(trunk_command(cmd, SYS_MAX_TRUNKS, ports({1})), SYS_ERR_TRUNK_ID) << std::hex << cmd;
    for (tov_cmd_t cmd : {TOV_TRUNK_STATICGROUP_SET, TOV_TRUNK_LACPGROUP_SET})
        for (u32 stranger : {trunk(0), 95u})
            EXPECT_EQ(trunk_command(cmd, 1, ports({1, stranger})), SYS_ERR_TRUNK_PORTS) << std::hex << cmd;
    for (tov_cmd_t cmd : {TOV_TRUNK_STATICGROUP_SET, TOV_TRUNK_LACPGROUP_SET, TOV_TRUNK_ACTIVEMEMBER_GET})
        EXPECT_EQ(command(cmd, tov_trunk_ioctl_t{.group = {1, 0}}), SYS_ERR_BAD_ADDRESS) << std::hex << cmd;
    for (tov_cmd_t cmd : {TOV_TRUNK_PORTROLE_GET, TOV_TRUNK_MEMBERPORTTRUNKID_GET})
        EXPECT_EQ(command(cmd, tov_trunk_ioctl_t{.port = {LOGIC_PORTS}}), SYS_ERR_PORT_ID) << std::hex << cmd;

    EXPECT_EQ(kel_trunk_port_set(SYS_MAX_TRUNKS, 1), SYS_ERR_TRUNK_ID);
    EXPECT_EQ(kel_trunk_port_del(SYS_MAX_TRUNKS, 1), SYS_ERR_TRUNK_ID);
    EXPECT_EQ(kel_trunk_port_set(1, trunk(0)), SYS_ERR_PORT_ID);
    EXPECT_EQ(kel_trunk_port_del(1, LOGIC_PORTS), SYS_ERR_PORT_ID);

    EXPECT_EQ(events(), Lines{});
    EXPECT_EQ(calls("qon_trunk_port_set"), written);
    EXPECT_EQ(role(1), KEL_TRUNK_ROLE_NONE);
}

TEST_F(Trunk, CpuPacketsLeaveOnTheLowestActiveMember)
{
    static_trunk(0, {2, 3, 5});
    static_trunk(1, {10});
    lacp_trunk(2, {11, 12});
    for (u32 lport : {3, 5, 11})
        link_up(lport);

    const std::pair<sys_logic_portmask_t, sys_logic_portmask_t> cases[] = {
        {ports({0, 5, trunk(0)}), ports({0, 3})},
        {ports({3, 11}), ports({})},
        {ports({trunk(1), trunk(2), trunk(3)}), ports({})},
    };
    for (auto [mask, expected] : cases) {
        EXPECT_EQ(kel_trunk_txPortmask_get(&mask, &mask), SYS_ERR_OK);
        EXPECT_EQ(mask, expected);
    }
}

TEST_F(Trunk, LinkEventsAlternateWhileCommandsProtocolAndLinksRace)
{
    auto repeat = [](auto first, auto second) {
        return [=] {
            for (int round = 0; round < 100; round++) {
                first();
                second();
            }
        };
    };

    // As the link monitor does it, but without waiting for the other threads to pause.
    auto report = [](u32 link) {
        return [=] {
            sys_nt_port_data_t change{1, link};
            sys_notifier_event_dispatcher(SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, &change);
        };
    };

    link_up(2);
    os_host::run_in_parallel({
        repeat(
            [] {
                lacp_trunk(0, {1, 2, 3});
            },
            [] {
                lacp_trunk(0, {1, 2});
            }),
        repeat([] { lacp_leave(0, 1); }, [] { lacp_join(0, 1); }),
        repeat([] { lacp_join(0, 2); }, [] { lacp_leave(0, 2); }),
        repeat(report(SYS_LINK_DOWN), report(SYS_LINK_UP)),
    });

    bool up = false;
    for (const std::string &event : events()) {
        if (event == "0 up" || event == "0 down") {
            ASSERT_NE(std::exchange(up, event == "0 up"), event == "0 up");
        }
    }
    EXPECT_TRUE(up);
    EXPECT_EQ(sim_trunk.members.at(0), chip_ports({1}));
}

class TrunkMove : public SwitchOn {
protected:
    void SetUp() override
    {
        SwitchOn::SetUp();
        sys_notifier_observer_register("test", SYS_NT_TRUNK,
                                       SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE | SYS_NT_TRK_ACT_MBR_JOIN |
                                           SYS_NT_TRK_ACT_MBR_LEAVE,
                                       on_trunk_event, SYS_NT_PRI_LOW);
    }

    static Lines events() { return std::exchange(raised, {}); }
};

RUN_ON(TrunkMove, EACH_FAMILY);

// A port that the operator moves into another trunk leaves its first trunk in the chip as well, whether that trunk is
// static or LACP has joined the port to it, for the chip keeps no port in two trunks. A refusal of either trunk's
// chip stops the set, and the set asked again finishes the move; LACP letting the port go of its first trunk
// afterwards leaves it where it is.
TEST_P(TrunkMove, PortMovedToAnotherTrunkLeavesTheFirstInTheChip)
{
    const struct {
        const char *move;
        bool lacpFirst, lacpTaker;
    } moves[] = {
        {"static to static", false, false},
        {"joined in LACP to static", true, false},
        {"joined in LACP to LACP", true, true},
    };

    for (const auto &m : moves) {
        SCOPED_TRACE(m.move);
        const u32 first = 2 * (&m - moves), taker = first + 1;
        const u32 moved = 4 * (&m - moves), kept = moved + 1, other = moved + 2;
        const tov_cmd_t takerSet = m.lacpTaker ? TOV_TRUNK_LACPGROUP_SET : TOV_TRUNK_STATICGROUP_SET;
        const std::string id = std::to_string(first), takerId = std::to_string(taker);

        if (m.lacpFirst) {
            lacp_trunk(first, {moved, kept});
            lacp_join(first, moved);
            lacp_join(first, kept);
        } else {
            static_trunk(first, {moved, kept});
        }
        events();

        // The first trunk's chip refuses to let the port go, then, for a static taker, the taker's chip.
        fail("qon_trunk_port_set", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(trunk_command(takerSet, taker, ports({moved, other})), SYS_ERR_TIMEOUT);
        EXPECT_EQ(sim_trunk.members.at(first), chip_ports({moved, kept}));
        EXPECT_EQ(events(), Lines{});
        Lines released{id + " leave " + testing::PrintToString(ports({moved}))};
        if (m.lacpFirst)
            released.push_back(id + " actual leave " + testing::PrintToString(ports({kept})));
        if (!m.lacpTaker) {
            fail("qon_trunk_port_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
            EXPECT_EQ(trunk_command(takerSet, taker, ports({moved, other})), SYS_ERR_TIMEOUT);
            EXPECT_EQ(sim_trunk.members.at(first), chip_ports({kept}));
            EXPECT_EQ(sim_trunk.members.at(taker), chip_ports({}));
            EXPECT_EQ(events(), released);
            released.clear();
        }

        EXPECT_EQ(trunk_command(takerSet, taker, ports({moved, other})), SYS_ERR_OK);
        released.push_back(takerId + " join " + testing::PrintToString(ports({moved, other})));
        EXPECT_EQ(events(), released);
        EXPECT_EQ(sim_trunk.members.at(first), chip_ports({kept}));
        if (m.lacpTaker)
            lacp_join(taker, moved);
        if (m.lacpFirst)
            lacp_leave(first, moved);
        EXPECT_EQ(sim_trunk.members.at(taker), m.lacpTaker ? chip_ports({moved}) : chip_ports({moved, other}));
        u32 inChip;
        EXPECT_EQ(kel_trunk_port2Trunk_get(moved, &inChip), SYS_ERR_OK);
        EXPECT_EQ(inChip, taker);
        sys_logic_portmask_t joined;
        EXPECT_EQ(kel_trunk_actualMember_get(first, &joined), SYS_ERR_OK);
        EXPECT_EQ(joined, ports({kept}));
    }
}

// The hosts that a trunk has learned reach it through its members. The database, which here follows the chip's reports,
// records them under the trunk.
class TrunkHosts : public SwitchOn {
protected:
    void prepare() override { l2db_notifications_on(); }

    // Ways of changing the members of a trunk of two; an LACP trunk has both joined.
    struct Way {
        const char *name;
        bool lacp;
        sys_err_t (*change)(u32 id, u32 first, u32 second);
        // Which of the chip's flushes is that of the trunk's hosts; hov chips make it only while members are listed.
        u32 hostsFlush;
        // What comes before the hosts arrive; the first member leaves in it.
        void (*before)(u32 id, u32 first) = nullptr;
    };
    // Every member goes.
    static const Way TRUNK_ENDS[];
    // The second member stays; the port after it is free to join.
    static const Way MEMBER_CHANGES[];

    static constexpr u32 OWNED[] = {KEL_L2_TYPE_STATIC, KEL_L2_TYPE_AUTHENTICATED, KEL_L2_TYPE_SECURE_STICKY};

    // Host 1 arrives on the first member, or on the second where the first has left before, and host 2 on the second; a
    // user, authentication and port security give the trunk an address each, hosts 3 to 5.
    static sys_mac_t host(u32 id, u32 number) { return host_mac(u16(0x100 * (id + 1) + number)); }

    static void form(const Way &way, u32 id, u32 first, u32 second)
    {
        if (way.lacp) {
            lacp_trunk(id, {first, second});
            lacp_join(id, first);
            lacp_join(id, second);
        } else {
            static_trunk(id, {first, second});
        }
        if (way.before)
            way.before(id, first);
        learn(way.before ? second : first, host(id, 1));
        learn(second, host(id, 2));
        for (u32 owned = 0; owned < std::size(OWNED); owned++)
            ASSERT_EQ(mac_add(mac_entry(host(id, 3 + owned), trunk(id), OWNED[owned])), SYS_ERR_OK);
        deliver_l2_notifications();
        for (u32 number : {1, 2})
            ASSERT_EQ(mac_search(host(id, number)), mac_entry(host(id, number), trunk(id)));
    }

    // The learned addresses of the trunk that the database holds.
    static size_t recorded(u32 id)
    {
        return std::ranges::count_if(l2db_entries(), [id](const kel_l2_macEntry_t &entry) {
            return entry.lport == trunk(id) && entry.type == KEL_L2_TYPE_DYNAMIC;
        });
    }

    static void expect_hosts_gone(u32 id)
    {
        for (u32 number : {1, 2}) {
            EXPECT_FALSE(chip_mac(host(id, number))) << number;
            EXPECT_FALSE(mac_search(host(id, number))) << number;
        }
        EXPECT_EQ(recorded(id), 0u);
    }

    // The owners' addresses stay where they were given, in the chip and in the database.
    static void expect_owned_kept(u32 id)
    {
        for (u32 owned = 0; owned < std::size(OWNED); owned++) {
            const sys_mac_t mac = host(id, 3 + owned);
            EXPECT_TRUE(chip_mac(mac)) << OWNED[owned];
            EXPECT_EQ(mac_search(mac), mac_entry(mac, trunk(id), OWNED[owned]));
        }
    }
};

RUN_ON(TrunkHosts, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

// The last takes the members into trunk 7, which no other way uses.
const TrunkHosts::Way TrunkHosts::TRUNK_ENDS[] = {
    {"static delete", false, [](u32 id, u32, u32) { return trunk_command(TOV_TRUNK_STATICGROUP_DEL, id, {}); }, 3},
    {"static set without members", false,
     [](u32 id, u32, u32) { return trunk_command(TOV_TRUNK_STATICGROUP_SET, id, {}); }, 3},
    {"LACP delete, then the last leave", true,
     [](u32 id, u32, u32 second) {
         EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_DEL, id, {}), SYS_ERR_OK);
         return kel_trunk_port_del(id, second);
     },
     2, [](u32 id, u32 first) { lacp_leave(id, first); }},
    {"last LACP leave", true, [](u32 id, u32, u32 second) { return kel_trunk_port_del(id, second); }, 2,
     [](u32 id, u32 first) { lacp_leave(id, first); }},
    {"members taken by another trunk", false,
     [](u32, u32 first, u32 second) {
         return trunk_command(TOV_TRUNK_STATICGROUP_SET, 7, ports({first, second}));
     },
     3},
};

// A trunk that has no member left reaches none of its hosts: the chip and the database let them go, as they do those of
// a port that leaves it. What their owners gave the trunk stays.
TEST_P(TrunkHosts, HostsOfATrunkGoWithItsLastMember)
{
    const sys_mac_t own = host_mac(1);

    learn(23, own);
    for (const Way &way : TRUNK_ENDS) {
        SCOPED_TRACE(way.name);
        const u32 id = u32(&way - TRUNK_ENDS), first = 2 * id, second = first + 1;

        form(way, id, first, second);
        EXPECT_EQ(way.change(id, first, second), SYS_ERR_OK);
        expect_hosts_gone(id);
        expect_owned_kept(id);
    }
    EXPECT_EQ(mac_search(own), mac_entry(own, 23));
}

// The last two take the first member into trunks 6 and 7, which no other way uses.
const TrunkHosts::Way TrunkHosts::MEMBER_CHANGES[] = {
    {"static member added", false,
     [](u32 id, u32 first, u32 second) {
         return trunk_command(TOV_TRUNK_STATICGROUP_SET, id, ports({first, second, second + 1}));
     },
     4},
    {"static member removed", false,
     [](u32 id, u32, u32 second) { return trunk_command(TOV_TRUNK_STATICGROUP_SET, id, ports({second})); }, 3},
    {"LACP join", true,
     [](u32 id, u32 first, u32 second) {
         lacp_trunk(id, {first, second, second + 1});
         return kel_trunk_port_set(id, second + 1);
     },
     4},
    {"LACP leave", true, [](u32 id, u32 first, u32) { return kel_trunk_port_del(id, first); }, 3},
    {"joined member taken by a static trunk", true,
     [](u32, u32 first, u32) { return trunk_command(TOV_TRUNK_STATICGROUP_SET, 6, ports({first})); }, 2},
    {"static member taken by an LACP trunk", false,
     [](u32, u32 first, u32) { return trunk_command(TOV_TRUNK_LACPGROUP_SET, 7, ports({first})); }, 2},
};

// A change of members moves flows to other members, so the hosts learned on the trunk go, in the chip and in the
// database, as those of its members do; one arrives again at its next frame. Given the members that it has, a static
// trunk keeps them.
TEST_P(TrunkHosts, HostsOfATrunkGoWhenItsMembersChange)
{
    for (const Way &way : MEMBER_CHANGES) {
        SCOPED_TRACE(way.name);
        const u32 id = u32(&way - MEMBER_CHANGES), first = 3 * id, second = first + 1;

        form(way, id, first, second);
        if (!way.lacp) {
            static_trunk(id, {first, second});
            EXPECT_TRUE(chip_mac(host(id, 1)));
            EXPECT_EQ(recorded(id), 2u);
        }
        EXPECT_EQ(way.change(id, first, second), SYS_ERR_OK);
        sys_logic_portmask_t inChip;
        EXPECT_EQ(kel_trunk_actualMember_get(id, &inChip), SYS_ERR_OK);
        EXPECT_TRUE(inChip.test(second));
        expect_hosts_gone(id);
        expect_owned_kept(id);

        learn(second, host(id, 2));
        deliver_l2_notifications();
        EXPECT_EQ(mac_search(host(id, 2)), mac_entry(host(id, 2), trunk(id)));
    }
}

// A candidate of an LACP trunk that has not joined it forwards by itself, and the chip keeps its addresses at the
// changes of the members; the database, which records them under the trunk, holds what the chip holds.
TEST_P(TrunkHosts, HostsOfACandidateThatHasNotJoinedAreWhereTheChipHasThem)
{
    const struct {
        const char *change;
        sys_err_t (*make)(u32 id, u32 member, u32 joiner);
    } changes[] = {
        {"LACP leave", [](u32 id, u32 member, u32) { return kel_trunk_port_del(id, member); }},
        {"LACP join", [](u32 id, u32, u32 joiner) { return kel_trunk_port_set(id, joiner); }},
    };

    for (u32 id = 0; id < std::size(changes); id++) {
        const auto &[change, make] = changes[id];
        SCOPED_TRACE(change);
        const u32 first = 4 * id, candidate = first + 3;
        lacp_trunk(id, {first, first + 1, first + 2, candidate});
        lacp_join(id, first);
        lacp_join(id, first + 1);
        learn(candidate, host(id, 1));
        deliver_l2_notifications();

        EXPECT_EQ(make(id, first + 1, first + 2), SYS_ERR_OK);
        const bool recorded = std::ranges::any_of(
            l2db_entries(), [&](const kel_l2_macEntry_t &entry) { return entry.mac == host(id, 1); });
        EXPECT_EQ(recorded, chip_mac(host(id, 1)).has_value());
    }
}

// The chip refuses to tell which of the trunk's hosts are the candidate's: they stay until the same change, asked
// again, finds out.
TEST_P(TrunkHosts, HostsOfACandidateThatTheChipDoesNotTellOfStayUntilTheChangeIsAskedAgain)
{
    const auto recorded = [](const sys_mac_t &mac) {
        return std::ranges::any_of(l2db_entries(), [&](const kel_l2_macEntry_t &entry) { return entry.mac == mac; });
    };
    lacp_trunk(1, {4, 5, 6});
    lacp_join(1, 4);
    lacp_join(1, 5);
    learn(4, host(1, 1));
    learn(6, host(1, 2));
    deliver_l2_notifications();

    fail("qon_l2_addr_get", {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER});
    EXPECT_EQ(kel_trunk_port_del(1, 5), SYS_ERR_TIMEOUT);
    sim_faults_clear();
    EXPECT_TRUE(recorded(host(1, 2)));

    EXPECT_EQ(kel_trunk_port_del(1, 5), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(host(1, 1)));
    EXPECT_FALSE(recorded(host(1, 1)));
    EXPECT_TRUE(chip_mac(host(1, 2)));
    EXPECT_TRUE(recorded(host(1, 2)));
}

// A static set that took a member from another trunk, and whose flush of that trunk's hosts the chip refused, flushes
// them when it is asked again; its own trunk, whose flushes the chip made, keeps the hosts learned since.
TEST_P(TrunkHosts, SetAskedAgainAfterAnotherTrunkKeptItsHostsFlushesOnlyThose)
{
    static_trunk(1, {3, 4});
    static_trunk(2, {5, 6});
    learn(3, host(1, 1));
    deliver_l2_notifications();

    fail("qon_l2_ucastAddr_flush", {.on_call = 2, .code = QON_ERR_TIMEOUT}); // port 4's, then trunk 1's hosts
    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 2, ports({4, 5, 6})), SYS_ERR_TIMEOUT);
    EXPECT_TRUE(mac_search(host(1, 1)));
    learn(5, host(2, 1));
    deliver_l2_notifications();

    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, 2, ports({4, 5, 6})), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(host(1, 1)));
    EXPECT_FALSE(mac_search(host(1, 1)));
    EXPECT_TRUE(chip_mac(host(2, 1)));
    EXPECT_EQ(mac_search(host(2, 1)), mac_entry(host(2, 1), trunk(2)));
}

// An LACP set that took a port from a static trunk, and whose flush of that port the chip refused: on hov chips the
// port's addresses name it and not the trunk, so only its own flush lets them go, and the set asked again makes it.
TEST_P(TrunkHosts, LacpSetAskedAgainAfterTheFlushOfATakenPortWasRefusedFlushesIt)
{
    static_trunk(1, {3, 4});
    lacp_trunk(2, {5, 6});
    learn(4, host(1, 1));
    deliver_l2_notifications();

    fail("qon_l2_ucastAddr_flush", {.on_call = 1, .code = QON_ERR_TIMEOUT}); // port 4's
    EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_SET, 2, ports({4, 5, 6})), SYS_ERR_TIMEOUT);
    EXPECT_EQ(chip_mac(host(1, 1)).has_value(), sim_board.family() != SIM_FAMILY_BRUNA);

    EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_SET, 2, ports({4, 5, 6})), SYS_ERR_OK);
    EXPECT_FALSE(chip_mac(host(1, 1)));
    EXPECT_FALSE(mac_search(host(1, 1)));
}

// A flush of a trunk's hosts that the chip refuses. Hov chips have the hosts of a trunk without members nowhere, and so
// only jut chips can refuse to let those go.
class TrunkHostsKept : public TrunkHosts {
protected:
    static bool jut() { return sim_board.family() == SIM_FAMILY_BRUNA; }

    // The refusal is the result; the change is made, and asked again it finishes the flush and changes no member.
    static void refused_then_asked_again(const Way &way, u32 id, u32 first, u32 second)
    {
        form(way, id, first, second);
        fail("qon_l2_ucastAddr_flush", {.on_call = way.hostsFlush, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(way.change(id, first, second), SYS_ERR_TIMEOUT);
        EXPECT_EQ(chip_mac(host(id, 1)).has_value(), jut()); // hov chips let the first member's addresses go with it
        EXPECT_EQ(recorded(id), 2u);
        const sys_physic_portmask_t changed = sim_trunk.members.at(id);
        EXPECT_NE(changed, chip_ports({first, second}));

        EXPECT_EQ(way.change(id, first, second), SYS_ERR_OK);
        expect_hosts_gone(id);
        expect_owned_kept(id);
        EXPECT_EQ(sim_trunk.members.at(id), changed);
    }
};

RUN_ON(TrunkHostsKept,
       std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

TEST_P(TrunkHostsKept, HostsThatTheChipKeptGoWhenTheSameChangeIsAskedAgain)
{
    if (!jut())
        GTEST_SKIP() << "hov chips hold no host of a trunk without members";
    for (const Way &way : TRUNK_ENDS) {
        SCOPED_TRACE(way.name);
        const u32 id = u32(&way - TRUNK_ENDS), first = 2 * id, second = first + 1;

        refused_then_asked_again(way, id, first, second);
        EXPECT_EQ(sim_trunk.members.at(id), chip_ports({}));
    }
}

TEST_P(TrunkHostsKept, HostsThatTheChipKeptAtAChangeOfMembersGoWhenItIsAskedAgain)
{
    for (const Way &way : MEMBER_CHANGES) {
        SCOPED_TRACE(way.name);
        const u32 id = u32(&way - MEMBER_CHANGES), first = 3 * id, second = first + 1;

        refused_then_asked_again(way, id, first, second);
        EXPECT_TRUE(sim_trunk.members.at(id).test(chip_port(second)));
    }
}

class TrunkChip : public SwitchOn {
protected:
    static bool jut() { return sim_board.family() == SIM_FAMILY_BRUNA; }
    static u32 algorithm() { return ask(TOV_TRUNK_HASHALGO_GET, tov_trunk_ioctl_t{}).algorithm; }
};

RUN_ON(TrunkChip, EACH_FAMILY);

TEST_P(TrunkChip, HashAlgorithmIsWrittenToEveryIndex)
{
    const struct {
        u32 algorithm, hov, l2, l3;
    } cases[] = {
        {0, 0x2, 0x2, 0x2},   {1, 0x4, 0x4, 0x4},    {2, 0x6, 0x6, 0x6},
        {3, 0x1E, 0x6, 0x36}, {4, 0x7F, 0xF, 0x3FF}, {7, 0x7F, 0xF, 0x3FF},
    };

    EXPECT_EQ(algorithm(), KEL_TRUNK_HASH_MAC);
    for (auto [number, hov, l2, l3] : cases) {
        ask(TOV_TRUNK_HASHALGO_SET, tov_trunk_ioctl_t{.algorithm = number});
        EXPECT_EQ(algorithm(), number);

        for (u32 index = 0; sim_trunk_algorithm_key::check(index) == QON_ERR_OK; index++) {
            if (jut()) {
                EXPECT_EQ(sim_trunk.jutKey.at(QON_TRUNK_KEY_TYPE_L2, index), l2);
                EXPECT_EQ(sim_trunk.jutKey.at(QON_TRUNK_KEY_TYPE_L3, index), l3);
            } else {
                EXPECT_EQ(sim_trunk.hovKey.at(index), hov);
            }
        }
    }

    fail(jut() ? "qon_trunk_distributionAlgorithmTypeParam_set" : "qon_trunk_distributionAlgorithmParam_set",
         {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_TRUNK_HASHALGO_SET, tov_trunk_ioctl_t{.algorithm = 0}), SYS_ERR_TIMEOUT);
    EXPECT_EQ(algorithm(), 7u);
}

TEST_P(TrunkChip, ProcShowsWhatTheChipHolds)
{
    std::string keys = "Distribution Algorithm Mask: src-mac,dst-mac,src-ip,dst-ip";

    if (jut()) {
        keys = "Distribution Algorithm Mask for idx 0 type L2: 0x00000006, L3: 0x00000036\n"
               "Distribution Algorithm Mask for idx 1 type L2: 0x00000006, L3: 0x00000036\n";
        for (u32 id = 0; id < SYS_MAX_TRUNKS; id++)
            keys += "Trunk Id " + std::to_string(id) + " (L2, IPV4, IPV6) bind to idx (0, 0, 0)\n";
    } else {
        for (u32 id = 0; id < SYS_MAX_TRUNKS; id++)
            EXPECT_EQ(sim_trunk.hovBinding.at(id), 0u);
    }

    ask(TOV_TRUNK_HASHALGO_SET, tov_trunk_ioctl_t{.algorithm = KEL_TRUNK_HASH_MAC_IP});
    static_trunk(1, {0, 1, 2, 5, 23, 24, 25, 26});
    lacp_trunk(7, {8, 9});
    lacp_join(7, 9);

    EXPECT_EQ(proc("trunk"), keys + "\n\nLAG Logic Ports\n--- -------------------------\n"
                                    "0   \n1   gi1-3,gi6,gi24-26,te1\n2   \n3   \n4   \n5   \n6   \n7   gi10\n");
}

} // namespace
