// Start, links, media, isolation and the port commands' arguments.
#include "tests/support/port.h"

#include "plat/common/sys_notifier.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/sys/kel_sys.h"
#include "sim/chip/link.h"
#include "sim/chip/port.h"
#include "sim/chip/switch.h"
#include "tests/support/groups.h"
#include "tests/support/trunk.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Ports 24 and 25 switch between copper and fiber, and those from 26 on are the 10G ports. The
// tests pair each constant with the port after it to form a trunk.
constexpr u32 COMBO = 24, FIBER = 26;

// Messages and events in the order in which they came.
std::vector<std::string> history;

// Appends the waiting messages as text, the id in hexadecimal and the rest in decimal: "1402 5 1"
// is message 0x1402 for port 5 with link 1. Messages of other kinds are dropped.
void note_messages()
{
    for (const Message &message : messages()) {
        std::ostringstream line;

        line << std::hex << message.id << std::dec;
        if (message.id == TOV_MSG_PORT_LINK)
            line << ' ' << message.as<kel_port_linkMsg_t>().lport << ' ' << message.as<kel_port_linkMsg_t>().link;
        else if (message.id >= TOV_MSG_LINK_UP && message.id <= TOV_MSG_MEDIA_COPPER)
            line << ' ' << message.as<u32>();
        else
            continue;
        history.push_back(line.str());
    }
}

sys_err_t on_port_event(u32 event, void *data)
{
    auto [lport, value] = *static_cast<sys_nt_port_data_t *>(data);
    // No link state has this value, so a read that stores nothing cannot pass for a match.
    u32 stored = ~0u;

    // Messages sent before this event must enter the history ahead of it; collected later, they
    // would seem to follow it.
    note_messages();
    if (event == SYS_NT_PORT_LINK_CHG) {
        kel_port_linkStatus_get(lport, &stored);
        EXPECT_EQ(stored, value) << "observers must find the new link";
    }
    // The observer is registered for two events, so whatever is not a link change is a description
    // change.
    history.push_back((event == SYS_NT_PORT_LINK_CHG ? "link " : "description ") + std::to_string(lport));
    return SYS_ERR_OK;
}

// Hands over the history and empties it, so a call returns what came since the previous one.
std::vector<std::string> happened()
{
    note_messages();
    return std::exchange(history, {});
}

class Port : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_LINK_CHG | SYS_NT_PORT_DESCRIPTION_CHG,
                                       on_port_event, SYS_NT_PRI_LOW);
        // Drops what start produced, and anything an earlier test left in the global history.
        happened();
    }

    // The uptime in milliseconds at the last link change, or 0 for a port whose link has not
    // changed.
    static u32 link_change_time(u32 lport)
    {
        return ask(TOV_PORT_LINKCHANGETIME_GET, tov_port_ioctl_t{.linkChange = {lport}}).linkChange.uptime;
    }

    static sys_err_t request_10g(u32 lport, u32 mode, u32 media)
    {
        return command(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {lport, {mode, media}}});
    }

    // The chip keeps the ports that a port may reach. Taking these from the front ports and the
    // CPU port leaves those it is cut off from, so losing the CPU port would show as well.
    static sys_physic_portmask_t cut_off_from(u32 lport)
    {
        return (sim_board.frontPorts | sys_physic_portmask_t::of(cpu_port())) - sim_port.isolation.at(chip_port(lport));
    }
};

TEST_F(Port, LinkChangeReachesUserSpaceThenTheTablesThenTheObservers)
{
    // Moves the uptime away from 0, which stands for no change.
    advance(3s);
    link_up(5);
    EXPECT_THAT(happened(), ElementsAre("1402 5 1", "801 5", "link 5"));
    EXPECT_EQ(link_change_time(5), os_host::uptime() / 1ms);
    EXPECT_EQ(link_change_time(6), 0u);

    tov_port_ioctl_t all;
    // 7 is no link state, so entries that the driver does not fill keep it. Those from LOGIC_PORTS
    // on must still hold 7.
    std::ranges::fill(all.links, 7);
    all = ask(TOV_PORT_ALLLINKSTATUS_GET, all);
    for (u32 lport = 0; lport < SYS_MAX_LOGIC_PORTS; lport++)
        EXPECT_EQ(all.links[lport], lport < LOGIC_PORTS ? lport == 5 : 7) << lport;

    link_down(5);
    EXPECT_THAT(happened(), ElementsAre("1402 5 0", "802 5", "link 5"));
    EXPECT_EQ(port_get(TOV_PORT_LINKSTATUS_GET, 5), SYS_LINK_DOWN);
}

TEST_F(Port, MemberLinkComesBeforeThatOfItsTrunk)
{
    static_trunk(0, {3, 4});
    advance(1s);
    // Discards what forming the trunk produced.
    happened();

    link_up(3);
    // Port 28 is the trunk. Its change falls between the member's messages and the member's own
    // event, and unlike the member it has its event before message 801 and no message 1402.
    EXPECT_THAT(happened(), ElementsAre("1402 3 1", "801 3", "link 28", "801 28", "link 3"));
    EXPECT_EQ(port_get(TOV_PORT_LINKSTATUS_GET, trunk(0)), SYS_LINK_UP);
    EXPECT_EQ(link_change_time(trunk(0)), os_host::uptime() / 1ms);
}

TEST_F(Port, LinkOfAChipPortThatTheBoardDoesNotUseIsDropped)
{
    constexpr u32 UNUSED = 2;
    // The monitor must scan this chip port for its link to be reported at all; adding it to the
    // mask alone would not tell the monitor.
    sim_board.frontPorts.set(UNUSED);
    qon_port_linkMon_swScanPorts_set(0, &sim_board.frontPorts);

    sim_link_set(UNUSED, true);
    settle();
    EXPECT_THAT(happened(), IsEmpty());
    // 65535 is the logical number that comes back for a chip port without one.
    EXPECT_THAT(debug_log(), HasSubstr("Invalid logical port: 65535 (physical port: 2)"));
}

TEST_F(Port, NoLinkIsReportedOnceTheMonitorIsStopped)
{
    kel_sys_status_set(KEL_SYS_STATUS_STOP_LINK_MONITOR);
    link_up(1);
    EXPECT_THAT(happened(), IsEmpty());
}

TEST_F(Port, PreferenceSwitchesComboPortsOnlyAndIsStoredOnSuccess)
{
    auto prefer = [](u32 lport, u32 value) {
        return command(TOV_PORT_COMBOMEDIAPREFER_SET, tov_port_ioctl_t{.port = {lport, value}});
    };

    EXPECT_EQ(prefer(COMBO, KEL_PORT_PREFER_FIBER), SYS_ERR_OK);
    EXPECT_EQ(sim_port.comboMedia.at(chip_port(COMBO)), QON_PORT_MEDIA_FIBER);
    EXPECT_EQ(port_get(TOV_PORT_MEDIA_GET, COMBO), SYS_PORT_MEDIA_FIBER);

    // The chip refuses the switch, so the earlier preference must remain the stored one.
    fail("qon_port_phyComboPortMedia_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(prefer(COMBO, KEL_PORT_PREFER_COPPER), SYS_ERR_TIMEOUT);
    EXPECT_EQ(port_get(TOV_PORT_COMBOMEDIAPREFER_GET, COMBO), KEL_PORT_PREFER_FIBER);

    // Neither of the next two requests may write to the chip: automatic preference is just stored,
    // and port 0 has no second medium but still answers OK.
    u32 writes = calls("qon_port_phyComboPortMedia_set");
    EXPECT_EQ(prefer(COMBO, KEL_PORT_PREFER_AUTO), SYS_ERR_OK);
    EXPECT_EQ(prefer(0, KEL_PORT_PREFER_FIBER), SYS_ERR_OK);
    EXPECT_EQ(calls("qon_port_phyComboPortMedia_set"), writes);
    EXPECT_EQ(port_get(TOV_PORT_COMBOMEDIAPREFER_GET, COMBO), KEL_PORT_PREFER_AUTO);

    static_trunk(0, {COMBO, COMBO + 1});
    EXPECT_EQ(prefer(COMBO, KEL_PORT_PREFER_COPPER), SYS_ERR_TRUNK_MEMBER_SKIP);
    // A member whose chip port does not support the switch is passed over. The refusal is used up
    // on the first write, and COMBO + 1 must still be switched.
    fail("qon_port_phyComboPortMedia_set", {.code = QON_ERR_CHIP_NOT_SUPPORTED});
    EXPECT_EQ(prefer(trunk(0), KEL_PORT_PREFER_FIBER), SYS_ERR_OK);
    EXPECT_EQ(sim_port.comboMedia.at(chip_port(COMBO + 1)), QON_PORT_MEDIA_FIBER);
}

TEST_F(Port, TrunkLinksOnTheMediaOfItsFirstActiveMember)
{
    EXPECT_EQ(port_get(TOV_PORT_LINKMEDIA_GET, FIBER), SYS_PORT_MEDIA_FIBER);
    // A trunk without members counts as copper.
    EXPECT_EQ(port_get(TOV_PORT_LINKMEDIA_GET, trunk(0)), SYS_PORT_MEDIA_COPPER);

    // The two members now differ, 24 on fiber and 25 on copper. While neither has link the first
    // member decides; once 25 comes up it is the first active one, and the trunk changes to
    // copper.
    port_set(TOV_PORT_MEDIA_SET, COMBO, SYS_PORT_MEDIA_FIBER);
    static_trunk(0, {COMBO, COMBO + 1});
    EXPECT_EQ(port_get(TOV_PORT_LINKMEDIA_GET, trunk(0)), SYS_PORT_MEDIA_FIBER);
    link_up(COMBO + 1);
    EXPECT_EQ(port_get(TOV_PORT_LINKMEDIA_GET, trunk(0)), SYS_PORT_MEDIA_COPPER);
}

TEST_F(Port, MediaEventIsPassedOnOnlyWhenThePortLinksOnThatMedia)
{
    for (u32 media : {SYS_PORT_MEDIA_COPPER, SYS_PORT_MEDIA_FIBER}) {
        port_set(TOV_PORT_MEDIA_SET, COMBO, media);
        // Both events are offered on each medium and both return OK, also the one that is dropped.
        // With the port on copper 804 gets through, and on fiber 803.
        EXPECT_EQ(kel_port_linkMediaEvent_handler(COMBO, SYS_PORT_MEDIA_FIBER), SYS_ERR_OK);
        EXPECT_EQ(kel_port_linkMediaEvent_handler(COMBO, SYS_PORT_MEDIA_COPPER), SYS_ERR_OK);
    }
    EXPECT_THAT(happened(), ElementsAre("804 24", "803 24"));
}

TEST_F(Port, ChangeOf10gMediaKeepsFlowControlAndCanBeRetried)
{
    port_set(TOV_PORT_FLOWCTRL_SET, FIBER, SYS_ENABLED);

    // The refused request must not be remembered as done, or the same request after it would be
    // skipped and the media never change.
    fail("qon_port_10gMedia_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(request_10g(FIBER, BOARD_FIBER_MODE_FORCE, BOARD_FIBER_MEDIA_1G), SYS_ERR_TIMEOUT);
    EXPECT_EQ(request_10g(FIBER, BOARD_FIBER_MODE_FORCE, BOARD_FIBER_MEDIA_1G), SYS_ERR_OK);
    EXPECT_EQ(port_get(TOV_PORT_10GMEDIA_STATE_GET, FIBER), BOARD_FIBER_MEDIA_1G);
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, FIBER), SYS_ENABLED);

    // Neither asking for the media already in place nor switching to detection may write the media
    // again.
    u32 writes = calls("qon_port_10gMedia_set");
    EXPECT_EQ(request_10g(FIBER, BOARD_FIBER_MODE_FORCE, BOARD_FIBER_MEDIA_1G), SYS_ERR_OK);
    EXPECT_EQ(request_10g(FIBER, BOARD_FIBER_MODE_DETECT, BOARD_FIBER_MEDIA_10G), SYS_ERR_OK);
    EXPECT_EQ(calls("qon_port_10gMedia_set"), writes);

    static_trunk(1, {FIBER, FIBER + 1});
    // A request for the trunk is carried out on each member's chip port.
    EXPECT_EQ(request_10g(trunk(1), BOARD_FIBER_MODE_FORCE, BOARD_FIBER_MEDIA_100M), SYS_ERR_OK);
    for (u32 member : {FIBER, FIBER + 1})
        EXPECT_EQ(sim_port.media10g.at(chip_port(member)), BOARD_FIBER_MEDIA_100M);
}

TEST_F(Port, ProtectedPortsAreCutOffFromEachOtherAndMembersFollowTheirTrunk)
{
    static_trunk(0, {5, 6});
    // Port 5 is made protected while in a trunk that is not, so its own setting has no effect: it
    // is cut off from nobody, nor are 1 and 2 cut off from it.
    for (u32 lport : {1, 2, 5})
        port_set(TOV_PORT_PROTECTED_SET, lport, SYS_ENABLED);
    EXPECT_EQ(cut_off_from(1), chip_ports({2}));
    EXPECT_EQ(cut_off_from(2), chip_ports({1}));
    EXPECT_EQ(cut_off_from(3), chip_ports({}));
    EXPECT_EQ(cut_off_from(5), chip_ports({}));

    // Now the trunk's setting counts, also for port 6, which has none of its own. Members are cut
    // off from protected ports outside but not from each other: 6 loses port 1 and keeps 5.
    port_set(TOV_PORT_PROTECTED_SET, trunk(0), SYS_ENABLED);
    port_set(TOV_PORT_PROTECTED_SET, 2, SYS_DISABLED);
    EXPECT_EQ(cut_off_from(1), chip_ports({5, 6}));
    EXPECT_EQ(cut_off_from(2), chip_ports({}));
    EXPECT_EQ(cut_off_from(6), chip_ports({1}));
    EXPECT_EQ(port_get(TOV_PORT_PROTECTED_GET, 1), SYS_ENABLED);
    EXPECT_EQ(port_get(TOV_PORT_PROTECTED_GET, 2), SYS_DISABLED);
}

TEST_F(Port, DescriptionIsCutToSizeAndAnnounced)
{
    auto description = [] { return std::string(ask(TOV_PORT_DESCP_GET, tov_port_ioctl_t{.descp = {9}}).descp.text); };
    tov_port_ioctl_t unterminated;

    // Fills the whole argument, so the text has no terminator anywhere. The port number is
    // overwritten by this too and has to be set afterwards.
    memset(&unterminated, 'x', sizeof(unterminated));
    unterminated.descp.lport = 9;
    ask(TOV_PORT_DESCP_SET, unterminated);
    EXPECT_EQ(description(), std::string(32, 'x'));
    EXPECT_THAT(happened(), ElementsAre("description 9"));

    // A shorter text must replace the long one entirely, with no x left behind it.
    ask(TOV_PORT_DESCP_SET, tov_port_ioctl_t{.descp = {9, "uplink"}});
    EXPECT_EQ(description(), "uplink");
}

TEST_F(Port, MapsBetweenLogicalAndChipPorts)
{
    EXPECT_EQ(ask(TOV_PORT_LOGIC2PHYSIC_GET, tov_port_ioctl_t{.map = {25}}).map.phys.port, 49u);
    EXPECT_EQ(ask(TOV_PORT_PHYSIC2LOGIC_GET, tov_port_ioctl_t{.map = {0, {0, 49}}}).map.lport, 25u);

    // The CPU port has no logical number, and the last pair differs from the valid one above in
    // its first field too.
    for (sys_physic_port_t phys : {sys_physic_port_t{0, cpu_port()}, {0, ~0u}, {1, 8}})
        EXPECT_EQ(command(TOV_PORT_PHYSIC2LOGIC_GET, tov_port_ioctl_t{.map = {0, phys}}), SYS_ERR_PORT_ID);
}

TEST_F(Port, EveryCommandForAPortRefusesOneThatDoesNotExist)
{
    // Commands whose argument names no port. A new one of that sort has to be added here, because
    // the loop below goes through the whole command group.
    const tov_cmd_t portless[] = {TOV_PORT_ERRDISABLERECOVERY_SET, TOV_PORT_ERRDISABLERECOVERY_GET,
                                  TOV_PORT_ERRDISABLETIME_SET, TOV_PORT_ERRDISABLETIME_GET, TOV_PORT_ALLLINKSTATUS_GET};

    for (tov_cmd_t cmd : std::ranges::find(GROUPS, TOV_GROUP_PORT, &Group::id)->commands()) {
        if (std::ranges::count(portless, cmd) == 0) {
            // The number is put into the first two fields because arguments differ in where the
            // port stands: the state command has the protocol first and the port second.
            // LOGIC_PORTS is the first number past the last port.
            EXPECT_EQ(command(cmd, tov_port_ioctl_t{.port = {LOGIC_PORTS, LOGIC_PORTS}}), SYS_ERR_PORT_ID)
                << std::hex << cmd;
        }
    }
}

TEST_F(Port, ValuesOutOfRangeAreRefused)
{
    // Fields that are not named are zero, which is valid for them, so the refusal is due to the
    // one value out of range. The END and NUM constants test the first value past each range.
    const std::pair<tov_cmd_t, tov_port_ioctl_t> cases[] = {
        {TOV_PORT_ENABLE_SET, {.port = {0, 2}}},
        {TOV_PORT_ENABLEFORCE_SET, {.port = {0, 2}}},
        {TOV_PORT_PROTECTED_SET, {.port = {0, 2}}},
        {TOV_PORT_FLOWCTRL_SET, {.port = {0, 2}}},
        {TOV_PORT_COMBOMEDIAPREFER_SET, {.port = {COMBO, KEL_PORT_PREFER_END}}},
        {TOV_PORT_FORCEMODEABILITY_SET, {.forced = {.mode = {KEL_PORT_SPEED_1000M}, .flowCtrl = 2}}},
        {TOV_PORT_ERRDISABLERECOVERY_SET, {.recovery = {2, KEL_PORT_ERRDISABLE_ACL}}},
        {TOV_PORT_ERRDISABLERECOVERY_SET, {.recovery = {SYS_ENABLED, KEL_PORT_ERRDISABLE_END}}},
        {TOV_PORT_ERRDISABLERECOVERY_GET, {.recovery = {0, KEL_PORT_ERRDISABLE_END}}},
        {TOV_PORT_STATE_GET, {.stp = {.proto = KEL_PORT_PROTO_END}}},
        {TOV_PORT_STATE_GET, {.stp = {.msti = KEL_PORT_MSTI_NUM}}},
    };

    for (auto [cmd, argument] : cases)
        EXPECT_EQ(command(cmd, argument), SYS_ERR_INPUT) << std::hex << cmd;
    EXPECT_EQ(kel_port_errDisable_set(0, KEL_PORT_ERRDISABLE_END), SYS_ERR_INPUT);
    // The applied state can be read like a wish, but nobody may set it.
    EXPECT_EQ(kel_port_state_set(KEL_PORT_PROTO_APPLIED, 0, 0, 0), SYS_ERR_INPUT);
    EXPECT_EQ(kel_port_state_set(KEL_PORT_PROTO_STP, 0, 0, KEL_PORT_MSTI_NUM), SYS_ERR_INPUT);
}

// Power comes on without the driver being loaded, so that a test can prepare the chip or its
// faults before it calls load().
class PortStart : public SwitchOn {
protected:
    void SetUp() override { power_on(); }
};

RUN_ON(PortStart, EACH_FAMILY);

TEST_P(PortStart, SetsUpTheChipAndJoinsALinkMonitorThatRunsAlready)
{
    bool hov = sim_board.family() != SIM_FAMILY_BRUNA;

    // The link comes up before the driver is there to hear of it. The driver must therefore read
    // the state at start, since no further change will report it.
    qon_port_linkMon_enable(0, 1000);
    link_up(7);
    ASSERT_EQ(load(), 0);

    EXPECT_EQ(port_get(TOV_PORT_LINKSTATUS_GET, 7), SYS_LINK_UP);
    for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++) {
        EXPECT_EQ(sim_port.congestSeconds.at(chip_port(lport)), 2u);
        // Ports from 26 on start with 10G media, and the ports below have none set.
        EXPECT_EQ(sim_port.media10g.at(chip_port(lport)), lport >= FIBER ? BOARD_FIBER_MEDIA_10G : 0u);
    }
    // The threshold is expected on every family but BRUNA, where it stays 0.
    EXPECT_EQ(sim_port.congestThreshold.at().high, hov ? 80u : 0u);
    EXPECT_EQ(sim_switch.snapMode.at(), QON_SNAP_MODE_ANY_OUI);
}

// Start writes no enable and reads each front port's, for when the port leaves a trunk. The chip refuses to tell port
// 1's: start goes on, and the port counts as one whose enable was given. It goes by its own conditions when it leaves.
TEST_P(PortStart, PortWhoseEnableTheChipDoesNotTellGoesByItsOwnConditions)
{
    // Start reads the ports in ascending order from 0, so the second read is that of port 1.
    fail("qon_port_adminEnable_get", {.on_call = 2, .code = QON_ERR_TIMEOUT});
    ASSERT_EQ(load(), 0);

    const std::string log = debug_log();
    EXPECT_EQ(occurrences(log, "Init TOV Core Driver Module....OK"), 1u);
    EXPECT_EQ(occurrences(log, "FAILED"), 0u);
    EXPECT_EQ(calls("qon_port_adminEnable_set"), 0u);
    EXPECT_EQ(port_get(TOV_PORT_ENABLE_GET, 1), SYS_ENABLED);

    system_ready();
    // Port 4, whose enable was read, is the counterpart to port 1: both pass through the same
    // trunk and neither was enabled by the operator, yet they leave it in different states.
    static_trunk(0, {1, 4});
    port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
    static_trunk(0, {});
    EXPECT_FALSE(port_enabled(1)) << "not administratively enabled";
    EXPECT_TRUE(port_enabled(4)) << "as its chip port was at start";

    // The unknown start state must not hold the port down once the operator enables it.
    port_set(TOV_PORT_ADMINENABLE_SET, 1, SYS_ENABLED);
    EXPECT_TRUE(port_enabled(1));
}

TEST_P(PortStart, WithoutALinkMonitorThereAreNoPortCommands)
{
    fail("qon_port_linkMon_enable", {.code = QON_ERR_TIMEOUT});
    load();

    EXPECT_THAT(debug_log(), HasSubstr("Init TOV Core Driver Module....FAILED"));
    // The zeroed argument means port 0, which exists, so the refusal cannot be due to the port
    // number.
    EXPECT_NE(command(TOV_PORT_LINKSTATUS_GET, tov_port_ioctl_t{}), SYS_ERR_OK);
    // A direct call into the driver must fail too, not just the way through the commands.
    EXPECT_NE(kel_port_errDisable_set(0, KEL_PORT_ERRDISABLE_BPDU_GUARD), SYS_ERR_OK);
}

} // namespace
