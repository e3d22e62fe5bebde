/*
 * Exercises the copper cable test through its two commands, one that starts a test on a port and
 * one that waits for the result, while the simulated chip supplies cable states and failures.
 */
#include <tov/cablediag.h>

#include "sim/chip/diag.h"
#include "tests/support/port.h"

namespace {

using CableDiag = Switch;

TEST_F(CableDiag, ResultIsAwaited)
{
    sim_cable_set(chip_port(3), KEL_CABLEDIAG_SHORT, 1250);
    ask(TOV_CABLEDIAG_COPPER_SET, tov_cablediag_ioctl_t{.lport = 3});

    auto pair = ask(TOV_CABLEDIAG_COPPER_GET, tov_cablediag_ioctl_t{.lport = 3}).result.pairs[3];
    EXPECT_EQ(pair.status, KEL_CABLEDIAG_SHORT);
    EXPECT_EQ(pair.lengthCm, 1250u);
    // More than one call shows that the command kept asking until the chip had finished.
    EXPECT_GT(calls("qon_diag_portKombResult_get"), 1u);
}

TEST_F(CableDiag, WaitEndsAfterFiveSecondsOrAtAnyOtherFailure)
{
    auto started = os_host::uptime();

    // Fifty unfinished answers fill the five seconds, so the tries are 100 ms apart.
    fail("qon_diag_portKombResult_get", {.code = QON_ERR_PORT_KOMB_NOT_FINISHED, .times = 50});
    EXPECT_EQ(command(TOV_CABLEDIAG_COPPER_GET, tov_cablediag_ioctl_t{}), SYS_ERR_PORT_KOMB_NOT_FINISHED);
    EXPECT_EQ(os_host::uptime() - started, 5s);

    fail("qon_diag_portKombResult_get", {.code = QON_ERR_PORT_ID});
    EXPECT_EQ(command(TOV_CABLEDIAG_COPPER_GET, tov_cablediag_ioctl_t{}), SYS_ERR_PORT_ID);
    // Fifty tries from the wait above plus one here: QON_ERR_PORT_ID ended the second command at
    // its first try.
    EXPECT_EQ(calls("qon_diag_portKombResult_get"), 51u);
}

TEST_F(CableDiag, OnlyEnabledCopperPortsAreTested)
{
    // Port 3 is disabled below and still answers OK, but without a call to the chip.
    const std::pair<u32, sys_err_t> cases[] = {
        {3, SYS_ERR_OK},
        {24, SYS_ERR_PORT_CABLE_TEST_FIBER},
        {26, SYS_ERR_PORT_CABLE_TEST_FIBER},
        {LOGIC_PORTS, SYS_ERR_PORT_ID},
    };

    port_set(TOV_PORT_ADMINENABLE_SET, 3, SYS_DISABLED);
    port_set(TOV_PORT_COMBOMEDIAPREFER_SET, 24, KEL_PORT_PREFER_FIBER);
    for (auto [lport, result] : cases)
        for (tov_cmd_t cmd : {TOV_CABLEDIAG_COPPER_SET, TOV_CABLEDIAG_COPPER_GET})
            EXPECT_EQ(command(cmd, tov_cablediag_ioctl_t{.lport = lport}), result) << lport;
    EXPECT_EQ(calls("qon_diag_kombEnable_set") + calls("qon_diag_portKombResult_get"), 0u);

    // Port 3 is still disabled. The caller's own length of 5 must come back as 0, or it would pass
    // for a measurement.
    tov_cablediag_ioctl_t stale{.result = {.pairs = {{KEL_CABLEDIAG_OPEN, 5}}}, .lport = 3};
    EXPECT_EQ(ask(TOV_CABLEDIAG_COPPER_GET, stale).result.pairs[0].lengthCm, 0u);
}

} // namespace
