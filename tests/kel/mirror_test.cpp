/*
 * Drives the mirror driver through its ioctl commands on a simulated switch and compares the
 * record the driver keeps, the entry the chip holds and the change events raised. A test sets a
 * session, then reads the record with get(), the entry with chip() and the events with
 * announced(). The events collect in one vector for the whole program, so a test empties it with
 * announced() before a step whose events it wants to see alone. VLAN sources work through ACL
 * rules, which group_of() probes with a lookup. Families differ in their entries, so expected
 * values often depend on bruna() and selko().
 */
#include <utility>

#include "plat/common/sys_notifier.h"
#include "plat/kel/mirror/kel_mirror.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "sim/chip/mirror.h"
#include "sim/chip/vlan.h"
#include "tests/support/acl.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Argument = tov_mirror_ioctl_t;

constexpr u32 NONE = KEL_MIRROR_TYPE_NONE, LOCAL = KEL_MIRROR_TYPE_LOCAL;
constexpr u32 RSPAN_SRC = KEL_MIRROR_TYPE_RSPAN_SRC, RSPAN_DST = KEL_MIRROR_TYPE_RSPAN_DST;
constexpr u32 RSPAN_VID = 30;

// Has namespace scope because the observer that fills it is a lambda without captures; announced()
// empties it.
std::vector<kel_mirror_event_t> raised;

// A plain session that copies what port 1 receives and port 2 sends. Fields not named are zero, so
// such a session reads back KEL_MIRROR_EGR_ALL as its egress mode.
kel_mirror_group_t local_to(u32 lport)
{
    return {.type = LOCAL, .dstLport = lport, .igrSrcPortmask = ports({1}), .egrSrcPortmask = ports({2})};
}

// Fixture for a started switch. Its helpers split in two: set() and get() go through ask(), which
// hands back the argument, while vlan_source() and range_source() return the error code, for tests
// that expect a refusal.
class Mirror : public SwitchOn {
protected:
    // Fills the profiles with ones before the driver starts, so that the first test can tell a
    // field the start cleared from one it never touched.
    void prepare() override
    {
        sim_vlan.profile.fill({.saLearn = 1, .saLearnMode = 1, .l2_newMacAct = 1, .ipmcBdgMode = 1});
    }

    void SetUp() override
    {
        SwitchOn::SetUp();
        sys_notifier_observer_register(
            "test", SYS_NT_MIRROR, SYS_NT_MIRROR_GROUP_CHG,
            [](u32, void *data) -> sys_err_t {
                // The event is copied, since it is compared with the record only later, in
                // announced().
                raised.push_back(*static_cast<kel_mirror_event_t *>(data));
                return SYS_ERR_OK;
            },
            SYS_NT_PRI_LOW);
    }

    static bool bruna() { return sim_board.family() == SIM_FAMILY_BRUNA; }
    static bool selko() { return sim_board.family() == SIM_FAMILY_SELKO; }

    static void set(u32 session, const kel_mirror_group_t &group)
    {
        ask(TOV_MIRROR_GROUP_SET, Argument{.session = session, .group = group});
    }

    static kel_mirror_group_t get(u32 session) { return ask(TOV_MIRROR_GROUP_GET, Argument{.session = session}).group; }
    // Returns a reference into the simulator, so it shows later changes too. A test that needs the
    // entry as it was must copy it.
    static const qon_mirror_entry_t &chip(u32 session) { return sim_mirror.entry.at(session); }

    // The sessions announced since the last call; each must have been announced as it now is.
    static std::vector<u32> announced()
    {
        std::vector<u32> sessions;
        // Emptying the vector first means an event is reported by one call only.
        for (const kel_mirror_event_t &event : std::exchange(raised, {})) {
            // The comparison is with the record at this moment, not at the time of the event. Two
            // different changes to one session therefore need an announced() between them, or the
            // older event fails here.
            EXPECT_EQ(event.group, get(event.session));
            sessions.push_back(event.session);
        }
        return sessions;
    }

    // Makes the RSPAN VLAN, and gives one port the outer TPID 0x9100, of entry 2.
    static void rspan_prepare(u32 tpidPort)
    {
        vlan_create({RSPAN_VID});
        ask(TOV_VLAN_RSPANVLANMASK_SET, tov_vlan_ioctl_t{.vlans = vlans({RSPAN_VID})});
        // The port command below carries the TPID value and no index, so the table must hold
        // 0x9100 in entry 2 before a port is given it.
        ask(TOV_VLAN_DOT1QTUNNELTPID_SET, tov_vlan_ioctl_t{.tpidEntry = {2, 0x9100}});
        ask(TOV_VLAN_PORTDOT1QTUNNELTPID_SET, tov_vlan_ioctl_t{.portTpid = {tpidPort, 0x9100}});
    }

    // What the chip's tag entry holds after rspan_prepare(). On selko the tag names the table
    // entry, so egrTpid is 2 and tpid stays 0; the other families hold the value itself, tpid
    // 0x9100 with egrTpid 0.
    static kel_mirror_rspanTag_t rspan_tag()
    {
        return {.tpid = selko() ? 0u : 0x9100, .egrTpid = selko() ? 2u : 0, .vid = RSPAN_VID};
    }

    static sys_err_t vlan_source(u32 session, u32 vid, u32 enable)
    {
        return command(TOV_MIRROR_SRCVLAN_SET, Argument{.session = session, .vlan = {.vid = vid, .enable = enable}});
    }

    static sys_err_t range_source(u32 session, u32 low, u32 high, u32 enable)
    {
        return command(TOV_MIRROR_SRCVLANRANGE_SET,
                       Argument{.session = session, .vlan = {0, {7, low, high, 7}, enable}});
    }

    // The group that the chip sends the frames of a VLAN to, or -1.
    static int group_of(u16 vid)
    {
        // The frame enters at port 3, which is a source port of no session in the tests that call
        // this, so a hit speaks for the VLAN rule alone. A rule that hits with its mirror action
        // off counts as none.
        auto hit = acl_lookup({.port = chip_port(3), .dmac = {2, 0, 0, 0, 0, 1}, .vid = vid, .tagged = 1});
        return hit && hit->action.mirror.enable ? int(hit->action.mirror.value) : -1;
    }

    // How many more ranges the ACL engine takes.
    static size_t free_checkers() { return acl_free_vlan_ranges(); }
};

RUN_ON(Mirror, EACH_FAMILY);

TEST_P(Mirror, StartStopsLearningInRspanVlansOnly)
{
    const qon_vlan_profile_t &rspan = sim_vlan.profile.at(KEL_VLAN_PROFILE_RSPAN);

    // All three fields began as 1. On bruna saLearn keeps its 1 while the mode goes to 2 and the
    // action to 0; elsewhere saLearn alone goes to 0 and the other two keep their 1.
    EXPECT_EQ(rspan.saLearn, bruna() ? 1u : 0u);
    EXPECT_EQ(rspan.saLearnMode, bruna() ? 2u : 1u);
    EXPECT_EQ(rspan.l2_newMacAct, bruna() ? 0u : 1u);
    // The normal profile must still learn, or ordinary VLANs would lose address learning as soon
    // as the driver starts.
    EXPECT_EQ(sim_vlan.profile.at(KEL_VLAN_PROFILE_NORMAL).saLearn, 1u);
}

TEST_P(Mirror, EachKindOfSessionBecomesTheFamilysEntry)
{
    struct Expected {
        u32 mode; // bruna: the kind; else the enable
        bool igr, egr;
    };
    // Columns are mode, ingress ports kept and egress ports kept. On selko the mode is 1 even for
    // NONE, and the empty port masks are what leaves the session nothing to copy. A LOCAL session
    // with srcFlag 1 differs by family: vardo keeps its ports and sets rulesOnly, selko empties
    // both masks, and bruna changes its kind from 1 to 3.
    struct {
        u32 type, srcFlag;
        Expected vardo, selko, bruna;
    } cases[] = {
        {NONE, 0, {0, false, false}, {1, false, false}, {0, true, true}},
        {LOCAL, 0, {1, true, true}, {1, true, true}, {1, true, true}},
        {LOCAL, 1, {1, true, true}, {1, false, false}, {3, true, true}},
        {RSPAN_SRC, 0, {1, true, true}, {1, true, true}, {1, true, true}},
        {RSPAN_SRC, 1, {1, true, true}, {1, true, true}, {3, true, true}},
        {RSPAN_DST, 0, {0, true, false}, {1, false, false}, {2, true, true}},
    };
    const bool vardo = !bruna() && !selko();

    // The ingress mask below names trunk 1 and not its members. The chip knows ports only, so {1,
    // trunk(1), 95} has to arrive as {1, 4, 25}, with 95 giving nothing.
    static_trunk(1, {4, 25});
    for (auto &c : cases) {
        auto [mode, igr, egr] = bruna() ? c.bruna : selko() ? c.selko : c.vardo;

        set(2, {.type = c.type,
                .egrMode = 1,
                .dstLport = 9,
                .igrSrcPortmask = ports({1, trunk(1), 95}),
                .egrSrcPortmask = ports({2}),
                .srcFlag = c.srcFlag});
        // The one mode column is checked in two places: bruna writes it to kind and leaves enable
        // 0, the other families do the reverse. The whole entry is compared, so a field set for
        // the wrong family fails as well.
        EXPECT_EQ(chip(2), (qon_mirror_entry_t{
                               .enable = bruna() ? 0 : mode,
                               .kind = bruna() ? mode : 0,
                               .dstPort = chip_port(9),
                               .igrPorts = igr ? chip_ports({1, 4, 25}) : chip_ports({}),
                               .egrPorts = egr ? chip_ports({2}) : chip_ports({}),
                               .asArrived = 1,
                               .egrMode = 1,
                               .crossVlan = !selko(),
                               .skipSelf = vardo,
                               .rulesOnly = vardo && c.srcFlag,
                               .copyOnce = vardo,
                           }))
            << "case " << &c - cases;
    }
}

TEST_P(Mirror, RecordIsCompletedByTheDriverAndKeepsOnlyItsTypeWhenDeleted)
{
    kel_mirror_group_t group = local_to(25);
    // These four fields are filled with a value the driver has to replace or carry, which shows
    // below which of them it owns.
    group.reserved1 = group.reserved2 = group.dstUnit = group.dstPort = 77;
    // Counted after the start, so that the check at the end sees only the writes of this test. A
    // local session and its delete must write no RSPAN tag.
    const u32 tagged = calls("qon_mirror_rspanTag_set"); // by the start

    set(1, group);
    group.valid = 1;
    // The driver clears reserved1 and dstUnit and works out dstPort from the logical port.
    // reserved2 is not touched, so its 77 is expected back.
    group.reserved1 = group.dstUnit = 0;
    group.dstPort = chip_port(25);
    // A second init must succeed without disturbing a session in use: the record still matches,
    // and the single event below is the one from set().
    EXPECT_EQ(kel_mirror_init(), SYS_ERR_OK);
    EXPECT_EQ(get(1), group);
    EXPECT_THAT(announced(), ElementsAre(1));
    // The listing counts sessions and ports from 1 where the commands count from 0, so session 1
    // prints as 2 and logical port 25 as gi26. An unused session prints LP -1.
    EXPECT_THAT(proc("mirror/group"), testing::StartsWith("Session              : 1\n"
                                                          "Type                 : --\n"
                                                          "Destination Port     :  (LP: -1 TRK: No)\n"
                                                          "Destination Phy Port : 0/0\n"
                                                          "Ingress Source Ports : \n"
                                                          "Egress Source Ports  : \n"
                                                          "Egress Mode          : All-Pkts\n\n"
                                                          "Session              : 2\n"
                                                          "Type                 : Local\n"
                                                          "Destination Port     : gi26 (LP: 25 TRK: No)\n"
                                                          "Destination Phy Port : 0/" +
                                                          std::to_string(chip_port(25)) +
                                                          "\nIngress Source Ports : gi2\n"
                                                          "Egress Source Ports  : gi3\n"));

    ask(TOV_MIRROR_GROUP_DEL, Argument{.session = 1});
    // After a delete only the type survives. The destination becomes KEL_MIRROR_DST_NONE, and the
    // fields not named here, valid among them, are zero.
    EXPECT_EQ(get(1), (kel_mirror_group_t{.type = LOCAL, .dstLport = KEL_MIRROR_DST_NONE}));
    // This is the idle entry that later tests compare with as well: nothing enabled, no source
    // ports, and chip_port(0) as destination because the record's port is 0.
    EXPECT_EQ(chip(1), qon_mirror_entry_t{.dstPort = chip_port(0)});
    EXPECT_THAT(announced(), ElementsAre(1));
    EXPECT_EQ(calls("qon_mirror_rspanTag_set"), tagged);

    // Setting the type changes the record, as the read shows, but raises no event, unlike a full
    // record or a delete.
    ask(TOV_MIRROR_GROUP_TYPE_SET, Argument{.session = 1, .type = RSPAN_DST});
    EXPECT_EQ(ask(TOV_MIRROR_GROUP_TYPE_GET, Argument{.session = 1}).type, RSPAN_DST);
    EXPECT_THAT(announced(), IsEmpty());
}

// Each command that gives a session source ports keeps only those that exist, as the chip has only those.
TEST_P(Mirror, SourcesBeyondTheLastPortAreNotKept)
{
    // The logical numbers from LOGIC_PORTS up to 95, which fit in a mask but name no port.
    const sys_logic_portmask_t beyond = sys_logic_portmask_t::first_n(96) - sys_logic_portmask_t::first_n(LOGIC_PORTS);
    kel_mirror_group_t group = local_to(9);
    group.igrSrcPortmask |= beyond;
    group.egrSrcPortmask |= beyond;

    // The destination command accepts only a VLAN marked for RSPAN; BadArgumentsChangeNothing
    // shows the refusal with VLAN 1.
    rspan_prepare(5);
    set(0, group);
    // The members of rspanSrc given by position are mode, ingress ports, egress ports, VLAN and
    // destination. Those of rspanDst are VLAN, ports and destination.
    ask(TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET,
        Argument{.session = 1, .rspanSrc = {1, beyond | ports({1}), beyond | ports({2}), RSPAN_VID, 10}});
    ask(TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET,
        Argument{.session = 2, .rspanDst = {RSPAN_VID, beyond | ports({5}), 11}});

    for (u32 session : {0, 1}) {
        EXPECT_EQ(get(session).igrSrcPortmask, ports({1})) << session;
        EXPECT_EQ(get(session).egrSrcPortmask, ports({2})) << session;
    }
    // A destination session has a single port list, which is stored as its ingress source ports.
    EXPECT_EQ(get(2).igrSrcPortmask, ports({5}));
    EXPECT_THAT(announced(), ElementsAre(0, 1, 2));
}

TEST_P(Mirror, BadArgumentsChangeNothing)
{
    // Members left out are zero, so most rows address session 0, and no session is in use. That is
    // why setting the egress mode for port 5 succeeds without doing anything while reading it
    // fails. The row with VLAN 4095 and enable 2 has two bad values and shows that the VLAN is
    // checked first.
    struct {
        tov_cmd_t cmd;
        Argument argument;
        sys_err_t result;
    } cases[] = {
        {TOV_MIRROR_GROUP_SET, {.group = {.type = 4}}, SYS_ERR_INPUT},
        {TOV_MIRROR_GROUP_SET, {.group = {.egrMode = 2}}, SYS_ERR_INPUT},
        {TOV_MIRROR_GROUP_SET, {.group = local_to(LOGIC_PORTS)}, SYS_ERR_PORT_ID},
        {TOV_MIRROR_GROUP_DEL, {.session = 4}, SYS_ERR_MIRROR_ID},
        {TOV_MIRROR_EGRMODE_SET, {.dstLport = 5, .egrMode = 2}, SYS_ERR_INPUT},
        {TOV_MIRROR_EGRMODE_SET, {.dstLport = KEL_MIRROR_DST_NONE, .egrMode = 1}, SYS_ERR_OK},
        {TOV_MIRROR_EGRMODE_GET, {.dstLport = KEL_MIRROR_DST_NONE}, SYS_ERR_FAILED},
        {TOV_MIRROR_EGRMODE_SET, {.dstLport = 5, .egrMode = 1}, SYS_ERR_OK},
        {TOV_MIRROR_EGRMODE_GET, {.dstLport = 5}, SYS_ERR_FAILED},
        {TOV_MIRROR_GROUP_TYPE_SET, {.type = 4}, SYS_ERR_INPUT},
        {TOV_MIRROR_SRCVLAN_SET, {.vlan = {.vid = 4095, .enable = 2}}, SYS_ERR_VLAN_VID},
        {TOV_MIRROR_SRCVLAN_SET, {.vlan = {.vid = 1, .enable = 2}}, SYS_ERR_INPUT},
        {TOV_MIRROR_SRCVLANRANGE_SET, {.vlan = {0, {.low = 0, .high = 5}, 1}}, SYS_ERR_VLAN_VID},
        {TOV_MIRROR_SRCVLANRANGE_SET, {.vlan = {0, {.low = 1, .high = 4095}, 1}}, SYS_ERR_VLAN_VID},
        {TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET, {.rspanDst = {1}}, SYS_ERR_RSPAN_VLAN_MISMATCH},
        {TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET, {.rspanDst = {~0u}}, SYS_ERR_RSPAN_VLAN_MISMATCH},
        {TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_DEL, {}, SYS_ERR_MIRROR_NOT_REMOTE_DST},
        {TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET, {.rspanSrc = {0}}, SYS_ERR_INPUT},
        {TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET, {.rspanSrc = {4}}, SYS_ERR_INPUT},
        {TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET, {.rspanSrc = {.mode = 1, .dstLport = ~0u}}, SYS_ERR_PORT_ID},
        {TOV_MIRROR_GROUP_RSPANSOURCESESSION_DEL, {}, SYS_ERR_MIRROR_NOT_REMOTE_SRC},
        {TOV_MIRROR_RSPANTRUNKCHANGE_SET, {}, SYS_ERR_CHIP_NOT_SUPPORTED},
    };
    // Two witnesses that nothing changed: the listing for the driver's records, and the count of
    // group writes for the chip.
    const std::string before = proc("mirror/group");
    const u32 written = calls("qon_mirror_group_set"); // by the start

    for (auto &c : cases)
        EXPECT_EQ(command(c.cmd, c.argument), c.result) << "case " << &c - cases;
    // Session 4 is one past the last, and the other arguments are given values so that the session
    // is what gets refused. These commands answer SYS_ERR_INPUT, where the delete in the table
    // answers SYS_ERR_MIRROR_ID.
    for (u32 index : {1, 4, 5, 6, 7, 8, 9, 10, 65, 67})
        EXPECT_EQ(command(tov_cmd(TOV_GROUP_MIRROR, index), Argument{.session = 4, .vlan = {1, {1, 1, 1, 1}, 1}}),
                  SYS_ERR_INPUT)
            << index;
    // These are called directly, since a null record cannot be passed inside an ioctl argument.
    EXPECT_EQ(kel_mirror_group_set(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(kel_mirror_group_get(0, nullptr), SYS_ERR_NULL_POINTER);

    EXPECT_EQ(proc("mirror/group"), before);
    EXPECT_EQ(calls("qon_mirror_group_set"), written);
    EXPECT_THAT(announced(), IsEmpty());
}

TEST_P(Mirror, EgressModeChangesTheFirstSessionOfThePortOnceTheChipTakesIt)
{
    Argument mirroredOnly{.dstLport = 5, .egrMode = KEL_MIRROR_EGR_MIRRORED_ONLY};

    set(1, local_to(5));
    set(3, local_to(5));
    // Drops the events of the two set() calls, so that later checks see only those of the mode
    // change.
    announced();

    // Two refusals, one for the mode change and one for the delete that follows.
    fail("qon_mirror_group_set", {.code = QON_ERR_TIMEOUT, .times = 2});
    EXPECT_EQ(command(TOV_MIRROR_EGRMODE_SET, mirroredOnly), SYS_ERR_TIMEOUT);
    // The delete hands back the chip's own code, while the mode change above translates it to
    // SYS_ERR_TIMEOUT. Callers that compare codes depend on the difference.
    EXPECT_EQ(command(TOV_MIRROR_GROUP_DEL, Argument{.session = 1}), sys_err_t(QON_ERR_TIMEOUT));
    EXPECT_THAT(debug_log(), HasSubstr("set mirror group failed (gid:1 ret:0xf01f)"));
    // Both sessions were made from the same record and neither request may touch session 3, so
    // equality proves that session 1 kept its old mode and was not deleted.
    EXPECT_EQ(get(1), get(3));
    EXPECT_THAT(announced(), IsEmpty());

    ask(TOV_MIRROR_EGRMODE_SET, mirroredOnly);
    // The read by port finds the first session with that destination, the same one the write
    // changed. Session 3 names port 5 too but gets no event.
    EXPECT_EQ(ask(TOV_MIRROR_EGRMODE_GET, Argument{.dstLport = 5}).egrMode, KEL_MIRROR_EGR_MIRRORED_ONLY);
    EXPECT_EQ(chip(1).egrMode, KEL_MIRROR_EGR_MIRRORED_ONLY);
    EXPECT_THAT(announced(), ElementsAre(1));
}

// A session in no use names no destination: the egress mode of none is no session's to read or change.
TEST_P(Mirror, UnusedSessionIsTheDestinationOfNoPort)
{
    set(1, local_to(5));
    announced();
    // A search by port number alone could match an unused session, since a record out of use can
    // hold KEL_MIRROR_DST_NONE as well. The snapshots show whether one was changed.
    const std::string before = proc("mirror/group");
    const u32 written = calls("qon_mirror_group_set");

    // A failed read must leave the caller's mode as it was, so the 7 has to be there afterwards.
    Argument argument{.dstLport = KEL_MIRROR_DST_NONE, .egrMode = 7};
    EXPECT_EQ(command(TOV_MIRROR_EGRMODE_GET, argument), SYS_ERR_FAILED);
    EXPECT_EQ(argument.egrMode, 7u) << "copied back";
    EXPECT_EQ(command(TOV_MIRROR_EGRMODE_SET,
                      Argument{.dstLport = KEL_MIRROR_DST_NONE, .egrMode = KEL_MIRROR_EGR_MIRRORED_ONLY}),
              SYS_ERR_OK);

    EXPECT_EQ(proc("mirror/group"), before);
    EXPECT_EQ(calls("qon_mirror_group_set"), written);
    EXPECT_THAT(announced(), IsEmpty());
    // The session that is in use must not have taken the mode meant for no port.
    EXPECT_EQ(ask(TOV_MIRROR_EGRMODE_GET, Argument{.dstLport = 5}).egrMode, KEL_MIRROR_EGR_ALL);
}

TEST_P(Mirror, TrunkDestinationFollowsTheLinksOfItsMembers)
{
    // The destination is the lowest member with link, or the lowest member of all when none has
    // link. With members 4, 6 and 25, links coming up on 25, 6 and 4 move it to 25, 6 and 4;
    // losing 4 gives 6, losing 6 gives 25, and losing 25 leaves no link, so it falls back to 4.
    struct {
        void (*change)(u32);
        u32 lport, chosen;
    } steps[] = {
        {link_up, 25, 25},  {link_up, 6, 6},    {link_up, 4, 4}, {link_down, 4, 6},
        {link_down, 6, 25}, {link_down, 25, 4}, {link_up, 6, 6},
    };

    static_trunk(0, {4, 6, 25});
    // Trunk 1 is the destination of no session, and session 0 below uses plain port 12. Both serve
    // to show that unrelated sessions and trunks cause no events.
    static_trunk(1, {10, 11});
    set(0, local_to(12));
    set(1, local_to(trunk(0)));
    set(3, local_to(trunk(0)));
    EXPECT_EQ(chip(1).dstPort, chip_port(4));
    // Only bruna marks in the entry that the destination is a trunk, though a single member port
    // is still chosen there.
    EXPECT_EQ(chip(1).dstIsTrunk, u32(bruna()));
    EXPECT_THAT(proc("mirror/group"), HasSubstr("po1 (LP: 28 TRK: Yes)"));
    announced();

    for (auto &step : steps) {
        SCOPED_TRACE(&step - steps);
        step.change(step.lport);
        EXPECT_EQ(chip(1).dstPort, chip_port(step.chosen));
        EXPECT_EQ(chip(3), chip(1));
        EXPECT_EQ(get(3).dstPort, chip_port(step.chosen));
        // The number of events for one link change is left open; what matters is that both
        // sessions on the trunk are announced and session 0 is not.
        EXPECT_THAT(announced(), testing::AllOf(testing::Contains(1), testing::Contains(3), Not(testing::Contains(0))));
    }

    // A link change on 10 concerns a trunk nobody mirrors to, and a plain destination such as 12
    // does not depend on its link.
    link_up({10, 12});
    EXPECT_THAT(announced(), IsEmpty());
}

TEST_P(Mirror, TrunkWithoutMembersDisturbsNoPortUntilItHasLink)
{
    kel_mirror_group_t group = local_to(trunk(2));
    group.egrMode = KEL_MIRROR_EGR_MIRRORED_ONLY;

    set(0, group);
    // Without a member there is no port to send to, and the entry falls back to chip_port(0). Its
    // source masks have to be empty, or the mirrored frames would go out of that port.
    EXPECT_EQ(chip(0), qon_mirror_entry_t{.dstPort = chip_port(0)});

    // Port 8 has link before the trunk exists, so it is chosen over the lower member 7, which has
    // none.
    link_up(8);
    static_trunk(2, {7, 8});
    EXPECT_EQ(chip(0).dstPort, chip_port(8));
    // No one sets the session again: its sources and egress mode come from the record the driver
    // kept while the chip held the idle entry.
    EXPECT_EQ(chip(0).igrPorts, chip_ports({1}));
    EXPECT_EQ(chip(0).egrMode, KEL_MIRROR_EGR_MIRRORED_ONLY);
}

TEST_P(Mirror, TrunkStandsForTheMembersItHasNow)
{
    // Only port 4 has link. The trunk {6, 9} therefore has no linked member and 6 is taken as the
    // lowest, {4, 9} gives 4 for its link, and deleting the trunk leaves the idle port and no
    // sources.
    const struct {
        tov_cmd_t cmd;
        sys_logic_portmask_t members;
        u32 dst;
        sys_physic_portmask_t sources;
    } steps[] = {
        {TOV_TRUNK_STATICGROUP_SET, ports({6, 9}), chip_port(6), chip_ports({6, 9})},
        {TOV_TRUNK_STATICGROUP_SET, ports({4, 9}), chip_port(4), chip_ports({4, 9})},
        {TOV_TRUNK_STATICGROUP_DEL, {}, chip_port(0), chip_ports({})},
    };

    link_up(4);
    static_trunk(0, {4, 6});
    set(1, local_to(trunk(0)));
    set(2,
        {.type = LOCAL, .dstLport = 12, .igrSrcPortmask = ports({trunk(0)}), .egrSrcPortmask = ports({1, trunk(0)})});
    EXPECT_EQ(chip(1).dstPort, chip_port(4));
    EXPECT_EQ(chip(2).igrPorts, chip_ports({4, 6}));
    announced();

    for (auto &step : steps) {
        SCOPED_TRACE(&step - steps);
        EXPECT_EQ(trunk_command(step.cmd, 0, step.members), SYS_ERR_OK);
        EXPECT_EQ(chip(1).dstPort, step.dst);
        EXPECT_EQ(get(1).dstPort, step.dst);
        EXPECT_EQ(chip(2).igrPorts, step.sources);
        // Port 1 was named beside the trunk and has to stay a source whatever happens to the
        // members.
        EXPECT_EQ(chip(2).egrPorts, step.sources | chip_ports({1}));
        EXPECT_THAT(announced(), testing::AllOf(testing::Contains(1), testing::Contains(2), Not(testing::Contains(0))));
    }
}

// The session that the chip refuses stays as it was, and the sessions after it follow the trunk all the same.
TEST_P(Mirror, RefusedSessionLeavesTheOthersFollowingTheirTrunk)
{
    // Sessions 1 to 3 start at port 6. When 4 joins, 1 and 3 move to 4 and the refused session 2
    // stays at 6, giving {4, 6, 4}. When 4 loses its link the others return to 6, where session 2
    // already was.
    const struct {
        const char *step;
        void (*change)();
        u32 chosen[3]; // by sessions 1 to 3, of which the chip refuses 2
    } steps[] = {
        {"4 joins the trunk",
         [] {
             static_trunk(0, {4, 6, 9});
         },
         {4, 6, 4}},
        {"4 loses its link", [] { link_down(4); }, {6, 6, 6}},
    };

    link_up({4, 6});
    static_trunk(0, {6, 9});
    for (u32 session : {1, 2, 3})
        set(session, local_to(trunk(0)));
    announced();

    for (const auto &[step, change, chosen] : steps) {
        SCOPED_TRACE(step);
        // The group writes run in session order, one for each of the three sessions on the trunk,
        // so the second call is that of session 2.
        fail("qon_mirror_group_set", {.on_call = 2});
        change();
        for (u32 session : {1, 2, 3}) {
            EXPECT_EQ(chip(session).dstPort, chip_port(chosen[session - 1])) << "session " << session;
            // Record and chip have to agree for the refused session too; a record that moved ahead
            // of the chip would report a port that gets no frames.
            EXPECT_EQ(get(session).dstPort, chip(session).dstPort) << "session " << session;
        }
        // Exactly one event for each session that moved, and none for the refused one, whose
        // record did not change.
        EXPECT_THAT(announced(), ElementsAre(1, 3));
    }
}

TEST_P(Mirror, LacpTrunkDestinationIsAPortThatHasJoined)
{
    constexpr u32 IDLE = ~0u;
    // Among members that have joined, the lowest with link is chosen: 6 alone, then 4, then 6
    // again once 4 leaves. When 6 leaves as well, the links are still up but no member is joined,
    // so the entry goes idle.
    const struct {
        void (*change)(u32, u32);
        u32 lport, chosen;
    } steps[] = {
        {lacp_join, 6, 6},
        {lacp_join, 4, 4},
        {lacp_leave, 4, 6},
        {lacp_leave, 6, IDLE},
    };

    // Both candidates have link before the protocol has agreed on either.
    link_up({4, 6});
    lacp_trunk(0, {4, 6});
    set(1, local_to(trunk(0)));
    // Link alone is not enough under LACP. This differs from a static trunk, which falls back to
    // its lowest member even without link.
    EXPECT_EQ(chip(1), qon_mirror_entry_t{.dstPort = chip_port(0)});
    announced();

    for (auto &step : steps) {
        SCOPED_TRACE(&step - steps);
        step.change(0, step.lport);
        if (step.chosen == IDLE) {
            EXPECT_EQ(chip(1), qon_mirror_entry_t{.dstPort = chip_port(0)});
        } else {
            EXPECT_EQ(chip(1).dstPort, chip_port(step.chosen));
            EXPECT_EQ(chip(1).igrPorts, chip_ports({1}));
        }
        EXPECT_EQ(get(1).dstPort, chip_port(step.chosen == IDLE ? 0 : step.chosen));
        EXPECT_THAT(announced(), testing::Contains(1));
    }
}

// Has a type of its own so that the next test can run on its own list of boards instead of one per
// family.
class MirrorMember : public Mirror {};

RUN_ON(MirrorMember, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

// A destination that joins a trunk goes by its trunk, which is no destination: it is given no mirrored frames until it
// leaves, and then those of the session as it names it.
TEST_P(MirrorMember, DestinationThatJoinsATrunkIsGivenNoFramesUntilItLeaves)
{
    // The flag says whether port 5 belongs to a trunk after the step. Being a mere LACP candidate
    // already counts, before the protocol has joined the port, and a trunk whose only member is
    // port 5 counts too.
    const struct {
        const char *step;
        void (*change)();
        bool member;
    } steps[] = {
        {"5 joins a static trunk",
         [] {
             static_trunk(0, {5, 6});
         },
         true},
        {"it leaves", [] { static_trunk(0, {6}); }, false},
        {"it is an LACP candidate",
         [] {
             lacp_trunk(1, {5, 7});
         },
         true},
        {"LACP joins it", [] { lacp_join(1, 5); }, true},
        {"the LACP trunk is deleted",
         [] {
             EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_DEL, 1, {}), SYS_ERR_OK);
             lacp_leave(1, 5);
         },
         false},
        {"another static trunk has it", [] { static_trunk(2, {5}); }, true},
        {"that is deleted", [] { EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_DEL, 2, {}), SYS_ERR_OK); }, false},
    };

    link_up({5, 6, 7});
    set(1, local_to(5));
    // Copied on purpose, as chip() returns a reference to the live entry.
    const qon_mirror_entry_t named = chip(1);
    EXPECT_EQ(named.dstPort, chip_port(5));
    announced();

    for (const auto &[step, change, member] : steps) {
        SCOPED_TRACE(step);
        change();
        // The whole entry must return after leaving, source ports and modes included, and not just
        // the destination.
        EXPECT_EQ(chip(1), member ? qon_mirror_entry_t{.dstPort = chip_port(0)} : named);
        // The record goes on naming port 5 while it is a member, which is how the session can be
        // restored; only the chip port in it switches to chip_port(0).
        EXPECT_EQ(get(1).dstLport, 5u);
        EXPECT_EQ(get(1).dstPort, member ? chip_port(0) : chip_port(5));
        EXPECT_THAT(announced(), testing::Contains(1));
    }
}

TEST_P(Mirror, RspanTagWithoutAPortTpidTakesTheFirstEntryOfTheTable)
{
    vlan_create({RSPAN_VID});
    ask(TOV_VLAN_RSPANVLANMASK_SET, tov_vlan_ioctl_t{.vlans = vlans({RSPAN_VID})});

    // Sets a source session and a destination session afresh on each call, so both kinds are
    // checked against the present table. On selko the tag holds entry index 0 instead of a value,
    // so its expected tag is the same in both calls.
    auto expect_tags = [&](u32 tpid) {
        ask(TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET,
            Argument{.session = 3, .rspanSrc = {1, ports({1}), ports({2}), RSPAN_VID, 9}});
        ask(TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET, Argument{.rspanDst = {RSPAN_VID, ports({5}), 9}});
        for (u32 session : {0, 3})
            EXPECT_EQ(sim_mirror.rspanTag.at(session),
                      (kel_mirror_rspanTag_t{.tpid = selko() ? 0 : tpid, .vid = RSPAN_VID}))
                << "session " << session;
    };

    expect_tags(0x8100);
    // Rewrites entry 0 of the table, and the sessions set again by expect_tags() have to pick up
    // the new value.
    ask(TOV_VLAN_DOT1QTUNNELTPID_SET, tov_vlan_ioctl_t{.tpidEntry = {0, 0x88A8}});
    expect_tags(0x88A8);
}

TEST_P(Mirror, RspanSourceTagsWithTheTpidOfItsDestination)
{
    rspan_prepare(9);
    // Mode 1 gives srcFlag 0, modes 2 and 3 give 1. Mode 1 comes last, so the checks after the
    // loop see a session with srcFlag 0.
    for (u32 mode : {3, 2, 1}) {
        ask(TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET,
            Argument{.session = 3, .rspanSrc = {mode, ports({1}), ports({2}), RSPAN_VID, 9}});
        EXPECT_EQ(get(3).srcFlag, u32(mode != 1));
    }

    EXPECT_EQ(sim_mirror.rspanTag.at(3), rspan_tag());
    EXPECT_EQ(sim_mirror.rspanIgrMode.at(3), 0u);
    EXPECT_EQ(sim_mirror.rspanEgrMode.at(3), 1u);
    EXPECT_EQ(chip(3).dstPort, chip_port(9));
    EXPECT_EQ(chip(3).igrPorts, chip_ports({1}));
    EXPECT_EQ(chip(3).egrPorts, chip_ports({2}));

    // Each RSPAN delete accepts only its own kind of session. The refusal must also leave the
    // session in place, or the matching delete below would fail.
    EXPECT_EQ(command(TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_DEL, Argument{.session = 3}),
              SYS_ERR_MIRROR_NOT_REMOTE_DST);
    ask(TOV_MIRROR_GROUP_RSPANSOURCESESSION_DEL, Argument{.session = 3});
    EXPECT_EQ(sim_mirror.rspanTag.at(3), kel_mirror_rspanTag_t{});
    EXPECT_EQ(sim_mirror.rspanEgrMode.at(3), 2u);
}

TEST_P(Mirror, RspanDestinationExpectsTheTpidOfItsFirstPort)
{
    rspan_prepare(5);
    // Port 5 has the TPID 0x9100 and port 6 has none set, so the expected tag shows that the first
    // port of the list decides.
    ask(TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET, Argument{.rspanDst = {RSPAN_VID, ports({5, 6}), 9}});

    EXPECT_EQ(get(0).type, RSPAN_DST);
    EXPECT_EQ(get(0).igrSrcPortmask, ports({5, 6}));
    EXPECT_EQ(sim_mirror.rspanTag.at(0), rspan_tag());
    EXPECT_EQ(sim_mirror.rspanIgrMode.at(0), bruna() ? 0u : 1u);
    EXPECT_EQ(sim_mirror.rspanEgrMode.at(0), 0u);
    EXPECT_EQ(chip(0).dstPort, chip_port(9));

    // An empty port list stands for every port but the destination. Leaving port 9 in would make
    // the destination a source of its own session.
    ask(TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET, Argument{.rspanDst = {RSPAN_VID, ports({}), 9}});
    EXPECT_EQ(get(0).igrSrcPortmask, sys_logic_portmask_t::first_n(LOGIC_PORTS) - ports({9}));

    ask(TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_DEL, Argument{});
    EXPECT_EQ(sim_mirror.rspanIgrMode.at(0), 0u);
    EXPECT_EQ(chip(0), qon_mirror_entry_t{.dstPort = chip_port(0)});
}

// A group that stops being RSPAN, by a record of another type or by its type and then its delete, leaves no RSPAN
// settings in the chip, and the next session on it copies as that session is. The first write of them that the chip
// refuses stops the request, which finishes when asked again.
TEST_P(Mirror, GroupThatStopsBeingRspanLeavesNoRspanSettingsInTheChip)
{
    constexpr u32 S = 2;
    // Each way is tried after a source session and after a destination session. A name in refused
    // is the chip write that fails the first time the request is made.
    const struct {
        const char *way;
        u32 type;      // set alone first, unless NONE
        bool byRecord; // then a local record, else the delete
        const char *refused = nullptr;
    } ways[] = {
        {"a local record", NONE, true},
        {"its type, then a local record", LOCAL, true, "qon_mirror_rspanTag_set"},
        {"its type, then the delete", LOCAL, false, "qon_mirror_rspanEgrMode_set"},
        {"no type, then the delete", NONE, false},
    };
    auto rspanCleared = [] {
        EXPECT_EQ(sim_mirror.rspanTag.at(S), kel_mirror_rspanTag_t{});
        EXPECT_EQ(sim_mirror.rspanEgrMode.at(S), KEL_MIRROR_RSPAN_EGR_KEEP);
        EXPECT_EQ(sim_mirror.rspanIgrMode.at(S), KEL_MIRROR_RSPAN_IGR_IGNORE);
    };

    rspan_prepare(5);
    for (const auto &way : ways) {
        for (bool source : {true, false}) {
            SCOPED_TRACE(std::string(way.way) + (source ? " after a source" : " after a destination"));
            if (source)
                ask(TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET,
                    Argument{.session = S, .rspanSrc = {1, ports({1}), ports({2}), RSPAN_VID, 5}});
            else
                ask(TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET,
                    Argument{.session = S, .rspanDst = {RSPAN_VID, ports({5}), 9}});
            // Makes sure there is an RSPAN tag to clear; without it the later checks could pass on
            // a chip that never held one.
            ASSERT_EQ(sim_mirror.rspanTag.at(S), rspan_tag());
            // From here the record no longer says RSPAN while the chip still has to be cleared, so
            // the clearing cannot depend on the type in the record.
            if (way.type != NONE)
                ask(TOV_MIRROR_GROUP_TYPE_SET, Argument{.session = S, .type = way.type});

            // Kept as a lambda because the same request is sent twice when the first is refused.
            auto stop = [&] {
                return way.byRecord ? command(TOV_MIRROR_GROUP_SET, Argument{.session = S, .group = local_to(9)})
                                    : command(TOV_MIRROR_GROUP_DEL, Argument{.session = S});
            };
            if (way.refused) {
                fail(way.refused, {.code = QON_ERR_TIMEOUT});
                EXPECT_EQ(stop(), way.byRecord ? SYS_ERR_TIMEOUT : sys_err_t(QON_ERR_TIMEOUT));
                // The session still counts as in use after the refusal, which is what lets the
                // second request finish the clearing.
                EXPECT_EQ(get(S).valid, 1u);
            }
            EXPECT_EQ(stop(), SYS_ERR_OK);
            rspanCleared();

            // For the ways that end in a delete this is a second delete of the same session, which
            // has to succeed and write no RSPAN settings back.
            ask(TOV_MIRROR_GROUP_DEL, Argument{.session = S});
            rspanCleared();
            set(S, local_to(9));
            rspanCleared();
            // Confirms that the group works as an ordinary local session again, and not merely
            // that its RSPAN settings are gone.
            EXPECT_EQ(chip(S).igrPorts, chip_ports({1}));
            ask(TOV_MIRROR_GROUP_DEL, Argument{.session = S});
        }
    }
}

TEST_P(Mirror, VlanSourceSendsItsFramesAndNoOthersToTheSession)
{
    EXPECT_EQ(vlan_source(0, 10, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(vlan_source(3, 11, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(vlan_source(3, 4094, SYS_ENABLED), SYS_ERR_OK);
    // A session has one VLAN source, and a new one replaces the old. Session 3 moved from VLAN 11
    // to 4094, so 11 now finds no group.
    EXPECT_THAT((std::array{group_of(10), group_of(11), group_of(4094)}), ElementsAre(0, -1, 3));

    EXPECT_EQ(range_source(3, 20, 29, SYS_ENABLED), bruna() ? SYS_ERR_CHIP_NOT_SUPPORTED : SYS_ERR_OK);
    // Both ends of the range are included, 20 and 29 but not 19 or 30. The range also replaces
    // VLAN 4094 as the source of session 3, except on bruna, which refuses it and keeps 4094.
    EXPECT_THAT((std::array{group_of(19), group_of(20), group_of(29), group_of(30), group_of(4094)}),
                bruna() ? ElementsAre(-1, -1, -1, -1, 3) : ElementsAre(-1, 3, 3, -1, -1));

    // Disabling ends whatever source the session has, whichever VLAN is named and whichever of the
    // two commands is used. Here VLAN 1 was never a source, and the range command ends the single
    // VLAN 10 of session 0, on bruna as well.
    EXPECT_EQ(vlan_source(3, 1, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_EQ(range_source(0, 1, 1, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_THAT((std::array{group_of(10), group_of(20), group_of(4094)}), testing::Each(-1));
}

// A deleted session keeps no VLAN source: a session made on its group for another purpose gets none of the VLAN's
// frames, and a range gives its checker back. A delete whose end of the source the chip refuses leaves the session as
// it was, and the delete asked again ends both.
TEST_P(Mirror, DeletedSessionEndsItsVlanSource)
{
    const struct {
        const char *source;
        sys_err_t (*start)();
        u16 vid;
    } sources[] = {
        {"VLAN 10", [] { return vlan_source(1, 10, SYS_ENABLED); }, 10},
        {"VLANs 20 to 29", [] { return range_source(1, 20, 29, SYS_ENABLED); }, 25},
    };
    const size_t all = free_checkers();

    for (const auto &[source, start, vid] : sources) {
        SCOPED_TRACE(source);
        set(1, local_to(9));
        if (start() != SYS_ERR_OK) {
            EXPECT_TRUE(bruna()) << "takes no range";
            continue;
        }
        EXPECT_EQ(group_of(vid), 1);

        // The refusal hits the ACL rule and not the mirror group. That the record stays valid
        // shows that the source is ended before the session is given up, so the delete can be
        // repeated.
        fail("qon_acl_ruleValidate_set", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(TOV_MIRROR_GROUP_DEL, Argument{.session = 1}), SYS_ERR_TIMEOUT);
        EXPECT_EQ(get(1).valid, 1u);
        EXPECT_EQ(command(TOV_MIRROR_GROUP_DEL, Argument{.session = 1}), SYS_ERR_OK);
        EXPECT_EQ(get(1).valid, 0u);
        EXPECT_EQ(group_of(vid), -1);
        EXPECT_EQ(free_checkers(), all);

        set(1, {.type = LOCAL, .dstLport = 9, .igrSrcPortmask = ports({4})});
        // Had the rule stayed behind, it would now send the VLAN's frames to the new session,
        // which uses the same group number.
        EXPECT_EQ(group_of(vid), -1);
        ask(TOV_MIRROR_GROUP_DEL, Argument{.session = 1});
    }
}

class MirrorRange : public Mirror {};

RUN_ON(MirrorRange, std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X2A"}});

TEST_P(MirrorRange, SessionGivesItsCheckerBackExactlyOnce)
{
    const size_t all = free_checkers();
    // Three ways to end a range: disabling it, disabling through the single VLAN command with
    // another VLAN, and replacing it by a single VLAN.
    std::function<sys_err_t()> endings[] = {
        [] { return range_source(1, 20, 29, SYS_DISABLED); },
        [] { return vlan_source(1, 5, SYS_DISABLED); },
        [] { return vlan_source(1, 5, SYS_ENABLED); },
    };

    // Replaces the range of session 3 over and over, from 20-50 down to 20-29. Those 22 ranges may
    // cost one checker in total, which the counts below confirm.
    for (u32 high = 50; high > 28; high--)
        ASSERT_EQ(range_source(3, 20, high, SYS_ENABLED), SYS_ERR_OK);

    // Session 1 shares the checker of session 3, which must keep it.
    for (auto &end : endings) {
        EXPECT_EQ(range_source(1, 20, 29, SYS_ENABLED), SYS_ERR_OK);
        EXPECT_EQ(end(), SYS_ERR_OK);
        // For the first two endings this disables a session that has no source left. It must not
        // release the shared checker a second time, or session 3 would lose its range.
        EXPECT_EQ(range_source(1, 20, 29, SYS_DISABLED), SYS_ERR_OK);
        EXPECT_EQ(free_checkers(), all - 1);
        EXPECT_EQ(group_of(25), 3);
    }

    // The new range fails after the old one was in force. Neither may leak or vanish: the count
    // stays one below the start and VLAN 25 still goes to session 3.
    fail("qon_acl_ruleAction_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(range_source(3, 40, 49, SYS_ENABLED), SYS_ERR_TIMEOUT);
    EXPECT_EQ(free_checkers(), all - 1);
    EXPECT_EQ(group_of(25), 3);

    // Replacing the last range by a single VLAN needs no checker, so the count returns to where it
    // began.
    EXPECT_EQ(vlan_source(3, 5, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(free_checkers(), all);
    EXPECT_EQ(group_of(25), -1);
}

// One chip call made to fail during the start leaves the mirror module uninitialised, which is the
// state the exports are tested in.
class MirrorWithoutStart : public Switch {
    void prepare() override { fail("qon_trunk_distributionAlgorithmBind_set"); }
};

TEST_F(MirrorWithoutStart, ExportsRefuse)
{
    // The record itself is valid, so the refusals can only come from the missing start.
    kel_mirror_group_t group = local_to(5);

    EXPECT_EQ(kel_mirror_group_set(0, &group), SYS_ERR_NOT_INIT);
    EXPECT_EQ(kel_mirror_group_get(0, &group), SYS_ERR_NOT_INIT);
    EXPECT_EQ(kel_mirror_group_del(0), SYS_ERR_NOT_INIT);
}

} // namespace
