// The PVID in force on a port: what the chip holds of it, and when it is announced.
#include "tests/kel/vlan_fixture.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

class VlanPvid : public OnBoard<VlanFixture> {
protected:
    // The announcements of a port's PVID in force since the last call, which also takes every other event.
    static Lines pvid_events(u32 lport)
    {
        const std::string prefix = "port " + std::to_string(lport) + " pvid ";
        Lines found;

        for (const std::string &event : events())
            if (event.starts_with(prefix))
                found.push_back(event);
        return found;
    }

    static std::string announced(u32 lport, u32 vid)
    {
        return "port " + std::to_string(lport) + " pvid " + std::to_string(vid);
    }

    static sys_err_t pvid_set(u32 lport, u32 vid)
    {
        return command(TOV_VLAN_PORTADMINPVID_SET, Argument{.port = {lport, vid}});
    }

    static sys_err_t access_set(u32 lport)
    {
        return command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {lport, KEL_VLAN_MODE_ACCESS}});
    }

    static void refuse_pvid(u32 on_call = 1)
    {
        fail("qon_vlan_portPvid_set", {.on_call = on_call, .code = QON_ERR_TIMEOUT});
    }

    static void expect_in_force(u32 lport, u32 vid)
    {
        EXPECT_EQ(chip_pvid(lport), vid);
        EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lport), vid);
    }

    // The delete of VLAN 10 goes through, and the port is on the default VLAN, announced once, before VLAN 10 leaves
    // the chip.
    void expect_delete_moves_to_default(u32 lport)
    {
        events();
        EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_OK);
        expect_in_force(lport, 1);
        EXPECT_FALSE(sim_vlan_table[10].exists);
        EXPECT_THAT(pvid_events(lport), ElementsAre(announced(lport, 1)));
    }
};

RUN_ON(VlanPvid, EACH_FAMILY);

// Whatever leads to a new PVID in force, a refusal of the chip keeps the one that the chip has, unannounced, and the
// same request again writes the new one and announces it once.
TEST_P(VlanPvid, RefusedPvidStaysOutOfForceUntilTheSameRequestWritesIt)
{
    const struct {
        const char *request;
        void (*before)(u32 lport);
        sys_err_t (*change)(u32 lport);
        u32 refusedCall; // of the request's PVID writes
        u32 held, wanted;
    } cases[] = {
        {"configured PVID", [](u32 lport) { vlan_pvid(lport, 10); }, [](u32 lport) { return pvid_set(lport, 20); }, 1,
         10, 20},
        {"mode, refused the PVID in force", [](u32 lport) { vlan_pvid(lport, 10); }, access_set, 2, 10, 1},
        {"mode, refused the configured PVID", [](u32 lport) { vlan_pvid(lport, 10); }, access_set, 1, 10, 1},
        {"forbidden PVID",
         [](u32 lport) {
             vlan_pvid(lport, 10);
             vlan_join(lport, SYS_VLAN_UNTAGGED, {10});
         },
         [](u32 lport) {
             return command(TOV_VLAN_PORTADMINVLANMASK_ADD, Argument{.mask = {lport, SYS_VLAN_FORBIDDEN, vlans({10})}});
         },
         1, 10, KEL_VLAN_VID_NONE},
        {"authorized VLAN", [](u32) {}, [](u32 lport) { return kel_vlan_portAuthorVlan_set(lport, 20); }, 1, 1, 20},
        {"guest VLAN", [](u32 lport) { EXPECT_EQ(kel_vlan_portGuestVlanActive_set(lport, SYS_ENABLED), SYS_ERR_OK); },
         [](u32) { return set(TOV_VLAN_GUESTVID_SET, 20); }, 1, 1, 20},
        {"guest-active port", [](u32) { EXPECT_EQ(set(TOV_VLAN_GUESTVID_SET, 20), SYS_ERR_OK); },
         [](u32 lport) { return kel_vlan_portGuestVlanActive_set(lport, SYS_ENABLED); }, 1, 1, 20},
    };

    vlan_create({10, 20});
    u32 lport = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        c.before(++lport);
        events();

        refuse_pvid(c.refusedCall);
        EXPECT_EQ(c.change(lport), SYS_ERR_TIMEOUT);
        expect_in_force(lport, c.held);
        EXPECT_THAT(pvid_events(lport), IsEmpty());

        EXPECT_EQ(c.change(lport), SYS_ERR_OK);
        expect_in_force(lport, c.wanted);
        EXPECT_EQ(c.change(lport), SYS_ERR_OK);
        EXPECT_THAT(pvid_events(lport), ElementsAre(announced(lport, c.wanted)));
    }
}

// A delete that could not move a port's PVID off the VLAN reports it, and the port keeps the PVID in force that the
// chip has. Asked again, or by a creation of the VLAN, the delete moves the ports still on the VLAN first. The port's
// own PVID asked for again moves it too, and leaves the delete to be finished.
TEST_P(VlanPvid, PvidThatADeleteCouldNotMoveIsMovedByTheSameRequest)
{
    const struct {
        const char *refused;
        const char *call;
        u32 onCall;
        u32 configured; // the port's PVID after the refusal
    } refusals[] = {
        {"the default VLAN's entry", "qon_vlan_port_set", 1, 10},
        {"the deleted VLAN's entry", "qon_vlan_port_set", 2, 10},
        {"the PVID", "qon_vlan_portPvid_set", 1, 1},
    };
    const auto destroyed = [](const Lines &raised) { return std::ranges::count(raised, "admin destroy 10 { 10 }"); };

    u32 lport = 0;
    for (auto [mode, modeName] : {std::pair{KEL_VLAN_MODE_ACCESS, "access"}, {KEL_VLAN_MODE_TRUNK, "trunk"}}) {
        for (const auto &[refused, call, onCall, configured] : refusals) {
            for (auto [again, retry] : {std::pair{TOV_VLAN_ADMINENTRY_DESTROY, ", deleted again"},
                                        {TOV_VLAN_ADMINENTRY_CREATE, ", created again"},
                                        {TOV_VLAN_PORTADMINPVID_SET, ", the port's PVID asked again"}}) {
                bool creates = again == TOV_VLAN_ADMINENTRY_CREATE;
                SCOPED_TRACE(std::string(modeName) + ", " + refused + retry);
                vlan_create({10});
                vlan_mode(++lport, mode);
                vlan_pvid(lport, 10);
                events();

                fail(call, {.on_call = onCall, .code = QON_ERR_TIMEOUT});
                EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_TIMEOUT);
                expect_in_force(lport, 10);
                EXPECT_EQ(get(TOV_VLAN_PORTADMINPVID_GET, lport), configured);
                EXPECT_TRUE(sim_vlan_table[10].exists);
                Lines raised = events();
                EXPECT_THAT(raised, Not(Contains(announced(lport, 1))));
                EXPECT_EQ(destroyed(raised), 0);

                if (again == TOV_VLAN_PORTADMINPVID_SET) {
                    EXPECT_EQ(pvid_set(lport, 1), SYS_ERR_OK);
                    expect_in_force(lport, 1);
                    EXPECT_TRUE(sim_vlan_table[10].exists);
                    again = TOV_VLAN_ADMINENTRY_DESTROY;
                }
                EXPECT_EQ(set(again, 10), SYS_ERR_OK);
                expect_in_force(lport, 1);
                EXPECT_EQ(get(TOV_VLAN_PORTADMINPVID_GET, lport), 1);
                EXPECT_EQ(chip_vlans(lport), "1u");
                EXPECT_EQ(sim_vlan_table[10].exists, creates);
                raised = events();
                EXPECT_EQ(std::ranges::count(raised, announced(lport, 1)), 1);
                EXPECT_EQ(destroyed(raised), 1);
                if (creates)
                    vlan_destroy(10);
                EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_VLAN_NOT_FOUND);
            }
        }
    }
}

// A delete that the chip stopped, finished later, moves only the ports that it could not move: a port set to the
// VLAN's VID since, whether the delete had moved it or not, keeps that PVID, as after a delete that went through.
TEST_P(VlanPvid, DeleteFinishedLaterLeavesThePvidsSetSince)
{
    const struct {
        const char *refused;
        const char *call; // none: the delete goes through
        u32 onCall;
    } refusals[] = {
        {"nothing", nullptr, 0},
        {"the default VLAN's entry", "qon_vlan_port_set", 1},
        {"the PVID", "qon_vlan_portPvid_set", 1},
    };

    u32 lport = 0;
    for (const auto &[refused, call, onCall] : refusals) {
        for (auto [setsOwed, whose] : {std::pair{true, ", the port that was on it"}, {false, ", another port"}}) {
            for (auto [again, retry] : {std::pair{TOV_VLAN_ADMINENTRY_DESTROY, ", deleted again"},
                                        {TOV_VLAN_ADMINENTRY_CREATE, ", created again"}}) {
                SCOPED_TRACE(std::string("refused ") + refused + whose + retry);
                const u32 owed = ++lport, other = ++lport; // the delete is to move `owed` off the VLAN
                const u32 target = setsOwed ? owed : other;
                vlan_create({10});
                vlan_mode(owed, KEL_VLAN_MODE_ACCESS);
                vlan_mode(other, KEL_VLAN_MODE_ACCESS);
                vlan_pvid(owed, 10);

                if (call)
                    fail(call, {.on_call = onCall, .code = QON_ERR_TIMEOUT});
                EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), call ? SYS_ERR_TIMEOUT : SYS_ERR_OK);
                EXPECT_EQ(pvid_set(target, 10), SYS_ERR_OK);
                bool finishes = call || again == TOV_VLAN_ADMINENTRY_CREATE;
                EXPECT_EQ(set(again, 10), finishes ? SYS_ERR_OK : SYS_ERR_VLAN_NOT_FOUND);

                EXPECT_EQ(get(TOV_VLAN_PORTADMINPVID_GET, target), 10);
                expect_in_force(target, 10);
                if (!setsOwed) {
                    EXPECT_EQ(get(TOV_VLAN_PORTADMINPVID_GET, owed), 1);
                    expect_in_force(owed, 1);
                }
                for (u32 port : {owed, other})
                    EXPECT_EQ(chip_vlans(port), "1u") << port;
                vlan_pvid(target, 1);
                if (again == TOV_VLAN_ADMINENTRY_CREATE)
                    vlan_destroy(10);
            }
        }
    }
}

// A port set to the VID of a delete that the chip stopped before it could move the port writes the membership that
// the move stored, and announces it; a change of another VLAN that the chip refused the port is still announced once,
// whether this PVID writes it or the change asked again does.
TEST_P(VlanPvid, PvidSetToAStoppedDeleteAnnouncesTheMembershipsThatItWrites)
{
    const u32 lport = 5;
    Argument tagged{.mask = {lport, SYS_VLAN_TAGGED, vlans({20})}};
    const auto changes = [lport](const Lines &raised) {
        const std::string prefix = "admin port " + std::to_string(lport) + ' ';
        Lines found;
        for (const std::string &event : raised)
            if (event.starts_with(prefix))
                found.push_back(event.substr(prefix.size()));
        return found;
    };
    vlan_create({10, 20});
    vlan_mode(lport, KEL_VLAN_MODE_ACCESS);
    vlan_pvid(lport, 10);
    events();
    fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, tagged), SYS_ERR_TIMEOUT);
    fail("qon_vlan_port_set", {.code = QON_ERR_TIMEOUT}); // the default VLAN's entry, which the move joins
    EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_TIMEOUT);
    EXPECT_THAT(changes(events()), IsEmpty());

    EXPECT_EQ(pvid_set(lport, 10), SYS_ERR_OK);
    EXPECT_EQ(chip_vlans(lport), "1u 10u 20t");
    Lines announced = changes(events());
    EXPECT_THAT(announced, Contains("{ 1 }"));
    EXPECT_EQ(command(TOV_VLAN_PORTADMINVLANMASK_ADD, tagged), SYS_ERR_OK);
    std::ranges::copy(changes(events()), std::back_inserter(announced));
    EXPECT_EQ(std::ranges::count(announced, "{ 20 }"), 1) << testing::PrintToString(announced);

    EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_OK);
    EXPECT_EQ(chip_vlans(lport), "1u 20t");
    expect_in_force(lport, 10);
    EXPECT_THAT(changes(events()), ElementsAre("{ 10 }"));
}

// A change of mode that the chip stopped at the port's PVID leaves the port on its former PVID in force. A delete of
// that VLAN, or the same delete asked again after it could not move the port, puts in force the configured PVID that
// the mode gave the port, in any mode, before the VLAN leaves the chip.
TEST_P(VlanPvid, DeleteMovesThePvidInForceThatARefusedModeChangeLeft)
{
    u32 lport = 0;
    for (auto [mode, modeName] : {std::pair{KEL_VLAN_MODE_TRUNK, "trunk"}, {KEL_VLAN_MODE_GENERAL, "general"}}) {
        for (bool owed : {false, true}) {
            SCOPED_TRACE(std::string("to ") + modeName + (owed ? ", after a delete that could not move it" : ""));
            vlan_create({10});
            vlan_mode(++lport, KEL_VLAN_MODE_ACCESS);
            vlan_pvid(lport, 10);
            if (owed) {
                refuse_pvid();
                EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_TIMEOUT);
            }

            refuse_pvid();
            EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {lport, mode}}), SYS_ERR_TIMEOUT);
            expect_in_force(lport, 10);
            expect_delete_moves_to_default(lport);

            EXPECT_EQ(command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {lport, mode}}), SYS_ERR_OK);
            expect_in_force(lport, 1);
        }
    }
}

// So does the PVID in force that a refused end of an authorized VLAN left on the port, whose configured PVID is
// another: the delete, or the same delete asked again, puts in force the one that the port's settings give.
TEST_P(VlanPvid, DeleteMovesThePvidInForceThatARefusedEndOfAnAuthorizedVlanLeft)
{
    u32 lport = 0;
    for (bool owed : {false, true}) {
        SCOPED_TRACE(owed ? "after a delete that could not move it" : "at once");
        vlan_create({10});
        vlan_mode(++lport, KEL_VLAN_MODE_ACCESS);
        EXPECT_EQ(kel_vlan_portAuthorVlan_set(lport, 10), SYS_ERR_OK);
        expect_in_force(lport, 10);

        refuse_pvid();
        EXPECT_EQ(kel_vlan_portAuthorVlan_set(lport, KEL_VLAN_VID_UNSET), SYS_ERR_TIMEOUT);
        expect_in_force(lport, 10);
        if (owed) {
            refuse_pvid();
            EXPECT_EQ(set(TOV_VLAN_ADMINENTRY_DESTROY, 10), SYS_ERR_TIMEOUT);
            expect_in_force(lport, 10);
        }
        expect_delete_moves_to_default(lport);

        EXPECT_EQ(kel_vlan_portAuthorVlan_set(lport, KEL_VLAN_VID_UNSET), SYS_ERR_OK);
        expect_in_force(lport, 1);
    }
}

// Members hold their trunk's PVID in force: those that took a refused one give it back, those that join or replace
// them all take the one in force, and the retry gives it to every member.
TEST_P(VlanPvid, TrunkMembersHoldThePvidInForceThroughARefusal)
{
    const u32 lag = trunk(1);

    vlan_create({10});
    static_trunk(1, {6, 7});
    events();

    refuse_pvid(); // for the first member
    EXPECT_EQ(pvid_set(lag, 10), SYS_ERR_TIMEOUT);
    EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lag), 1);
    for (u32 lport : {6, 7})
        EXPECT_EQ(chip_pvid(lport), 1) << lport;

    static_trunk(1, {6, 7, 8});
    EXPECT_EQ(chip_pvid(8), 1);
    static_trunk(1, {9, 10});
    for (u32 lport : {9, 10})
        EXPECT_EQ(chip_pvid(lport), 1) << lport;
    EXPECT_THAT(pvid_events(lag), IsEmpty());

    EXPECT_EQ(pvid_set(lag, 10), SYS_ERR_OK);
    EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lag), 10);
    for (u32 lport : {9, 10})
        EXPECT_EQ(chip_pvid(lport), 10) << lport;
    for (u32 lport : {6, 7, 8})
        EXPECT_EQ(chip_pvid(lport), 1) << lport;
    EXPECT_THAT(pvid_events(lag), ElementsAre(announced(lag, 10)));
}

// A port whose chip ports the chip did not all give the PVID in force, as they joined or left a trunk, has them all
// written by the next request that ends in that PVID: the same PVID or mode again, or another PVID.
TEST_P(VlanPvid, PvidThatTheChipRefusedAtAJoinOrLeaveIsWrittenByTheRetry)
{
    using Members = std::initializer_list<u32>;
    const struct {
        const char *how;
        void (*before)(u32 id, Members members);
        void (*change)(u32 id, Members members); // the first of the members joins or leaves, and is refused
        bool leaves;
        tov_cmd_t del;
    } changes[] = {
        {"static join", [](u32, Members) {}, static_trunk, false, TOV_TRUNK_STATICGROUP_DEL},
        {"LACP join", [](u32, Members) {}, lacp_trunk, false, TOV_TRUNK_LACPGROUP_DEL},
        {"static leave", static_trunk, [](u32 id, Members) { static_trunk(id, {}); }, true, TOV_TRUNK_STATICGROUP_DEL},
        {"LACP leave", lacp_trunk, [](u32 id, Members members) { lacp_trunk(id, {std::data(members)[1]}); }, true,
         TOV_TRUNK_LACPGROUP_DEL},
    };
    const struct {
        const char *request;
        sys_err_t (*ask)(u32 lport, u32 pvid); // with the PVID that the port has
        u32 inForce;                           // 0: the one that it had
    } retries[] = {
        {"the same PVID", pvid_set, 0},
        {"the same mode", [](u32 lport, u32) { return command(TOV_VLAN_PORTADMINMODE_SET, Argument{.port = {lport}}); },
         0},
        {"another PVID", [](u32 lport, u32) { return pvid_set(lport, 20); }, 20},
    };

    vlan_create({10, 20});
    u32 id = 0;
    for (const auto &c : changes) {
        for (const auto &r : retries) {
            SCOPED_TRACE(std::string(c.how) + ", then " + r.request);
            const u32 group = id % SYS_MAX_TRUNKS, lag = trunk(group);
            const u32 first = 2 * id++;
            const Members members = {first, first + 1};
            const u32 lport = c.leaves ? first : lag; // whose PVID in force the chip port does not hold
            const u32 pvid = c.leaves ? 1 : 10;

            vlan_pvid(lag, 10);
            c.before(group, members);
            events();

            refuse_pvid();
            c.change(group, members);
            ASSERT_EQ(chip_pvid(first), c.leaves ? 10 : 1);
            EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lport), pvid);

            const u32 wanted = r.inForce ? r.inForce : pvid;
            EXPECT_EQ(r.ask(lport, pvid), SYS_ERR_OK);
            for (u32 member = first; member <= (c.leaves ? first : first + 1); member++)
                EXPECT_EQ(chip_pvid(member), wanted) << member;
            EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lport), wanted);
            EXPECT_EQ(pvid_events(lport), r.inForce ? Lines{announced(lport, wanted)} : Lines{});

            const u32 writes = calls("qon_vlan_portPvid_set");
            EXPECT_EQ(r.ask(lport, pvid), SYS_ERR_OK);
            EXPECT_EQ(calls("qon_vlan_portPvid_set"), writes) << "asked again once the chip holds it";

            EXPECT_EQ(trunk_command(c.del, group, {}), SYS_ERR_OK);
        }
    }
}

// A refused PVID is logged as set once the same request has written it, and only then.
TEST_P(VlanPvid, RefusedPvidIsLoggedOnceTheSameRequestSetsIt)
{
    vlan_create({20});
    system_ready();
    system_log();

    refuse_pvid();
    EXPECT_EQ(pvid_set(3, 20), SYS_ERR_TIMEOUT);
    EXPECT_THAT(system_log("PORT_PVID"), IsEmpty());
    EXPECT_EQ(pvid_set(3, 20), SYS_ERR_OK);
    EXPECT_EQ(pvid_set(3, 20), SYS_ERR_OK);
    EXPECT_THAT(system_log("PORT_PVID"), ElementsAre(HasSubstr("PVID is set to 20")));

    // A change of mode sets the PVID that the mode starts with, which asking for again logs nothing.
    refuse_pvid();
    EXPECT_EQ(pvid_set(3, 1), SYS_ERR_TIMEOUT);
    vlan_mode(3, KEL_VLAN_MODE_ACCESS);
    EXPECT_EQ(pvid_set(3, 1), SYS_ERR_OK);
    EXPECT_THAT(system_log("PORT_PVID"), IsEmpty());
}

// Every front port's PVID write at start is refused. The chip ports keep the PVID of their reset, here one that the
// driver would not write, and the driver reads it back.
class VlanPvidRefusedAtStart : public VlanPvid {
protected:
    static constexpr u32 HELD = 7;

    virtual void refuse_at_start() { fail("qon_vlan_portPvid_set", {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER}); }

    void prepare() override
    {
        sim_vlan.pvid.fill(HELD);
        refuse_at_start();
    }

    void SetUp() override
    {
        VlanPvid::SetUp();
        sim_faults_clear();
    }
};

RUN_ON(VlanPvidRefusedAtStart, EACH_FAMILY);

// The PVID in force is the one that the chip holds, until the same request as at start puts the port's own in force.
TEST_P(VlanPvidRefusedAtStart, PortHasThePvidThatItsChipPortHolds)
{
    for (u32 lport : {0u, 5u, SIM_FRONT_PORTS - 1})
        expect_in_force(lport, HELD);

    EXPECT_EQ(pvid_set(5, 1), SYS_ERR_OK);
    expect_in_force(5, 1);
    EXPECT_THAT(pvid_events(5), ElementsAre(announced(5, 1)));
}

// A port that kept its chip port's PVID at start gets, when it leaves a trunk, the PVID in force that its own
// settings give, announced; where the chip refuses it, the port's PVID asked for again writes it.
TEST_P(VlanPvidRefusedAtStart, PortThatLeavesATrunkGetsItsOwnPvidNotTheOneItKept)
{
    const u32 lag = trunk(0);

    vlan_create({10});
    vlan_pvid(lag, 10);
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        const u32 lport = refused ? 6 : 5;
        static_trunk(0, {lport});
        ASSERT_EQ(chip_pvid(lport), 10);
        events();

        if (refused)
            refuse_pvid();
        static_trunk(0, {});
        if (refused) {
            EXPECT_EQ(chip_pvid(lport), 10);
            EXPECT_THAT(pvid_events(lport), IsEmpty());
            EXPECT_EQ(pvid_set(lport, 1), SYS_ERR_OK);
        }
        expect_in_force(lport, 1);
        EXPECT_THAT(pvid_events(lport), ElementsAre(announced(lport, 1)));
    }
}

// Nor can the driver read what the chip holds at start, so that no front port has a PVID in force.
class VlanPvidUnknownAtStart : public VlanPvidRefusedAtStart {
protected:
    void refuse_at_start() override
    {
        VlanPvidRefusedAtStart::refuse_at_start();
        fail("qon_vlan_portPvid_get", {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER});
    }
};

RUN_ON(VlanPvidUnknownAtStart, EACH_FAMILY);

// A port without a PVID in force shows none. The next write that the chip takes puts the port's own in force; one
// that it refuses, the one that the chip shows.
TEST_P(VlanPvidUnknownAtStart, PortWithoutAPvidInForceShowsNoneUntilTheChipTakesOrShowsOne)
{
    for (u32 lport : {0u, 5u, 6u, SIM_FRONT_PORTS - 1}) {
        EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lport), KEL_VLAN_VID_NONE) << lport;
        EXPECT_EQ(chip_pvid(lport), HELD) << lport;
    }

    EXPECT_EQ(pvid_set(5, 1), SYS_ERR_OK);
    expect_in_force(5, 1);
    EXPECT_THAT(pvid_events(5), ElementsAre(announced(5, 1)));

    refuse_pvid();
    EXPECT_EQ(pvid_set(6, 1), SYS_ERR_TIMEOUT);
    expect_in_force(6, HELD);
    EXPECT_THAT(pvid_events(6), ElementsAre(announced(6, HELD)));
    EXPECT_EQ(pvid_set(6, 1), SYS_ERR_OK);
    expect_in_force(6, 1);
    EXPECT_THAT(pvid_events(6), ElementsAre(announced(6, 1)));
}

// A port without a PVID in force, whose own the chip refuses as it leaves a trunk, does not take the trunk's that its
// chip port still holds, then or at a later refusal; its PVID asked for again writes its own.
TEST_P(VlanPvidUnknownAtStart, PortThatLeavesATrunkTakesNotTheTrunksPvid)
{
    vlan_create({10});
    static_trunk(0, {5});
    vlan_pvid(trunk(0), 10);
    ASSERT_EQ(chip_pvid(5), 10);
    events();

    refuse_pvid();
    static_trunk(0, {});
    refuse_pvid();
    EXPECT_EQ(pvid_set(5, 1), SYS_ERR_TIMEOUT);
    EXPECT_EQ(chip_pvid(5), 10);
    EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, 5), KEL_VLAN_VID_NONE);
    EXPECT_THAT(pvid_events(5), IsEmpty());

    EXPECT_EQ(pvid_set(5, 1), SYS_ERR_OK);
    expect_in_force(5, 1);
    EXPECT_THAT(pvid_events(5), ElementsAre(announced(5, 1)));
}

// Ports that leave a trunk get their own PVID, not the trunk's, when a whole new set of members replaces them.
TEST_P(VlanPvidUnknownAtStart, PortsThatLeaveATrunkGetTheirOwnPvid)
{
    const u32 lag = trunk(0);

    vlan_create({10});
    static_trunk(0, {5, 6});
    vlan_pvid(lag, 10);
    ASSERT_EQ(chip_pvid(5), 10);
    events();

    static_trunk(0, {7});
    const Lines raised = events();
    for (u32 lport : {5, 6}) {
        EXPECT_EQ(chip_pvid(lport), 1) << lport;
        EXPECT_EQ(get(TOV_VLAN_PORTOPERPVID_GET, lport), 1) << lport;
        EXPECT_EQ(std::ranges::count(raised, announced(lport, 1)), 1) << lport;
    }
    EXPECT_EQ(chip_pvid(7), 10);
}

} // namespace
