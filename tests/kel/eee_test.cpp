/*
 * Checks the Energy-Efficient Ethernet commands for single ports and for port masks on each chip
 * family. Settings go in through the ioctls and are compared with the simulated chip's enable
 * table or read back, with chip faults injected to show where a command stops and what it leaves
 * behind.
 */
#include <tov/eee.h>

#include "sim/chip/eee.h"
#include "tests/support/switch.h"

namespace {

class Eee : public SwitchOn {
protected:
    static sys_physic_portmask_t enabled_in_chip()
    {
        sys_physic_portmask_t enabled{};
        for (u32 port : sim_board.frontPorts)
            enabled.set(port, sim_eee.enable.at(port));
        return enabled;
    }

    static u32 get(tov_cmd_t cmd, u32 lport) { return ask(cmd, tov_eee_ioctl_t{.port = {lport}}).port.value; }

    // The mask goes in with a trunk already set, so a result without it shows that the command
    // does not merely add to what it was given.
    static sys_logic_portmask_t ports_with(u32 enable)
    {
        return ask(TOV_EEE_ENABLEPORTMASK_GET, tov_eee_ioctl_t{.mask = {enable, ports({trunk(3)})}}).mask.ports;
    }
};

RUN_ON(Eee, EACH_FAMILY);

TEST_P(Eee, PortSettingReachesTheChipAndIsActiveOnceThePartnerAgrees)
{
    ask(TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {25, SYS_ENABLED}});

    EXPECT_EQ(enabled_in_chip(), chip_ports({25}));
    EXPECT_EQ(get(TOV_EEE_PORTENABLE_GET, 25), SYS_ENABLED);
    EXPECT_EQ(get(TOV_EEE_PORTSTATE_GET, 25), SYS_DISABLED);

    sim_eee_partner_set(chip_port(25), SYS_ENABLED);
    EXPECT_EQ(get(TOV_EEE_PORTSTATE_GET, 25), SYS_ENABLED);
}

TEST_P(Eee, BadArgumentsChangeNothing)
{
    // The first case is wrong in both port and value, and its result shows that the port is
    // checked first.
    struct {
        tov_cmd_t cmd;
        tov_eee_ioctl_t argument;
        sys_err_t result;
    } cases[] = {
        {TOV_EEE_PORTENABLE_SET, {.port = {LOGIC_PORTS, 2}}, SYS_ERR_PORT_ID},
        {TOV_EEE_PORTENABLE_SET, {.port = {0, 2}}, SYS_ERR_INPUT},
        {TOV_EEE_PORTENABLE_SET, {.port = {trunk(0), SYS_ENABLED}}, SYS_ERR_TRUNK_EMPTY},
        {TOV_EEE_PORTSTATE_GET, {.port = {LOGIC_PORTS}}, SYS_ERR_PORT_ID},
        {TOV_EEE_ENABLEPORTMASK_SET, {.mask = {2, ports({0})}}, SYS_ERR_INPUT},
        {TOV_EEE_ENABLEPORTMASK_GET, {.mask = {2}}, SYS_ERR_INPUT},
    };

    for (auto &[cmd, argument, result] : cases)
        EXPECT_EQ(command(cmd, argument), result) << std::hex << cmd;
    EXPECT_EQ(enabled_in_chip(), chip_ports({}));
}

TEST_P(Eee, MaskSkipsTrunksAndStopsAtTheFirstChipFailure)
{
    tov_eee_ioctl_t argument{.mask = {SYS_ENABLED, ports({1, 2, 3, trunk(0), 95})}};

    // The trunk takes no chip call, so call 2 is for port 2: port 1 stays enabled and port 3 is
    // not reached.
    fail("qon_eee_portEnable_set", {.on_call = 2, .code = QON_ERR_INPUT});
    EXPECT_EQ(command(TOV_EEE_ENABLEPORTMASK_SET, argument), SYS_ERR_INPUT);
    EXPECT_EQ(enabled_in_chip(), chip_ports({1}));

    EXPECT_EQ(command(TOV_EEE_ENABLEPORTMASK_SET, argument), SYS_ERR_OK);
    EXPECT_EQ(ports_with(SYS_ENABLED), ports({1, 2, 3}));
}

TEST_P(Eee, PortWithoutEeeIsInNeitherMask)
{
    // Ports are read from 0 upwards, so calls 27 and 28 are for ports 26 and 27, and the mask
    // keeps ports 0 to 25.
    fail("qon_eee_portEnable_get", {.on_call = 27, .code = QON_ERR_CHIP_NOT_SUPPORTED, .times = 2});
    EXPECT_EQ(ports_with(SYS_DISABLED), sys_logic_portmask_t::first_n(26));

    // Unlike the lack of support, another chip error ends the command.
    fail("qon_eee_portEnable_get", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_EEE_ENABLEPORTMASK_GET, tov_eee_ioctl_t{}), SYS_ERR_TIMEOUT);
}

} // namespace
