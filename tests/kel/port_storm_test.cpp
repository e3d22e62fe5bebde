// Storms on ports whose action is to shut down.
#include <tov/rate.h>

#include "sim/board/sfp.h"
#include "sim/chip/storm.h"
#include "tests/support/log.h"
#include "tests/support/port.h"
#include "tests/support/trunk.h"

namespace {

using testing::ElementsAre;
using PortStorm = Switch;

// Storms count only under this action, which can be set on a port or on a trunk's logical port.
void shut_down_on_storm(u32 lport)
{
    ask(TOV_RATE_STORMCONTROLACTION_SET, tov_rate_ioctl_t{.action = {lport, KEL_RATE_STORM_ACTION_SHUTDOWN}});
}

TEST_F(PortStorm, OnlyAStormUnderShutdownCounts)
{
    // The first storm gets a second to be noticed while no action is set. Those of the loop are
    // still pending when the action is set, and must not shut the port down afterwards.
    sim_storm_raise(chip_port(3), KEL_RATE_STORM_BCAST);
    advance(1s);
    for (u32 type = 0; type < KEL_RATE_STORM_END; type++)
        sim_storm_raise(chip_port(3), type);
    shut_down_on_storm(3);
    advance(3s);
    EXPECT_TRUE(port_enabled(3));

    // Setting the action that the port has hides no storm.
    sim_storm_raise(chip_port(3), KEL_RATE_STORM_UNKNOWN_UCAST);
    shut_down_on_storm(3);
    advance(1s);
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, 3), KEL_PORT_ERRDISABLE_UCAST_FLOOD);
    EXPECT_FALSE(port_enabled(3));
}

TEST_F(PortStorm, BroadcastStormTurnsPortAndTransmitterOffUntilRecovery)
{
    constexpr u32 FIBER = 26;

    system_ready();
    shut_down_on_storm(FIBER);
    port_set(TOV_PORT_ADMINENABLE_SET, FIBER, SYS_ENABLED);
    // The recovery time takes no port; the 0 merely fills the field.
    port_set(TOV_PORT_ERRDISABLETIME_SET, 0, 5);
    ask(TOV_PORT_ERRDISABLERECOVERY_SET, tov_port_ioctl_t{.recovery = {SYS_ENABLED, KEL_PORT_ERRDISABLE_BCAST_FLOOD}});

    sim_storm_raise(chip_port(FIBER), KEL_RATE_STORM_BCAST);
    // The port must still be down 5 s after the storm was raised and up after 6, with a recovery
    // time of 5.
    advance(5s);
    // Reading the log also empties it, so the reading after recovery finds the recovery line
    // alone.
    EXPECT_THAT(system_log("Ethernet"),
                ElementsAre(HasSubstr("STCTL_SHUTDOWN: A broadcast storm"), HasSubstr("ERRDISABLE_SET")));
    EXPECT_FALSE(port_enabled(FIBER));
    EXPECT_FALSE(sim_sfp_transmits_ret(FIBER));

    advance(1s);
    EXPECT_THAT(system_log("Ethernet"), ElementsAre(HasSubstr("recover from broadcast-flood")));
    EXPECT_TRUE(port_enabled(FIBER));
    EXPECT_TRUE(sim_sfp_transmits_ret(FIBER));
}

TEST_F(PortStorm, StormOnAnyMemberShutsItsTrunkDown)
{
    static_trunk(0, {1, 2});
    shut_down_on_storm(trunk(0));

    // The storm is on the second member and the action was set on the trunk, yet both members must
    // go down.
    sim_storm_raise(chip_port(2), KEL_RATE_STORM_UNKNOWN_MCAST);
    advance(1s);
    EXPECT_EQ(port_get(TOV_PORT_ERRDISABLE_GET, trunk(0)), KEL_PORT_ERRDISABLE_MCAST_FLOOD);
    EXPECT_FALSE(port_enabled(1) || port_enabled(2));
}

} // namespace
