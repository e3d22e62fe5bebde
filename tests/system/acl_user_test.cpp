/*
 * Follows a shutdown rule from the command that creates it to the port it disables. The chip
 * lookup supplies the index of the bound rule, and a received frame reporting a hit on that index
 * is injected until the driver shows the port as disabled.
 */
#include <tov/acl.h>
#include <tov/port.h>

#include "sim/chip/acl.h"
#include "sim/chip/link.h"
#include "sim/net/nic.h"
#include "tests/system/guest.h"

namespace {

class UserAcl : public GuestOn {};

RUN_ON(UserAcl, EACH_FAMILY);

TEST_P(UserAcl, ShutdownHitErrorDisablesThePortFromTheReceivePath)
{
    constexpr u32 PORT = 3;
    const u32 phase = std::string(chip()) == "X3B" ? QON_PHASE_JUT_INGRESS : QON_PHASE_HOV_INGRESS;
    const sim_acl_frame_t frame{.port = PORT};
    // One argument serves all three commands, so it holds the name, the entry, the binding and the
    // ports together.
    tov_acl_ioctl_t acl{.name = "trap",
                        .binding = {.aclName = {"", "trap"}, .aclType = KEL_ACL_USR_MAC},
                        .type = KEL_ACL_USR_MAC,
                        .ace = {.action = KEL_ACL_USR_SHUTDOWN},
                        .ports = sys_logic_portmask_t::of(PORT)};
    sim_acl_hit_t hit;

    system_ready();
    SIM_CALL(sim_link_set, PORT, true);
    for (tov_cmd_t cmd : {TOV_ACL_ENTRY_CREATE, TOV_ACL_ACE_ENTRY_CREATE, TOV_ACL_ENTRY_BIND})
        ask(cmd, acl);
    // Must stop the test on a miss, as hit.index is used below.
    ASSERT_TRUE(SIM_CALL(sim_acl_lookup, phase, &frame, &hit));

    // Frames are dropped until the driver has heard of the link.
    const sim_nic_rx_t rx{{PORT, DRV_NIC_REASON_ACL_HIT, hit.index}, 64};
    EXPECT_TRUE(eventually([&] {
        SIM_CALL(sim_nic_inject, &rx);
        return ask(TOV_PORT_ERRDISABLE_GET, tov_port_ioctl_t{.port = {PORT}}).port.value == KEL_PORT_ERRDISABLE_ACL;
    }));
    // The name counts from 1, so port 3 appears as 4.
    EXPECT_THAT(kernel_log(), HasSubstr("User-defined ACL errdisable on port GigabitEthernet4"));
}

} // namespace
