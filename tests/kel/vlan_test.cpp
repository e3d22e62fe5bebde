// Configured VLANs and port settings.
#include <algorithm>
#include <array>
#include <atomic>
#include <random>

#include "plat/kel/trunk/kel_trunk.h"
#include "tests/kel/vlan_fixture.h"
#include "tests/support/l2.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The tests look at the chip through these two tag layers. In the simulator's tables they are the
// second index, after the chip port.
constexpr u32 INNER = QON_VLAN_TAG_INNER;
constexpr u32 OUTER = QON_VLAN_TAG_OUTER;

// Transparency on egress (outer, inner) and ingress (outer, inner), outer tag status, outer TPID entry on egress,
// TPID entries on ingress (outer, inner).
using Tagging = std::array<u32, 8>;

// Expected chip state for general mode, and for trunk mode without the uplink role. The eight
// numbers follow the order given for Tagging, so here both egress transparencies are on, both
// ingress ones are off, the outer tag status is 1, and TPID entry 0 is used for sending and for
// the outer tag on receipt.
constexpr Tagging PLAIN{1, 1, 0, 0, 1, 0, 1, 0};
// Differs from PLAIN in one place: the outer tag status is 0 instead of 1.
constexpr Tagging ACCESS{1, 1, 0, 0, 0, 0, 1, 0};
// Trunk mode with the uplink role. Against PLAIN, outer egress transparency goes off, inner
// ingress transparency goes on, and the inner tag also gets a TPID entry on ingress.
constexpr Tagging UPLINK{0, 1, 0, 1, 1, 0, 1, 1};
// The two egress transparencies are the same as in UPLINK, so a test that tells the two apart does
// so by the ingress columns: outer transparency is 1 here and the outer TPID mask is 0.
constexpr Tagging TUNNEL{0, 1, 1, 1, 1, 0, 0, 1};

// Reads the simulated chip's tables and not the driver's stored settings, so a test can see a
// write that was refused or left out. The port is a logical one and is translated first.
Tagging chip_tagging(u32 lport)
{
    u32 port = chip_port(lport);

    // The order must stay that of Tagging. All eight elements are u32, so the compiler would
    // accept two swapped ones and the constants above would then be compared with the wrong
    // registers.
    return {sim_vlan.egrTransparent.at(port, OUTER), sim_vlan.egrTransparent.at(port, INNER),
            sim_vlan.igrTransparent.at(port, OUTER), sim_vlan.igrTransparent.at(port, INNER),
            sim_vlan.egrTagSts.at(port, OUTER),      sim_vlan.egrTpidIndex.at(port, OUTER),
            sim_vlan.igrTpidMask.at(port, OUTER),    sim_vlan.igrTpidMask.at(port, INNER)};
}

// The outer TPID entries that a port recognises, and the one that it sends with.
std::pair<u32, u32> chip_tpid(u32 lport)
{
    // The first value is a mask with one bit for each table entry, the second is a plain index. A
    // port that uses entry 2 therefore reads as (4, 2), one that uses entry 1 as (2, 1), and one
    // that uses entry 0 as (1, 0).
    return {sim_vlan.igrTpidMask.at(chip_port(lport), OUTER), sim_vlan.egrTpidIndex.at(chip_port(lport), OUTER)};
}

// Hands the result back because tests expect both outcomes: SYS_ERR_FAILED while no table entry
// holds the TPID, and SYS_ERR_OK once one does.
sys_err_t port_tpid_set(u32 lport, u16 tpid)
{
    return command(TOV_VLAN_PORTDOT1QTUNNELTPID_SET, tov_vlan_ioctl_t{.portTpid = {lport, tpid}});
}

// Fills one entry of the chip-wide TPID table. A port can be pointed at a TPID after some entry
// holds it, so tests call this before they expect port_tpid_set to succeed.
void table_tpid_set(u32 index, u16 tpid)
{
    ask(TOV_VLAN_DOT1QTUNNELTPID_SET, tov_vlan_ioctl_t{.tpidEntry = {index, tpid}});
}

class Vlan : public VlanFixture {};

// The same fixture run once for each chip family, for behaviour that has to hold whichever
// family's code programs the chip.
class VlanOn : public OnBoard<Vlan> {};

RUN_ON(VlanOn, EACH_FAMILY);

// Runs the start and proc tests on every board, on a chip whose registers do not begin at the
// values that the driver is expected to leave.
class VlanOnChip : public SwitchOn {
protected:
    void prepare() override
    {
        // Neither 7 nor an enabled CPU port filter is what the start test expects. It finds PVID 1
        // and a disabled filter, so it fails if the driver relies on the chip's reset values
        // instead of writing its own.
        sim_vlan.pvid.fill(7);
        sim_vlan.igrFilter.at(cpu_port()) = SYS_ENABLED;
    }
};

RUN_ON(VlanOnChip, EVERY_BOARD);

TEST_P(VlanOnChip, StartPutsEveryPortIntoVlanOne)
{
    // The X3A is expected to have the PVID mode at 0 after start, and the other chips to have
    // something else there. The comparison below checks both directions, so a write on a chip that
    // should not get one fails as well.
    bool pvid_mode_written = std::string(GetParam().chip) == "X3A";

    for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++) {
        SCOPED_TRACE(lport);
        // chip_vlans lists the VLANs of a port in the chip in ascending order, with t for a tagged
        // member and u for an untagged one. At start the ports are tagged in VLAN 1, whereas a
        // later change of mode makes them untagged there.
        EXPECT_EQ(chip_vlans(lport), "1t");
        EXPECT_EQ(chip_pvid(lport), 1);
        EXPECT_EQ(chip_tagging(lport), PLAIN);
        EXPECT_EQ(sim_vlan.fwdTag.at(chip_port(lport), QON_VLAN_FRAMES_ALL), OUTER);
        EXPECT_EQ(sim_vlan.pvidMode.at(chip_port(lport), OUTER) == 0, pvid_mode_written);
    }

    // The CPU port is checked apart from the front ports, as it has no logical port number in the
    // loop above. Its ingress filter was enabled in prepare, so finding it disabled proves a
    // write.
    EXPECT_EQ(sim_vlan.fwdTag.at(cpu_port(), QON_VLAN_FRAMES_ALL), OUTER);
    EXPECT_EQ(sim_vlan.egrTagSts.at(cpu_port(), OUTER), 1);
    EXPECT_EQ(sim_vlan.igrFilter.at(cpu_port()), SYS_DISABLED);
    EXPECT_EQ(sim_vlan.egrFilter.at(cpu_port()), SYS_DISABLED);
    // First and last entries of the inner and outer tables, and the single extra entry that is
    // looked at, must hold the customer tag TPID 0x8100.
    for (auto [tag, index] : {std::pair{INNER, 0}, {INNER, 3}, {OUTER, 0}, {OUTER, 3}, {QON_VLAN_TAG_EXTRA, 0}})
        EXPECT_EQ(sim_vlan.tpid.at(tag, index), 0x8100) << tag << ' ' << index;
}

// Sets up one port of each mode and a trunk, then compares the proc text with that setup. The text
// names ports from 1, so logical port 0 appears as gi1 and port 5 as gi6.
TEST_P(VlanOnChip, ProcShowsWhatTheChipHolds)
{
    // True on the Bruna family, which takes a VLAN group and prints the profile in a different
    // layout. The expectations below choose their text and results by it.
    bool jut = sim_board.family() == SIM_FAMILY_BRUNA;

    vlan_create({10, 20});
    vlan_mode(0, KEL_VLAN_MODE_ACCESS);
    vlan_pvid(0, 10);
    vlan_mode(4, KEL_VLAN_MODE_TUNNEL);
    vlan_pvid(4, 10);
    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    vlan_allow(5, {10});
    vlan_join(trunk(0), SYS_VLAN_TAGGED, {10});
    vlan_pvid(trunk(0), 20);
    // The trunk got its VLAN and PVID before it had members. Ports 1 and 2 join now and must be
    // listed with the trunk's settings: gi2 and gi3 tagged in VLAN 10, with PVID 20.
    static_trunk(0, {1, 2});
    // On Bruna 0x105 is accepted and appears in the listing as group 5, while 0x1F is refused as
    // bad input. On the other families both calls end as not supported, so the group stays 0.
    EXPECT_EQ(kel_vlan_group_set(10, 0x105), jut ? SYS_ERR_OK : SYS_ERR_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(kel_vlan_group_set(10, 0x1F), jut ? SYS_ERR_INPUT : SYS_ERR_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(kel_vlan_vidRefProfileIdx_set(20, KEL_VLAN_PROFILE_RSPAN), SYS_ERR_OK);
    qon_vlan_profile_t profile{1, 3, 4, 5, 6, 7, 1, 0, 8, chip_ports({0}), 9, chip_ports({3, 4}), 10, chip_ports({5})};
    EXPECT_EQ(kel_vlan_profile_set(1, &profile), SYS_ERR_OK);
    // This goes straight to the chip's API, behind the driver's back. The text expected below goes
    // from VLAN 20 to the blank line with no entry for 30, so the listing covers the driver's
    // VLANs.
    qon_vlan_create(0, 30); // not the driver's

    std::string text = proc("vlan");
    EXPECT_THAT(text, StartsWith("vid(group id): utagged member| tagged member\n1(0): gi6 | gi2-4,gi7-26,"));
    // VLAN 20 has no members, although the trunk's PVID is 20: the trunk is in general mode, where
    // the PVID brings no membership. The access and tunnel ports gi1 and gi5 did follow their PVID
    // into VLAN 10, untagged.
    EXPECT_THAT(text, HasSubstr(std::string(jut ? "\n10(5)" : "\n10(0)") +
                                ": gi1,gi5 | gi2-3,gi6\n20(0):  | \n\n"
                                "GigabitEthernet1: 10\nGigabitEthernet2: 20\nGigabitEthernet3: 20\n"
                                "GigabitEthernet4: 1\nGigabitEthernet5: 10\nGigabitEthernet6: 1\n"));
    // Both layouts come from the same profile set above. Bruna shows the actions 7 to 10 and turns
    // the port masks into names, and the others show the learning flag 1 and the three index
    // values 4, 5 and 6.
    EXPECT_THAT(text, testing::EndsWith(std::string("profile 1:\n") +
                                        (jut ? "  sa-learn-mode:???\n"
                                               "  l2_newMacAct:     7\n"
                                               "  l2mc_bdgLuMisAct: 8\n"
                                               "  ipmc_bdgLuMisAct: 9\n"
                                               "  ip6mc_bdgLuMisAct:10\n"
                                               "  ipmcBdgMode:MAC\n"
                                               "  ip6mcBdgMode:IP\n"
                                               "  l2mc_unknFloodPm: gi1\n"
                                               "  ipmc_unknFloodPm: gi4-5\n"
                                               "  ip6mc_unknFloodPm: gi6\n"
                                             : "  sa-learn:1\n"
                                               "  l2_mcast_dlf_pm_idx:4\n"
                                               "  ip4_mcast_dlf_pm_idx:5\n"
                                               "  ip6_mcast_dlf_pm_idx:6\n") +
                                        "vid 1 use profile 0\nvid 10 use profile 0\nvid 20 use profile 1\n\n"));

    // When the chip cannot tell the profile, the listing still completes and falls back to profile
    // 0, although VLAN 20 was given profile 1.
    fail("qon_vlan_profileIdx_get", {.times = SIM_FOREVER});
    EXPECT_THAT(proc("vlan"), HasSubstr("vid 20 use profile 0\n"));
}

// Sends one bad argument to each command and expects the particular error. VLAN 1 exists from the
// start and VLAN 2 does not, which gives the exists, default-delete and not-found rows without any
// setup.
TEST_F(Vlan, BadArgumentsChangeNothing)
{
    // The upper limit differs by command. Creating VLAN 4095 is refused, while a PVID is refused
    // at 4096, because 4095 is a PVID that a port may have and stands for none.
    struct {
        tov_cmd_t cmd;
        Argument argument;
        sys_err_t result;
    } cases[] = {
        {TOV_VLAN_ADMINENTRY_CREATE, {.value = 0}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_ADMINENTRY_CREATE, {.value = 4095}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_ADMINENTRY_CREATE, {.value = 1}, SYS_ERR_VLAN_EXISTS},
        {TOV_VLAN_ADMINENTRY_DESTROY, {.value = 1}, SYS_ERR_VLAN_DEFAULT_DELETE},
        {TOV_VLAN_ADMINENTRY_DESTROY, {.value = 2}, SYS_ERR_VLAN_NOT_FOUND},
        {TOV_VLAN_ADMINENTRY_SET, {.value = 2}, SYS_ERR_VLAN_NOT_FOUND},
        {TOV_VLAN_ADMINENTRY_GET, {.value = 4095}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_NAME_SET, {.value = 2}, SYS_ERR_VLAN_NOT_FOUND},
        {TOV_VLAN_DEFAULTVID_SET, {.value = 4096}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_MGMTVID_SET, {.value = 0}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_GUESTVID_SET, {.value = 4096}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_VOICEVID_SET, {.value = 0}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_OPERENTRY_GET, {.value = 4096}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_OPERENTRYSORT_GET, {.value = 1}, SYS_ERR_ENTRY_NOT_FOUND},
        {TOV_VLAN_MIBDOT1QVLANCREATIONTIME_GET, {.value = 4096}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_PORTADMINMODE_SET, {.port = {0, 4}}, SYS_ERR_INPUT},
        {TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, {.port = {0, 2}}, SYS_ERR_INPUT},
        {TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET, {.port = {0, 3}}, SYS_ERR_INPUT},
        {TOV_VLAN_PORTADMINIGRFILTERENABLE_SET, {.port = {trunk(0), 2}}, SYS_ERR_INPUT},
        {TOV_VLAN_PORTADMINPVID_SET, {.port = {0, 4096}}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_PORTADMINVLANMASK_ADD, {.mask = {0, 4, vlans({1})}}, SYS_ERR_VLAN_MEMBERSHIP},
        {TOV_VLAN_PORTADMINVLANMASK_GET, {.mask = {0, 4}}, SYS_ERR_VLAN_MEMBERSHIP},
        {TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET, {.membership = {0, 4096}}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_PORTOPERVLANMEMBERSHIP_GET, {.membership = {0, 0}}, SYS_ERR_VLAN_VID},
        {TOV_VLAN_DOT1QTUNNELTPID_SET, {.tpidEntry = {4, 0x88A8}}, SYS_ERR_INPUT},
        {TOV_VLAN_DOT1QTUNNELTPID_GET, {.tpidEntry = {4}}, SYS_ERR_INPUT},
    };
    // The listing taken before and after shows that a refused command left no partial change
    // behind. The check for events shows that nobody was told of one either.
    std::string before = proc("vlan");

    for (auto &[cmd, argument, result] : cases)
        EXPECT_EQ(command(cmd, argument), result) << std::hex << cmd;
    // Commands of the VLAN group that take a port, by their index. LOGIC_PORTS is the first number
    // past the last port, so this tries the edge of the range.
    for (u32 index : {6, 7, 8, 9, 10, 11, 12, 13, 15, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86, 93})
        EXPECT_EQ(command(tov_cmd(TOV_GROUP_VLAN, index), Argument{.port = {LOGIC_PORTS, 1}}), SYS_ERR_PORT_ID)
            << index;
    EXPECT_EQ(proc("vlan"), before);
    EXPECT_THAT(events(), IsEmpty());
}

// Follows VLANs through creation, listing, naming and deletion. VLAN 20 is created and deleted so
// that the delete counter reads 1 while three VLANs remain.
TEST_F(Vlan, CreatedVlansAreListedNamedAndCounted)
{
    // Moves the clock on, so that a creation time left at zero would not pass. The reported time
    // is the uptime divided by 10.
    advance(5s);
    u32 now;
    osapi_uptime_get(&now);
    // The highest VLAN is created first on purpose. The sorted query at index 2, counted from 0,
    // must give 4094 by number. In order of creation it would give 10.
    ask(TOV_VLAN_ADMINENTRY_CREATE, Argument{.name = {4094, "last"}});
    vlan_create({10, 20});
    vlan_destroy(20);

    EXPECT_EQ(ask(TOV_VLAN_ADMINENTRYEXIST_GET, Argument{}).vlans, vlans({1, 10, 4094}));
    EXPECT_EQ(ask(TOV_VLAN_OPERENTRYEXIST_GET, Argument{}).vlans, vlans({1, 10, 4094}));
    EXPECT_FALSE(sim_vlan_table[20].exists);
    EXPECT_EQ(oper_entry(20).type, KEL_VLAN_TYPE_NONE);
    EXPECT_EQ(get(TOV_VLAN_OPERENTRYNUM_GET), 3);
    EXPECT_EQ(get(TOV_VLAN_MIBDOT1QVLANNUMDELETES_GET), 1);
    EXPECT_EQ(get(TOV_VLAN_ADMINVLANMAXENTRYNUM_GET), 256);
    EXPECT_EQ(ask(TOV_VLAN_MIBDOT1QVLANCREATIONTIME_GET, Argument{.created = {10}}).created.time, now / 10);

    auto third = ask(TOV_VLAN_OPERENTRYSORT_GET, Argument{.sorted = {2}}).sorted;
    EXPECT_EQ(third.vid, 4094);
    EXPECT_STREQ(third.entry.name, "last");

    // A name can be set by its own command or as part of the whole entry. A different letter for
    // each pass shows that the second command really replaced the name left by the first.
    for (tov_cmd_t cmd : {TOV_VLAN_NAME_SET, TOV_VLAN_ADMINENTRY_SET}) {
        char letter = cmd == TOV_VLAN_NAME_SET ? 'n' : 'e';
        Argument unterminated{.admin = {10}};

        // Fills the whole field and leaves no terminator. Exactly 32 letters must come back from
        // both queries, so the driver has to end the string itself. The VLAN ID was set through
        // the admin view and must still be in place when the name view is sent.
        std::memset(unterminated.name.text, letter, KEL_VLAN_NAME_SIZE);
        ask(cmd, unterminated);
        EXPECT_EQ(ask(TOV_VLAN_NAME_GET, Argument{.name = {10}}).name.text, std::string(32, letter));
        EXPECT_EQ(oper_entry(10).name, std::string(32, letter));
    }
}

// A port joins a new VLAN when it is in trunk mode and allows it. Port 0 is in trunk mode but does
// not allow VLAN 10, and port 3 allows it but is in general mode. Port 2 meets both conditions,
// but its PVID is already 10, and the new VLAN starts without it.
TEST_F(Vlan, TrunkModePortsJoinANewVlanThatTheyAllow)
{
    for (u32 lport : {1, 2, 3})
        vlan_allow(lport, {10});
    for (u32 lport : {0, 1, 2})
        vlan_mode(lport, KEL_VLAN_MODE_TRUNK);
    vlan_pvid(2, 10);
    // Reading the events also empties the list. A call whose result is dropped, here and in the
    // tests below, clears what the setup raised so that the next check sees the tested request
    // alone.
    events();

    vlan_create({10});
    EXPECT_THAT(events(), ElementsAre("admin port 1 { 10 }", "create 10", "entry 10 { 1 }", "admin create 10"));
    EXPECT_EQ(chip_vlans(1), "1u 10t");
}

// Port 0 is in access mode and moves to the default VLAN, port 1 is in general mode and keeps its
// PVID, and port 2 merely forbids the VLAN. These are the three kinds of tie that a deleted VLAN
// can have here.
TEST_F(Vlan, DestroyReleasesItsPortsAndMovesPvidsExceptInGeneralMode)
{
    vlan_create({10});
    vlan_mode(0, KEL_VLAN_MODE_ACCESS);
    vlan_pvid(0, 10);
    vlan_pvid(1, 10);
    vlan_join(1, SYS_VLAN_UNTAGGED, {10});
    vlan_join(2, SYS_VLAN_FORBIDDEN, {10});
    events();

    vlan_destroy(10);
    // The order matters to listeners. The access port enters VLAN 1 before it leaves VLAN 10, its
    // PVID follows, the other member leaves, and the VLAN is destroyed in the chip before the
    // general-mode ports and the delete itself are announced.
    EXPECT_THAT(events(), ElementsAre("entry 1 { 0 }", "entry 10 { 0 }", "admin port 0 { 1 }", "admin port 0 { 10 }",
                                      "port 0 pvid 1", "entry 10 { 1 }", "destroy 10", "admin port 1 { 10 }",
                                      "admin port 2 { 10 }", "admin destroy 10 { 10 }"));
    EXPECT_EQ(chip_vlans(0), "1u");
    // The general-mode port still has PVID 10, although that VLAN no longer exists.
    EXPECT_EQ(chip_pvid(1), 10);
    for (tov_cmd_t cmd : {TOV_VLAN_PORTADMINVLANMEMBER_GET, TOV_VLAN_PORTOPERVLANMEMBER_GET}) {
        EXPECT_EQ(ask(cmd, Argument{.port = {1}}).portVlans.vlans.member, vlans({1}));
        EXPECT_EQ(ask(cmd, Argument{.port = {2}}).portVlans.vlans.forbidden, vlans({}));
    }
}

// A delete that the chip stopped leaves the VLAN configured nowhere, though the chip still has it. Asked again, even
// after a second refusal, the delete is finished and announced once; a creation of the VLAN finishes it first.
TEST_P(VlanOn, DeleteThatTheChipStoppedIsFinishedByTheSameRequest)
{
    // Each refusal names a chip call to fail, the events up to that point and the events of the
    // request that finishes the delete. Ports 5, 6 and 8 are the members. Port 7 only forbids the
    // VLAN, so it is in no entry event but does get an admin event in the list below.
    const std::vector<RemovalRefusal> refusals = removal_refusals("5 6 8");
    const Lines announced = {"admin port 5 { 10 }", "admin port 6 { 10 }", "admin port 7 { 10 }", "admin port 8 { 10 }",
                             "admin destroy 10 { 10 }"};
    // A trunk-mode port that does not allow the VLAN, but was made a member of it.
    vlan_mode(8, KEL_VLAN_MODE_TRUNK);

    for (const auto &[refused, call, stopped, finished] : refusals) {
        // Both requests must complete a pending delete. The inner loop runs the same refusal for
        // each, so an entry in the refusal table is tested twice.
        for (tov_cmd_t again : {TOV_VLAN_ADMINENTRY_DESTROY, TOV_VLAN_ADMINENTRY_CREATE}) {
            bool creates = again == TOV_VLAN_ADMINENTRY_CREATE;
            SCOPED_TRACE(std::string(refused) + (creates ? ", created again" : ", deleted again"));
            vlan_create({10});
            vlan_join(5, SYS_VLAN_TAGGED, {10});
            vlan_join(6, SYS_VLAN_UNTAGGED, {10});
            vlan_join(7, SYS_VLAN_FORBIDDEN, {10});
            vlan_join(8, SYS_VLAN_TAGGED, {10});
            events();

            // Two refusals in a row: the first stops the delete and the second stops the first
            // repeat. The third request below is the one that goes through.
            fail(call, {.code = QON_ERR_TIMEOUT, .times = 2});
            EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_TIMEOUT);
            EXPECT_EQ(set(again, 10), SYS_ERR_TIMEOUT);
            EXPECT_TRUE(sim_vlan_table[10].exists);
            EXPECT_FALSE(ask(TOV_VLAN_ADMINENTRYEXIST_GET, Argument{}).vlans.test(10));
            EXPECT_EQ(set(TOV_VLAN_NAME_GET, 10), SYS_ERR_VLAN_NOT_FOUND);
            EXPECT_EQ(membership(TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET, 5, 10), SYS_VLAN_EXCLUDED);
            // Requests that touch the VLAN on its former ports while the delete is pending succeed
            // and do nothing. The events read next must be those of the stopped delete and no
            // more.
            EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_DEL, Argument{.mask = {5, SYS_VLAN_TAGGED, vlans({10})}}),
                      SYS_ERR_OK);
            EXPECT_EQ(command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, Argument{.allowed = {8, vlans({})}}), SYS_ERR_OK);
            EXPECT_EQ(events(), stopped);

            EXPECT_EQ(set(again, 10), SYS_ERR_OK);
            Lines expected = finished;
            expected.insert(expected.end(), announced.begin(), announced.end());
            // A creation first finishes the delete with all its announcements, then adds its own
            // two events. Listeners thus see the old VLAN go before the new one comes.
            if (creates)
                expected.insert(expected.end(), {"create 10", "admin create 10"});
            EXPECT_EQ(events(), expected);
            EXPECT_EQ(sim_vlan_table[10].exists, creates);
            if (creates) {
                // The VLAN created again starts without the old members: ports 5 and 6 are back in
                // VLAN 1 alone.
                EXPECT_EQ(chip_vlans(5), "1t");
                EXPECT_EQ(chip_vlans(6), "1t");
                vlan_destroy(10);
                events();
            }

            // Both paths end with the VLAN gone, so one more delete finds nothing and raises
            // nothing. This also leaves a clean state for the next pass of the loop.
            EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_VLAN_NOT_FOUND);
            EXPECT_THAT(events(), IsEmpty());
        }
    }
}

// The entry keeps only the ports that exist, and reports no other as forbidden, a member or untagged.
TEST_P(VlanOn, EntryThatNamesPortsBeyondTheLastHarmsNoOtherState)
{
    // Bits from LOGIC_PORTS up to 95, which fit in the mask type but belong to no port. They go
    // into all three masks of the entry, while the real port 3 goes into the member mask alone and
    // so must come out tagged.
    sys_logic_portmask_t beyond = sys_logic_portmask_t::first_n(96) - sys_logic_portmask_t::first_n(LOGIC_PORTS);
    Argument argument{.admin = {10, {.lpmForbidden = beyond, .lpmMember = beyond | ports({3}), .lpmUntag = beyond}}};

    vlan_create({10});
    events();
    ask(TOV_VLAN_ADMINENTRY_SET, argument);
    EXPECT_EQ(chip_vlans(3), "1t 10t");
    const kel_vlan_adminEntry_t admin = ask(TOV_VLAN_ADMINENTRY_GET, Argument{.admin = {10}}).admin.entry;
    const kel_vlan_operEntry_t oper = oper_entry(10);
    // The stored entry and the operational one must both be trimmed, so the same three checks run
    // on each.
    for (auto [masks, forbidden, member, untagged] :
         {std::tuple{"admin", admin.lpmForbidden, admin.lpmMember, admin.lpmUntag},
          {"oper", oper.lpmForbidden, oper.lpmMember, oper.lpmUntag}}) {
        EXPECT_EQ(forbidden, ports({})) << masks;
        EXPECT_EQ(member, ports({3})) << masks;
        EXPECT_EQ(untagged, ports({})) << masks;
    }

    vlan_destroy(10);
    // The first entry event belongs to the set request and the second to the delete, as the list
    // was last emptied before the set. Neither names a port beyond the last.
    EXPECT_THAT(events(), ElementsAre("entry 10 { 3 }", "entry 10 { 3 }", "destroy 10", "admin port 3 { 10 }",
                                      "admin destroy 10 { 10 }"));
}

// Setting the default to a VLAN that does not exist returns an error but still takes effect: the
// query gives 20 and VLAN 1 turns into an ordinary static one. Callers cannot treat that error as
// nothing changed.
TEST_F(Vlan, DefaultVlanMovesEvenByWayOfOneThatDoesNotExist)
{
    vlan_create({10});
    EXPECT_EQ(set(TOV_VLAN_DEFAULTVID_SET, 20), SYS_ERR_VLAN_NOT_FOUND);
    EXPECT_EQ(get(TOV_VLAN_DEFAULTVID_GET), 20);
    EXPECT_EQ(oper_entry(1).type, KEL_VLAN_TYPE_STATIC);

    EXPECT_EQ(set(TOV_VLAN_DEFAULTVID_SET, 10), SYS_ERR_OK);
    EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_DEFAULT);
    // Access mode puts the port into the current default VLAN, which is now 10, with its PVID.
    vlan_mode(0, KEL_VLAN_MODE_ACCESS);
    EXPECT_EQ(chip_vlans(0), "10u");
    EXPECT_EQ(chip_pvid(0), 10);
    // VLAN 1 could not be deleted while it was the default. After the move it can be.
    vlan_destroy(1);
}

// A move of the default VLAN that the chip stopped is finished by the same move asked again: one VLAN reads as the
// default, and a voice port is untagged only there.
TEST_P(VlanOn, DefaultVlanMoveThatTheChipStoppedIsFinishedByTheSameRequest)
{
    // The move writes the former default first and the new one second. With the first write
    // refused the port stays untagged in VLAN 1 and the retry has that entry to announce. With the
    // second refused VLAN 1 is already written as tagged, so the retry raises no event.
    const struct {
        const char *refused;
        u32 onCall;       // of the writes of the former default and of the new one, in that order
        const char *held; // the voice port's VLANs in the chip after the refusal
        Lines finished;   // the events of the move asked again
    } refusals[] = {
        {"the former default", 1, "1u", {"entry 1 { 5 }"}},
        {"the new default", 2, "1t", {}},
    };

    vlan_create({10});
    EXPECT_EQ(kel_vlan_portVoiceVlanActive_set(5, SYS_ENABLED), SYS_ERR_OK);
    for (const auto &[refused, onCall, held, finished] : refusals) {
        SCOPED_TRACE(refused);
        // Puts the default back to VLAN 1 so that each row starts from the same state: the voice
        // port untagged there.
        EXPECT_EQ(set(TOV_VLAN_DEFAULTVID_SET, 1), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(5), "1u");
        events();

        fail("qon_vlan_port_set", {.on_call = onCall, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(set(TOV_VLAN_DEFAULTVID_SET, 10), SYS_ERR_TIMEOUT);
        EXPECT_EQ(chip_vlans(5), held);
        events();

        EXPECT_EQ(set(TOV_VLAN_DEFAULTVID_SET, 10), SYS_ERR_OK);
        EXPECT_EQ(events(), finished);
        EXPECT_EQ(oper_entry(1).type, KEL_VLAN_TYPE_STATIC);
        EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_DEFAULT);
        EXPECT_EQ(chip_vlans(5), "1t");
    }
}

// Gives the port settings that no mode would leave behind, changes the mode and checks that they
// are gone. The rows run in order on one port, so each mode is entered from the one before it.
TEST_F(Vlan, ModeResetsThePort)
{
    struct {
        kel_vlan_mode_t mode;
        Tagging tagging;
        u32 frameType;
        const char *vlans;
    } cases[] = {
        {KEL_VLAN_MODE_ACCESS, ACCESS, KEL_VLAN_ACCEPT_UNTAGGED, "1u"},
        {KEL_VLAN_MODE_TRUNK, PLAIN, KEL_VLAN_ACCEPT_ALL, "1u 10t"},
        {KEL_VLAN_MODE_TUNNEL, TUNNEL, KEL_VLAN_ACCEPT_ALL, "1u"},
        {KEL_VLAN_MODE_GENERAL, PLAIN, KEL_VLAN_ACCEPT_ALL, "1u"},
    };
    // References into the simulator's tables, so each use below reads the current register and not
    // a copy from the start.
    u32 &frame_type = sim_vlan.acceptFrameType.at(chip_port(5), OUTER);
    u32 &filter = sim_vlan.igrFilter.at(chip_port(5));

    vlan_create({10, 20});
    // VLAN 30 is allowed but does not exist. In trunk mode the port therefore shows up in VLAN 10
    // and not in 30. The allowed list is set once and has to survive the mode changes before trunk
    // mode is reached.
    vlan_allow(5, {10, 30});
    for (auto &[mode, tagging, frameType, members] : cases) {
        SCOPED_TRACE(mode);
        // This and the next four requests are repeated for each row, because the previous mode
        // change has reset them: another PVID, an untagged membership, two forbidden VLANs, a
        // frame type and a disabled filter.
        vlan_pvid(5, 20);
        vlan_join(5, SYS_VLAN_UNTAGGED, {20});
        vlan_join(5, SYS_VLAN_FORBIDDEN, {1, 10});
        ask(TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET, Argument{.port = {5, KEL_VLAN_ACCEPT_TAGGED}});
        ask(TOV_VLAN_PORTADMINIGRFILTERENABLE_SET, Argument{.port = {5, SYS_DISABLED}});
        EXPECT_EQ(frame_type, KEL_VLAN_ACCEPT_TAGGED);
        EXPECT_EQ(filter, SYS_DISABLED);

        vlan_mode(5, mode);
        // A change of mode ends with one admin event carrying 4095 in place of a list of the VLANs
        // that it touched.
        EXPECT_EQ(events().back(), "admin port 5 { 4095 }");
        EXPECT_EQ(chip_tagging(5), tagging);
        EXPECT_EQ(chip_vlans(5), members);
        EXPECT_EQ(chip_pvid(5), 1);
        EXPECT_EQ(frame_type, frameType);
        EXPECT_EQ(filter, SYS_ENABLED);
        EXPECT_EQ(get(TOV_VLAN_PORTADMINMODE_GET, 5), mode);
        EXPECT_EQ(get(TOV_VLAN_PORTADMINACCEPTFRAMETYPE_GET, 5), frameType);
        EXPECT_EQ(get(TOV_VLAN_PORTADMINIGRFILTERENABLE_GET, 5), SYS_ENABLED);

        vlan_mode(5, mode);
        EXPECT_THAT(events(), IsEmpty());
    }
}

// A change of mode that the chip stops is finished by the same request, which announces it once.
TEST_P(VlanOn, ModeChangeThatTheChipStoppedIsFinishedByTheSameRequest)
{
    // onCall counts the calls made after the fault is set. VLANs are written in ascending order,
    // so the first port write is VLAN 1, the second VLAN 10 and the third VLAN 20, which is the
    // one refused in the third row.
    const struct {
        const char *refused;
        const char *call;
        u32 onCall;
    } refusals[] = {
        {"ingress filtering", "qon_vlan_portIgrFilter_set", 1},
        {"the default VLAN", "qon_vlan_port_set", 1},
        {"a VLAN that the port leaves", "qon_vlan_port_set", 3},
        {"the PVID in force", "qon_vlan_portPvid_set", 2},
    };
    const Argument access{.port = {0, KEL_VLAN_MODE_ACCESS}};

    vlan_create({10, 20, 30});
    u32 lport = 0;
    for (const auto &[refused, call, onCall] : refusals) {
        SCOPED_TRACE(refused);
        Argument argument = access;
        // A new port for each row, so that nothing left by one refusal can help or disturb the
        // next.
        argument.port.lport = ++lport;
        vlan_allow(lport, {10, 20, 30});
        vlan_mode(lport, KEL_VLAN_MODE_TRUNK);
        vlan_pvid(lport, 10);
        ASSERT_EQ(chip_vlans(lport), "10u 20t 30t");
        events();

        fail(call, {.on_call = onCall, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, argument), SYS_ERR_TIMEOUT);
        // Whatever step was refused, the port keeps its former PVID in the chip until the change
        // is finished.
        EXPECT_EQ(chip_pvid(lport), 10);

        EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, argument), SYS_ERR_OK);
        EXPECT_EQ(get(TOV_VLAN_PORTADMINMODE_GET, lport), KEL_VLAN_MODE_ACCESS);
        EXPECT_EQ(chip_tagging(lport), ACCESS);
        EXPECT_EQ(chip_vlans(lport), "1u");
        EXPECT_EQ(chip_pvid(lport), 1);
        EXPECT_EQ(sim_vlan.igrFilter.at(chip_port(lport)), SYS_ENABLED);
        EXPECT_EQ(sim_vlan.acceptFrameType.at(chip_port(lport), OUTER), KEL_VLAN_ACCEPT_UNTAGGED);
        const std::string port = std::to_string(lport);
        // The events were not emptied after the refusal, so this list covers both requests
        // together. Each entry appears once, whether the first or the second request got it into
        // the chip.
        EXPECT_THAT(events(), ElementsAre("entry 1 { " + port + " }", "entry 10 { " + port + " }",
                                          "entry 20 { " + port + " }", "entry 30 { " + port + " }",
                                          "port " + port + " pvid 1", "admin port " + port + " { 4095 }"));

        EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, argument), SYS_ERR_OK);
        EXPECT_THAT(events(), IsEmpty());
    }
}

// Chip ports that the chip did not give a port's mode, as they joined or left a trunk or as another mode was refused
// halfway, are given it by asking for that mode again. Joiners take the trunk's, a leaver gets its own.
TEST_P(VlanOn, ModeThatTheChipRefusedIsWrittenByAskingForItAgain)
{
    // Asks for the mode that the port already has in the driver and checks that the chip ports get
    // it. lport is the port asked for, and ports are the ones whose registers are read: for a
    // trunk these are its members.
    auto expect_written_by = [](u32 lport, u32 mode, std::initializer_list<u32> ports, const Tagging &tagging) {
        // Shows first that the refusal left the chip ports without the mode. Otherwise the check
        // after the request would prove nothing.
        for (u32 port : ports)
            EXPECT_NE(chip_tagging(port), tagging) << port;

        Argument argument{.port = {lport, mode}};
        EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, argument), SYS_ERR_OK);
        for (u32 port : ports)
            EXPECT_EQ(chip_tagging(port), tagging) << port;
        EXPECT_THAT(events(), IsEmpty());

        // Once the chip has the mode, the same request must cost no further writes. The counter is
        // compared because the registers would look the same either way.
        const u32 writes = calls("qon_vlan_portEgrVlanTransparentEnable_set");
        EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, argument), SYS_ERR_OK);
        EXPECT_EQ(calls("qon_vlan_portEgrVlanTransparentEnable_set"), writes) << "asked again once the chip has it";
    };
    const u32 lag = trunk(2);
    const struct {
        const char *how;
        std::initializer_list<u32> members; // of the trunk after the change
        u32 lport, mode;                    // what is asked again
        std::initializer_list<u32> ports;
        Tagging tagging; // theirs
    } changes[] = {
        {"join", {3, 4}, lag, KEL_VLAN_MODE_TRUNK, {3, 4}, UPLINK},
        {"leave", {3}, 4, KEL_VLAN_MODE_ACCESS, {4}, ACCESS},
    };

    // The trunk and port 4 are given different modes, so the values tell whose settings a chip
    // port holds: UPLINK as a member and ACCESS after leaving.
    vlan_mode(lag, KEL_VLAN_MODE_TRUNK);
    ask(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {lag, SYS_ENABLED}});
    vlan_mode(4, KEL_VLAN_MODE_ACCESS);
    // The second row starts from the trunk that the first one built: port 4 leaves while port 3
    // stays.
    for (const auto &[how, members, lport, mode, ports, tagging] : changes) {
        SCOPED_TRACE(how);
        events();
        fail("qon_vlan_portEgrVlanTransparentEnable_set", {.code = QON_ERR_TIMEOUT});
        static_trunk(2, members);
        expect_written_by(lport, mode, ports, tagging);
    }

    SCOPED_TRACE("another mode");
    // The refused call comes after some tunnel settings are already in the chip, so port 5 holds a
    // mixture. General mode is still its stored mode, and asking for it must bring back PLAIN
    // instead of being skipped as no change.
    fail("qon_vlan_portIgrTpid_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {5, KEL_VLAN_MODE_TUNNEL}}), SYS_ERR_TIMEOUT);
    expect_written_by(5, KEL_VLAN_MODE_GENERAL, {5}, PLAIN);
}

// The mode asked for again, to finish a join, a leave or a change of mode that the chip refused, leaves the chip
// ports pointed at the port's tunnel TPID.
TEST_P(VlanOn, ModeAskedForAgainKeepsThePortsTunnelTpid)
{
    // Repeats the stored mode and checks that the ports point at entry 2, which is mask 4 and
    // index 2. The empty event list also shows that restoring the TPID is not announced as a
    // change of it.
    auto expect_kept_by = [](u32 lport, u32 mode, std::initializer_list<u32> ports) {
        events();
        EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {lport, mode}}), SYS_ERR_OK);
        for (u32 port : ports)
            EXPECT_EQ(chip_tpid(port), std::pair(4u, 2u)) << port;
        EXPECT_EQ(ask(TOV_VLAN_PORTDOT1QTUNNELTPID_GET, Argument{.portTpid = {lport}}).portTpid.tpid, 0x88A8);
        EXPECT_THAT(events(), IsEmpty());
    };
    const u32 lag = trunk(2);

    table_tpid_set(2, 0x88A8);
    vlan_mode(lag, KEL_VLAN_MODE_TRUNK);
    vlan_mode(4, KEL_VLAN_MODE_ACCESS);
    // The trunk and both ports get the same TPID, so port 4 must use entry 2 as a member as well
    // as after it leaves.
    for (u32 lport : {lag, 4u, 5u})
        ASSERT_EQ(port_tpid_set(lport, 0x88A8), SYS_ERR_OK) << lport;

    {
        SCOPED_TRACE("join");
        fail("qon_vlan_portEgrVlanTransparentEnable_set", {.code = QON_ERR_TIMEOUT});
        static_trunk(2, {3, 4});
        expect_kept_by(lag, KEL_VLAN_MODE_TRUNK, {3, 4});
    }
    {
        SCOPED_TRACE("leave");
        fail("qon_vlan_portEgrVlanTransparentEnable_set", {.code = QON_ERR_TIMEOUT});
        static_trunk(2, {3});
        expect_kept_by(4, KEL_VLAN_MODE_ACCESS, {4});
    }
    SCOPED_TRACE("another mode");
    fail("qon_vlan_portIgrTpid_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {5, KEL_VLAN_MODE_TUNNEL}}), SYS_ERR_TIMEOUT);
    expect_kept_by(5, KEL_VLAN_MODE_GENERAL, {5});
}

// The uplink role is programmed with the port's mode, which points the chip ports at the first TPID entry: given,
// taken away or asked for again after a refusal, it leaves them at the port's tunnel TPID.
TEST_P(VlanOn, UplinkRoleKeepsThePortsTunnelTpid)
{
    const u32 lag = trunk(2);
    // One port for each situation in which the role can be set: a trunk with two members, a
    // trunk-mode port, a general-mode port and a tunnel-mode port.
    const std::initializer_list<u32> lports{lag, 5, 6, 7};

    table_tpid_set(2, 0x88A8);
    static_trunk(2, {3, 4});
    vlan_mode(lag, KEL_VLAN_MODE_TRUNK);
    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    vlan_mode(7, KEL_VLAN_MODE_TUNNEL);
    for (u32 lport : lports)
        ASSERT_EQ(port_tpid_set(lport, 0x88A8), SYS_ERR_OK) << lport;
    events();

    // Giving the role and taking it away go through the same steps: a refusal on the trunk, then a
    // request for each port that succeeds.
    for (u32 enable : {SYS_ENABLED, SYS_DISABLED}) {
        SCOPED_TRACE(enable);
        fail("qon_vlan_portEgrVlanTransparentEnable_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {lag, enable}}), SYS_ERR_TIMEOUT);
        for (u32 lport : lports)
            EXPECT_EQ(command(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {lport, enable}}), SYS_ERR_OK)
                << lport;
        for (u32 port : {3, 4, 5, 6, 7})
            EXPECT_EQ(chip_tpid(port), std::pair(4u, 2u)) << port;
        // Port 5 is in trunk mode, so the role shows in its registers: outer egress transparency
        // is 0 with the role and 1 without it. This makes sure that the TPID was kept by a request
        // that really wrote the port.
        EXPECT_EQ(sim_vlan.egrTransparent.at(chip_port(5), OUTER), !enable);
        EXPECT_EQ(get(TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET, lag), enable);
        EXPECT_THAT(events(), IsEmpty());
    }
}

// The role can be stored in general mode without reaching the chip. It takes effect when the port
// enters trunk mode. Passing through tunnel mode loses it for good, and it must be asked for
// again.
TEST_F(Vlan, UplinkRoleActsInTrunkModeAndTunnelModeClearsIt)
{
    ask(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {5, SYS_ENABLED}});
    EXPECT_EQ(get(TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET, 5), SYS_ENABLED);
    EXPECT_EQ(chip_tagging(5), PLAIN);

    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    EXPECT_EQ(chip_tagging(5), UPLINK);
    vlan_mode(5, KEL_VLAN_MODE_TUNNEL);
    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    EXPECT_EQ(chip_tagging(5), PLAIN);
    ask(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {5, SYS_ENABLED}});
    EXPECT_EQ(chip_tagging(5), UPLINK);
}

// Tunnel mode must drop the role from the stored settings and not just from the chip. If a copy
// survived, joining or leaving a trunk would write it back.
TEST_F(Vlan, UplinkRoleThatTunnelModeDroppedStaysOffThroughTrunkChanges)
{
    Argument uplink{.port = {0, SYS_ENABLED}};
    auto through_tunnel = [&](u32 lport) {
        uplink.port.lport = lport;
        ask(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, uplink);
        vlan_mode(lport, KEL_VLAN_MODE_TRUNK);
        vlan_mode(lport, KEL_VLAN_MODE_TUNNEL);
        vlan_mode(lport, KEL_VLAN_MODE_TRUNK);
    };
    // A role asked for while the port is in tunnel mode is answered with success but not kept.
    auto asked_in_tunnel = [&](u32 lport) {
        vlan_mode(lport, KEL_VLAN_MODE_TUNNEL);
        uplink.port.lport = lport;
        EXPECT_EQ(command(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, uplink), SYS_ERR_OK);
        vlan_mode(lport, KEL_VLAN_MODE_TRUNK);
    };

    through_tunnel(5);
    asked_in_tunnel(6);
    through_tunnel(trunk(2));
    for (u32 lport : {5u, 6u, trunk(2)}) {
        SCOPED_TRACE(lport);
        EXPECT_EQ(get(TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET, lport), SYS_DISABLED);
    }

    // Ports 5 and 6 join a trunk and leave it again, which makes the driver write their own
    // settings back. Port 3 joins the trunk that lost its role. In all three cases no uplink
    // tagging may return.
    static_trunk(1, {5, 6});
    static_trunk(1, {});
    static_trunk(2, {3});
    for (u32 lport : {5, 6, 3}) {
        SCOPED_TRACE(lport);
        EXPECT_EQ(chip_tagging(lport), PLAIN);
    }
}

// The refused request must not leave the role marked as held, or the retry would be taken for no
// change and the chip would stay without it.
TEST_F(Vlan, UplinkRoleThatTheChipRefusedIsWrittenByTheRetry)
{
    Argument uplink{.port = {5, SYS_ENABLED}};

    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    fail("qon_vlan_portEgrTagSts_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, uplink), SYS_ERR_TIMEOUT);
    EXPECT_EQ(command(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, uplink), SYS_ERR_OK);
    EXPECT_EQ(chip_tagging(5), UPLINK);
}

// A role that the port does not hold stays out of what the port, or a trunk's members, are programmed with next.
TEST_P(VlanOn, UplinkRoleThatThePortDoesNotHoldIsNotProgrammedLater)
{
    auto refuse = [](u32 lport) {
        fail("qon_vlan_portEgrTagSts_set", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {lport, SYS_ENABLED}}),
                  SYS_ERR_TIMEOUT);
    };
    // UPLINK and TUNNEL have the same egress transparencies, so the tagging reads as TUNNEL here
    // although a write of one of them was refused. What the test is after is whether the role is
    // still remembered.
    auto tunnel = [](u32 lport) {
        ask(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {lport, SYS_ENABLED}});
        vlan_mode(lport, KEL_VLAN_MODE_TRUNK);
        fail("qon_vlan_portEgrVlanTransparentEnable_set", {.code = QON_ERR_TIMEOUT});
        vlan_mode(lport, KEL_VLAN_MODE_TUNNEL);
        EXPECT_EQ(chip_tagging(lport), TUNNEL);
    };
    // shownBy is the port whose registers are read. For the trunk that is its member, port 3.
    const struct {
        const char *how;
        u32 lport, shownBy;
        void (*drop)(u32 lport);
    } cases[] = {
        {"refused", 5, 5, refuse},
        {"refused on a trunk", trunk(2), 3, refuse},
        {"dropped by tunnel mode, whose first write was refused", 7, 7, tunnel},
    };

    static_trunk(2, {3});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        c.drop(c.lport);
        vlan_mode(c.lport, KEL_VLAN_MODE_TRUNK);
        EXPECT_EQ(chip_tagging(c.shownBy), PLAIN);
        EXPECT_EQ(get(TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET, c.lport), SYS_DISABLED);
    }
    // Port 4 takes the place of port 3 as the member. It is programmed from the trunk's stored
    // settings and so would reveal a role that the refused request had left there.
    static_trunk(2, {4});
    EXPECT_EQ(chip_tagging(4), PLAIN);

    // Granting the role to the same three ports now works, which shows that the earlier checks did
    // not pass because the role could no longer be set. Port 4 has it through the trunk, and port
    // 3, no longer a member, does not.
    for (const auto &c : cases)
        ask(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {c.lport, SYS_ENABLED}});
    for (u32 lport : {4, 5, 7}) {
        SCOPED_TRACE(lport);
        EXPECT_EQ(chip_tagging(lport), UPLINK);
    }
    EXPECT_EQ(chip_tagging(3), PLAIN);
}

// Value 1 is valid for the four settings and differs from the 0 that they hold at start. A getter
// that returns 0 after the refusal therefore shows that the new value was not kept.
TEST_F(Vlan, SettingThatTheChipRefusesIsNotStored)
{
    struct {
        const char *call;
        tov_cmd_t set, get;
    } cases[] = {
        {"qon_vlan_portIgrTpid_set", TOV_VLAN_PORTADMINMODE_SET, TOV_VLAN_PORTADMINMODE_GET},
        {"qon_vlan_portEgrTagSts_set", TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET},
        {"qon_vlan_portAcceptFrameType_set", TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET,
         TOV_VLAN_PORTADMINACCEPTFRAMETYPE_GET},
        {"qon_vlan_portIgrFilter_set", TOV_VLAN_PORTADMINIGRFILTERENABLE_SET, TOV_VLAN_PORTADMINIGRFILTERENABLE_GET},
    };

    for (auto &[call, setter, getter] : cases) {
        fail(call, {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(setter, Argument{.port = {5, 1}}), SYS_ERR_TIMEOUT) << call;
        EXPECT_EQ(get(getter, 5), 0) << call;
    }
}

// Each row sets PVID 10, then another one, and looks at where the port ends up. General mode keeps
// its memberships. In the other modes the port moves untagged to a PVID whose VLAN exists and
// stays in VLAN 10 when the new one, 30, does not.
TEST_F(Vlan, MembershipFollowsThePvidByMode)
{
    // VLAN 10 is allowed on each port, so in trunk mode it turns from untagged to tagged when the
    // PVID moves to 20. PVID 4095 leaves an access port in VLAN 10 but takes a tunnel port out of
    // its last VLAN.
    struct {
        kel_vlan_mode_t mode;
        u32 pvid; // after 10
        const char *vlans;
    } cases[] = {
        {KEL_VLAN_MODE_GENERAL, 20, "1t"},    {KEL_VLAN_MODE_ACCESS, 20, "20u"}, {KEL_VLAN_MODE_ACCESS, 4095, "10u"},
        {KEL_VLAN_MODE_TRUNK, 20, "10t 20u"}, {KEL_VLAN_MODE_TRUNK, 30, "10u"},  {KEL_VLAN_MODE_TUNNEL, 20, "20u"},
        {KEL_VLAN_MODE_TUNNEL, 30, "10u"},    {KEL_VLAN_MODE_TUNNEL, 4095, ""},
    };
    u32 lport = 0;

    vlan_create({10, 20});
    for (auto &[mode, pvid, members] : cases) {
        vlan_allow(++lport, {10});
        vlan_mode(lport, mode);
        vlan_pvid(lport, 10);
        vlan_pvid(lport, pvid);
        EXPECT_EQ(chip_vlans(lport), members) << lport;
        // The chip gets the PVID that was asked for even where the port did not move, as with 30
        // in trunk mode.
        EXPECT_EQ(chip_pvid(lport), pvid) << lport;
        EXPECT_EQ(get(TOV_VLAN_PORTADMINPVID_GET, lport), pvid) << lport;
    }

    system_ready();
    // The second, equal request must not log again. Port 0 was not used in the loop, so its PVID
    // does change the first time.
    vlan_pvid(0, 20);
    vlan_pvid(0, 20);
    EXPECT_THAT(system_log("PVID"), ElementsAre("%VLAN-7-PORT_PVID: GigabitEthernet1 PVID is set to 20"));
}

// Each port starts tagged in 10, untagged in 20 and forbidden in 30. The changed column gives the
// VLANs that the command must touch, and the number of chip writes must equal its size.
TEST_F(Vlan, MaskCommandsWriteOnlyTheVlansThatChange)
{
    // Adding as tagged changes VLAN 30 too, yet the port does not appear in it: the VLAN stays
    // forbidden on the port, which overrides the new membership. Removing a kind touches the VLANs
    // held in that kind, so removing tagged leaves the untagged VLAN 20 alone.
    struct {
        bool add;
        sys_vlan_membership_t membership;
        sys_vlanmask_t changed;
        const char *vlans;
    } cases[] = {
        {true, SYS_VLAN_EXCLUDED, vlans({10, 20}), "1t"},
        {true, SYS_VLAN_FORBIDDEN, vlans({10, 20, 4094}), "1t"},
        {true, SYS_VLAN_TAGGED, vlans({20, 30, 4094}), "1t 10t 20t 4094t"},
        {true, SYS_VLAN_UNTAGGED, vlans({10, 30, 4094}), "1t 10u 20u 4094u"},
        {false, SYS_VLAN_EXCLUDED, vlans({}), "1t 10t 20u"},
        {false, SYS_VLAN_FORBIDDEN, vlans({30}), "1t 10t 20u"},
        {false, SYS_VLAN_TAGGED, vlans({10}), "1t 20u"},
        {false, SYS_VLAN_UNTAGGED, vlans({20}), "1t 10t"},
    };
    u32 lport = 0;

    vlan_create({10, 20, 30, 4094});
    for (auto &[add, membership, changed, members] : cases) {
        SCOPED_TRACE(++lport);
        vlan_join(lport, SYS_VLAN_TAGGED, {10});
        vlan_join(lport, SYS_VLAN_UNTAGGED, {20});
        vlan_join(lport, SYS_VLAN_FORBIDDEN, {30});
        events();
        u32 writes = calls("qon_vlan_port_set");

        (add ? vlan_join : vlan_leave)(lport, membership, {0, 10, 20, 30, 40, 4094, 4095});
        EXPECT_EQ(chip_vlans(lport), members);
        EXPECT_EQ(calls("qon_vlan_port_set") - writes, changed.count());
        // The event names the changed VLANs and not the requested ones. Where nothing changes, as
        // in the row that removes excluded, there is none.
        if (changed.none())
            EXPECT_THAT(events(), IsEmpty());
        else
            EXPECT_EQ(events().back(), "admin port " + std::to_string(lport) + ' ' + testing::PrintToString(changed));
    }
}

// Forbidding a VLAN hides the port's membership without erasing it. The configured view still says
// untagged and the operational view says forbidden, and lifting the ban brings back the membership
// and the PVID with no further request.
TEST_F(Vlan, ForbiddenMemberStaysConfiguredButIsNotInForce)
{
    // Asks which VLANs the port holds in one kind of membership.
    auto held = [](u32 kind) { return ask(TOV_VLAN_PORTADMINVLANMASK_GET, Argument{.mask = {5, kind}}).mask.vlans; };

    vlan_create({10, 20});
    vlan_pvid(5, 10);
    vlan_join(5, SYS_VLAN_UNTAGGED, {10});
    events();
    vlan_join(5, SYS_VLAN_FORBIDDEN, {10, 20});

    // One entry event, as the port was a member of VLAN 10 and not of 20. The PVID goes to 4095
    // because VLAN 10, its configured value, is now forbidden.
    EXPECT_THAT(events(), ElementsAre("entry 10 { 5 }", "port 5 pvid 4095", "admin port 5 { 10 20 }"));
    EXPECT_EQ(chip_pvid(5), KEL_VLAN_VID_NONE);
    EXPECT_EQ(membership(TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET, 5, 10), SYS_VLAN_UNTAGGED);
    EXPECT_EQ(membership(TOV_VLAN_PORTOPERVLANMEMBERSHIP_GET, 5, 10), SYS_VLAN_FORBIDDEN);
    EXPECT_EQ(ask(TOV_VLAN_PORTOPERVLANMEMBER_GET, Argument{.port = {5}}).portVlans.vlans.forbidden, vlans({10, 20}));
    // Excluded means every VLAN ID that is not tagged or untagged, including IDs that have no
    // VLAN. VLAN 20 counts as excluded and as forbidden at once, and VLAN 10 as untagged and
    // forbidden.
    EXPECT_EQ(held(SYS_VLAN_EXCLUDED), sys_vlanmask_t::first_n(4096) - vlans({1, 10}));
    EXPECT_EQ(held(SYS_VLAN_FORBIDDEN), vlans({10, 20}));
    EXPECT_EQ(held(SYS_VLAN_TAGGED), vlans({1}));
    EXPECT_EQ(held(SYS_VLAN_UNTAGGED), vlans({10}));

    vlan_leave(5, SYS_VLAN_FORBIDDEN, {10});
    EXPECT_EQ(chip_vlans(5), "1t 10u");
    EXPECT_EQ(chip_pvid(5), 10);
}

// An entry that the chip refused stays out of the operational view, and the next write that the chip takes announces
// every port that it changes.
TEST_P(VlanOn, EntryThatTheChipRefusedIsAnnouncedByTheWriteThatItTakes)
{
    auto in_force = [](u32 lport) {
        return ask(TOV_VLAN_PORTOPERVLANMEMBER_GET, Argument{.port = {lport}}).portVlans.vlans.member.test(10);
    };

    vlan_create({10});
    events();
    fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, Argument{.mask = {5, SYS_VLAN_TAGGED, vlans({10})}}),
              SYS_ERR_TIMEOUT);
    // The request failed, but the configured membership is kept. The two views differ until a
    // write of this VLAN succeeds.
    EXPECT_EQ(membership(TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET, 5, 10), SYS_VLAN_TAGGED);
    EXPECT_EQ(membership(TOV_VLAN_PORTOPERVLANMEMBERSHIP_GET, 5, 10), SYS_VLAN_EXCLUDED);
    EXPECT_FALSE(in_force(5));
    EXPECT_THAT(events(), IsEmpty());

    // The chip takes a VLAN's ports as one entry, so the write for port 6 carries port 5 along.
    // The entry event names both, while the admin event names the port that was asked for.
    vlan_join(6, SYS_VLAN_UNTAGGED, {10});
    EXPECT_EQ(chip_vlans(5), "1t 10t");
    EXPECT_EQ(membership(TOV_VLAN_PORTOPERVLANMEMBERSHIP_GET, 5, 10), SYS_VLAN_TAGGED);
    EXPECT_TRUE(in_force(5));
    EXPECT_THAT(events(), ElementsAre("entry 10 { 5 6 }", "admin port 6 { 10 }"));
}

// Two failures of different kinds, no memory and then a chip timeout. The events are not emptied
// in between, so the single entry event is what both requests raised together, and neither
// announced the port's configuration.
TEST_F(Vlan, MaskCommandStopsAtAFailureWithoutItsEvent)
{
    Argument argument{.mask = {5, SYS_VLAN_TAGGED, vlans({10, 20, 30})}};

    vlan_create({10, 20, 30});
    events();
    fail("osapi_malloc_track", {.on_call = 2});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, argument), SYS_ERR_NO_MEMORY);
    fail("qon_vlan_port_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, argument), SYS_ERR_TIMEOUT);

    EXPECT_THAT(events(), ElementsAre("entry 10 { 5 }"));
    EXPECT_EQ(chip_vlans(5), "1t 10t");
}

// A mask command that the chip stopped at a VLAN is finished by the same request, which announces it once: the VLAN
// that the chip refused and those after it.
TEST_P(VlanOn, MaskCommandThatTheChipStoppedIsFinishedByTheSameRequest)
{
    // A row gives the port's VLANs after the refusal and after the retry. VLAN 10 has been changed
    // in both columns, as the second write, that of VLAN 20, is the one refused.
    const struct {
        const char *request;
        tov_cmd_t cmd;
        sys_vlan_membership_t membership;
        bool member;                // tagged in VLANs 10, 20 and 30 before the request
        const char *refused, *done; // the port's VLANs in the chip
        bool losesPvid;
    } requests[] = {
        {"tagged", TOV_VLAN_PORTADMINVLANMASK_ADD, SYS_VLAN_TAGGED, false, "1t 10t", "1t 10t 20t 30t", false},
        {"untagged", TOV_VLAN_PORTADMINVLANMASK_ADD, SYS_VLAN_UNTAGGED, true, "1t 10u 20t 30t", "1t 10u 20u 30u",
         false},
        {"excluded", TOV_VLAN_PORTADMINVLANMASK_ADD, SYS_VLAN_EXCLUDED, true, "1t 20t 30t", "1t", false},
        {"forbidden", TOV_VLAN_PORTADMINVLANMASK_ADD, SYS_VLAN_FORBIDDEN, true, "1t 20t 30t", "1t", true},
        {"no longer tagged", TOV_VLAN_PORTADMINVLANMASK_DEL, SYS_VLAN_TAGGED, true, "1t 20t 30t", "1t", false},
    };

    vlan_create({10, 20, 30});
    u32 lport = 0;
    for (const auto &[request, cmd, membership, member, refused, done, losesPvid] : requests) {
        SCOPED_TRACE(request);
        Argument argument{.mask = {++lport, membership, vlans({10, 20, 30})}};
        const std::string port = std::to_string(lport);
        // PVID 20 is one of the VLANs in the request. Forbidding it takes the PVID away, but
        // excluding the port from it does not, as the port is in general mode.
        vlan_pvid(lport, 20);
        if (member)
            vlan_join(lport, SYS_VLAN_TAGGED, {10, 20, 30});
        events();

        fail("qon_vlan_port_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(cmd, argument), SYS_ERR_TIMEOUT);
        EXPECT_EQ(chip_vlans(lport), refused);
        EXPECT_THAT(events(), ElementsAre("entry 10 { " + port + " }"));

        EXPECT_EQ(command(cmd, argument), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(lport), done);
        EXPECT_EQ(chip_pvid(lport), losesPvid ? KEL_VLAN_VID_NONE : 20);
        // VLAN 10 was announced by the first request, so the retry reports 20 and 30 in its entry
        // events and in the admin event.
        Lines expected = {"entry 20 { " + port + " }", "entry 30 { " + port + " }"};
        if (losesPvid)
            expected.push_back("port " + port + " pvid 4095");
        expected.push_back("admin port " + port + " { 20 30 }");
        EXPECT_EQ(events(), expected);

        // A third, equal request must find nothing to do, which shows that the mark left by the
        // refusal was cleared.
        const u32 writes = calls("qon_vlan_port_set");
        EXPECT_EQ(command(cmd, argument), SYS_ERR_OK);
        EXPECT_EQ(calls("qon_vlan_port_set"), writes);
        EXPECT_THAT(events(), IsEmpty());
    }

    // A request that does not change the refused membership leaves it alone.
    fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, Argument{.mask = {++lport, SYS_VLAN_UNTAGGED, vlans({20})}}),
              SYS_ERR_TIMEOUT);
    // The refused request has left port 6 configured as untagged. Removing a tagged membership
    // does not apply to it, so this neither finishes nor undoes the earlier request.
    vlan_leave(lport, SYS_VLAN_TAGGED, {20});
    EXPECT_EQ(membership(TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET, lport, 20), SYS_VLAN_UNTAGGED);
    vlan_join(lport, SYS_VLAN_UNTAGGED, {20});
    EXPECT_EQ(chip_vlans(lport), "1t 20u");
}

// A mask command that the chip stopped at the port's PVID is finished by the same request, which announces the
// VLAN of the PVID once.
TEST_P(VlanOn, MaskCommandThatTheChipStoppedAtThePvidIsAnnouncedByTheSameRequest)
{
    const struct {
        const char *request;
        tov_cmd_t cmd;
        sys_vlan_membership_t membership;
        bool forbidden;    // in VLANs 10 and 20 before the request, where the port is an untagged member
        const char *vlans; // the port's VLANs in the chip
        u32 before, after; // its PVID in force
    } requests[] = {
        {"forbidden", TOV_VLAN_PORTADMINVLANMASK_ADD, SYS_VLAN_FORBIDDEN, false, "1t", 20, KEL_VLAN_VID_NONE},
        {"no longer forbidden", TOV_VLAN_PORTADMINVLANMASK_DEL, SYS_VLAN_FORBIDDEN, true, "1t 10u 20u",
         KEL_VLAN_VID_NONE, 20},
        {"tagged", TOV_VLAN_PORTADMINVLANMASK_ADD, SYS_VLAN_TAGGED, false, "1t 10t 20t", 20, 20},
    };

    vlan_create({10, 20});
    u32 lport = 4;
    for (const auto &[request, cmd, membership, forbidden, vlans, before, after] : requests) {
        SCOPED_TRACE(request);
        // The qualified name is needed because the loop's own vlans, the expected text, hides the
        // helper function.
        Argument argument{.mask = {++lport, membership, ::vlans({10, 20})}};
        const std::string port = std::to_string(lport);
        vlan_pvid(lport, 20);
        vlan_join(lport, SYS_VLAN_UNTAGGED, {10, 20});
        if (forbidden)
            vlan_join(lport, SYS_VLAN_FORBIDDEN, {10, 20});
        events();

        // The VLAN entries get through and the PVID write is refused. The VLANs in the chip are
        // therefore the same after the first and the second request, and what remains is the PVID
        // and its announcement.
        fail("qon_vlan_portPvid_set", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(cmd, argument), SYS_ERR_TIMEOUT);
        EXPECT_EQ(chip_vlans(lport), vlans);
        EXPECT_EQ(chip_pvid(lport), before);
        EXPECT_THAT(events(), ElementsAre("entry 10 { " + port + " }", "entry 20 { " + port + " }"));

        EXPECT_EQ(command(cmd, argument), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(lport), vlans);
        EXPECT_EQ(chip_pvid(lport), after);
        Lines expected;
        // In the last row the PVID is 20 before and after. Its write could still be refused, so
        // the retry has an admin event to raise but no PVID event.
        if (after != before)
            expected.push_back("port " + port + " pvid " + std::to_string(after));
        expected.push_back("admin port " + port + " { 20 }");
        EXPECT_EQ(events(), expected);

        EXPECT_EQ(command(cmd, argument), SYS_ERR_OK);
        EXPECT_THAT(events(), IsEmpty());
    }
}

// The allowed list has no effect on the chip in general mode. In trunk mode it adds and removes
// tagged memberships but leaves the PVID's VLAN untagged, even where the list names it. VLAN 50
// does not exist, yet stays in the stored list.
TEST_F(Vlan, AllowedVlansSpareThePvidAndGoOnAfterAFailure)
{
    vlan_create({10, 20, 30, 40});
    vlan_allow(5, {10});
    EXPECT_EQ(chip_vlans(5), "1t");
    vlan_mode(5, KEL_VLAN_MODE_TRUNK);

    vlan_allow(5, {1, 20, 50});
    EXPECT_EQ(chip_vlans(5), "1u 20t");
    EXPECT_EQ(ask(TOV_VLAN_PORTTRUNKALLOWEDVLAN_GET, Argument{.allowed = {5}}).allowed.vlans, vlans({1, 20, 50}));

    // The port leaves VLAN 20 with the first write, is refused VLAN 30 with the second and still
    // gets VLAN 40. A mask command would have stopped at the refusal.
    fail("qon_vlan_port_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, Argument{.allowed = {5, vlans({30, 40})}}), SYS_ERR_TIMEOUT);
    EXPECT_EQ(chip_vlans(5), "1u 40t");
}

// The allowed VLANs of a trunk-mode port, asked for again, finish what the chip refused of them.
TEST_P(VlanOn, AllowedVlansThatTheChipRefusedAreWrittenByTheSameRequest)
{
    // The second row continues from the end of the first, where the port is tagged in 10 and 20.
    // Its first write, leaving VLAN 10, is refused while leaving 20 works, so both rows show the
    // same VLANs after the refusal.
    const struct {
        const char *request;
        sys_vlanmask_t allowed;
        u32 refused, onCall; // the VLAN that the chip refuses, and which of the request's writes that is
        const char *vlans, *done;
    } requests[] = {
        {"allowed", vlans({10, 20}), 20, 2, "1u 10t", "1u 10t 20t"},
        {"no longer allowed", vlans({}), 10, 1, "1u 10t", "1u"},
    };

    vlan_create({10, 20, 30});
    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    vlan_allow(5, {30});
    for (const auto &[request, allowed, refused, onCall, vlans, done] : requests) {
        SCOPED_TRACE(request);
        Argument argument{.allowed = {5, allowed}};
        events();

        fail("qon_vlan_port_set", {.on_call = onCall, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, argument), SYS_ERR_TIMEOUT);
        EXPECT_EQ(chip_vlans(5), vlans);
        events();

        EXPECT_EQ(command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, argument), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(5), done);
        const std::string vid = std::to_string(refused);
        EXPECT_THAT(events(), ElementsAre("entry " + vid + " { 5 }", "admin port 5 { " + vid + " }"));

        const u32 writes = calls("qon_vlan_port_set");
        EXPECT_EQ(command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, argument), SYS_ERR_OK);
        EXPECT_EQ(calls("qon_vlan_port_set"), writes);
        EXPECT_THAT(events(), IsEmpty());
    }
}

// The allowed VLANs of a trunk-mode port, asked for again, finish a VLAN's change that found no memory, whichever
// allocation that was, and announce each VLAN once.
TEST_P(VlanOn, AllowedVlansThatFoundNoMemoryAreFinishedByTheSameRequest)
{
    const struct {
        const char *request;
        std::initializer_list<u32> before;
        sys_vlanmask_t allowed;
        std::initializer_list<u32> changed;
        const char *done;
    } requests[] = {
        {"allowed", {30}, vlans({10, 20, 30}), {10, 20}, "1u 10t 20t 30t"},
        {"no longer allowed", {10, 20, 30}, vlans({30}), {10, 20}, "1u 30t"},
    };

    vlan_create({10, 20, 30});
    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    for (const auto &[request, before, allowed, changed, done] : requests) {
        u32 refusals = 0;
        // Fails the first allocation in one pass, the second in the next, and so on up to the
        // fifth. Wherever the request breaks off, the retry must bring the port to the same end.
        for (u32 allocation = 1; allocation <= 5; allocation++) {
            SCOPED_TRACE(std::string(request) + ", allocation " + std::to_string(allocation));
            Argument argument{.allowed = {5, allowed}};
            // Returns the port to the row's starting point, as the previous pass ended with the
            // new list in place.
            vlan_allow(5, before);
            events();

            fail("osapi_malloc_track", {.on_call = allocation});
            const sys_err_t first = command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, argument);
            sim_faults_clear(); // one that the request did not reach
            EXPECT_TRUE(first == SYS_ERR_OK || first == SYS_ERR_NO_MEMORY) << first;
            refusals += first == SYS_ERR_NO_MEMORY;
            EXPECT_EQ(command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, argument), SYS_ERR_OK);
            EXPECT_EQ(chip_vlans(5), done);
            // Collects the events of both requests. A VLAN may be announced by either of them, but
            // a count of 2 would mean that the retry repeated it and 0 that it was lost.
            const Lines raised = events();
            for (u32 vid : changed)
                EXPECT_EQ(std::ranges::count(raised, "admin port 5 { " + std::to_string(vid) + " }"), 1) << vid;

            const u32 writes = calls("qon_vlan_port_set");
            EXPECT_EQ(command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, argument), SYS_ERR_OK);
            EXPECT_EQ(calls("qon_vlan_port_set"), writes);
        }
        // At least one pass must really have run out of memory. Without this the test would still
        // pass if the request stopped allocating.
        EXPECT_GT(refusals, 0u) << request;
    }
}

// The allowed VLANs asked for again leave alone a VLAN whose allowed bit they do not change, also where the chip
// refused a mask command there: that command, asked again, finishes it.
TEST_F(Vlan, AllowedVlansLeaveTheMembershipOfARefusedMaskCommand)
{
    // Each row has a mask command for VLAN 40 refused, then the same allowed list sent again. The
    // before column shows that the list did not finish the command, and the done column that the
    // command itself still can.
    const struct {
        const char *request;
        std::initializer_list<u32> allowed;
        bool add;
        sys_vlan_membership_t kind;
        const char *before, *done; // the port's VLANs in the chip
    } requests[] = {
        {"tagged where not allowed", {10}, true, SYS_VLAN_TAGGED, "1u 10t", "1u 10t 40t"},
        {"untagged where allowed", {10, 40}, true, SYS_VLAN_UNTAGGED, "1u 10t 40t", "1u 10t 40u"},
        {"no longer tagged where allowed", {10, 40}, false, SYS_VLAN_TAGGED, "1u 10t 40t", "1u 10t"},
    };

    vlan_create({10, 40});
    u32 lport = 4;
    for (const auto &[request, allowed, add, kind, before, done] : requests) {
        SCOPED_TRACE(request);
        const tov_cmd_t cmd = add ? TOV_VLAN_PORTADMINVLANMASK_ADD : TOV_VLAN_PORTADMINVLANMASK_DEL;
        vlan_mode(++lport, KEL_VLAN_MODE_TRUNK);
        vlan_allow(lport, allowed);
        Argument argument{.mask = {lport, kind, vlans({40})}};
        fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(cmd, argument), SYS_ERR_TIMEOUT);
        // Read after the refusal, so it holds what the refused command left configured and not
        // what the port had before it.
        const u32 configured = membership(TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET, lport, 40);
        events();

        vlan_allow(lport, allowed);
        EXPECT_EQ(membership(TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET, lport, 40), configured);
        EXPECT_EQ(chip_vlans(lport), before);
        EXPECT_THAT(events(), IsEmpty());

        EXPECT_EQ(command(cmd, argument), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(lport), done);
    }
}

// What the chip refused of another source is no change of a port's configuration: the port's configuration asked
// for again announces nothing and keeps the port's addresses, and the next write of the VLAN brings the source in.
TEST_P(VlanOn, ConfigurationAskedForAgainLeavesAnotherSourceThatTheChipRefused)
{
    // The two sources add the port to the VLAN differently, GVRP as tagged and an authorized host
    // as untagged. The letter is put in place of the question mark in the expected text below.
    const struct {
        const char *source;
        sys_err_t (*join)(u32 lport, u32 vid);
        char tagging; // of the port in VLAN 10
    } sources[] = {
        {"GVRP", kel_vlan_portGvrpVlan_add, 't'},
        {"authorized host", kel_vlan_hostAuthorVlan_add, 'u'},
    };
    const struct {
        const char *request;
        kel_vlan_mode_t mode;
        Argument (*argument)(u32 lport); // for a port that is no member of VLAN 10
        tov_cmd_t cmd;
        const char *before, *after; // the port's VLANs in the chip without the source and with it; ? its tagging
    } requests[] = {
        {"no longer tagged", KEL_VLAN_MODE_GENERAL,
         [](u32 lport) {
             return Argument{.mask = {lport, SYS_VLAN_TAGGED, vlans({10})}};
         },
         TOV_VLAN_PORTADMINVLANMASK_DEL, "1t", "1t 10?"},
        {"the same allowed VLANs", KEL_VLAN_MODE_TRUNK,
         [](u32 lport) {
             return Argument{.allowed = {lport, vlans({20})}};
         },
         TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, "1u 20t", "1u 10? 20t"},
    };
    const sys_mac_t host = host_mac(1);

    vlan_create({10, 20});
    u32 lport = 0;
    for (const auto &[source, join, tagging] : sources) {
        for (const auto &[request, mode, argument, cmd, before, after] : requests) {
            SCOPED_TRACE(std::string(source) + ", " + request);
            vlan_mode(++lport, mode);
            vlan_allow(lport, {20});
            // A learned address in VLAN 10 acts as a probe. If the repeated configuration were
            // treated as a change of membership, the port's addresses would be flushed and this
            // one would be missing.
            learn(lport, host, 10);
            fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT});
            // The result is not looked at. The check that follows shows that the port did not get
            // into VLAN 10, which is the state that the test needs.
            join(lport, 10);
            EXPECT_EQ(chip_vlans(lport), before);
            events();

            EXPECT_EQ(command(cmd, argument(lport)), SYS_ERR_OK);
            EXPECT_THAT(events(), IsEmpty());
            EXPECT_TRUE(chip_mac(host, 10).has_value());

            // Port 0 joins and leaves just to have VLAN 10 written. Its first write brings the
            // waiting port in, so the entry event names both ports, and the second names port 0
            // alone.
            vlan_join(0, SYS_VLAN_TAGGED, {10});
            vlan_leave(0, SYS_VLAN_TAGGED, {10});
            std::string joined = after;
            std::ranges::replace(joined, '?', tagging);
            EXPECT_EQ(chip_vlans(lport), joined);
            EXPECT_TRUE(chip_mac(host, 10).has_value());
            EXPECT_THAT(events(), ElementsAre("entry 10 { 0 " + std::to_string(lport) + " }", "admin port 0 { 10 }",
                                              "entry 10 { 0 }", "admin port 0 { 10 }"));
        }
    }
}

TEST_F(Vlan, ChangeThatTheChipRefusedIsAnnouncedOnceAndGoesWithItsVlan)
{
    Argument argument{.mask = {5, SYS_VLAN_TAGGED, vlans({10})}};

    vlan_create({10});
    fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, argument), SYS_ERR_TIMEOUT);
    vlan_join(6, SYS_VLAN_TAGGED, {10});
    EXPECT_EQ(chip_vlans(5), "1t 10t");
    events();

    // Another port's write has put the change into the chip, but only the request asked for again announces it.
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, argument), SYS_ERR_OK);
    EXPECT_THAT(events(), ElementsAre("admin port 5 { 10 }"));
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, argument), SYS_ERR_OK);
    EXPECT_THAT(events(), IsEmpty());

    // The membership is already gone from the configuration when the VLAN is deleted, but the chip
    // still has port 5 in it. That is why the entry event names 5 and 6 while port 6 alone gets an
    // admin event.
    fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_DEL, argument), SYS_ERR_TIMEOUT);
    events();
    vlan_destroy(10);
    EXPECT_THAT(events(),
                ElementsAre("entry 10 { 5 6 }", "destroy 10", "admin port 6 { 10 }", "admin destroy 10 { 10 }"))
        << "the delete takes only port 6 out of the VLAN, and the refused change of port 5 goes with it";
    vlan_create({10});
    events();
    for (u32 lport : {5u, 6u}) {
        argument.mask.lport = lport;
        EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_DEL, argument), SYS_ERR_OK);
        EXPECT_THAT(events(), IsEmpty()) << "the VLAN created again has nothing left of port " << lport
                                         << "'s changes: neither the refused one nor the delete's";
    }
}

TEST_F(Vlan, PortTpidIsWrittenEachTimeAndAnnouncedOnce)
{
    EXPECT_EQ(port_tpid_set(5, 0), SYS_ERR_OK);
    // The TPID is stored even though no table entry holds it and the call fails. The query returns
    // it, and the chip keeps pointing at entry 0.
    EXPECT_EQ(port_tpid_set(5, 0x88A8), SYS_ERR_FAILED);
    EXPECT_EQ(port_tpid_set(5, 0x88A8), SYS_ERR_FAILED);
    EXPECT_EQ(ask(TOV_VLAN_PORTDOT1QTUNNELTPID_GET, Argument{.portTpid = {5}}).portTpid.tpid, 0x88A8);
    EXPECT_EQ(chip_tagging(5), PLAIN);

    table_tpid_set(2, 0x88A8);
    // Two entries now hold the same value. The port must use the first, giving mask 4 and index 2,
    // and not both.
    table_tpid_set(3, 0x88A8);
    EXPECT_EQ(ask(TOV_VLAN_DOT1QTUNNELTPID_GET, Argument{.tpidEntry = {2}}).tpidEntry.tpid, 0x88A8);
    EXPECT_EQ(port_tpid_set(5, 0x88A8), SYS_ERR_OK);
    EXPECT_EQ(chip_tpid(5), std::pair(4u, 2u));
    // One event for three requests with this TPID. The two that failed announced nothing, and
    // neither did the opening request for 0.
    EXPECT_THAT(events(), ElementsAre("port 5 tpid 88a8"));

    vlan_mode(5, KEL_VLAN_MODE_TRUNK);
    // A change to another mode points the port back at entry 0. The stored TPID is the same as
    // before, so the next request must write the chip without comparing first, and must not
    // announce a change.
    EXPECT_EQ(chip_tpid(5), std::pair(1u, 0u));
    events();
    EXPECT_EQ(port_tpid_set(5, 0x88A8), SYS_ERR_OK);
    EXPECT_EQ(chip_tpid(5), std::pair(4u, 2u));
    EXPECT_THAT(events(), IsEmpty());
}

// Settings made on a member are stored for later while the chip keeps the trunk's. When the trunk
// is emptied, each port gets its own settings, including those made during its membership.
TEST_F(Vlan, TrunkMembersTakeTheTrunksSettingsAndGetTheirOwnBack)
{
    vlan_create({10, 20, 30});
    table_tpid_set(1, 0x88A8);
    vlan_mode(trunk(2), KEL_VLAN_MODE_TRUNK);
    vlan_allow(trunk(2), {20});
    vlan_pvid(trunk(2), 10);
    ask(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {trunk(2), SYS_ENABLED}});
    EXPECT_EQ(port_tpid_set(3, 0x9100), SYS_ERR_FAILED);

    static_trunk(2, {3, 4, 26});
    // From here to the loop the requests go to ports that are already members. None of them may
    // show in the chip yet.
    vlan_mode(4, KEL_VLAN_MODE_ACCESS);
    vlan_pvid(4, 30);
    EXPECT_EQ(port_tpid_set(26, 0x88A8), SYS_ERR_OK);
    EXPECT_EQ(kel_vlan_portAuthorVlan_set(26, 30), SYS_ERR_OK);
    for (u32 lport : {3, 4, 26}) {
        SCOPED_TRACE(lport);
        EXPECT_EQ(chip_vlans(lport), "10u 20t");
        EXPECT_EQ(chip_pvid(lport), 10);
        EXPECT_EQ(chip_tagging(lport), UPLINK);
        EXPECT_EQ(sim_vlan.igrFilter.at(chip_port(lport)), SYS_ENABLED);
    }

    static_trunk(2, {});
    EXPECT_EQ(chip_vlans(3), "1t");
    EXPECT_EQ(chip_pvid(3), 1);
    EXPECT_EQ(chip_tagging(3), PLAIN);
    // Port 3 was never given a mode, so its filter is back to disabled, which is also what a port
    // has before its first change of mode.
    EXPECT_EQ(sim_vlan.igrFilter.at(chip_port(3)), SYS_DISABLED);
    EXPECT_EQ(chip_vlans(4), "30u");
    EXPECT_EQ(chip_pvid(4), 30);
    EXPECT_EQ(chip_tagging(4), ACCESS);
    EXPECT_EQ(sim_vlan.acceptFrameType.at(chip_port(4), OUTER), KEL_VLAN_ACCEPT_UNTAGGED);
    // Port 26 got its TPID while in the trunk. On leaving it is pointed at entry 1, which is mask
    // 2.
    EXPECT_EQ(chip_tpid(26), std::pair(2u, 1u));
    EXPECT_EQ(chip_pvid(26), 30) << "the PVID in force, not the configured one";
}

// A setting that the chip refuses for one member costs neither that member its other settings nor another member any.
TEST_P(VlanOn, TrunkMembersTakeEverySettingThatTheChipDoesNotRefuse)
{
    // The rows build on each other: both ports join the trunk, then both leave. Their own
    // settings, access mode with PVID 20, differ from the trunk's in every column, so a setting
    // that was skipped stands out.
    const struct {
        const char *change;
        std::initializer_list<u32> members;
        const char *vlans;
        u32 pvid;
        Tagging tagging;
        u32 frameType; // of the member that the chip does not refuse
    } changes[] = {
        {"join", {3, 4}, "10u 20t", 10, PLAIN, KEL_VLAN_ACCEPT_ALL},
        {"leave", {}, "20u", 20, ACCESS, KEL_VLAN_ACCEPT_UNTAGGED},
    };

    vlan_create({10, 20});
    vlan_mode(trunk(2), KEL_VLAN_MODE_TRUNK);
    vlan_allow(trunk(2), {20});
    vlan_pvid(trunk(2), 10);
    for (u32 lport : {3, 4}) {
        vlan_mode(lport, KEL_VLAN_MODE_ACCESS);
        vlan_pvid(lport, 20);
    }

    for (const auto &[change, members, vlans, pvid, tagging, frameType] : changes) {
        SCOPED_TRACE(change);
        fail("qon_vlan_portAcceptFrameType_set", {.code = QON_ERR_TIMEOUT}); // for port 3, the first
        static_trunk(2, members);
        for (u32 lport : {3, 4}) {
            SCOPED_TRACE(lport);
            EXPECT_EQ(chip_vlans(lport), vlans);
            EXPECT_EQ(chip_pvid(lport), pvid);
            EXPECT_EQ(chip_tagging(lport), tagging);
        }
        // Port 3 is left out because this is the setting that the chip refused for it.
        EXPECT_EQ(sim_vlan.acceptFrameType.at(chip_port(4), OUTER), frameType);
    }
}

// Changes to a few ports and VLANs, so that they meet often. Many are refused.
class VlanAtRandom : public VlanFixture {
protected:
    // Ports 1 and 27 are the ones that change() puts into trunk 0, so the list mixes the trunk,
    // its possible members and two ports that stay outside.
    static constexpr u32 PORTS[] = {0, 1, 2, 27, trunk(0)};
    static constexpr u32 VIDS[] = {1, 2, 33, 4094};

    // Makes one random request. The arguments are drawn before the request is chosen, so a step
    // uses up the same number of random values whichever request it is, and a seed always gives
    // the same sequence. The result is ignored, since refusals are part of the test.
    static void change(std::mt19937 &random)
    {
        u32 lport = PORTS[random() % std::size(PORTS)];
        u32 vid = VIDS[random() % std::size(VIDS)];
        // Serves several requests: as the mode, as the kind of membership, and as a weight. VLANs
        // are created three times as often as deleted, and an authorized VLAN is taken away three
        // times as often as given, so that the other PVID sources get their turn.
        u32 kind = random() % 4;
        bool on = random() % 2;
        sys_vlanmask_t mask = vlans({vid, VIDS[random() % std::size(VIDS)]});
        const std::function<sys_err_t()> changes[] = {
            [&] { return set(kind ? TOV_VLAN_ADMINENTRY_CREATE : TOV_VLAN_ADMINENTRY_DESTROY, vid); },
            [&] { return set(TOV_VLAN_VOICEVID_SET, vid); },
            [&] { return set(TOV_VLAN_GUESTVID_SET, on ? vid : KEL_VLAN_VID_UNSET); },
            [&] { return command(TOV_VLAN_RSPANVLANMASK_SET, Argument{.vlans = mask}); },
            [&] {
                return command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {lport, kind}});
            },
            [&] {
                return command(TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET, Argument{.port = {lport, on}});
            },
            [&] {
                return command(TOV_VLAN_PORTADMINPVID_SET, Argument{.port = {lport, vid}});
            },
            [&] {
                return command(TOV_VLAN_PORTADMINVLANMASK_ADD, Argument{.mask = {lport, kind, mask}});
            },
            [&] {
                return command(TOV_VLAN_PORTADMINVLANMASK_DEL, Argument{.mask = {lport, kind, mask}});
            },
            [&] {
                return command(TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET, Argument{.allowed = {lport, mask}});
            },
            [&] { return on ? kel_vlan_gvrpVlan_create(vid, "") : kel_vlan_gvrpVlan_destroy(vid); },
            [&] { return (on ? kel_vlan_portGvrpVlan_add : kel_vlan_portGvrpVlan_del)(lport, vid); },
            [&] { return (on ? kel_vlan_hostAuthorVlan_add : kel_vlan_hostAuthorVlan_del)(lport, vid); },
            [&] {
                // Remembered here because sourced_pvid needs it to work out the expected PVID.
                authorized[lport] = kind ? 0 : vid;
                return kel_vlan_portAuthorVlan_set(lport, authorized[lport]);
            },
            [&] { return kel_vlan_portGuestVlanActive_set(lport, on); },
            [&] { return kel_vlan_portVoiceVlanActive_set(lport, on); },
            [&] {
                return trunk_command(TOV_TRUNK_STATICGROUP_SET, 0, on ? ports({1, 27}) : ports({1}));
            },
        };

        changes[random() % std::size(changes)]();
    }

    // The last authorized VLAN given to each port. Read only after changes that ran one after another.
    static inline std::array<std::atomic<u32>, LOGIC_PORTS> authorized{};

    // The PVID that a port's sources give it: its authorized VLAN, else the guest VLAN while it is guest-active,
    // else its configured PVID unless that is forbidden on it.
    static u32 sourced_pvid(u32 lport)
    {
        u32 guest = get(TOV_VLAN_GUESTVID_GET);
        u32 active = SYS_DISABLED;
        kel_vlan_portGuestVlanActive_get(lport, &active);
        u32 pvid = get(TOV_VLAN_PORTADMINPVID_GET, lport);

        // The order of these tests is the order of precedence. With authorized VLAN 33, guest VLAN
        // 2 active and PVID 1, the answer is 33. Without the first it is 2, and without both it is
        // 1, or 4095 if VLAN 1 is forbidden.
        if (authorized[lport] != KEL_VLAN_VID_UNSET)
            return authorized[lport];
        if (guest != KEL_VLAN_VID_UNSET && active == SYS_ENABLED)
            return guest;
        if (ask(TOV_VLAN_PORTADMINVLANMEMBER_GET, Argument{.port = {lport}}).portVlans.vlans.forbidden.test(pvid))
            return KEL_VLAN_VID_NONE;
        return pvid;
    }

    // How the chip tags on a port by its stored mode and uplink role.
    static Tagging stored_tagging(u32 lport)
    {
        // Indexed by the mode's number: general, access, trunk, tunnel. The uplink case is handled
        // before the lookup, so the trunk entry is the one without the role.
        constexpr Tagging by_mode[] = {PLAIN, ACCESS, PLAIN, TUNNEL};
        u32 mode = get(TOV_VLAN_PORTADMINMODE_GET, lport);

        if (mode == KEL_VLAN_MODE_TRUNK && get(TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET, lport) == SYS_ENABLED)
            return UPLINK;
        return by_mode[mode];
    }

    // Compares the chip with the driver's operational view, VLAN by VLAN and port by port. It
    // makes many separate queries, so it must run while nothing is being changed.
    static void expect_chip_to_hold_the_operational_view()
    {
        sys_logic_portmask_t members;
        kel_trunk_member_get(0, &members);
        sys_vlanmask_t rspan = ask(TOV_VLAN_RSPANVLANMASK_GET, Argument{}).vlans;

        for (u32 vid : VIDS) {
            if (sim_vlan_table[vid].exists) {
                EXPECT_EQ(sim_vlan_table[vid].profile,
                          rspan.test(vid) ? KEL_VLAN_PROFILE_RSPAN : KEL_VLAN_PROFILE_NORMAL)
                    << "VLAN " << vid;
            }
        }

        for (u32 lport : {0, 1, 2, 27}) {
            // A member's registers follow its trunk, so they are compared with the trunk's view
            // and not with the port's own.
            u32 owner = members.test(lport) ? trunk(0) : lport;
            auto column = ask(TOV_VLAN_PORTOPERVLANMEMBER_GET, Argument{.port = {owner}}).portVlans.vlans;

            for (u32 vid : VIDS) {
                SCOPED_TRACE(testing::Message() << "port " << lport << ", VLAN " << vid);
                kel_vlan_operEntry_t entry = oper_entry(vid);

                EXPECT_EQ(sim_vlan_table[vid].exists, entry.type != KEL_VLAN_TYPE_NONE);
                EXPECT_EQ(sim_vlan_table[vid].member.test(chip_port(lport)), entry.lpmMember.test(owner));
                EXPECT_EQ(sim_vlan_table[vid].untag.test(chip_port(lport)), entry.lpmUntag.test(owner));
                // The driver answers the same question by VLAN and by port. Both answers are
                // checked against each other as well as against the chip.
                EXPECT_EQ(column.member.test(vid), entry.lpmMember.test(owner));
                EXPECT_EQ(column.untag.test(vid), entry.lpmUntag.test(owner));
            }
            EXPECT_EQ(chip_pvid(lport), get(TOV_VLAN_PORTOPERPVID_GET, owner)) << lport;
            EXPECT_EQ(chip_tagging(lport), stored_tagging(owner)) << lport;
        }
    }
};

TEST_F(VlanAtRandom, ChipHoldsTheOperationalViewAfterEveryChange)
{
    std::mt19937 random(1);

    // Stops at the first step that fails. Later steps would build on a state that is already
    // wrong, and the trace gives the number of the step to look at.
    for (u32 step = 0; step < 1500 && !HasFailure(); step++) {
        SCOPED_TRACE(step);
        change(random);
        expect_chip_to_hold_the_operational_view();
        for (u32 lport : PORTS)
            EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lport), sourced_pvid(lport)) << lport;
    }
}

TEST_F(VlanAtRandom, ChipHoldsTheOperationalViewAfterConcurrentChanges)
{
    auto changer = [](u32 seed) {
        // Each closure owns its generator, so the threads share no random state and each one's
        // sequence of requests is fixed by its seed. The way in which they interleave is not.
        return [random = std::mt19937(seed)]() mutable {
            for (u32 step = 0; step < 500; step++)
                change(random);
        };
    };
    auto reader = [] {
        for (u32 step = 0; step < 2000; step++) {
            // Facts that no random change can touch. The default VLAN is never moved and cannot be
            // deleted, and port 9 is not in PORTS. The PVID of port 0 may take many values, but
            // never 0. A reader that sees otherwise has caught a half-made change.
            EXPECT_EQ(oper_entry(1).type, KEL_VLAN_TYPE_DEFAULT);
            EXPECT_TRUE(oper_entry(1).lpmMember.test(9));
            EXPECT_NE(get(TOV_VLAN_PORTOPERPVID_GET, 0), 0);
        }
    };

    os_host::run_in_parallel({changer(1), changer(2), changer(3), reader});
    // The expected PVIDs are not compared here. Recording the authorized VLAN and passing it to
    // the driver are two steps, so with several threads the last one recorded need not be the last
    // one applied.
    expect_chip_to_hold_the_operational_view();
}

} // namespace
