// A walk through the switch as a management program sees it, with the simulator playing the outside world.
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

#include <tov/l2.h>
#include <tov/poe.h>
#include <tov/port.h>
#include <tov/system.h>
#include <tov/trunk.h>
#include <tov/vlan.h>

#include "sim/board/poe.h"
#include "sim/board/sfp.h"
#include "sim/chip/l2.h"
#include "sim/chip/link.h"
#include "sim/client.h"

using namespace std::chrono_literals;

namespace {

// Logical ports count from 0, and the trunks follow the front ports.
constexpr u32 GI1 = 0, GI2 = 1, GI3 = 2, GI4 = 3, TE1 = 26, PO1 = 28;
constexpr u32 OFFICE_VID = 10;

// Issues a command and prints its result, which must be the one expected. Returns the argument as it came back.
template <typename Argument>
Argument ask(const char *what, tov_cmd_t cmd, Argument argument, sys_err_t expected = SYS_ERR_OK)
{
    // Static in a template, so there is one descriptor for each argument type, open until the
    // program ends.
    static const int device = open("/dev/tov", O_RDWR);
    int result = ioctl(device, cmd, &argument);

    // The C library reports a failure as -1 with the code in errno. Negating that gives a value
    // that can be compared with the expected one.
    if (result == -1)
        result = -errno;
    std::printf("  0x%04X %-48s -> %d\n", cmd, what, result);
    if (result != expected)
        std::exit(EXIT_FAILURE);
    return argument;
}

// Prints the first lines of a file.
void show(const char *path, unsigned lines)
{
    std::ifstream file(path);

    std::printf("  %s:\n", path);
    // Empty lines are skipped and do not count towards the limit. A file that cannot be opened
    // prints its path and nothing more.
    for (std::string line; lines > 0 && std::getline(file, line);) {
        if (!line.empty()) {
            std::printf("    | %s\n", line.c_str());
            lines--;
        }
    }
}

// Gives the driver time to notice what has happened, and prints the messages that it sends.
void meanwhile(const char *what, std::chrono::milliseconds time)
{
    std::printf("  (%s)\n", what);
    std::this_thread::sleep_for(time);

    // Reads until no message is left, so the next call shows only what came after this one.
    for (sim_message_t message; SIM_CALL(sim_message_read, &message);) {
        u32 first;
        // Copied out rather than read through a cast, which spares the payload any demand on its
        // alignment.
        std::memcpy(&first, message.payload, sizeof(first));
        std::printf("    message 0x%X of %u bytes, first word %u\n", message.id, message.length, first);
    }
}

void start()
{
    show("/proc/switchdev", 4);
    ask("the system is up", TOV_SYS_STATUS_SET, tov_sys_ioctl_t{.value = KEL_SYS_STATUS_READY});
}

// addresses relies on this stop: it looks up its host in VLAN 10 on gi1.
void vlans()
{
    ask("create VLAN 10", TOV_VLAN_ADMINENTRY_CREATE, tov_vlan_ioctl_t{.name = {OFFICE_VID, "office"}});
    ask("make gi1 an access port", TOV_VLAN_PORTADMINMODE_SET, tov_vlan_ioctl_t{.port = {GI1, KEL_VLAN_MODE_ACCESS}});
    ask("put gi1 in VLAN 10", TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {GI1, OFFICE_VID}});
    // Passes only if the command is refused with this very error; a success would end the tour.
    ask("and a port that is not there", TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {99, OFFICE_VID}},
        SYS_ERR_PORT_ID);
    show("/proc/vlan", 6);
}

void trunks()
{
    // One bit for each logical port: bits 1 and 2, which is 0x6.
    const sys_logic_portmask_t members{{1 << GI2 | 1 << GI3}};

    // The request carries the address of the mask and not the mask itself, so members has to live
    // until the command returns. Group 0 is po1, which as a logical port is 28.
    ask("bundle gi2 and gi3 as po1", TOV_TRUNK_STATICGROUP_SET,
        tov_trunk_ioctl_t{.group = {0, u32(reinterpret_cast<uintptr_t>(&members))}});
    // Only gi2 gets a link here, so the answer about po1 shows a trunk with one of its two members
    // connected.
    SIM_CALL(sim_link_set, GI2, true);
    meanwhile("a cable is plugged into gi2", 300ms);

    u32 link = ask("is po1 up?", TOV_PORT_LINKSTATUS_GET, tov_port_ioctl_t{.port = {PO1}}).port.value;
    std::printf("    %s\n", link ? "yes" : "no");
    show("/proc/trunk", 4);
}

void addresses()
{
    const sys_mac_t host = {0x02, 0x00, 0x00, 0xBB, 0x00, 0x07};

    SIM_CALL(sim_link_set, GI1, true);
    meanwhile("a host comes up on gi1 and sends a frame", 300ms);
    // The address is put straight into the simulated chip, on gi1 and in VLAN 10. The driver is
    // told to update its table before the search below.
    SIM_CALL(sim_l2_learn, GI1, OFFICE_VID, &host);

    ask("bring the address table up to date", TOV_L2_DB_GEN, tov_l2_ioctl_t{});
    // VLAN and address go in as the key, and the port is read from the copy that ask returns.
    auto found = ask("where is 02:00:00:bb:00:07?", TOV_L2_MAC_SEARCH, tov_l2_ioctl_t{.entry = {OFFICE_VID, host}});
    std::printf("    on logical port %u\n", found.entry.lport);
}

void board()
{
    tov_poe_ioctl_t poe{};

    // The mask names the port and the array holds its value, so both are filled in for gi4.
    poe.ports.mask.set(GI4);
    poe.ports.port[GI4] = SYS_ENABLED;
    ask("allow power on gi4", TOV_POE_PORTADMINENABLE_SET, poe);

    SIM_CALL(sim_poe_attach, GI4, 2, 5500);
    SIM_CALL(sim_sfp_insert, TE1, SIM_SFP_10G_SR);
    meanwhile("a phone is plugged into gi4, and a module into te1", 4s);

    // ask worked on a copy, so poe is unchanged and its mask still names gi4 for this query.
    std::printf("    %u mW\n", ask("what does gi4 draw?", TOV_POE_PORTPOWER_GET, poe).portPower.port[GI4].power);
    show("/proc/optical", 8);
}

// Visited from top to bottom, and the order counts: start reports the system as ready, and vlans
// prepares what addresses looks up.
constexpr struct {
    const char *title;
    void (*visit)();
} stops[] = {
    {"The chip", start},  {"VLANs", vlans}, {"Links and trunks", trunks}, {"The address table", addresses},
    {"The board", board},
};

} // namespace

int main()
{
    // A failed command exits inside ask, so reaching the end means that every command gave the
    // result expected of it.
    for (auto [title, visit] : stops) {
        std::printf("\n== %s\n", title);
        visit();
    }
}
