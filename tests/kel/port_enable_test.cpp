// The enable model, error-disable with its recovery, and time ranges.
#include "os/clock.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/rate/kel_rate.h"
#include "sim/chip/port.h"
#include "sim/chip/storm.h"
#include "tests/support/log.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Values of the admin change events in order of arrival. It is global because the observer is a
// plain function that gets no object to store them in.
std::vector<u32> announced;

sys_err_t on_admin_change(u32, void *data)
{
    announced.push_back(static_cast<sys_nt_port_data_t *>(data)->value);
    return SYS_ERR_OK;
}

class PortEnable : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        system_ready();
    }

    // Tests call this themselves, so events are collected only where a test looks at them.
    static void observe()
    {
        sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, on_admin_change, SYS_NT_PRI_LOW);
    }

    // Hands over the list and leaves it empty, so each call covers only the events since the last
    // one.
    static std::vector<u32> events() { return std::exchange(announced, {}); }

    // Returns the status, for the tests that expect a refusal or a particular error.
    static sys_err_t set(tov_cmd_t cmd, u32 lport, u32 value)
    {
        return command(cmd, tov_port_ioctl_t{.port = {lport, value}});
    }

    static void admin(u32 lport, u32 enable) { port_set(TOV_PORT_ADMINENABLE_SET, lport, enable); }

    // The interval goes first, because turning recovery on loads it into the countdowns of ports
    // already disabled for the reason. It is shared by the reasons and set through port 0.
    static void recovery(u32 reason, u32 seconds)
    {
        port_set(TOV_PORT_ERRDISABLETIME_SET, 0, seconds);
        ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, reason}});
    }

    // Binding an empty range unbinds the port.
    static void bind(u32 lport, kel_port_sched_t range)
    {
        ask(TOV_PORT_SCHED_SET, tov_port_ioctl_t{.sched = {lport, range}});
    }

    static kel_port_sched_t binding(u32 lport)
    {
        return ask(TOV_PORT_SCHED_GET, tov_port_ioctl_t{.sched = {lport}}).sched.range;
    }

    // The range "day", which is active from 10 s to 20 s from now.
    static void create_range()
    {
        u32 now = os_time_of_day(nullptr);

        ask(TOV_SCHED_ENTRY_CREATE, tov_sched_ioctl_t{.name = {"day"}});
        ask(TOV_SCHED_ENTRY_SET, tov_sched_ioctl_t{.entry = {.name = {"day"}, .start = now + 10, .end = now + 20}});
        // Two of the ten seconds are used up here. A test that advances by 10 s afterwards stands
        // at 12 s, inside the range, and another 10 s takes it to 22 s, past the end.
        advance(2s);
    }
};

TEST_F(PortEnable, PortIsUpOnlyWhileRequestedAndAdministrativelyEnabled)
{
    // The steps build on each other. The force command sets the port without regard to the two
    // conditions and announces nothing, so it can raise a port that is administratively down. The
    // recover command then applies the conditions again and brings it down. An administrative
    // change announces its result twice.
    struct {
        tov_cmd_t cmd;
        u32 value;
        bool up;
        std::vector<u32> events;
    } steps[] = {
        {TOV_PORT_ENABLE_SET, 1, false, {0}},     {TOV_PORT_ADMINENABLE_SET, 1, true, {1, 1}},
        {TOV_PORT_ENABLE_SET, 0, false, {0}},     {TOV_PORT_ENABLE_SET, 1, true, {1}},
        {TOV_PORT_ENABLEFORCE_SET, 0, false, {}}, {TOV_PORT_ADMINENABLE_SET, 0, false, {0, 0}},
        {TOV_PORT_ENABLEFORCE_SET, 1, true, {}},  {TOV_PORT_ERRDISABLE_RECOVER, 0, false, {0}},
    };

    observe();
    for (auto &step : steps) {
        SCOPED_TRACE(&step - steps);
        port_set(step.cmd, 4, step.value);
        EXPECT_EQ(port_enabled(4), step.up);
        EXPECT_EQ(port_get(TOV_PORT_ENABLE_GET, 4), step.up);
        EXPECT_EQ(events(), step.events);
    }
}

TEST_F(PortEnable, RefusedAdministrativeValueChangesNothing)
{
    admin(4, SYS_ENABLED);
    EXPECT_EQ(set(TOV_PORT_ADMINENABLE_SET, 4, 2), SYS_ERR_INPUT);

    // The port comes up only if the administrative enable from before the refused value still
    // stands.
    port_set(TOV_PORT_ENABLE_SET, 4, SYS_ENABLED);
    EXPECT_TRUE(port_enabled(4));
}

TEST_F(PortEnable, TrunkWritesEveryMemberAndReportsOneThatIsLeftUp)
{
    static_trunk(0, {1, 2, 3});
    observe();

    // One member's write is tried up to 1000 times. Port 1 uses up all the failures and stays up,
    // and ports 2 and 3 are still written. The error is returned and no event goes out.
    fail("qon_port_adminEnable_set", {.code = QON_ERR_TIMEOUT, .times = 1000});
    EXPECT_EQ(set(TOV_PORT_ENABLE_SET, trunk(0), SYS_DISABLED), SYS_ERR_TIMEOUT);
    EXPECT_TRUE(port_enabled(1));
    EXPECT_FALSE(port_enabled(2) || port_enabled(3));
    EXPECT_THAT(events(), IsEmpty());

    // With 999 failures the thousandth attempt succeeds, so the trunk command succeeds as well.
    fail("qon_port_adminEnable_set", {.code = QON_ERR_PORT_ID, .times = 999});
    EXPECT_EQ(set(TOV_PORT_ENABLE_SET, trunk(0), SYS_DISABLED), SYS_ERR_OK);
    EXPECT_FALSE(port_enabled(1));

    EXPECT_EQ(set(TOV_PORT_ADMINENABLE_SET, 2, SYS_ENABLED), SYS_ERR_OK);
    // A member refuses the force command, while it takes the administrative enable above. Port 2
    // stays down because the trunk's request is still off.
    EXPECT_EQ(set(TOV_PORT_ENABLEFORCE_SET, 2, SYS_ENABLED), SYS_ERR_TRUNK_MEMBER_SKIP);
    EXPECT_FALSE(port_enabled(2));
}

TEST_F(PortEnable, ErrorDisableHoldsThePortDownUntilTheOperatorEndsIt)
{
    admin(4, SYS_ENABLED);
    link_up(4);

    EXPECT_EQ(kel_port_errDisable_set(4, KEL_PORT_ERRDISABLE_BPDU_GUARD), SYS_ERR_OK);
    // A second fault on a disabled port is accepted and replaces the stored reason, but it is not
    // logged, so the log holds the first reason and the getter returns the second.
    EXPECT_EQ(kel_port_errDisable_set(4, KEL_PORT_ERRDISABLE_ACL), SYS_ERR_OK);
    EXPECT_THAT(system_log("ERRDISABLE_SET"),
                ElementsAre(HasSubstr("bpduguard error detected on GigabitEthernet5, putting GigabitEthernet5 in")));

    // Neither a request to enable nor the passing of time lifts the fault, as recovery is not
    // turned on for its reason.
    port_set(TOV_PORT_ENABLE_SET, 4, SYS_ENABLED);
    advance(5s);
    EXPECT_FALSE(port_enabled(4));
    EXPECT_EQ(port_get(TOV_PORT_LINKSTATUS_GET, 4), SYS_LINK_DOWN);
    // Shutting the port down leaves the fault recorded, and only the two commands in the loop
    // below clear it.
    admin(4, SYS_DISABLED);
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 4), KEL_PORT_ERRDISABLE_ACL);

    // The order matters: the first pass enables the port administratively, and the recover command
    // in the second needs that to bring it up.
    for (tov_cmd_t cmd : {TOV_PORT_ADMINENABLE_SET, TOV_PORT_ERRDISABLE_RECOVER}) {
        kel_port_errDisable_set(4, KEL_PORT_ERRDISABLE_ACL);
        port_set(cmd, 4, SYS_ENABLED);
        EXPECT_TRUE(port_enabled(4));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 4), KEL_PORT_ERRDISABLE_NONE);
    }
}

TEST_F(PortEnable, RecoveryComesOneSecondAfterTheIntervalAndObeysTheOtherConditions)
{
    // The names double as the logical ports 0 to 3.
    enum : u32 { PLAIN, ADMIN_DOWN, OUT_OF_RANGE, OTHER_REASON };

    recovery(KEL_PORT_ERRDISABLE_BCAST_FLOOD, 5);
    for (u32 lport : {PLAIN, ADMIN_DOWN, OUT_OF_RANGE, OTHER_REASON}) {
        admin(lport, SYS_ENABLED);
        kel_port_errDisable_set(lport,
                                lport == OTHER_REASON ? KEL_PORT_ERRDISABLE_ACL : KEL_PORT_ERRDISABLE_BCAST_FLOOD);
    }
    // These two ports lose their fault like PLAIN but have another reason to stay down, an
    // administrative shutdown and an inactive range.
    admin(ADMIN_DOWN, SYS_DISABLED);
    bind(OUT_OF_RANGE, {"no such range"});

    // The interval is 5 s and the port is still down after it; the sixth second brings it back.
    advance(5s);
    EXPECT_FALSE(port_enabled(PLAIN));
    advance(1s);
    for (u32 lport : {PLAIN, ADMIN_DOWN, OUT_OF_RANGE, OTHER_REASON}) {
        EXPECT_EQ(port_enabled(lport), lport == PLAIN) << lport;
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport) != KEL_PORT_ERRDISABLE_NONE, lport == OTHER_REASON) << lport;
    }
    // The countdown does not run for a reason whose recovery is off, so it still shows the full
    // interval.
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, OTHER_REASON), 5u);
    EXPECT_EQ(system_log("recover from broadcast-flood err-disable state on GigabitEthernet").size(), 3u);
}

TEST_F(PortEnable, TurningRecoveryOnRestartsTheCountdownsOfItsReasonOnly)
{
    kel_port_errDisable_set(1, KEL_PORT_ERRDISABLE_ACL);
    kel_port_errDisable_set(2, KEL_PORT_ERRDISABLE_PSECURE);
    // 7 differs from the interval set next, so finding it unchanged shows that port 2's countdown
    // was left alone.
    port_set(TOV_PORT_ERRDISABLECURRTIME_SET, 2, 7);

    recovery(KEL_PORT_ERRDISABLE_ACL, 30);
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, 1), 30u);
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, 2), 7u);
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLETIME_GET, 0), 30u);
    EXPECT_TRUE(ask(TOV_PORT_ERRDISABLERECOVERY_GET, tov_port_ioctl_t{.recovery = {0, KEL_PORT_ERRDISABLE_ACL}})
                    .recovery.enable);
}

TEST_F(PortEnable, StormThatIsOnlyDroppedHasOneFlagResetEachSecond)
{
    auto flag = [](u32 type) { return sim_storm.exceeded.at(chip_port(4), type); };
    // Calls made before the test are counted too, so the check below uses the difference.
    u32 reads = calls("qon_rate_portStormCtrlExceed_get");

    sim_storm_raise(chip_port(4), KEL_RATE_STORM_UNKNOWN_MCAST);
    sim_storm_raise(chip_port(4), KEL_RATE_STORM_BCAST);
    advance(1s);
    EXPECT_FALSE(flag(KEL_RATE_STORM_UNKNOWN_MCAST));
    EXPECT_TRUE(flag(KEL_RATE_STORM_BCAST));
    // Each quiet port is read for three storm types. Port 4 stops at its first hit, which saves
    // two reads and leaves the broadcast flag for the next second.
    EXPECT_EQ(calls("qon_rate_portStormCtrlExceed_get") - reads, 3 * SIM_FRONT_PORTS - 2);

    advance(1s);
    EXPECT_FALSE(flag(KEL_RATE_STORM_BCAST));
    EXPECT_TRUE(port_enabled(4));
    EXPECT_THAT(system_log("storm"), IsEmpty());
}

TEST_F(PortEnable, PortFollowsItsTimeRangeUntilItIsUnbound)
{
    create_range();
    admin(4, SYS_ENABLED);
    admin(6, SYS_ENABLED);
    // The caller claims that the range is active, but the port goes by the scheduler's state and
    // stays down.
    bind(4, {"day", true});
    bind(5, {"day"});
    // Asking again while the range is inactive changes nothing and adds no line to the log.
    admin(4, SYS_ENABLED);
    EXPECT_FALSE(port_enabled(4));
    EXPECT_THAT(system_log("GigabitEthernet5"),
                ElementsAre(HasSubstr("GigabitEthernet5 is set to disabled"),
                            HasSubstr("time-range is day and operational status is inactive")));

    advance(10s);
    EXPECT_TRUE(port_enabled(4));
    // The range is active for port 5 too, but the port was never enabled administratively.
    EXPECT_FALSE(port_enabled(5));
    EXPECT_TRUE(binding(5).active);
    EXPECT_EQ(system_log("time-range is day and operational status is active").size(), 2u);
    bind(6, {"day"});
    EXPECT_TRUE(port_enabled(6));

    advance(10s);
    EXPECT_FALSE(port_enabled(4) || port_enabled(6));
    // Unbinding takes effect at once, since the administrative enable was kept all along.
    bind(4, {});
    EXPECT_TRUE(port_enabled(4));
}

TEST_F(PortEnable, RangeThatDoesNotExistIsInactiveAndTheOperatorIsObeyed)
{
    kel_port_sched_t unterminated;

    // The name has no terminator. It must come back cut to 32 characters and terminated.
    memset(&unterminated, 'x', sizeof(unterminated));
    admin(4, SYS_ENABLED);
    bind(4, unterminated);
    EXPECT_FALSE(port_enabled(4));
    EXPECT_EQ(binding(4).name, std::string(32, 'x'));
    // The operator's request is stored even while the range keeps the port down, which is why
    // unbinding below does not bring it up.
    EXPECT_EQ(set(TOV_PORT_ADMINENABLE_SET, 4, SYS_DISABLED), SYS_ERR_OK);

    bind(4, {});
    EXPECT_FALSE(port_enabled(4));
    admin(4, SYS_ENABLED);
    EXPECT_TRUE(port_enabled(4));
}

// A port takes a range that has gone as inactive, and the operator's request takes effect whatever the scheduler can
// tell of the range: the port that the operator shut down stays down when a range of that name comes back active.
TEST_F(PortEnable, PortWhoseRangeHasGoneIsDownAndObeysTheOperator)
{
    enum : u32 { SHUT = 4, KEPT = 5 };
    const struct {
        const char *how;
        void (*remove)();
        bool told; // the scheduler tells the port at once
    } ways[] = {
        {"deleted", [] { ask(TOV_SCHED_ENTRY_DEL, tov_sched_ioctl_t{.name = {"day"}}); }, true},
        {"set again from a fresh record and deleted before a pass",
         [] {
             ask(TOV_SCHED_ENTRY_SET, tov_sched_ioctl_t{.entry = {.name = {"day"}}});
             ask(TOV_SCHED_ENTRY_DEL, tov_sched_ioctl_t{.name = {"day"}});
         },
         false},
    };

    system_log();
    for (const auto &[how, remove, told] : ways) {
        SCOPED_TRACE(how);
        admin(SHUT, SYS_ENABLED);
        admin(KEPT, SYS_ENABLED);
        create_range();
        advance(10s);
        bind(SHUT, {"day"});
        bind(KEPT, {"day"});
        ASSERT_TRUE(port_enabled(SHUT) && port_enabled(KEPT));
        // Drops what the preparation logged and sent, so the counts below belong to the removal
        // alone.
        messages();
        system_log();

        remove();
        if (told) {
            EXPECT_FALSE(port_enabled(SHUT) || port_enabled(KEPT));
            EXPECT_EQ(system_log("time-range is day and operational status is inactive").size(), 2u);
            // The range sends one message however many ports use it, whereas the log has a line
            // for each of the two ports.
            const auto sent = messages(TOV_MSG_SCHED_CHANGE);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].as<kel_port_sched_t>().name, std::string("day"));
            EXPECT_FALSE(sent[0].as<kel_port_sched_t>().active);
        }
        // A port that was told nothing must find the range gone when the command arrives. KEPT
        // asks to be enabled and still goes down.
        EXPECT_EQ(set(TOV_PORT_ADMINENABLE_SET, SHUT, SYS_DISABLED), SYS_ERR_OK);
        EXPECT_EQ(set(TOV_PORT_ADMINENABLE_SET, KEPT, SYS_ENABLED), SYS_ERR_OK);
        for (u32 lport : {SHUT, KEPT}) {
            EXPECT_FALSE(port_enabled(lport)) << "port " << lport;
            EXPECT_FALSE(binding(lport).active) << "port " << lport;
        }

        // The ports are still bound by name and follow the new range without another bind. It is
        // not active yet at 2 s, but it is at 12 s.
        create_range();
        EXPECT_FALSE(port_enabled(SHUT) || port_enabled(KEPT));
        advance(10s);
        EXPECT_FALSE(port_enabled(SHUT));
        EXPECT_TRUE(port_enabled(KEPT));

        // Leaves no binding or range behind for the next way.
        bind(SHUT, {});
        bind(KEPT, {});
        ask(TOV_SCHED_ENTRY_DEL, tov_sched_ioctl_t{.name = {"day"}});
    }
}

TEST_F(PortEnable, ChipAgreesWithTheConditionsAfterCommandsMonitorAndSchedulerRace)
{
    // The returned function holds a copy of the step, because the parameter is gone by the time
    // the threads run it.
    auto repeat = [](auto step) {
        return [=] {
            for (u32 round = 0; round < 200; round++)
                step(round);
        };
    };

    create_range();
    // With an interval of 0 a fault on port 1 is due for recovery almost at once, so faults and
    // recoveries keep crossing the commands.
    recovery(KEL_PORT_ERRDISABLE_ACL, 0);
    // The last round is 199, which is odd, so both ports end up enabled and port 2 ends up unbound
    // whatever the interleaving. The 200 ticks of 200 ms move the clock 40 s, past both edges of
    // the range.
    os_host::run_in_parallel({
        repeat([](u32 round) { set(TOV_PORT_ADMINENABLE_SET, 1, round % 2); }),
        repeat([](u32 round) { set(TOV_PORT_ADMINENABLE_SET, 2, round % 2); }),
        repeat([](u32) { kel_port_errDisable_set(1, KEL_PORT_ERRDISABLE_ACL); }),
        repeat([](u32 round) { bind(2, round % 2 ? kel_port_sched_t{} : kel_port_sched_t{"day"}); }),
        repeat([](u32) { os_host::tick(200ms); }),
    });

    // Gives the monitor time to recover a fault that was set in the last rounds.
    advance(2s);
    EXPECT_TRUE(port_enabled(1));
    EXPECT_TRUE(port_enabled(2));
}

// Port 2's chip port is down at start; no port's enable is asked for before a test does.
class PortEnableStart : public SwitchOn {
protected:
    void prepare() override { sim_port.enable.at(chip_port(2)) = SYS_DISABLED; }
};

RUN_ON(PortEnableStart, EACH_FAMILY);

// A fault asks for no enable: when it ends, however it ends, a port whose enable nothing has asked for gets the one
// that it had at start, and one that the operator has enabled or disabled goes by that.
TEST_P(PortEnableStart, FaultsEndGivesThePortTheEnableThatItHadBefore)
{
    // DOWN_AT_START must stay 2, the port that prepare() turns off.
    enum : u32 { UP_AT_START = 1, DOWN_AT_START, DISABLED, ENABLED };
    // Static, so that the lambdas in the table can use them without a capture and still convert to
    // function pointers.
    static constexpr u32 PORTS[] = {UP_AT_START, DOWN_AT_START, DISABLED, ENABLED};
    static constexpr auto fault = [](u32 reason) {
        for (u32 lport : PORTS)
            EXPECT_EQ(kel_port_errDisable_set(lport, reason), SYS_ERR_OK);
    };
    const struct {
        const char *how;
        void (*start)();
        void (*end)();
    } faults[] = {
        {"recovered by the monitor", [] { fault(KEL_PORT_ERRDISABLE_BPDU_GUARD); }, [] { advance(6s); }},
        {"recovered by command", [] { fault(KEL_PORT_ERRDISABLE_LOOPBACK); },
         [] {
             for (u32 lport : PORTS)
                 port_set(TOV_PORT_ERRDISABLE_RECOVER, lport, 0);
         }},
        {"seen in a trunk, taken along when it is deleted and recovered by the monitor",
         [] {
             // The fault is set while the ports are members. The empty member list then deletes
             // the trunk, and each port must keep the fault and its earlier enable.
             static_trunk(0, {UP_AT_START, DOWN_AT_START, DISABLED, ENABLED});
             fault(KEL_PORT_ERRDISABLE_BPDU_GUARD);
             static_trunk(0, {});
         },
         [] { advance(6s); }},
    };

    system_ready();
    port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 5);
    ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, KEL_PORT_ERRDISABLE_BPDU_GUARD}});
    // Only these two ports get a request; the other two must fall back on their state at start.
    port_set(TOV_PORT_ADMINENABLE_SET, DISABLED, SYS_DISABLED);
    port_set(TOV_PORT_ADMINENABLE_SET, ENABLED, SYS_ENABLED);
    ASSERT_TRUE(port_enabled(UP_AT_START));
    ASSERT_FALSE(port_enabled(DOWN_AT_START));

    for (const auto &[how, start, end] : faults) {
        SCOPED_TRACE(how);
        start();
        for (u32 lport : PORTS) {
            EXPECT_FALSE(port_enabled(lport)) << "port " << lport;
            EXPECT_NE(port_get(TOV_PORT_ERRDISABLE_GET, lport), KEL_PORT_ERRDISABLE_NONE) << "port " << lport;
        }

        end();
        for (u32 lport : PORTS) {
            EXPECT_EQ(port_enabled(lport), lport == UP_AT_START || lport == ENABLED) << "port " << lport;
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport), KEL_PORT_ERRDISABLE_NONE) << "port " << lport;
        }
    }
    // Two of the three ways end through the monitor with this reason, which gives 2 x 4 = 8 lines.
    // The recovery by command has another reason and does not match.
    EXPECT_EQ(system_log("Attempting to recover from bpduguard err-disable state").size(), 2 * std::size(PORTS));
}

} // namespace
