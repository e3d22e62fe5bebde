/*
 * Changes and reads ports through the simulated chip and the port commands. What changes a port
 * also settles, so the driver has caught up on return.
 */
#include "tests/support/port.h"

#include "sim/chip/link.h"
#include "sim/chip/port.h"
#include "sim/chip/stp.h"

void link_up(u32 lport)
{
    EXPECT_EQ(sim_link_set(chip_port(lport), true), QON_ERR_OK);
    settle();
}

void link_up(std::initializer_list<u32> lports)
{
    for (u32 lport : lports)
        link_up(lport);
}

void link_down(u32 lport)
{
    EXPECT_EQ(sim_link_set(chip_port(lport), false), QON_ERR_OK);
    settle();
}

void port_set(tov_cmd_t cmd, u32 lport, u32 value)
{
    ask(cmd, tov_port_ioctl_t{.port = {lport, value}});
    settle();
}

u32 port_get(tov_cmd_t cmd, u32 lport)
{
    // The odd start value shows up in the result if the command leaves it unwritten.
    return ask(cmd, tov_port_ioctl_t{.port = {lport, ~0u}}).port.value;
}

bool port_enabled(u32 lport)
{
    return sim_port_enabled_ret(chip_port(lport));
}

u32 port_stp_state(u32 lport, u32 msti)
{
    return sim_stp.state.at(msti, chip_port(lport));
}
