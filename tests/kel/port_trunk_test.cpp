// Per-port settings of the port driver when ports join and leave trunks.
#include <tov/board.h>
#include <tov/rate.h>

#include <atomic>
#include <regex>
#include <thread>

#include "os/clock.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_portview.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "sim/chip/port.h"
#include "sim/chip/storm.h"
#include "tests/support/board.h"
#include "tests/support/log.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

std::vector<std::pair<u32, u32>> announced;

sys_err_t on_admin_change(u32, void *data)
{
    auto [lport, value] = *static_cast<sys_nt_port_data_t *>(data);

    announced.emplace_back(lport, value);
    return SYS_ERR_OK;
}

class PortTrunk : public SwitchOn {
protected:
    static sys_physic_portmask_t cut_off_from(u32 lport)
    {
        return (sim_board.frontPorts | sys_physic_portmask_t::of(cpu_port())) - sim_port.isolation.at(chip_port(lport));
    }

    static bool receives(u32 lport) { return sim_port.fiberRxEnable.at(chip_port(lport)); }
    static void signal(u32 lport, bool on) { sim_line_set(SIM_LINE_SFP_SIGNAL + lport - COMBO1, on); }

    // Ports 1 to 3 enabled, BPDU guard recovering after the given time, and their enable changes recorded.
    static void bpdu_recovery_ready(u32 seconds)
    {
        system_ready();
        port_set(TOV_PORT_ERRDISABLETIME_SET, 0, seconds);
        ask(TOV_PORT_ERRDISABLERECOVERY_SET,
            tov_port_ioctl_t{.recovery = {SYS_ENABLED, KEL_PORT_ERRDISABLE_BPDU_GUARD}});
        for (u32 lport : {1, 2, 3})
            port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);
        sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, on_admin_change, SYS_NT_PRI_LOW);
    }
};

RUN_ON(PortTrunk, EACH_FAMILY);

TEST_P(PortTrunk, ErrorDisableOfAMemberTakesItsTrunkDownUntilRecovery)
{
    const struct {
        const char *kind;
        void (*form)();
        void (*dissolve)();
    } trunks[] = {
        {"static",
         [] {
             static_trunk(0, {1, 2});
         },
         [] { static_trunk(0, {}); }},
        {"lacp",
         [] {
             lacp_trunk(0, {1, 2});
             lacp_join(0, 1);
             lacp_join(0, 2);
         },
         [] {
             lacp_leave(0, 1);
             lacp_leave(0, 2);
             lacp_trunk(0, {});
         }},
    };

    system_ready();
    port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 2);
    ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, KEL_PORT_ERRDISABLE_BPDU_GUARD}});
    for (u32 lport : {1, 2})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);
    sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, on_admin_change, SYS_NT_PRI_LOW);

    for (auto [kind, form, dissolve] : trunks) {
        SCOPED_TRACE(kind);
        form();
        port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
        system_log();
        announced.clear();

        EXPECT_EQ(kel_port_errDisable_set(2, KEL_PORT_ERRDISABLE_BPDU_GUARD), SYS_ERR_OK);
        EXPECT_FALSE(port_enabled(1) || port_enabled(2));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), KEL_PORT_ERRDISABLE_BPDU_GUARD);
        EXPECT_THAT(announced, ElementsAre(Pair(trunk(0), SYS_DISABLED)));
        EXPECT_THAT(system_log("ERRDISABLE_SET"),
                    ElementsAre(HasSubstr("bpduguard error detected on Port-Channel1, putting Port-Channel1 in")));

        advance(3s);
        EXPECT_TRUE(port_enabled(1) && port_enabled(2));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), KEL_PORT_ERRDISABLE_NONE);
        dissolve();
    }
}

TEST_P(PortTrunk, JoiningPortHandsItsErrorDisableToItsTrunk)
{
    struct fault_t {
        u32 reason;
        u32 left; // seconds
    };
    constexpr fault_t NONE{KEL_PORT_ERRDISABLE_NONE, 0};
    constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD, LOOP = KEL_PORT_ERRDISABLE_LOOPBACK,
                  STORM = KEL_PORT_ERRDISABLE_BCAST_FLOOD, PSECURE = KEL_PORT_ERRDISABLE_PSECURE;
    // Recovery is on for all of these but port security.
    const struct {
        const char *kind;
        bool lacp;
        std::initializer_list<u32> before, after; // 3 is the port that joins
        fault_t trunkFault, joinerFault, expected;
        std::vector<u32> up; // of ports 1 to 5
    } cases[] = {
        {"bpdu guard, static", false, {1, 2}, {1, 2, 3}, NONE, {BPDU, 4}, {BPDU, 4}, {4, 5}},
        {"loop detection, lacp", true, {1, 2}, {1, 2, 3}, NONE, {LOOP, 4}, {LOOP, 4}, {4, 5}},
        {"storm, all members replaced, static", false, {1, 2}, {3, 4}, NONE, {STORM, 4}, {STORM, 4}, {1, 2, 5}},
        {"port security joins a storm, lacp", true, {1, 2}, {1, 2, 3}, {STORM, 2}, {PSECURE, 1}, {PSECURE, 1}, {4, 5}},
        {"shorter fault joins a longer, static", false, {1, 2}, {1, 2, 3}, {BPDU, 6}, {LOOP, 2}, {BPDU, 6}, {4, 5}},
        {"longer fault joins a shorter, lacp", true, {1, 2}, {1, 2, 3}, {BPDU, 2}, {LOOP, 6}, {LOOP, 6}, {4, 5}},
    };
    auto errorDisable = [](u32 lport, fault_t fault) {
        if (fault.reason == KEL_PORT_ERRDISABLE_NONE)
            return;
        EXPECT_EQ(kel_port_errDisable_set(lport, fault.reason), SYS_ERR_OK);
        port_set(TOV_PORT_ERRDISABLECURRTIME_SET, lport, fault.left);
    };

    system_ready();
    for (u32 reason : {BPDU, LOOP, STORM})
        ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, reason}});
    for (u32 lport = 1; lport <= 5; lport++)
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);

    for (auto &[kind, lacp, before, after, trunkFault, joinerFault, expected, up] : cases) {
        SCOPED_TRACE(kind);
        auto form = lacp ? lacp_trunk : static_trunk;
        form(0, before);
        port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
        errorDisable(trunk(0), trunkFault);
        errorDisable(3, joinerFault);

        form(0, after);
        for (u32 lport = 1; lport <= 5; lport++)
            EXPECT_EQ(port_enabled(lport), std::ranges::count(up, lport) == 1) << "port " << lport;
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), expected.reason);
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, trunk(0)), expected.left);
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), expected.reason);

        // The port takes the trunk's fault along when it leaves, as it stands.
        form(0, {});
        EXPECT_FALSE(port_enabled(3));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), expected.reason);
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, 3), expected.left);
        for (u32 lport : {1u, 2u, 3u, 4u, 5u, trunk(0)})
            port_set(TOV_PORT_ERRDISABLE_RECOVER, lport, 0);
    }
}

// How the tests below form and delete a trunk. Each candidate of an LACP trunk joins, as the protocol would.
struct TrunkKind {
    const char *name;
    void (*form)(u32 id, std::initializer_list<u32> members);
    void (*remove)(u32 id); // deletes the trunk outright
};

const TrunkKind TRUNK_KINDS[] = {
    {"static", static_trunk,
     [](u32 id) { EXPECT_EQ(command(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {id}}), SYS_ERR_OK); }},
    {"lacp",
     [](u32 id, std::initializer_list<u32> members) {
         sys_logic_portmask_t joined;
         EXPECT_EQ(kel_trunk_actualMember_get(id, &joined), SYS_ERR_OK);
         for (u32 lport : joined - ports(members))
             lacp_leave(id, lport);
         lacp_trunk(id, members);
         for (u32 lport : members)
             lacp_join(id, lport);
     },
     [](u32 id) {
         sys_logic_portmask_t joined;
         EXPECT_EQ(kel_trunk_actualMember_get(id, &joined), SYS_ERR_OK);
         EXPECT_EQ(command(TOV_TRUNK_LACPGROUP_DEL, tov_trunk_ioctl_t{.group = {id}}), SYS_ERR_OK);
         for (u32 lport : joined)
             lacp_leave(id, lport);
     }},
};

// Port 3 leaves the trunk that took its fault, or is deleted with it. Either the fault was brought along when it
// joined, or it was seen on it while a member.
TEST_P(PortTrunk, PortThatBroughtOrSawAFaultLeavesWithWhatRemainsOfIt)
{
    constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD;
    const std::string port3 = sys_port_lPortStr_ret(3);

    bpdu_recovery_ready(30);

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        for (bool seen : {false, true}) {
            for (bool deleted : {false, true}) {
                SCOPED_TRACE(std::string(kind) + (seen ? ", seen on the member" : ", brought along") +
                             (deleted ? ", trunk deleted" : ", port leaves"));
                form(0, {1, 2});
                port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
                if (seen) {
                    form(0, {1, 2, 3});
                    EXPECT_EQ(kel_port_errDisable_set(3, BPDU), SYS_ERR_OK);
                } else {
                    EXPECT_EQ(kel_port_errDisable_set(3, BPDU), SYS_ERR_OK);
                    form(0, {1, 2, 3});
                }
                port_set(TOV_PORT_ERRDISABLECURRTIME_SET, trunk(0), 8);
                advance(3s);
                ASSERT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, trunk(0)), 5u);
                system_log();
                announced.clear();

                if (deleted)
                    remove(0);
                else
                    form(0, {1, 2});
                EXPECT_FALSE(port_enabled(3));
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), BPDU);
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, 3), 5u);
                // The members that brought none come up as they are, or stay with the trunk's fault.
                for (u32 lport : {1, 2}) {
                    EXPECT_EQ(port_enabled(lport), deleted) << "port " << lport;
                    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport), deleted ? 0 : BPDU) << "port " << lport;
                }
                if (deleted) {
                    EXPECT_THAT(announced,
                                ElementsAre(Pair(1, SYS_ENABLED), Pair(2, SYS_ENABLED), Pair(3, SYS_DISABLED)));
                } else {
                    EXPECT_THAT(announced, ElementsAre(Pair(3, SYS_DISABLED)));
                }
                EXPECT_THAT(system_log("ERRDISABLE_SET"), IsEmpty());

                // It recovers on its own, when the countdown it took along has run out.
                advance(5s);
                EXPECT_FALSE(port_enabled(3));
                advance(1s);
                EXPECT_TRUE(port_enabled(3));
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), KEL_PORT_ERRDISABLE_NONE);
                EXPECT_EQ(system_log("recover from bpduguard err-disable state on " + port3).size(), 1u);

                if (!deleted)
                    remove(0);
            }
        }
    }
}

// A storm on a member's chip port is reported on the member, whose fault is its trunk's: the trunk goes down, and the
// member takes the fault along when it leaves or the trunk is deleted. Also on the lowest member, which stands for the
// trunk, also when the storm is seen as the trunk's chip port is read (the line then names the trunk), and also after
// the writes of a first storm were refused, when the storm goes on.
TEST_P(PortTrunk, StormOnAMemberIsReportedOnItSoThatItTakesTheFaultAlong)
{
    constexpr u32 STORM = KEL_PORT_ERRDISABLE_BCAST_FLOOD;
    const struct {
        const char *what;
        u32 stormy, other;
        bool refused;
        bool readForTrunk; // the lowest member's own reads fail
    } cases[] = {
        {"storm on 5", 5, 4, false, false},
        {"storm on the lowest member", 4, 5, false, false},
        {"storm on the lowest member, read for the trunk", 4, 5, false, true},
        {"storm on 5, writes of the first refused", 5, 4, true, false},
    };

    system_ready();
    port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 30);
    ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, STORM}});
    for (u32 lport : {4, 5})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        for (auto [what, stormy, other, refused, readForTrunk] : cases) {
            for (bool deleted : {false, true}) {
                SCOPED_TRACE(std::string(kind) + ", " + what + (deleted ? ", trunk deleted" : ", port leaves"));
                const std::string name = sys_port_lPortStr_ret(readForTrunk ? trunk(0) : stormy);
                form(0, {4, 5});
                port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
                ask(TOV_RATE_STORMCONTROLACTION_SET,
                    tov_rate_ioctl_t{.action = {trunk(0), KEL_RATE_STORM_ACTION_SHUTDOWN}});
                system_log();

                if (refused) {
                    // Every try at both members, for both requests of the cycle.
                    fail("qon_port_adminEnable_set", {.code = QON_ERR_TIMEOUT, .times = 4000});
                    sim_storm_raise(chip_port(stormy), KEL_RATE_STORM_BCAST);
                    advance(1s);
                    ASSERT_TRUE(port_enabled(4) && port_enabled(5));
                    EXPECT_THAT(system_log("ERRDISABLE_SET"), IsEmpty());
                }
                if (readForTrunk) {
                    // Each port below it makes its three reads first.
                    fail("qon_rate_portStormCtrlExceed_get", {.on_call = 3 * stormy + 1, .times = 3});
                }
                sim_storm_raise(chip_port(stormy), KEL_RATE_STORM_BCAST);
                advance(1s);
                EXPECT_FALSE(port_enabled(4) || port_enabled(5));
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), STORM);
                EXPECT_THAT(system_log("broadcast"),
                            ElementsAre(HasSubstr("A broadcast storm detected on " + name + "."),
                                        HasSubstr("error detected on Port-Channel1, putting Port-Channel1 in")));

                port_set(TOV_PORT_ERRDISABLECURRTIME_SET, trunk(0), 8);
                advance(3s);
                if (deleted)
                    remove(0);
                else
                    form(0, {other});
                EXPECT_FALSE(port_enabled(stormy));
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, stormy), STORM);
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, stormy), 5u);
                EXPECT_EQ(port_enabled(other), deleted);

                advance(6s);
                EXPECT_TRUE(port_enabled(stormy) && port_enabled(other));
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, stormy), KEL_PORT_ERRDISABLE_NONE);
                if (!deleted)
                    remove(0);
            }
        }
    }
}

// However the trunk's fault ends, it ends for the members that brought it or on which it was seen. A fault of the trunk
// afterwards is not theirs.
TEST_P(PortTrunk, MemberTakesNoFaultAlongThatHasEndedInItsTrunk)
{
    constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD, LOOP = KEL_PORT_ERRDISABLE_LOOPBACK;
    const struct {
        const char *how;
        void (*end)();
    } endings[] = {
        {"recovered through the trunk", [] { port_set(TOV_PORT_ERRDISABLE_RECOVER, trunk(0), 0); }},
        {"recovered through a member", [] { port_set(TOV_PORT_ERRDISABLE_RECOVER, 1, 0); }},
        {"the operator enables the trunk", [] { port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED); }},
        {"the monitor recovers the trunk", [] { advance(6s); }},
    };

    bpdu_recovery_ready(5);

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        for (bool seen : {false, true}) {
            for (const auto &[how, end] : endings) {
                SCOPED_TRACE(std::string(kind) + (seen ? ", seen on the member, " : ", brought along, ") + how);
                form(0, {1, 2});
                port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
                if (!seen) {
                    EXPECT_EQ(kel_port_errDisable_set(3, BPDU), SYS_ERR_OK);
                }
                form(0, {1, 2, 3});
                if (seen) {
                    EXPECT_EQ(kel_port_errDisable_set(3, BPDU), SYS_ERR_OK);
                }
                ASSERT_FALSE(port_enabled(3));

                end();
                EXPECT_TRUE(port_enabled(1) && port_enabled(2) && port_enabled(3));
                EXPECT_EQ(kel_port_errDisable_set(trunk(0), LOOP), SYS_ERR_OK);
                announced.clear();

                form(0, {1, 2});
                EXPECT_TRUE(port_enabled(3));
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), KEL_PORT_ERRDISABLE_NONE);
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), LOOP);
                EXPECT_THAT(announced, ElementsAre(Pair(3, SYS_ENABLED)));

                remove(0);
                EXPECT_TRUE(port_enabled(1) && port_enabled(2));
            }
        }
    }
}

// A trunk is down once every configured member is: its fault takes down each member that forwards, also while the
// lowest is down, and the same report, made again after a refused write, finishes the work. The trunk's enable is
// never asked for, so once the fault ends each member goes by its own again.
TEST_P(PortTrunk, FaultOfATrunkTakesDownEveryMemberThatForwards)
{
    constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD;

    system_ready();
    port_set(TOV_PORT_ADMINENABLE_SET, 1, SYS_DISABLED);
    for (u32 lport : {2, 3})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);
    sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, on_admin_change, SYS_NT_PRI_LOW);

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        for (bool refused : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (refused ? ", first write refused" : ""));
            form(0, {1, 2, 3});
            ASSERT_FALSE(port_enabled(1));
            ASSERT_TRUE(port_enabled(2) && port_enabled(3));
            system_log();
            announced.clear();

            if (refused) {
                // Every try at port 2, after port 1 has been written.
                fail("qon_port_adminEnable_set", {.on_call = 2, .code = QON_ERR_TIMEOUT, .times = 1000});
                EXPECT_EQ(kel_port_errDisable_set(2, BPDU), SYS_ERR_TIMEOUT);
                EXPECT_TRUE(port_enabled(2));
                EXPECT_FALSE(port_enabled(3));
                EXPECT_THAT(system_log("ERRDISABLE_SET"), IsEmpty());
                EXPECT_THAT(announced, IsEmpty());
            }
            EXPECT_EQ(kel_port_errDisable_set(2, BPDU), SYS_ERR_OK);
            EXPECT_FALSE(port_enabled(1) || port_enabled(2) || port_enabled(3));
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), BPDU);
            EXPECT_THAT(system_log("ERRDISABLE_SET"),
                        ElementsAre(HasSubstr("bpduguard error detected on Port-Channel1, putting Port-Channel1 in")));
            EXPECT_THAT(announced, ElementsAre(Pair(trunk(0), SYS_DISABLED)));

            // Once all are down, a report only restarts the countdown.
            EXPECT_EQ(kel_port_errDisable_set(3, BPDU), SYS_ERR_OK);
            EXPECT_THAT(system_log("ERRDISABLE_SET"), IsEmpty());

            port_set(TOV_PORT_ERRDISABLE_RECOVER, trunk(0), 0);
            EXPECT_FALSE(port_enabled(1));
            EXPECT_TRUE(port_enabled(2) && port_enabled(3));
            remove(0);
        }
    }
}

// A trunk left without members keeps no fault: the fault has gone with the port that held it, if any, and a trunk made
// again under the id is not held down by it. Nor by a fault reported while it has no members.
TEST_P(PortTrunk, DeletedTrunkKeepsNoFault)
{
    constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD; // without recovery
    const struct {
        const char *how;
        u32 holder;       // the port that takes the fault along, or 0
        void (*before)(); // the trunk is formed in between
        void (*after)();
    } faults[] = {
        {"brought by 5", 5, [] { EXPECT_EQ(kel_port_errDisable_set(5, BPDU), SYS_ERR_OK); }, [] {}},
        {"seen on 5", 5, [] {}, [] { EXPECT_EQ(kel_port_errDisable_set(5, BPDU), SYS_ERR_OK); }},
        {"the trunk's own", 0, [] {}, [] { EXPECT_EQ(kel_port_errDisable_set(trunk(0), BPDU), SYS_ERR_OK); }},
    };
    const struct {
        const char *how;
        bool recovered; // the holder first
        std::initializer_list<u32> members;
    } remade[] = {
        {"made again of both", true, {5, 6}},
        {"made again of the other", false, {6}},
    };

    system_ready();
    port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 30);
    for (u32 lport : {5, 6})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        for (auto [fault, holder, before, after] : faults) {
            for (auto [again, recovered, members] : remade) {
                SCOPED_TRACE(std::string(kind) + ", " + fault + ", " + again);
                before();
                form(0, {5, 6});
                after();
                ASSERT_FALSE(port_enabled(5) || port_enabled(6));

                remove(0);
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), KEL_PORT_ERRDISABLE_NONE);
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, trunk(0)), 0u);
                EXPECT_TRUE(port_enabled(6));
                EXPECT_EQ(port_enabled(5), holder == 0);
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 5), holder ? BPDU : KEL_PORT_ERRDISABLE_NONE);
                EXPECT_EQ(kel_port_errDisable_set(trunk(0), BPDU), SYS_ERR_TRUNK_EMPTY);

                if (recovered)
                    port_set(TOV_PORT_ERRDISABLE_RECOVER, 5, 0);
                form(0, members);
                for (u32 lport : members)
                    EXPECT_TRUE(port_enabled(lport)) << "port " << lport;
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), KEL_PORT_ERRDISABLE_NONE);
                remove(0);
                port_set(TOV_PORT_ERRDISABLE_RECOVER, 5, 0);
            }
        }
    }
}

// The operator's enable of a member ends no fault of its trunk, but the member takes none along when it leaves.
TEST_P(PortTrunk, MemberThatTheOperatorEnabledTakesNoFaultAlong)
{
    system_ready();
    for (u32 lport : {1, 2, 3})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        SCOPED_TRACE(kind);
        form(0, {1, 2, 3});
        port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
        EXPECT_EQ(kel_port_errDisable_set(3, KEL_PORT_ERRDISABLE_BPDU_GUARD), SYS_ERR_OK);

        port_set(TOV_PORT_ADMINENABLE_SET, 3, SYS_ENABLED);
        EXPECT_FALSE(port_enabled(3));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), KEL_PORT_ERRDISABLE_BPDU_GUARD);

        form(0, {1, 2});
        EXPECT_TRUE(port_enabled(3));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), KEL_PORT_ERRDISABLE_NONE);
        EXPECT_FALSE(port_enabled(1) || port_enabled(2));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), KEL_PORT_ERRDISABLE_BPDU_GUARD);

        port_set(TOV_PORT_ERRDISABLE_RECOVER, trunk(0), 0);
        remove(0);
    }
}

// Each port that brought a fault takes the trunk's along, which holds at least as long as its own: a leave ends no
// fault sooner than the trunk would have ended it.
TEST_P(PortTrunk, EveryPortThatBroughtAFaultTakesTheTrunksAlong)
{
    constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD, LOOP = KEL_PORT_ERRDISABLE_LOOPBACK;

    system_ready();
    for (u32 reason : {BPDU, LOOP})
        ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, reason}});
    for (u32 lport = 1; lport <= 5; lport++)
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        SCOPED_TRACE(kind);
        form(0, {1, 2});
        port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
        for (auto [lport, reason, seconds] : {std::tuple{3u, LOOP, 4u}, {4u, BPDU, 8u}}) {
            EXPECT_EQ(kel_port_errDisable_set(lport, reason), SYS_ERR_OK);
            port_set(TOV_PORT_ERRDISABLECURRTIME_SET, lport, seconds);
        }
        form(0, {1, 2, 3, 4, 5});
        advance(2s);

        form(0, {1, 2, 4});
        for (u32 lport : {3u, 4u, trunk(0)}) {
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport), BPDU) << "port " << lport;
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, lport), 6u) << "port " << lport;
        }
        EXPECT_TRUE(port_enabled(5)) << "brought none";

        advance(2s);
        remove(0);
        for (u32 lport : {3, 4}) {
            EXPECT_FALSE(port_enabled(lport)) << "port " << lport;
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, lport), 4u) << "port " << lport;
        }
        EXPECT_TRUE(port_enabled(1) && port_enabled(2));

        advance(5s);
        for (u32 lport : {3, 4}) {
            EXPECT_TRUE(port_enabled(lport)) << "port " << lport;
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport), KEL_PORT_ERRDISABLE_NONE) << "port " << lport;
        }
    }
}

// A fault reported on a port while the port joins or leaves a trunk, or its trunk is deleted, is the port's once the
// change is over: its own, or that of the trunk that it is a member of and takes along. The change is held in its chip
// write, before the trunk's tables change, from before the report begins until the report waits for it.
TEST_P(PortTrunk, FaultReportedWhileItsPortComesAndGoesLandsOnThePortThatHasIt)
{
    static constexpr u32 PSECURE = KEL_PORT_ERRDISABLE_PSECURE; // without recovery
    static constexpr const char *CHIP_WRITE = "qon_trunk_port_set";
    const struct {
        const char *change;
        std::initializer_list<u32> before;
        void (*make)();
    } changes[] = {
        {"3 joins",
         {1, 2},
         [] {
             static_trunk(0, {1, 2, 3});
         }},
        {"3 leaves",
         {1, 2, 3},
         [] {
             static_trunk(0, {1, 2});
         }},
        {"the trunk is deleted", {1, 2, 3}, [] { ask(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {0}}); }},
    };
    auto wait_until = [](bool (*done)()) {
        while (!done())
            std::this_thread::yield();
    };

    system_ready();
    for (u32 lport : {1, 2, 3})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);

    for (auto &[change, before, make] : changes) {
        SCOPED_TRACE(change);
        static_trunk(0, before);
        port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);

        sim_call_hold(CHIP_WRITE, 1);
        os_host::run_in_parallel({
            make,
            [=] {
                wait_until([] { return sim_call_held_ret(CHIP_WRITE); });
                EXPECT_EQ(kel_port_errDisable_set(3, PSECURE), SYS_ERR_OK);
            },
            [=] {
                // Once the change is held, only the report takes the lock that the change holds.
                wait_until([] { return sim_call_held_ret(CHIP_WRITE); });
                wait_until([] { return sim_lock_takers_ret("g_vlan_lock") > 0; });
                sim_call_release(CHIP_WRITE);
            },
        });
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), PSECURE);
        EXPECT_FALSE(port_enabled(3));

        port_set(TOV_PORT_ERRDISABLE_RECOVER, 3, 0);
        static_trunk(0, {});
        EXPECT_TRUE(port_enabled(1) && port_enabled(2) && port_enabled(3));
    }
}

TEST_P(PortTrunk, FaultRecoveryAndCountdownOfAMemberAreItsTrunks)
{
    system_ready();
    port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 30);
    for (u32 lport : {1, 2})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);
    sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, on_admin_change, SYS_NT_PRI_LOW);

    for (bool lacp : {false, true}) {
        SCOPED_TRACE(lacp ? "lacp" : "static");
        auto form = lacp ? lacp_trunk : static_trunk;
        form(0, {1, 2});
        port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
        EXPECT_EQ(kel_port_errDisable_set(2, KEL_PORT_ERRDISABLE_SELF_LOOP), SYS_ERR_OK);
        for (u32 lport : {1, 2})
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport), KEL_PORT_ERRDISABLE_SELF_LOOP) << "port " << lport;

        // The operator enables a member, not its trunk.
        port_set(TOV_PORT_ADMINENABLE_SET, 2, SYS_ENABLED);
        EXPECT_FALSE(port_enabled(1) || port_enabled(2));
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 2), KEL_PORT_ERRDISABLE_SELF_LOOP);

        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, 1), 30u);
        port_set(TOV_PORT_ERRDISABLECURRTIME_SET, 1, 7);
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, trunk(0)), 7u);
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, 2), 7u);

        announced.clear();
        port_set(TOV_PORT_ERRDISABLE_RECOVER, 2, 0);
        EXPECT_TRUE(port_enabled(1) && port_enabled(2));
        for (u32 lport : {1u, 2u, trunk(0)})
            EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport), KEL_PORT_ERRDISABLE_NONE) << "port " << lport;
        EXPECT_EQ(port_get(TOV_PORT_ERRDISABLECURRTIME_GET, trunk(0)), 0u);
        EXPECT_THAT(announced, ElementsAre(Pair(trunk(0), SYS_ENABLED)));
        form(0, {});
    }
}

TEST_P(PortTrunk, EnableOfEveryLeavingPortIsWrittenPastOneThatFails)
{
    for (u32 lport : {1, 2, 3})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);
    static_trunk(0, {1, 2, 3});
    port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_DISABLED);
    ASSERT_FALSE(port_enabled(2) || port_enabled(3));

    // Every try at the first leaving port.
    fail("qon_port_adminEnable_set", {.times = 1000});
    static_trunk(0, {1});
    EXPECT_FALSE(port_enabled(2));
    EXPECT_TRUE(port_enabled(3));
    EXPECT_FALSE(port_enabled(1));
}

TEST_P(PortTrunk, IsolationOfEveryPortIsWrittenPastOneThatFails)
{
    static_trunk(0, {5});
    for (u32 lport : {1u, trunk(0)})
        port_set(TOV_PORT_PROTECTED_SET, lport, SYS_ENABLED);
    ASSERT_EQ(cut_off_from(1), chip_ports({5}));

    fail("qon_port_isolation_set", {.code = QON_ERR_TIMEOUT});
    static_trunk(0, {5, 6});
    EXPECT_EQ(cut_off_from(1), chip_ports({5, 6}));
    EXPECT_EQ(cut_off_from(6), chip_ports({1}));
}

TEST_P(PortTrunk, EnableFollowsPortsIntoAndOutOfTrunks)
{
    const struct {
        const char *step;
        void (*change)();
        std::vector<u32> up; // of ports 1 to 6
    } steps[] = {
        {"3 joins the disabled trunk",
         [] {
             static_trunk(0, {1, 2, 3});
         },
         {4, 5}},
        {"2 leaves it",
         [] {
             static_trunk(0, {1, 3});
         },
         {2, 4, 5}},
        {"the trunk is enabled and a member error-disabled",
         [] {
             port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
             EXPECT_EQ(kel_port_errDisable_set(3, KEL_PORT_ERRDISABLE_LOOPBACK), SYS_ERR_OK);
         },
         {2, 4, 5}},
        {"3 leaves the error-disabled trunk, and takes its fault along", [] { static_trunk(0, {1}); }, {2, 4, 5}},
        {"4 joins it",
         [] {
             static_trunk(0, {1, 4});
         },
         {2, 5}},
        {"the trunk and 3 recover", [] { advance(3s); }, {1, 2, 3, 4, 5}},
        {"the trunk goes while disabled",
         [] {
             port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_DISABLED);
             ask(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {0}});
         },
         {1, 2, 3, 4, 5}},
        {"ports join a trunk whose enable was never set",
         [] {
             lacp_trunk(1, {5, 6});
         },
         {1, 2, 3, 4, 5}},
    };

    system_ready();
    port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 2);
    ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, KEL_PORT_ERRDISABLE_LOOPBACK}});
    for (u32 lport : {1, 2, 3, 4, 5})
        port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);
    port_set(TOV_PORT_ADMINENABLE_SET, 6, SYS_DISABLED);
    static_trunk(0, {1, 2});
    port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_DISABLED);

    for (auto &[step, change, up] : steps) {
        SCOPED_TRACE(step);
        change();
        for (u32 lport = 1; lport <= 6; lport++)
            EXPECT_EQ(port_enabled(lport), std::ranges::count(up, lport) == 1) << "port " << lport;
    }
}

// Port 2's chip port is down at start; no port's enable is asked for before a test does.
class PortTrunkStart : public PortTrunk {
protected:
    static constexpr u32 DOWN_AT_START = 2;

    void prepare() override { sim_port.enable.at(chip_port(DOWN_AT_START)) = SYS_DISABLED; }

    // 1 and 2 never enabled, 3 disabled and 4 to 6 enabled; BPDU guard recovering after 5 s, and the enable changes
    // recorded.
    static void own_enables_ready()
    {
        system_ready();
        port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 5);
        ask(TOV_PORT_ERRDISABLERECOVERY_SET,
            tov_port_ioctl_t{.recovery = {SYS_ENABLED, KEL_PORT_ERRDISABLE_BPDU_GUARD}});
        port_set(TOV_PORT_ADMINENABLE_SET, 3, SYS_DISABLED);
        for (u32 lport : {4, 5, 6})
            port_set(TOV_PORT_ADMINENABLE_SET, lport, SYS_ENABLED);
        sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, on_admin_change, SYS_NT_PRI_LOW);
    }
};

RUN_ON(PortTrunkStart, EACH_FAMILY);

// A port whose enable was never asked for has what its chip port had at start. A trunk that it visits writes it, and
// when it leaves it gets that back.
TEST_P(PortTrunkStart, PortsNeverEnabledGetTheirStartStateBackWhenTheyLeave)
{
    constexpr u32 KEEPER = 7; // stays in the trunk, so that the trunk has a chip port to be error-disabled on
    const struct {
        const char *kind;
        void (*form)();
        void (*join)(); // ports 1 to 3
        void (*leave)();
        void (*dissolve)();
    } kinds[] = {
        {"static", [] { static_trunk(0, {KEEPER}); },
         [] {
             static_trunk(0, {1, 2, 3, KEEPER});
         },
         [] { static_trunk(0, {KEEPER}); }, [] { static_trunk(0, {}); }},
        {"lacp",
         [] {
             lacp_trunk(0, {KEEPER});
             lacp_join(0, KEEPER);
         },
         [] {
             lacp_trunk(0, {1, 2, 3, KEEPER});
             for (u32 lport : {1, 2, 3})
                 lacp_join(0, lport);
         },
         [] {
             for (u32 lport : {1, 2, 3})
                 lacp_leave(0, lport);
             lacp_trunk(0, {KEEPER});
         },
         [] {
             lacp_leave(0, KEEPER);
             lacp_trunk(0, {});
         }},
        {"all members replaced", [] { static_trunk(0, {KEEPER}); },
         [] {
             static_trunk(0, {1, 2, 3});
         },
         [] { static_trunk(0, {KEEPER}); }, [] { static_trunk(0, {}); }},
    };
    const struct {
        const char *state;
        void (*apply)();
        bool membersUp;
    } states[] = {
        {"disabled", [] { port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_DISABLED); }, false},
        {"error-disabled",
         [] {
             port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED);
             EXPECT_EQ(kel_port_errDisable_set(trunk(0), KEL_PORT_ERRDISABLE_BPDU_GUARD), SYS_ERR_OK);
         },
         false},
        {"enabled", [] { port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_ENABLED); }, true},
    };

    system_ready();
    port_set(TOV_PORT_ADMINENABLE_SET, KEEPER, SYS_ENABLED);
    port_set(TOV_PORT_ADMINENABLE_SET, 3, SYS_DISABLED);
    ASSERT_TRUE(port_enabled(1));
    ASSERT_FALSE(port_enabled(DOWN_AT_START));

    for (const auto &[kind, form, join, leave, dissolve] : kinds) {
        for (const auto &[state, apply, membersUp] : states) {
            SCOPED_TRACE(std::string(kind) + ", " + state);
            form();
            apply();
            join();
            for (u32 lport : {1, 2, 3})
                EXPECT_EQ(port_enabled(lport), membersUp) << "port " << lport << " in the trunk";

            leave();
            EXPECT_TRUE(port_enabled(1));
            EXPECT_FALSE(port_enabled(DOWN_AT_START));
            EXPECT_FALSE(port_enabled(3)) << "disabled itself";

            port_set(TOV_PORT_ERRDISABLE_RECOVER, trunk(0), 0);
            dissolve();
        }
    }
}

// A trunk whose enable was never asked for leaves its members their own enables. Its fault takes them all down, also a
// port that joins meanwhile, and when the fault ends, however it ends, each goes by its own conditions again: 1 and 2
// their state at start, 3 to 6 what the operator gave them. A fault asks for no enable of the trunk.
TEST_P(PortTrunkStart, MembersOfATrunkNeverEnabledGoByTheirOwnWhenItsFaultEnds)
{
    constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD;
    const struct {
        const char *how;
        void (*end)();
    } endings[] = {
        {"the monitor recovers the trunk", [] { advance(6s); }},
        {"recovered through the trunk", [] { port_set(TOV_PORT_ERRDISABLE_RECOVER, trunk(0), 0); }},
        {"recovered through a member", [] { port_set(TOV_PORT_ERRDISABLE_RECOVER, 1, 0); }},
        {"recovered again after a refused write",
         [] {
             // Every try at port 4, after 1 to 3 have been written.
             fail("qon_port_adminEnable_set", {.on_call = 4, .code = QON_ERR_TIMEOUT, .times = 1000});
             EXPECT_EQ(command(TOV_PORT_ERRDISABLE_RECOVER, tov_port_ioctl_t{.port = {trunk(0)}}), SYS_ERR_TIMEOUT);
             EXPECT_FALSE(port_enabled(4));
             port_set(TOV_PORT_ERRDISABLE_RECOVER, trunk(0), 0);
         }},
    };

    own_enables_ready();

    for (const auto &[kind, form, remove] : TRUNK_KINDS) {
        for (bool brought : {false, true}) {
            for (const auto &[how, end] : endings) {
                SCOPED_TRACE(std::string(kind) + (brought ? ", brought by 5, " : ", seen on 4, ") + how);
                if (brought) {
                    EXPECT_EQ(kel_port_errDisable_set(5, BPDU), SYS_ERR_OK);
                    form(0, {1, 2, 3, 4, 5});
                } else {
                    form(0, {1, 2, 3, 4});
                    EXPECT_EQ(kel_port_errDisable_set(4, BPDU), SYS_ERR_OK);
                }
                for (u32 lport : {1, 2, 3, 4})
                    EXPECT_FALSE(port_enabled(lport)) << "port " << lport;
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), BPDU);

                form(0, {1, 2, 3, 4, 5, 6});
                EXPECT_FALSE(port_enabled(5) || port_enabled(6));
                announced.clear();

                end();
                for (u32 lport = 1; lport <= 6; lport++)
                    EXPECT_EQ(port_enabled(lport), lport != DOWN_AT_START && lport != 3) << "port " << lport;
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), KEL_PORT_ERRDISABLE_NONE);
                EXPECT_THAT(announced, ElementsAre(Pair(trunk(0), SYS_ENABLED)));

                remove(0);
                for (u32 lport = 1; lport <= 6; lport++)
                    EXPECT_EQ(port_enabled(lport), lport != DOWN_AT_START && lport != 3) << "port " << lport;
            }
        }
    }
}

// A trunk whose enable is never asked for, blocking in one instance, through the life of its faults: each member is
// enabled and blocking as the trunk is while it is in, and as it is itself once it has left, what it says of its fault
// agrees, and each change is announced and logged once. Also after a member's refused write, which the next report of
// the fault finishes.
TEST_P(PortTrunkStart, FaultsOfATrunkNeverEnabledFollowItsMembersBesideItsSpanningTreeState)
{
    static constexpr u32 BPDU = KEL_PORT_ERRDISABLE_BPDU_GUARD,
                         LOOP = KEL_PORT_ERRDISABLE_LOOPBACK; // only BPDU recovers
    static constexpr u32 T = LOGIC_PORTS, MSTI = 5, OFF = SYS_DISABLED, ON = SYS_ENABLED;
    using Pairs = std::vector<std::pair<u32, u32>>;
    struct Step {
        const char *what;
        void (*change)(const TrunkKind &, u32 id);
        std::vector<u32> up, blocking;  // of ports 1 to 6; the others learn, by their own wish
        Pairs faults;                   // port and reason told, where not none
        Pairs events;                   // T is the trunk
        std::vector<std::string> lines; // of the error-disable lines, in order
    };
    const Step steps[] = {
        {"formed of 1 to 3",
         [](auto &kind, u32 id) {
             kind.form(id, {1, 2, 3});
         },
         {1, 4, 5, 6},
         {1, 2, 3},
         {},
         {},
         {}},
        {"BPDU guard trips on 2",
         [](auto &, u32) { EXPECT_EQ(kel_port_errDisable_set(2, BPDU), SYS_ERR_OK); },
         {4, 5, 6},
         {1, 2, 3},
         {{1, BPDU}, {2, BPDU}, {3, BPDU}},
         {{T, OFF}},
         {"bpduguard error detected on TRUNK, putting TRUNK"}},
        {"the members are replaced by 2, 4 and 5 in one command",
         [](auto &kind, u32 id) {
             kind.form(id, {2, 4, 5});
         },
         {1, 6},
         {2, 4, 5},
         {{2, BPDU}, {4, BPDU}, {5, BPDU}},
         {{1, ON}, {3, OFF}, {T, OFF}},
         {}},
        {"2 leaves with the fault",
         [](auto &kind, u32 id) {
             kind.form(id, {4, 5});
         },
         {1, 6},
         {4, 5},
         {{2, BPDU}, {4, BPDU}, {5, BPDU}},
         {{2, OFF}},
         {}},
        {"6 joins with a longer fault",
         [](auto &kind, u32 id) {
             EXPECT_EQ(kel_port_errDisable_set(6, LOOP), SYS_ERR_OK);
             kind.form(id, {4, 5, 6});
         },
         {1},
         {4, 5, 6},
         {{2, BPDU}, {4, LOOP}, {5, LOOP}, {6, LOOP}},
         {{6, OFF}, {T, OFF}},
         {"loopback-detection error detected on GigabitEthernet7, putting GigabitEthernet7"}},
        {"the monitor recovers 2, whose own enable is off",
         [](auto &, u32) { advance(6s); },
         {1},
         {4, 5, 6},
         {{4, LOOP}, {5, LOOP}, {6, LOOP}},
         {{2, OFF}},
         {"recover from bpduguard err-disable state on GigabitEthernet3"}},
        {"the trunk is deleted",
         [](auto &kind, u32 id) { kind.remove(id); },
         {1, 4, 5},
         {},
         {{6, LOOP}},
         {{4, ON}, {5, ON}, {6, OFF}},
         {}},
        {"it is made again of 1 and 4",
         [](auto &kind, u32 id) {
             kind.form(id, {1, 4});
         },
         {1, 4, 5},
         {1, 4},
         {{6, LOOP}},
         {},
         {}},
        {"BPDU guard trips on 4, and 5 joins while the chip refuses its enable",
         [](auto &kind, u32 id) {
             EXPECT_EQ(kel_port_errDisable_set(4, BPDU), SYS_ERR_OK);
             // Every try at 5, after 1 and 4.
             fail("qon_port_adminEnable_set", {.on_call = 3, .code = QON_ERR_TIMEOUT, .times = 1000});
             kind.form(id, {1, 4, 5});
         },
         {5},
         {1, 4, 5},
         {{1, BPDU}, {4, BPDU}, {5, BPDU}, {6, LOOP}},
         {{T, OFF}},
         {"bpduguard error detected on TRUNK, putting TRUNK"}},
        {"the next report finishes it",
         [](auto &, u32) { EXPECT_EQ(kel_port_errDisable_set(4, BPDU), SYS_ERR_OK); },
         {},
         {1, 4, 5},
         {{1, BPDU}, {4, BPDU}, {5, BPDU}, {6, LOOP}},
         {{T, OFF}},
         {"bpduguard error detected on TRUNK, putting TRUNK"}},
        {"recovered through a member",
         [](auto &, u32) { port_set(TOV_PORT_ERRDISABLE_RECOVER, 5, 0); },
         {1, 4, 5},
         {1, 4, 5},
         {{6, LOOP}},
         {{T, ON}},
         {}},
        {"BPDU guard trips on 1, and the operator enables the trunk",
         [](auto &, u32 id) {
             EXPECT_EQ(kel_port_errDisable_set(1, BPDU), SYS_ERR_OK);
             port_set(TOV_PORT_ADMINENABLE_SET, trunk(id), SYS_ENABLED);
         },
         {1, 4, 5},
         {1, 4, 5},
         {{6, LOOP}},
         {{T, OFF}, {T, ON}, {T, ON}},
         {"bpduguard error detected on TRUNK, putting TRUNK"}},
        {"2, down at start, joins the enabled trunk",
         [](auto &kind, u32 id) {
             kind.form(id, {1, 2, 4, 5});
         },
         {1, 2, 4, 5},
         {1, 2, 4, 5},
         {{6, LOOP}},
         {{T, ON}},
         {}},
        {"the trunk is deleted",
         [](auto &kind, u32 id) { kind.remove(id); },
         {1, 4, 5},
         {},
         {{6, LOOP}},
         {{1, ON}, {2, OFF}, {4, ON}, {5, ON}},
         {}},
    };

    own_enables_ready();
    for (u32 lport = 1; lport <= 6; lport++)
        EXPECT_EQ(kel_port_state_set(KEL_PORT_PROTO_STP, lport, KEL_PORT_STATE_LEARNING, MSTI), SYS_ERR_OK);

    // Each kind has a trunk of its own, as the operator enables it.
    for (u32 id = 0; id < std::size(TRUNK_KINDS); id++) {
        const TrunkKind &kind = TRUNK_KINDS[id];
        const std::string name = sys_port_lPortStr_ret(trunk(id));
        EXPECT_EQ(kel_port_state_set(KEL_PORT_PROTO_STP, trunk(id), KEL_PORT_STATE_BLOCKING, MSTI), SYS_ERR_OK);
        system_log();
        announced.clear();
        for (const auto &[what, change, up, blocking, faults, events, lines] : steps) {
            SCOPED_TRACE(std::string(kind.name) + ", " + what);
            change(kind, id);
            for (u32 lport = 1; lport <= 6; lport++) {
                const auto fault = std::ranges::find(faults, lport, &std::pair<u32, u32>::first);
                EXPECT_EQ(port_enabled(lport), std::ranges::count(up, lport) == 1) << "port " << lport;
                EXPECT_EQ(port_stp_state(lport, MSTI),
                          std::ranges::count(blocking, lport) ? KEL_PORT_STATE_BLOCKING : KEL_PORT_STATE_LEARNING)
                    << "port " << lport;
                EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, lport),
                          fault == faults.end() ? KEL_PORT_ERRDISABLE_NONE : fault->second)
                    << "port " << lport;
            }
            Pairs expected = events;
            for (auto &[lport, value] : expected)
                lport = lport == T ? trunk(id) : lport;
            EXPECT_EQ(announced, expected);
            announced.clear();
            const auto logged = system_log("err-disable state");
            ASSERT_EQ(logged.size(), lines.size()) << testing::PrintToString(logged);
            for (size_t i = 0; i < lines.size(); i++)
                EXPECT_THAT(logged[i], HasSubstr(std::regex_replace(lines[i], std::regex("TRUNK"), name)));
        }
        port_set(TOV_PORT_ERRDISABLE_RECOVER, 6, 0);
    }
}

TEST_P(PortTrunkStart, StartStateOfEveryLeavingPortIsWrittenPastOneThatFails)
{
    static_trunk(0, {1, 4, 5});
    port_set(TOV_PORT_ADMINENABLE_SET, trunk(0), SYS_DISABLED);
    ASSERT_FALSE(port_enabled(1) || port_enabled(4));
    sys_notifier_observer_register("test", SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, on_admin_change, SYS_NT_PRI_LOW);
    announced.clear();

    // Every try at the first leaving port.
    fail("qon_port_adminEnable_set", {.times = 1000});
    static_trunk(0, {5});
    EXPECT_FALSE(port_enabled(1));
    EXPECT_TRUE(port_enabled(4));
    EXPECT_FALSE(port_enabled(5));
    EXPECT_THAT(announced, ElementsAre(Pair(4u, SYS_ENABLED)));
}

// Ports 2 and 10 are down at start; no port's enable is asked for before a test does.
class PortTrunkOwn : public PortTrunkStart {
protected:
    void prepare() override
    {
        PortTrunkStart::prepare();
        sim_port.enable.at(chip_port(DOWN_AT_START + 8)) = SYS_DISABLED;
    }
};

RUN_ON(PortTrunkOwn, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

// A trunk whose enable is never asked for leaves each member to its own conditions: while the trunk has no fault, a
// change of them reaches the member's chip port, also one that the chip refused once it is asked again. Once the trunk
// is given an enable its members go by it, and a member that leaves goes by what it was given meanwhile.
TEST_P(PortTrunkOwn, MembersOfATrunkNeverEnabledFollowTheirOwnConditions)
{
    // The part that each member plays, counted from the trunk's first port. UP and DOWN are never enabled; BOUND is
    // bound to the range while a member, LATE joins bound to it while it has not started.
    enum : u32 { UP, DOWN, DISABLED, ENABLED, BOUND, LATE, MEMBERS };
    const struct {
        const char *what;
        void (*change)(const TrunkKind &, u32 id, u32 first);
        std::vector<u32> up;
    } steps[] = {
        {"formed",
         [](auto &kind, u32 id, u32 first) {
             kind.form(id, {first, first + 1, first + 2, first + 3, first + 4});
         },
         {UP, ENABLED, BOUND}},
        {"LATE joins outside its range",
         [](auto &kind, u32 id, u32 first) {
             kind.form(id, {first, first + 1, first + 2, first + 3, first + 4, first + LATE});
         },
         {UP, ENABLED, BOUND}},
        {"UP is disabled",
         [](auto &, u32, u32 first) { port_set(TOV_PORT_ADMINENABLE_SET, first + UP, SYS_DISABLED); },
         {ENABLED, BOUND}},
        {"ENABLED is disabled and DISABLED enabled",
         [](auto &, u32, u32 first) {
             port_set(TOV_PORT_ADMINENABLE_SET, first + ENABLED, SYS_DISABLED);
             port_set(TOV_PORT_ADMINENABLE_SET, first + DISABLED, SYS_ENABLED);
         },
         {DISABLED, BOUND}},
        {"BOUND is bound to the range before it starts",
         [](auto &, u32, u32 first) {
             ask(TOV_PORT_SCHED_SET, tov_port_ioctl_t{.sched = {first + BOUND, {"day"}}});
         },
         {DISABLED}},
        {"the chip refuses UP's enable",
         [](auto &, u32, u32 first) {
             fail("qon_port_adminEnable_set", {.code = QON_ERR_TIMEOUT, .times = 1000});
             EXPECT_EQ(command(TOV_PORT_ADMINENABLE_SET, tov_port_ioctl_t{.port = {first + UP, SYS_ENABLED}}),
                       SYS_ERR_TIMEOUT);
         },
         {DISABLED}},
        {"UP is enabled again",
         [](auto &, u32, u32 first) { port_set(TOV_PORT_ADMINENABLE_SET, first + UP, SYS_ENABLED); },
         {UP, DISABLED}},
        {"the range starts", [](auto &, u32, u32) { advance(35s); }, {UP, DISABLED, BOUND, LATE}},
        {"a fault is seen on UP, and DISABLED is disabled meanwhile",
         [](auto &, u32, u32 first) {
             EXPECT_EQ(kel_port_errDisable_set(first + UP, KEL_PORT_ERRDISABLE_BPDU_GUARD), SYS_ERR_OK);
             port_set(TOV_PORT_ADMINENABLE_SET, first + DISABLED, SYS_DISABLED);
         },
         {}},
        {"the fault ends",
         [](auto &, u32 id, u32) { port_set(TOV_PORT_ERRDISABLE_RECOVER, trunk(id), 0); },
         {UP, BOUND, LATE}},
        {"the range ends", [](auto &, u32, u32) { advance(10s); }, {UP}},
        {"the trunk is enabled, and DISABLED too",
         [](auto &, u32 id, u32 first) {
             port_set(TOV_PORT_ADMINENABLE_SET, trunk(id), SYS_ENABLED);
             port_set(TOV_PORT_ADMINENABLE_SET, first + DISABLED, SYS_ENABLED);
             port_set(TOV_PORT_ADMINENABLE_SET, first + UP, SYS_DISABLED);
         },
         {UP, DOWN, DISABLED, ENABLED, BOUND, LATE}},
        {"the trunk is deleted", [](auto &kind, u32 id, u32) { kind.remove(id); }, {DISABLED}},
    };

    system_ready();
    ask(TOV_SCHED_ENTRY_CREATE, tov_sched_ioctl_t{.name = {"day"}});
    // Each kind has a trunk and ports of its own.
    for (u32 id = 0; id < std::size(TRUNK_KINDS); id++) {
        const TrunkKind &kind = TRUNK_KINDS[id];
        const u32 first = 1 + 8 * id, now = os_time_of_day(nullptr);

        ASSERT_FALSE(port_enabled(first + DOWN));
        // From 30 s to 40 s from now.
        ask(TOV_SCHED_ENTRY_SET, tov_sched_ioctl_t{.entry = {.name = {"day"}, .start = now + 30, .end = now + 40}});
        port_set(TOV_PORT_ADMINENABLE_SET, first + DISABLED, SYS_DISABLED);
        for (u32 part : {ENABLED, BOUND, LATE})
            port_set(TOV_PORT_ADMINENABLE_SET, first + part, SYS_ENABLED);
        ask(TOV_PORT_SCHED_SET, tov_port_ioctl_t{.sched = {first + LATE, {"day"}}});

        for (const auto &[what, change, up] : steps) {
            SCOPED_TRACE(std::string(kind.name) + ", " + what);
            change(kind, id, first);
            for (u32 part = 0; part < MEMBERS; part++)
                EXPECT_EQ(port_enabled(first + part), std::ranges::count(up, part) == 1) << "port " << first + part;
        }
    }
}

TEST_P(PortTrunk, IsolationFollowsPortsIntoAndOutOfProtectedTrunks)
{
    const struct {
        const char *step;
        void (*change)();
        std::vector<std::pair<u32, sys_physic_portmask_t>> cutOff;
    } steps[] = {
        {"6 joins the protected trunk",
         [] {
             static_trunk(0, {5, 6});
         },
         {{1, chip_ports({3, 5, 6})}, {6, chip_ports({1, 3})}, {3, chip_ports({1, 5, 6})}}},
        {"protected 3 joins an unprotected trunk",
         [] {
             lacp_trunk(1, {3, 4});
         },
         {{1, chip_ports({5, 6})}, {3, chip_ports({})}, {4, chip_ports({})}}},
        {"3 leaves it", [] { lacp_trunk(1, {4}); }, {{1, chip_ports({3, 5, 6})}, {3, chip_ports({1, 5, 6})}}},
        {"6 leaves the protected trunk", [] { static_trunk(0, {5}); }, {{1, chip_ports({3, 5})}, {6, chip_ports({})}}},
        {"the protected trunk goes",
         [] { ask(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {0}}); },
         {{1, chip_ports({3})}, {5, chip_ports({})}}},
    };

    static_trunk(0, {5});
    for (u32 lport : {1u, 3u, trunk(0)})
        port_set(TOV_PORT_PROTECTED_SET, lport, SYS_ENABLED);
    ASSERT_EQ(cut_off_from(1), chip_ports({3, 5}));

    for (auto &[step, change, cutOff] : steps) {
        SCOPED_TRACE(step);
        change();
        for (auto [lport, expected] : cutOff)
            EXPECT_EQ(cut_off_from(lport), expected) << "port " << lport;
    }
}

TEST_P(PortTrunk, ReceiverOfAMemberFollowsItsOwnSignal)
{
    signal(TE1, true);
    advance(1s);
    ASSERT_TRUE(receives(TE1));
    static_trunk(0, {TE1, TE2});

    for (bool on : {false, true}) {
        signal(TE1, on);
        advance(1s);
        EXPECT_EQ(receives(TE1), on);
        EXPECT_TRUE(receives(TE2));
    }

    EXPECT_EQ(kel_port_fiberRxEnable_set(TE2, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_FALSE(receives(TE2));
    EXPECT_TRUE(receives(TE1));
}

TEST_P(PortTrunk, MembersKeepTheFlowControlOfTheirTrunkAcrossAMediaChange)
{
    for (u32 lport : {TE1, TE2})
        port_set(TOV_PORT_FLOWCTRL_SET, lport, lport == TE1);
    static_trunk(0, {TE1, TE2});
    port_set(TOV_PORT_FLOWCTRL_SET, trunk(0), SYS_ENABLED);

    for (u32 media : {BOARD_FIBER_MEDIA_1G, BOARD_FIBER_MEDIA_10G}) {
        ask(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {trunk(0), {BOARD_FIBER_MODE_FORCE, media}}});
        for (u32 lport : {TE1, TE2})
            EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, lport), SYS_ENABLED) << "port " << lport << " media " << media;
    }

    port_set(TOV_PORT_FLOWCTRL_SET, trunk(0), SYS_DISABLED);
    static_trunk(0, {TE2});
    ask(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {TE1, {BOARD_FIBER_MODE_FORCE, BOARD_FIBER_MEDIA_1G}}});
    EXPECT_EQ(port_get(TOV_PORT_FLOWCTRL_GET, TE1), SYS_ENABLED);
}

TEST_P(PortTrunk, MediaChangeOfAMemberGivesItsOwnChipPortTheFlowControlItHad)
{
    auto request = [](u32 lport, u32 media) {
        return command(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {lport, {BOARD_FIBER_MODE_FORCE, media}}});
    };
    auto flowCtrl = [](u32 lport) { return port_get(TOV_PORT_FLOWCTRL_GET, lport); };

    for (u32 negotiating : {SYS_ENABLED, SYS_DISABLED}) {
        SCOPED_TRACE(negotiating ? "negotiating" : "forced");
        for (u32 lport : {TE1, TE2}) {
            port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, negotiating);
            port_set(TOV_PORT_FLOWCTRL_SET, lport, lport == TE1);
        }
        // The trunk is never given flow control of its own.
        static_trunk(0, {TE1, TE2});

        // Also through a time without media, after which the PHY has nothing to get back from the chip.
        for (u32 changed : {TE2, TE1}) {
            for (u32 media : {BOARD_FIBER_MEDIA_NONE, BOARD_FIBER_MEDIA_1G}) {
                EXPECT_EQ(request(changed, media), SYS_ERR_OK);
                EXPECT_EQ(sim_port.media10g.at(chip_port(changed)), media);
                EXPECT_EQ(flowCtrl(TE1), SYS_ENABLED) << "media " << media << " of " << changed;
                EXPECT_EQ(flowCtrl(TE2), SYS_DISABLED) << "media " << media << " of " << changed;
                EXPECT_EQ(flowCtrl(trunk(0)), SYS_ENABLED) << "media " << media << " of " << changed;
            }
        }

        static_trunk(0, {});
        EXPECT_EQ(request(TE2, BOARD_FIBER_MEDIA_10G), SYS_ERR_OK);
    }
}

// A member's own setting differs from its trunk's, so that a member that got its own back would show it.
class PortTrunkMedia : public PortTrunk {
protected:
    // TE1 by itself with flow control; or with TE2 in trunk 0, which is given it; or in trunk 1, which never is, so
    // that its members keep their own: TE1 with it, TE2 without.
    enum Membership { ALONE, IN_A_TRUNK_GIVEN_IT, IN_A_TRUNK_NEVER_GIVEN_IT };

    static void join(Membership membership)
    {
        static_trunk(0, {});
        static_trunk(1, {});
        for (u32 lport : {TE1, TE2})
            port_set(TOV_PORT_FLOWCTRL_SET, lport, SYS_DISABLED);
        if (membership == IN_A_TRUNK_GIVEN_IT) {
            static_trunk(0, {TE1, TE2});
            port_set(TOV_PORT_FLOWCTRL_SET, trunk(0), SYS_ENABLED);
        } else {
            port_set(TOV_PORT_FLOWCTRL_SET, TE1, SYS_ENABLED);
        }
        if (membership == IN_A_TRUNK_NEVER_GIVEN_IT)
            static_trunk(1, {TE1, TE2});
    }

    static sys_err_t request(u32 media)
    {
        return command(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {TE1, {BOARD_FIBER_MODE_FORCE, media}}});
    }

    static u32 media() { return sim_port.media10g.at(chip_port(TE1)); }
    static u32 flowCtrl(u32 lport) { return port_get(TOV_PORT_FLOWCTRL_GET, lport); }
};

RUN_ON(PortTrunkMedia, EACH_FAMILY);

TEST_P(PortTrunkMedia, ModuleInAMemberCageGetsItsMediaWhenFlowControlCannotBeRead)
{
    join(IN_A_TRUNK_GIVEN_IT);
    ASSERT_EQ(flowCtrl(TE1), SYS_ENABLED);

    fail("qon_port_flowctrl_get", {.code = QON_ERR_TIMEOUT});
    sim_sfp_insert(TE1, SIM_SFP_1G_SX);
    advance(2s);

    EXPECT_EQ(media(), BOARD_FIBER_MEDIA_1G);
    EXPECT_EQ(flowCtrl(TE1), SYS_ENABLED);
    EXPECT_EQ(flowCtrl(TE2), SYS_ENABLED);
}

// A trunk formed again after it lost its members has not been given the flow control of the one before: a member whose
// flow control cannot be read at a media change gets its own.
TEST_P(PortTrunkMedia, MemberOfATrunkFormedAgainGetsItsOwnFlowControlAtAMediaChange)
{
    join(ALONE);
    port_set(TOV_PORT_FLOWCTRL_SET, TE1, SYS_DISABLED);
    static_trunk(0, {TE2});
    port_set(TOV_PORT_FLOWCTRL_SET, trunk(0), SYS_ENABLED);
    static_trunk(0, {});
    static_trunk(0, {TE1});

    fail("qon_port_flowctrl_get", {.code = QON_ERR_TIMEOUT});
    sim_sfp_insert(TE1, SIM_SFP_1G_SX);
    advance(2s);
    EXPECT_EQ(media(), BOARD_FIBER_MEDIA_1G);
    EXPECT_EQ(flowCtrl(TE1), SYS_DISABLED);
}

TEST_P(PortTrunkMedia, OnlyARefusedMediaWriteStopsAMediaChange)
{
    constexpr u32 UNREAD = ~0u;
    const struct {
        const char *step;
        Membership membership;
        std::vector<std::pair<const char *, qon_err_t>> refused;
        sys_err_t result;
        u32 mediaAfter;
        u32 flowCtrlAfter; // UNREAD where the chip port was left without it
    } cases[] = {
        {"media write",
         IN_A_TRUNK_GIVEN_IT,
         {{"qon_port_10gMedia_set", QON_ERR_TIMEOUT}},
         SYS_ERR_TIMEOUT,
         BOARD_FIBER_MEDIA_10G,
         SYS_ENABLED},
        {"flow-control read",
         IN_A_TRUNK_GIVEN_IT,
         {{"qon_port_flowctrl_get", QON_ERR_TIMEOUT}},
         SYS_ERR_TIMEOUT,
         BOARD_FIBER_MEDIA_1G,
         SYS_ENABLED},
        {"flow-control restore",
         IN_A_TRUNK_GIVEN_IT,
         {{"qon_port_phyForceModeAbility_set", QON_ERR_INPUT}},
         SYS_ERR_INPUT,
         BOARD_FIBER_MEDIA_1G,
         UNREAD},
        {"read and restore",
         IN_A_TRUNK_GIVEN_IT,
         {{"qon_port_flowctrl_get", QON_ERR_TIMEOUT}, {"qon_port_phyForceModeAbility_set", QON_ERR_INPUT}},
         SYS_ERR_TIMEOUT,
         BOARD_FIBER_MEDIA_1G,
         UNREAD},
        {"flow-control read of a member of a trunk never given it",
         IN_A_TRUNK_NEVER_GIVEN_IT,
         {{"qon_port_flowctrl_get", QON_ERR_TIMEOUT}},
         SYS_ERR_TIMEOUT,
         BOARD_FIBER_MEDIA_1G,
         SYS_ENABLED},
        {"flow-control read of a port by itself",
         ALONE,
         {{"qon_port_flowctrl_get", QON_ERR_TIMEOUT}},
         SYS_ERR_OK,
         BOARD_FIBER_MEDIA_1G,
         SYS_ENABLED},
        {"flow-control restore of a port by itself",
         ALONE,
         {{"qon_port_phyForceModeAbility_set", QON_ERR_INPUT}},
         SYS_ERR_INPUT,
         BOARD_FIBER_MEDIA_1G,
         UNREAD},
    };

    for (u32 lport : {TE1, TE2})
        port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, SYS_DISABLED);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        join(c.membership);
        ASSERT_EQ(request(BOARD_FIBER_MEDIA_10G), SYS_ERR_OK);
        ASSERT_EQ(flowCtrl(TE1), SYS_ENABLED);

        for (auto [function, code] : c.refused)
            fail(function, {.code = code});
        EXPECT_EQ(request(BOARD_FIBER_MEDIA_1G), c.result);
        sim_faults_clear();
        EXPECT_EQ(media(), c.mediaAfter);
        if (c.flowCtrlAfter != UNREAD) {
            EXPECT_EQ(flowCtrl(TE1), c.flowCtrlAfter);
        }
        EXPECT_EQ(flowCtrl(TE2), c.membership == IN_A_TRUNK_GIVEN_IT ? SYS_ENABLED : SYS_DISABLED);

        // Asked again, the change is there, or is made now with what the port had, or is finished with what the
        // port was given. Once finished, the same media writes nothing.
        EXPECT_EQ(request(BOARD_FIBER_MEDIA_1G), SYS_ERR_OK);
        EXPECT_EQ(media(), BOARD_FIBER_MEDIA_1G);
        EXPECT_EQ(flowCtrl(TE1), SYS_ENABLED);
        u32 writes = calls("qon_port_phyForceModeAbility_set");
        EXPECT_EQ(request(BOARD_FIBER_MEDIA_1G), SYS_ERR_OK);
        EXPECT_EQ(calls("qon_port_phyForceModeAbility_set"), writes);
    }
}

// The refused restore leaves the chip port without flow control, which it must not take for what it had. What it is
// given is its own, or its trunk's where the trunk was given one; also when the same media is asked again.
TEST_P(PortTrunkMedia, FlowControlOwedAfterARefusedRestoreIsGivenAtTheNextOtherMedia)
{
    const struct {
        const char *next;
        void (*change)();
        u32 media;
    } nexts[] = {
        {"asked for", [] { EXPECT_EQ(request(BOARD_FIBER_MEDIA_10G), SYS_ERR_OK); }, BOARD_FIBER_MEDIA_10G},
        {"the same asked again", [] { EXPECT_EQ(request(BOARD_FIBER_MEDIA_1G), SYS_ERR_OK); }, BOARD_FIBER_MEDIA_1G},
        {"of a module in the cage",
         [] {
             ask(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {TE1, {BOARD_FIBER_MODE_DETECT, 0}}});
             sim_sfp_insert(TE1, SIM_SFP_COPPER_3M);
             advance(2s);
         },
         BOARD_FIBER_MEDIA_DAC_300CM},
    };
    const struct {
        const char *how;
        Membership membership;
        u32 trunkId; // where it is a member
    } memberships[] = {
        {"by itself", ALONE, 0},
        {"member of a trunk given flow control", IN_A_TRUNK_GIVEN_IT, 0},
        {"member of a trunk never given flow control", IN_A_TRUNK_NEVER_GIVEN_IT, 1},
    };

    for (u32 lport : {TE1, TE2})
        port_set(TOV_PORT_AUTONEGOENABLE_SET, lport, SYS_DISABLED);
    for (auto [how, membership, trunkId] : memberships) {
        for (const auto &[next, change, nextMedia] : nexts) {
            SCOPED_TRACE(std::string(next) + ", " + how);
            join(membership);
            ASSERT_EQ(request(BOARD_FIBER_MEDIA_10G), SYS_ERR_OK);
            fail("qon_port_phyForceModeAbility_set", {.code = QON_ERR_INPUT});
            ASSERT_EQ(request(BOARD_FIBER_MEDIA_1G), SYS_ERR_INPUT);
            ASSERT_EQ(flowCtrl(TE1), SYS_DISABLED);

            change();
            EXPECT_EQ(media(), nextMedia);
            EXPECT_EQ(flowCtrl(TE1), SYS_ENABLED);
            EXPECT_EQ(flowCtrl(TE2), membership == IN_A_TRUNK_GIVEN_IT ? SYS_ENABLED : SYS_DISABLED);
            if (membership != ALONE) {
                EXPECT_EQ(flowCtrl(trunk(trunkId)), SYS_ENABLED);
            }

            sim_sfp_remove(TE1);
            advance(2s);
        }
    }
}

} // namespace
