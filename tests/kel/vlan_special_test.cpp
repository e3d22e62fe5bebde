// The VLANs and memberships that other features own.
#include "tests/kel/vlan_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Lowers the default for the number of VLANs to four before the driver comes up, so that the tests
// reach the limit with VLAN 1 and three more. GVRP registrations are the ones held to it here:
// configuration still gets a fifth VLAN into the chip, as VLAN 40 does in the test of the host
// VLANs. Tests that count entries rely on this number, so a change of it shifts their 3 and 4.
class VlanSpecial : public VlanFixture {
protected:
    void prepare() override { sim_board.defaults[DEFDB_VLAN_MAX] = 4; }
};

// Same limit of four, for the tests that run once per chip family; the TEST_F tests of VlanSpecial
// run on one board only.
class VlanSpecialOn : public OnBoard<VlanSpecial> {};

RUN_ON(VlanSpecialOn, EACH_FAMILY);

// Takes the sources from weakest to strongest and gives one port the source alone, another the
// source with the weaker ones added after it. Both must end with the same tagging, so strength
// decides and not the order of arrival.
TEST_F(VlanSpecial, EachSourceOverridesThoseBeforeItAndForbiddenOverridesAll)
{
    // The order of the rows is the precedence that the test checks, weakest first. Voice and GVRP
    // make the port tagged and the others untagged, which is how the chip's entry tells which
    // source won.
    struct {
        const char *source;
        std::function<sys_err_t(u32 lport)> join;
        const char *vlans;
    } sources[] = {
        {"configured", [](u32 lport) { return vlan_join(lport, SYS_VLAN_UNTAGGED, {10}), SYS_ERR_OK; }, "1t 10u"},
        {"voice", [](u32 lport) { return kel_vlan_portVoiceVlanActive_set(lport, SYS_ENABLED); }, "1t 10t"},
        {"GVRP", [](u32 lport) { return kel_vlan_portGvrpVlan_add(lport, 10); }, "1t 10t"},
        {"guest", [](u32 lport) { return kel_vlan_portGuestVlanActive_set(lport, SYS_ENABLED); }, "1t 10u"},
        {"port", [](u32 lport) { return kel_vlan_portAuthorVlan_set(lport, 10); }, "1t 10u"},
        {"host", [](u32 lport) { return kel_vlan_hostAuthorVlan_add(lport, 10); }, "1t 10u"},
    };

    // The VLAN has to exist before it becomes the guest or voice VLAN, as a VID without a VLAN is
    // refused with SYS_ERR_VLAN_NOT_FOUND.
    vlan_create({10});
    EXPECT_EQ(set(TOV_VLAN_VOICEVID_SET, 10), SYS_ERR_OK);
    EXPECT_EQ(set(TOV_VLAN_GUESTVID_SET, 10), SYS_ERR_OK);
    for (u32 last = 0; last < std::size(sources); last++) {
        SCOPED_TRACE(sources[last].source);
        u32 alone = last;
        // Ports 0 to 5 hold a single source and ports 10 to 15 the stacked ones, so no port
        // carries over anything from an earlier round.
        u32 on_top = last + 10;

        EXPECT_EQ(sources[last].join(alone), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(alone), sources[last].vlans);
        // Counts down from `last` to 0 without the unsigned index wrapping. With `last` 2, port 12
        // gets GVRP, then voice, then the untagged configured membership, and must still show 10t
        // from GVRP.
        for (u32 source = last + 1; source-- > 0;)
            sources[source].join(on_top);
        EXPECT_EQ(chip_vlans(on_top), sources[last].vlans);
        // Forbidding comes last, on a port that up to six sources hold in VLAN 10, and must take
        // it out whichever of them was in force.
        vlan_join(on_top, SYS_VLAN_FORBIDDEN, {10});
        EXPECT_EQ(chip_vlans(on_top), "1t");
    }
}

// Stacks three PVIDs on port 5 and takes them off again: configured 10, guest 20, authorized 30,
// then back to 20 and 10. Each weaker one has to be remembered while a stronger one hides it, as
// nothing sets it a second time.
TEST_F(VlanSpecial, PvidIsTheAuthorizedThenTheGuestThenTheConfiguredOne)
{
    vlan_create({10, 20, 30});
    vlan_pvid(5, 10);
    EXPECT_EQ(kel_vlan_portGuestVlanActive_set(5, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(chip_pvid(5), 10) << "there is no guest VLAN yet";

    EXPECT_EQ(set(TOV_VLAN_GUESTVID_SET, 20), SYS_ERR_OK);
    EXPECT_EQ(chip_pvid(5), 20);
    EXPECT_EQ(kel_vlan_portAuthorVlan_set(5, 30), SYS_ERR_OK);
    EXPECT_EQ(chip_pvid(5), 30);
    EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, 5), 30);

    // VID 0 ends the authorization. The port falls back to guest VLAN 20, not straight to its
    // configured PVID.
    EXPECT_EQ(kel_vlan_portAuthorVlan_set(5, 0), SYS_ERR_OK);
    EXPECT_EQ(chip_pvid(5), 20);
    EXPECT_EQ(kel_vlan_portGuestVlanActive_set(5, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_EQ(chip_pvid(5), 10);
    // A PVID alone gives no membership in this mode: the port ends with PVID 10 but is in VLAN 1
    // only.
    EXPECT_EQ(chip_vlans(5), "1t");
}

TEST_F(VlanSpecial, HostVlansComeAndGoWithoutTouchingThePvid)
{
    vlan_create({10, 20, 30});
    kel_vlan_portAuthorVlan_set(5, 30);
    // VLANs 40 and 50 do not exist yet and VID 0 names none, but the calls succeed. A host's VLAN
    // is remembered and reaches the chip once the VLAN is created, as 40 does below; 4096 is past
    // the VID range and is refused.
    for (u32 vid : {0, 10, 20, 40, 50})
        EXPECT_EQ(kel_vlan_hostAuthorVlan_add(5, vid), SYS_ERR_OK);
    EXPECT_EQ(kel_vlan_hostAuthorVlan_add(5, 4096), SYS_ERR_VLAN_VID);

    // Ends the port's own authorization while the hosts' VLANs stay. The PVID goes from 30 to the
    // configured 1 and not to a host's VLAN.
    kel_vlan_portAuthorVlan_set(5, 0);
    EXPECT_EQ(kel_vlan_hostAuthorVlan_del(5, 10), SYS_ERR_OK);
    vlan_create({40});
    EXPECT_EQ(chip_vlans(5), "1t 20u 40u");
    EXPECT_EQ(chip_pvid(5), 1);

    EXPECT_EQ(kel_vlan_hostAuthorVlan_del(5, 50), SYS_ERR_OK);
    debug_log();
    EXPECT_EQ(kel_vlan_hostAuthorVlan_del(5, 50), SYS_ERR_OK);
    EXPECT_THAT(debug_log(), Not(HasSubstr("does not exist"))) << "VLAN 50 is no longer the host's, and in no chip";
    EXPECT_EQ(chip_vlans(5), "1t 20u 40u");
}

// Every VLAN of the port's hosts is written past one that the chip refuses. The refusal of the VLAN asked for is
// reported, and the same request asked again writes it; that of another host's VLAN, whose entry does not change,
// fails no request.
TEST_P(VlanSpecialOn, HostVlanThatTheChipRefusesIsReportedAndWrittenWhenAskedAgain)
{
    // Each row starts from the chip state that the row before left as `done`, so the rows cannot
    // be reordered or run alone. The first row adds VLAN 20 to hosts in 10 and 30, the second
    // deletes it, and the last two repeat this with the refusal on VLAN 10.
    const struct {
        const char *command;
        sys_err_t (*change)(u32 lport, u32 vid);
        u32 refusedWrite;           // of the port's host VLANs 10, 20 and 30, in that order
        sys_err_t result;           // of the refused request
        const char *refused, *done; // the port's VLANs in the chip
    } commands[] = {
        {"add", kel_vlan_hostAuthorVlan_add, 2, SYS_ERR_TIMEOUT, "1t 10u 30u", "1t 10u 20u 30u"},
        {"delete", kel_vlan_hostAuthorVlan_del, 2, SYS_ERR_TIMEOUT, "1t 10u 20u 30u", "1t 10u 30u"},
        {"add past another VLAN refused before it", kel_vlan_hostAuthorVlan_add, 1, SYS_ERR_OK, "1t 10u 20u 30u",
         "1t 10u 20u 30u"},
        {"delete past another VLAN refused before it", kel_vlan_hostAuthorVlan_del, 1, SYS_ERR_OK, "1t 10u 30u",
         "1t 10u 30u"},
    };

    vlan_create({10, 20, 30});
    for (u32 vid : {10, 30, 40})
        ASSERT_EQ(kel_vlan_hostAuthorVlan_add(5, vid), SYS_ERR_OK) << "VLAN 40 is not created yet";
    for (const auto &[command, change, refusedWrite, result, refused, done] : commands) {
        SCOPED_TRACE(command);
        // The host VLANs are written in the order 10, 20, 30. Refusing write 2 hits VLAN 20, the
        // one asked for, and the request fails, yet 30 is written. Refusing write 1 hits VLAN 10,
        // whose entry is already right, and the request succeeds.
        fail("qon_vlan_port_set", {.on_call = refusedWrite, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(change(5, 20), result);
        EXPECT_EQ(chip_vlans(5), refused);

        // After a reported refusal this writes what is owed. In the last two rows the change is
        // already in the chip, and asking again must still succeed.
        EXPECT_EQ(change(5, 20), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(5), done);
    }
}

// Registers VLAN 10 by configuration and by GVRP together, then withdraws each in turn. The VLAN
// passes from one owner to the other in place: one chip creation and no counted deletion in the
// whole test.
TEST_F(VlanSpecial, VlanTurnsDynamicAndStaticAgainWithoutLeavingTheChip)
{
    system_ready();
    vlan_create({10});
    vlan_join(4, SYS_VLAN_UNTAGGED, {10});
    // Three ports join by three sources: 4 by configuration, 5 by GVRP, 6 by a host. The member
    // sets below show which source counts under which type.
    kel_vlan_hostAuthorVlan_add(6, 10);
    EXPECT_EQ(kel_vlan_gvrpVlan_create(10, "learned"), SYS_ERR_OK);
    EXPECT_EQ(kel_vlan_portGvrpVlan_add(5, 10), SYS_ERR_OK);
    EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_STATIC);

    vlan_destroy(10);
    EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_DYNAMIC);
    EXPECT_STREQ(oper_entry(10).name, "learned");
    // While the VLAN is dynamic only the GVRP member is in it. Port 4's membership went with the
    // configured VLAN; port 6's is kept but not in force.
    EXPECT_EQ(sim_vlan_table[10].member, chip_ports({5}));

    vlan_create({10});
    EXPECT_EQ(kel_vlan_gvrpVlan_destroy(10), SYS_ERR_OK);
    EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_STATIC);
    // Static again, the VLAN has its host member back without a new request. Port 5 left with the
    // GVRP registration, and port 4 would have to be configured again.
    EXPECT_EQ(sim_vlan_table[10].member, chip_ports({6}));
    EXPECT_EQ(calls("qon_vlan_create"), 1);
    EXPECT_EQ(get(TOV_VLAN_MIBDOT1QVLANNUMDELETES_GET), 0);
    EXPECT_THAT(system_log("TYPE_CHANGE"),
                ElementsAre("%VLAN-5-TYPE_CHANGE: VLAN Vlan 10 changed from static to dynamic",
                            "%VLAN-5-TYPE_CHANGE: VLAN Vlan 10 changed from dynamic to static"));
}

TEST_F(VlanSpecial, GvrpIsHeldToTheLimitAndToTheNameLength)
{
    // Fills the whole name length with no terminating zero, so the driver must stop reading after
    // 32 characters and end its own copy itself.
    std::vector<char> unterminated(32, 'x');

    EXPECT_EQ(kel_vlan_gvrpVlan_create(10, unterminated.data()), SYS_ERR_OK);
    EXPECT_EQ(oper_entry(10).name, std::string(32, 'x'));
    EXPECT_EQ(kel_vlan_gvrpVlan_create(10, ""), SYS_ERR_VLAN_EXISTS);
    EXPECT_EQ(kel_vlan_gvrpVlan_create(4095, ""), SYS_ERR_VLAN_VID);
    EXPECT_EQ(kel_vlan_gvrpVlan_create(11, nullptr), SYS_ERR_NULL_POINTER);

    vlan_create({20});
    // VLANs 1, 10, 20 and 21 make four, the limit, and 22 makes five. GVRP is refused VLAN 20 at
    // both counts although configuration already has it in the chip, and the refusal leaves no
    // registration, so the destroy finds none.
    for (u32 vid : {21, 22}) { // up to the limit, then past it
        vlan_create({vid});
        EXPECT_EQ(kel_vlan_gvrpVlan_create(20, ""), SYS_ERR_VLAN_FULL);
        EXPECT_EQ(kel_vlan_gvrpVlan_destroy(20), SYS_ERR_VLAN_NOT_FOUND);
    }

    kel_vlan_portGvrpVlan_add(5, 10);
    kel_vlan_portGvrpVlan_add(6, 10);
    events();
    EXPECT_EQ(kel_vlan_portGvrpVlan_del(5, 10), SYS_ERR_OK);
    EXPECT_EQ(kel_vlan_gvrpVlan_destroy(10), SYS_ERR_OK);
    // Port 5 left by its own request, so the destroy takes out only port 6. The member's departure
    // is announced before the VLAN's.
    EXPECT_THAT(events(), ElementsAre("entry 10 { 5 }", "entry 10 { 6 }", "destroy 10"));
    EXPECT_FALSE(sim_vlan_table[10].exists);
}

TEST_F(VlanSpecial, VoicePortsMoveWithTheVoiceVlanAndAreUntaggedOnlyInTheDefault)
{
    vlan_create({10});
    EXPECT_EQ(kel_vlan_portVoiceVlanActive_set(5, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(get(TOV_VLAN_PORTVOICEVLANACTIVE_GET, 5), SYS_ENABLED);
    // The port is voice-active before a voice VLAN is chosen and is untagged in VLAN 1, where
    // other ports show 1t. Once the voice VLAN is 10, its place in VLAN 1 is tagged again.
    EXPECT_EQ(chip_vlans(5), "1u");
    EXPECT_EQ(set(TOV_VLAN_VOICEVID_SET, 10), SYS_ERR_OK);
    EXPECT_EQ(chip_vlans(5), "1t 10t");
    events();

    EXPECT_EQ(set(TOV_VLAN_VOICEVID_SET, KEL_VLAN_VID_NONE), SYS_ERR_OK);
    // The port is active already, so the first pass changes nothing: it raises no event and leaves
    // the warning checked below. The other two passes raise one event each, and none for an entry,
    // as there is no voice VLAN to join or leave.
    for (u32 enable : {SYS_ENABLED, SYS_DISABLED, SYS_ENABLED})
        EXPECT_EQ(kel_vlan_portVoiceVlanActive_set(5, enable), SYS_ERR_OK);
    EXPECT_THAT(events(), ElementsAre("entry 10 { 5 }", "voice 4095", "port 5 voice 0", "port 5 voice 1"));
    EXPECT_THAT(debug_log(), HasSubstr("[WARN] voice-enable is already been set to 1"));
}

TEST_F(VlanSpecial, GuestAndVoiceVlanMoveOnFromOneThatWasDeleted)
{
    vlan_create({10, 20});
    kel_vlan_portGuestVlanActive_set(5, SYS_ENABLED);
    kel_vlan_portVoiceVlanActive_set(6, SYS_ENABLED);
    for (tov_cmd_t cmd : {TOV_VLAN_GUESTVID_SET, TOV_VLAN_VOICEVID_SET})
        EXPECT_EQ(set(cmd, 10), SYS_ERR_OK);
    // Deleting the VLAN leaves both settings at VID 10, with ports 5 and 6 still active in it.
    vlan_destroy(10);
    events();

    for (tov_cmd_t cmd : {TOV_VLAN_GUESTVID_SET, TOV_VLAN_VOICEVID_SET})
        EXPECT_EQ(set(cmd, 20), SYS_ERR_OK);
    // No event names VLAN 10, as it has no entry left to leave. The guest move is seen through the
    // PVID of its port, the voice move through an event of its own.
    EXPECT_THAT(events(), ElementsAre("entry 20 { 5 }", "port 5 pvid 20", "entry 20 { 6 }", "voice 20"));

    EXPECT_EQ(set(TOV_VLAN_GUESTVID_SET, 0), SYS_ERR_OK);
    EXPECT_EQ(chip_vlans(5), "1t");
    EXPECT_EQ(get(TOV_VLAN_GUESTVID_GET), 0);
    EXPECT_EQ(get(TOV_VLAN_VOICEVID_GET), 20);
}

// Deactivation has to work without the VLAN, or a port would be stuck in one that is gone;
// activation in such a VLAN is refused, as a later test shows. The PVID returns to 1 only with the
// deactivation, not with the delete.
TEST_F(VlanSpecial, PortLeavesAGuestAndVoiceVlanThatWasDeleted)
{
    vlan_create({10});
    for (tov_cmd_t cmd : {TOV_VLAN_GUESTVID_SET, TOV_VLAN_VOICEVID_SET})
        EXPECT_EQ(set(cmd, 10), SYS_ERR_OK);
    kel_vlan_portGuestVlanActive_set(5, SYS_ENABLED);
    kel_vlan_portVoiceVlanActive_set(5, SYS_ENABLED);
    vlan_destroy(10);
    events();

    EXPECT_EQ(kel_vlan_portGuestVlanActive_set(5, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_EQ(kel_vlan_portVoiceVlanActive_set(5, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_THAT(events(), ElementsAre("port 5 pvid 1", "port 5 voice 0"));
    EXPECT_EQ(chip_pvid(5), 1);
}

TEST_F(VlanSpecial, ClearingTheGuestVlanGivesItsPortsTheirOwnPvidBack)
{
    vlan_create({10, 20});
    vlan_pvid(5, 10);
    // Port 6 has no guest setting of its own. It is there to show that a member's chip port
    // follows the PVID of its trunk, to 20 and back to the trunk's own 1.
    static_trunk(1, {6});
    EXPECT_EQ(set(TOV_VLAN_GUESTVID_SET, 20), SYS_ERR_OK);
    for (u32 lport : {5u, trunk(1)})
        EXPECT_EQ(kel_vlan_portGuestVlanActive_set(lport, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_EQ(chip_pvid(6), 20);
    events();

    EXPECT_EQ(set(TOV_VLAN_GUESTVID_SET, 0), SYS_ERR_OK);
    EXPECT_EQ(chip_pvid(5), 10);
    EXPECT_EQ(chip_pvid(6), 1);
    EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, 5), 10);
    EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, trunk(1)), 1);
    EXPECT_EQ(chip_vlans(5), "1t");
    // Both ports leave VLAN 20 in one change of the entry, and the PVIDs are announced one port at
    // a time after it.
    EXPECT_THAT(events(), ElementsAre("entry 20 { 5 " + std::to_string(trunk(1)) + " }", "port 5 pvid 10",
                                      "port " + std::to_string(trunk(1)) + " pvid 1"));
}

// Stops the move from VLAN 10 to 20 at each of its steps and checks that the VID, the memberships
// and the PVID are all back at 10, then that the same request makes the whole move.
TEST_P(VlanSpecialOn, GuestAndVoiceVlanThatCouldNotBeHadAreNotKeptAndTheRetryMovesTheirPorts)
{
    const struct {
        const char *vlan;
        tov_cmd_t set, get;
        sys_err_t (*activate)(u32 lport, u32 enable);
        u32 lport;
        char tagged; // how its ports are in it
        bool pvid;   // whether it becomes their PVID
        std::string announced;
    } kinds[] = {
        {"guest", TOV_VLAN_GUESTVID_SET, TOV_VLAN_GUESTVID_GET, kel_vlan_portGuestVlanActive_set, 5, 'u', true,
         "port 5 pvid 20"},
        {"voice", TOV_VLAN_VOICEVID_SET, TOV_VLAN_VOICEVID_GET, kel_vlan_portVoiceVlanActive_set, 6, 't', false,
         "voice 20"},
    };
    // The move takes the port out of the old entry, puts it in the new one, then writes the PVID.
    // Refusing the second entry write therefore also tests that the port is put back in VLAN 10,
    // and refusing the PVID that both entries are restored.
    struct {
        const char *refusal;
        const char *call; // none: the new VLAN has been deleted
        u32 on_call;
        bool ofPvid = false; // met only by a VLAN that becomes its ports' PVID
    } cases[] = {
        {"deleted", nullptr, 0},
        {"old entry", "qon_vlan_port_set", 1},
        {"new entry", "qon_vlan_port_set", 2},
        {"pvid", "qon_vlan_portPvid_set", 1, true},
    };

    vlan_create({10, 20});
    for (const auto &kind : kinds) {
        const std::string port = std::to_string(kind.lport);

        kind.activate(kind.lport, SYS_ENABLED);
        for (const auto &c : cases) {
            if (c.ofPvid && !kind.pvid)
                continue;
            SCOPED_TRACE(std::string(kind.vlan) + ", " + c.refusal);
            // Puts the setting back on VLAN 10, as the case before ended on 20.
            EXPECT_EQ(set(kind.set, 10), SYS_ERR_OK);
            if (c.call)
                fail(c.call, {.on_call = c.on_call, .code = QON_ERR_TIMEOUT});
            else
                vlan_destroy(20);

            EXPECT_EQ(set(kind.set, 20), c.call ? SYS_ERR_TIMEOUT : SYS_ERR_VLAN_NOT_FOUND);
            EXPECT_EQ(get(kind.get), 10);
            EXPECT_EQ(chip_vlans(kind.lport), std::string("1t 10") + kind.tagged);
            EXPECT_EQ(chip_pvid(kind.lport), kind.pvid ? 10 : 1);
            EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, kind.lport), kind.pvid ? 10 : 1);

            if (!c.call)
                vlan_create({20});
            // Cleared after the VLAN is created again, so that what the creation raises stays out
            // of the comparison. In the voice round port 5 is still guest-active with VLAN 20 as
            // guest VLAN.
            events();
            EXPECT_EQ(set(kind.set, 20), SYS_ERR_OK);
            EXPECT_THAT(events(),
                        ElementsAre("entry 10 { " + port + " }", "entry 20 { " + port + " }", kind.announced));
            EXPECT_EQ(chip_vlans(kind.lport), std::string("1t 20") + kind.tagged);
            EXPECT_EQ(chip_pvid(kind.lport), kind.pvid ? 20 : 1);
        }
    }
}

TEST_F(VlanSpecial, PortIsNotMadeActiveInAGuestOrVoiceVlanThatWasDeleted)
{
    struct {
        const char *vlan;
        sys_err_t (*set)(u32 lport, u32 enable);
        sys_err_t (*get)(u32 lport, u32 *enable);
        u32 lport;
        const char *vlans;
        u32 pvid;
    } cases[] = {
        {"guest", kel_vlan_portGuestVlanActive_set, kel_vlan_portGuestVlanActive_get, 5, "1t 10u", 10},
        {"voice", kel_vlan_portVoiceVlanActive_set, kel_vlan_portVoiceVlanActive_get, 6, "1t 10t", 1},
    };

    vlan_create({10});
    for (tov_cmd_t cmd : {TOV_VLAN_GUESTVID_SET, TOV_VLAN_VOICEVID_SET})
        EXPECT_EQ(set(cmd, 10), SYS_ERR_OK);
    // The guest and voice VIDs stay at 10 through the delete. The second half depends on this, as
    // it creates the VLAN again but sets neither VID again.
    vlan_destroy(10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vlan);
        // Starts as enabled so that the check below fails unless the getter really writes the
        // disabled state.
        u32 enable = SYS_ENABLED;

        EXPECT_EQ(c.set(c.lport, SYS_ENABLED), SYS_ERR_VLAN_NOT_FOUND);
        EXPECT_EQ(c.get(c.lport, &enable), SYS_ERR_OK);
        EXPECT_EQ(enable, SYS_DISABLED);
    }

    vlan_create({10});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vlan);
        // The refused activation was not kept for later: creating the VLAN puts neither port in
        // it, and each has to ask again.
        EXPECT_EQ(chip_vlans(c.lport), "1t");
        EXPECT_EQ(c.set(c.lport, SYS_ENABLED), SYS_ERR_OK);
        EXPECT_EQ(chip_vlans(c.lport), c.vlans);
        EXPECT_EQ(chip_pvid(c.lport), c.pvid);
    }
}

TEST_F(VlanSpecial, ManagementVlanMovesBothPvidsOfTheCpuPortAndIsAnnounced)
{
    // The CPU port takes two PVID writes, for the inner and the outer tag. Refusing the second
    // shows that one write taken is not enough: the management VLAN stays 1 and nothing is
    // announced.
    fail("qon_vlan_portPvid_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_EQ(set(TOV_VLAN_MGMTVID_SET, 10), SYS_ERR_TIMEOUT);
    EXPECT_EQ(get(TOV_VLAN_MGMTVID_GET), 1);
    EXPECT_THAT(events(), IsEmpty());

    // VLAN 10 is never created in this test; unlike the guest and voice VLANs, the management VLAN
    // may name one that does not exist.
    EXPECT_EQ(set(TOV_VLAN_MGMTVID_SET, 10), SYS_ERR_OK);
    EXPECT_EQ(get(TOV_VLAN_MGMTVID_GET), 10);
    EXPECT_EQ(sim_vlan.pvid.at(cpu_port(), QON_VLAN_TAG_INNER), 10);
    EXPECT_EQ(sim_vlan.pvid.at(cpu_port(), QON_VLAN_TAG_OUTER), 10);
    EXPECT_THAT(events(), ElementsAre("management 10"));

    std::vector<Message> sent = messages(TOV_MSG_MGMT_VLAN);
    // Stops the test here if no message was sent, as the next line reads the first one.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].as<u32>(), 10);
}

TEST_F(VlanSpecial, RspanVlansUseTheirProfileAndAnnounceTheirMembers)
{
    vlan_create({10, 20});
    ask(TOV_VLAN_RSPANVLANMASK_SET, Argument{.vlans = vlans({10})});
    events();
    // The mask replaces the set and does not add to it, so VLAN 10 goes back to the normal
    // profile. That is also why the join below raises an RSPAN event for 20 only.
    ask(TOV_VLAN_RSPANVLANMASK_SET, Argument{.vlans = vlans({20})});
    EXPECT_EQ(sim_vlan_table[10].profile, KEL_VLAN_PROFILE_NORMAL);
    EXPECT_EQ(sim_vlan_table[20].profile, KEL_VLAN_PROFILE_RSPAN);

    vlan_join(5, SYS_VLAN_UNTAGGED, {10, 20});
    EXPECT_THAT(events(),
                ElementsAre("entry 10 { 5 }", "entry 20 { 5 }", "rspan 20 { 5 } { 5 }", "admin port 5 { 10 20 }"));

    // VLAN 30 does not exist, and one such VLAN refuses the whole mask; the set read back is still
    // the former one.
    EXPECT_EQ(command(TOV_VLAN_RSPANVLANMASK_SET, Argument{.vlans = vlans({20, 30})}), SYS_ERR_VLAN_NOT_FOUND);
    EXPECT_EQ(ask(TOV_VLAN_RSPANVLANMASK_GET, Argument{}).vlans, vlans({20}));
}

// An RSPAN mark outlives the deletion of its VLAN and is applied by whoever creates the VLAN next,
// configuration or GVRP. A new mask given meanwhile still counts: leaving the deleted VLAN 10 out
// drops its mark.
TEST_F(VlanSpecial, RspanVlanGetsItsProfileBackWhenCreatedAgainAndLeavesTheSetWhileDeleted)
{
    struct {
        const char *by;
        u32 vid;
        std::function<sys_err_t()> create;
    } creations[] = {
        {"configuration", 10, [] { return command(TOV_VLAN_ADMINENTRY_CREATE, Argument{.name = {10}}); }},
        {"GVRP", 20, [] { return kel_vlan_gvrpVlan_create(20, "learned"); }},
    };

    vlan_create({10, 20});
    ask(TOV_VLAN_RSPANVLANMASK_SET, Argument{.vlans = vlans({10, 20})});
    vlan_destroy(10);
    vlan_destroy(20);
    for (const auto &creation : creations) {
        SCOPED_TRACE(creation.by);
        EXPECT_EQ(creation.create(), SYS_ERR_OK);
        EXPECT_EQ(sim_vlan_table[creation.vid].profile, KEL_VLAN_PROFILE_RSPAN);
    }

    vlan_destroy(10);
    EXPECT_EQ(command(TOV_VLAN_RSPANVLANMASK_SET, Argument{.vlans = vlans({20})}), SYS_ERR_OK);
    EXPECT_EQ(ask(TOV_VLAN_RSPANVLANMASK_GET, Argument{}).vlans, vlans({20}));
    vlan_create({10});
    EXPECT_EQ(sim_vlan_table[10].profile, KEL_VLAN_PROFILE_NORMAL);
    EXPECT_EQ(sim_vlan_table[20].profile, KEL_VLAN_PROFILE_RSPAN);
}

TEST_F(VlanSpecial, GvrpVlanThatTheChipRefusedIsRegisteredByTheRetry)
{
    const char *refusals[] = {"qon_vlan_create", "qon_vlan_stg_set", "qon_vlan_port_set"};

    // The instance and the port's membership are stored before the VLAN exists, so the creation
    // has both to write. They must also survive three refused creations, as neither is asked for
    // again.
    kel_vlan_stg_set(10, 3);
    kel_vlan_portGvrpVlan_add(5, 10);
    for (const char *call : refusals) {
        SCOPED_TRACE(call);
        fail(call, {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(kel_vlan_gvrpVlan_create(10, "learned"), SYS_ERR_TIMEOUT);
        // Wherever the creation stops, what it did is undone: the VLAN is out of the chip, only
        // VLAN 1 is counted, and GVRP has nothing to destroy.
        EXPECT_FALSE(sim_vlan_table[10].exists);
        EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_NONE);
        EXPECT_EQ(get(TOV_VLAN_OPERENTRYNUM_GET), 1);
        EXPECT_EQ(kel_vlan_gvrpVlan_destroy(10), SYS_ERR_VLAN_NOT_FOUND);
    }

    EXPECT_EQ(kel_vlan_gvrpVlan_create(10, "learned"), SYS_ERR_OK);
    EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_DYNAMIC);
    EXPECT_EQ(sim_vlan_table[10].member, chip_ports({5}));
    EXPECT_EQ(sim_vlan_table[10].msti, 3);
}

// A GVRP VLAN whose removal the chip stopped is no longer registered, though the chip still holds it and it counts
// against the limit. Asked again, even after a second refusal, the removal is finished; a registration of the VLAN
// finishes it first.
TEST_P(VlanSpecialOn, GvrpVlanRemovalThatTheChipStoppedIsFinishedByTheSameRequest)
{
    const std::vector<RemovalRefusal> refusals = removal_refusals("5");

    vlan_create({20, 30}); // with VLANs 1 and 10 as many as the chip may hold
    for (const auto &[refused, call, stopped, finished] : refusals) {
        for (bool creates : {false, true}) {
            SCOPED_TRACE(std::string(refused) + (creates ? ", registered again" : ", removed again"));
            // Finishes the stopped removal in one of two ways, by the same removal or by a new
            // registration.
            auto again = [creates] {
                return creates ? kel_vlan_gvrpVlan_create(10, "learned") : kel_vlan_gvrpVlan_destroy(10);
            };
            ASSERT_EQ(kel_vlan_gvrpVlan_create(10, "learned"), SYS_ERR_OK);
            EXPECT_EQ(kel_vlan_portGvrpVlan_add(5, 10), SYS_ERR_OK);
            events();

            // Two refusals, one for the removal and one for the first repeat, so that the third
            // request is the one that gets through.
            fail(call, {.code = QON_ERR_TIMEOUT, .times = 2});
            EXPECT_EQ(kel_vlan_gvrpVlan_destroy(10), SYS_ERR_TIMEOUT);
            EXPECT_EQ(again(), SYS_ERR_TIMEOUT);
            EXPECT_TRUE(sim_vlan_table[10].exists);
            EXPECT_EQ(get(TOV_VLAN_OPERENTRYNUM_GET), 4);
            EXPECT_EQ(events(), stopped);

            // With VLANs 1, 20, 30 and the leftover 10 the chip is at its limit, yet a
            // registration succeeds: finishing the removal first brings the count from 4 to 3 and
            // makes room.
            EXPECT_EQ(again(), SYS_ERR_OK);
            Lines expected = finished;
            if (creates)
                expected.push_back("create 10");
            EXPECT_EQ(events(), expected);
            EXPECT_EQ(sim_vlan_table[10].exists, creates);
            EXPECT_EQ(get(TOV_VLAN_OPERENTRYNUM_GET), creates ? 4 : 3);
            if (creates) {
                EXPECT_EQ(oper_entry(10).type, KEL_VLAN_TYPE_DYNAMIC);
                // The registration starts with no members. Port 5's GVRP membership ended with the
                // removal, unlike one that was added before the VLAN's creation.
                EXPECT_EQ(sim_vlan_table[10].member, chip_ports({}));
                // Leaves VLAN 10 unregistered for the next pass, and lets both ways end in the
                // same check that nothing is left to remove.
                EXPECT_EQ(kel_vlan_gvrpVlan_destroy(10), SYS_ERR_OK);
                events();
            }

            EXPECT_EQ(kel_vlan_gvrpVlan_destroy(10), SYS_ERR_VLAN_NOT_FOUND);
            EXPECT_THAT(events(), IsEmpty());
        }
    }
}

// A creation that the chip refused, whose clean-up it stopped too, leaves the VLAN in the chip for no source, counted
// against the limit. The same request asked again removes it first and creates it afresh, with its instance and
// profile.
TEST_P(VlanSpecialOn, CreationWhoseCleanUpTheChipStoppedIsMendedByTheSameRequest)
{
    const struct {
        const char *by;
        const char *refused; // a step of the creation
        sys_err_t (*create)();
        sys_err_t (*destroy)();
    } creations[] = {
        {"configuration", "qon_vlan_stg_set", [] { return set(TOV_VLAN_ADMINENTRY_CREATE, 10); },
         [] { return set(TOV_VLAN_ADMINENTRY_DESTROY, 10); }},
        {"configuration", "qon_vlan_profileIdx_set", [] { return set(TOV_VLAN_ADMINENTRY_CREATE, 10); },
         [] { return set(TOV_VLAN_ADMINENTRY_DESTROY, 10); }},
        {"GVRP", "qon_vlan_stg_set", [] { return kel_vlan_gvrpVlan_create(10, "learned"); },
         [] { return kel_vlan_gvrpVlan_destroy(10); }},
        {"GVRP", "qon_vlan_port_set", [] { return kel_vlan_gvrpVlan_create(10, "learned"); },
         [] { return kel_vlan_gvrpVlan_destroy(10); }},
    };

    // Gives VLAN 10 an instance and an RSPAN mark, which a creation must write and the rows below
    // refuse. The VLAN is created just for the mark, as a mask with an unknown VLAN is rejected,
    // and the mark stays after the delete.
    kel_vlan_stg_set(10, 3);
    vlan_create({10});
    ask(TOV_VLAN_RSPANVLANMASK_SET, Argument{.vlans = vlans({10})});
    vlan_destroy(10);
    vlan_create({20, 30}); // with VLANs 1 and 10 as many as the chip may hold
    for (const auto &[by, refused, create, destroy] : creations) {
        SCOPED_TRACE(std::string(by) + ", " + refused);
        fail(refused, {.code = QON_ERR_TIMEOUT});
        // The first fault stops the creation and this one the removal that should undo it, which
        // is what strands the VLAN in the chip.
        fail("qon_vlan_destroy", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(create(), SYS_ERR_TIMEOUT);
        EXPECT_TRUE(sim_vlan_table[10].exists);
        EXPECT_EQ(get(TOV_VLAN_OPERENTRYNUM_GET), 4);

        // Works at the limit because the leftover is removed before the new VLAN is made; the
        // count is 4 before and after.
        EXPECT_EQ(create(), SYS_ERR_OK);
        EXPECT_EQ(sim_vlan_table[10].msti, 3);
        EXPECT_EQ(sim_vlan_table[10].profile, KEL_VLAN_PROFILE_RSPAN);
        EXPECT_EQ(get(TOV_VLAN_OPERENTRYNUM_GET), 4);
        // Withdrawn by the source that created it, so that the next row starts at three VLANs with
        // room for one.
        EXPECT_EQ(destroy(), SYS_ERR_OK);
        EXPECT_FALSE(sim_vlan_table[10].exists);
        EXPECT_EQ(get(TOV_VLAN_OPERENTRYNUM_GET), 3);
    }
}

TEST_F(VlanSpecial, InstanceBindingWaitsForItsVlan)
{
    u32 msti = 0;

    // Instances run up to 15: 16 is refused here and 15 is accepted below.
    EXPECT_EQ(kel_vlan_stg_set(10, 16), SYS_ERR_INPUT);
    EXPECT_EQ(kel_vlan_stg_set(10, 3), SYS_ERR_OK);
    vlan_create({10});
    EXPECT_EQ(sim_vlan_table[10].msti, 3);

    EXPECT_EQ(kel_vlan_stg_set(10, 15), SYS_ERR_OK);
    fail("qon_vlan_stg_set", {.code = QON_ERR_TIMEOUT});
    // A refused binding is not stored either: the getter and the chip both still give 15, where a
    // binding made before the VLAN exists is kept and written at its creation.
    EXPECT_EQ(kel_vlan_stg_set(10, 4), SYS_ERR_TIMEOUT);
    EXPECT_EQ(sim_vlan_table[10].msti, 15);
    EXPECT_EQ(kel_vlan_stg_get(10, &msti), SYS_ERR_OK);
    EXPECT_EQ(msti, 15);
}

} // namespace
