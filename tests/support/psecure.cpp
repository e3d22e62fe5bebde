/*
 * Sets port security through its commands and reads the outcome from the driver, the mapped
 * database and /proc.
 */
#include "tests/support/psecure.h"

#include <sstream>

void psecure_port(u32 lport, const kel_psecure_portCfg_t &cfg)
{
    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
    ask(TOV_PSECURE_PORT_SET, tov_psecure_ioctl_t{.port = {lport, cfg}});
}

kel_psecure_portInfo_t psecure_info(u32 lport)
{
    return ask(TOV_PSECURE_PORTINFO_GET, tov_psecure_ioctl_t{.status = {lport}}).status.info;
}

MacEntries psecure_store(u32 lport)
{
    // The store is one array with an equal run of slots for each port.
    const auto *slots = l2db_region<kel_l2_macEntry_t>(l2db().offset.psecure) + lport * SYS_L2_PSECURE_PORT_SLOTS;
    MacEntries used;

    // A VLAN of 0 marks a free slot.
    std::copy_if(slots, slots + SYS_L2_PSECURE_PORT_SLOTS, std::back_inserter(used), [](auto &e) { return e.vid; });
    return used;
}

std::string limit_row(u32 lport)
{
    const std::string text = proc("l2/limit");
    // The newline and the blank keep port 1 from matching row 11.
    std::istringstream row(text.substr(text.find("\n" + std::to_string(lport) + " ")));
    std::string port, owner, limit, exceed, move;

    row >> port >> owner >> limit >> exceed >> move;
    return owner + " " + limit + " " + exceed + " " + move;
}
