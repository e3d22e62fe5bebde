// In the guest: tov beside the kernel's own bridge doing the same work through netlink, each with 28 ports.
#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <tov/l2.h>
#include <tov/vlan.h>

#include "scripts/guest/netlink.h"

#include <linux/if_bridge.h> // clashes with the C library's headers unless it comes after them

namespace {

// Times two operations, joining a port to a VLAN and adding a static address, once by ioctl on
// /dev/tov and once by netlink on a kernel bridge. set_up has to run first, because it creates the
// VLANs and the bridge ports that the timed steps refer to. compare then runs each pair of steps
// for ROUNDS rounds and prints medians. The round number serves as the port, so ROUNDS must not
// exceed PORTS, and an odd ROUNDS gives median a true middle value.
constexpr u32 PORTS = 28, FIRST_VID = 2, VLANS = 255, ADDRESSES = 256, ROUNDS = 21;

const int tov = open("/dev/tov", O_RDWR);
const int route = socket(AF_NETLINK, SOCK_RAW, NETLINK_ROUTE);
int bridge_ports[PORTS];
bool counted; // the clock counts instructions, so times are not microseconds

// Stops at the first failure, since a step that did no work would otherwise be timed as if it had.
void must(int result)
{
    if (result != 0) {
        std::fprintf(stderr, "a request failed with %d\n", result);
        std::exit(EXIT_FAILURE);
    }
}

// Name and kind come in as arrays, not pointers, so their sizes are still known where they are
// added to the request. A master of 0 means none.
template <size_t N, size_t M> int create_link(const char (&name)[N], const char (&kind)[M], int master)
{
    auto info = [&](NetlinkRequest &request) { request.add(IFLA_INFO_KIND, kind); };

    must(NetlinkRequest(RTM_NEWLINK, NLM_F_CREATE, ifinfomsg{.ifi_flags = IFF_UP, .ifi_change = IFF_UP})
             .add(IFLA_IFNAME, name)
             .add(IFLA_MASTER, master)
             .nest(IFLA_LINKINFO, info)
             .send(route));
    return if_nametoindex(name);
}

void set_up()
{
    int bridge = create_link("br0", "bridge", 0);
    // The setting lies nested: link info holds the kind and the data, and the data holds the flag.
    // The kernel needs the kind here too, to know how to read the data.
    auto filtering = [](NetlinkRequest &request) {
        request.add(IFLA_INFO_KIND, "bridge").nest(IFLA_INFO_DATA, [](NetlinkRequest &data) {
            data.add(IFLA_BR_VLAN_FILTERING, u8{1});
        });
    };

    // Without NLM_F_CREATE the request changes the link that exists.
    must(NetlinkRequest(RTM_NEWLINK, 0, ifinfomsg{.ifi_index = bridge}).nest(IFLA_LINKINFO, filtering).send(route));
    for (u32 port = 0; port < PORTS; port++) {
        char name[IFNAMSIZ]{};
        std::snprintf(name, sizeof(name), "port%u", port);
        bridge_ports[port] = create_link(name, "dummy", bridge);
    }

    for (u32 i = 0; i < VLANS; i++) {
        // Covers VLANs 2 to 256. VLAN 1 is left to the address steps.
        tov_vlan_ioctl_t vlan{.name = {FIRST_VID + i}};
        must(ioctl(tov, TOV_VLAN_ADMINENTRY_CREATE, &vlan));
    }
}

// Port and i fill one byte each, so no two pairs share an address while i stays below 256: port 3
// with i 255 gives 02:00:00:bb:03:ff. The leading 0x02 marks a locally administered unicast
// address.
sys_mac_t address(u32 port, u32 i)
{
    return {0x02, 0, 0, 0xBB, u8(port), u8(i)};
}

void tov_join(u32 port, u32 i)
{
    tov_vlan_ioctl_t join{.mask = {port, SYS_VLAN_TAGGED}};

    join.mask.vlans.set(FIRST_VID + i);
    must(ioctl(tov, TOV_VLAN_PORTADMINVLANMASK_ADD, &join));
}

// With no untagged flag set the port becomes a tagged member, matching tov_join.
void bridge_join(u32 port, u32 i)
{
    auto vlan = [&](NetlinkRequest &request) {
        request.add(IFLA_BRIDGE_VLAN_INFO, bridge_vlan_info{.vid = u16(FIRST_VID + i)});
    };

    must(NetlinkRequest(RTM_SETLINK, 0, ifinfomsg{.ifi_family = AF_BRIDGE, .ifi_index = bridge_ports[port]})
             .nest(IFLA_AF_SPEC, vlan)
             .send(route));
}

void tov_add(u32 port, u32 i)
{
    tov_l2_ioctl_t add{.entry = {.vid = 1, .mac = address(port, i), .lport = port, .type = KEL_L2_TYPE_STATIC}};

    must(ioctl(tov, TOV_L2_MAC_ADD, &add));
}

void bridge_add(u32 port, u32 i)
{
    // NUD_NOARP makes the entry static, and NTF_MASTER sends it to the bridge's table instead of
    // the port device's own.
    ndmsg entry{
        .ndm_family = AF_BRIDGE, .ndm_ifindex = bridge_ports[port], .ndm_state = NUD_NOARP, .ndm_flags = NTF_MASTER};

    must(NetlinkRequest(RTM_NEWNEIGH, NLM_F_CREATE, entry)
             .add(NDA_LLADDR, address(port, i))
             .add(NDA_VLAN, u16{1})
             .send(route));
}

void tov_delete(u32 port, u32 i)
{
    tov_l2_ioctl_t entry{.entry = {.vid = 1, .mac = address(port, i)}};

    must(ioctl(tov, TOV_L2_MAC_DEL, &entry));
}

using Step = void (*)(u32 port, u32 i);

double microseconds_each(Step step, u32 port, u32 count)
{
    auto start = std::chrono::steady_clock::now();

    for (u32 i = 0; i < count; i++)
        step(port, i);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / count;
}

// Takes a copy because nth_element reorders it. Of 21 values, index 10 has ten on either side.
double median(std::array<double, ROUNDS> values)
{
    std::ranges::nth_element(values, values.begin() + ROUNDS / 2);
    return values[ROUNDS / 2];
}

// The two take turns, on another port each round. A round's ratio compares two runs side by side, so that the
// host's changing speed cancels out; the medians of the rounds count.
void compare(const char *work, u32 count, Step ours, Step theirs, Step undo_ours = nullptr)
{
    std::array<double, ROUNDS> times_ours, times_theirs, ratios;

    for (u32 port = 0; port < ROUNDS; port++) {
        times_ours[port] = microseconds_each(ours, port, count);
        times_theirs[port] = microseconds_each(theirs, port, count);
        // Above 1 means that tov took longer.
        ratios[port] = times_ours[port] / times_theirs[port];
        // Runs after both times are taken, so the removal is in neither.
        if (undo_ours)
            microseconds_each(undo_ours, port, count);
    }
    if (counted)
        std::printf("%-36s counted in instructions: ratio %.2f\n", work, median(ratios));
    else
        std::printf("%-36s tov %7.1f us  bridge %7.1f us  ratio %.2f\n", work, median(times_ours), median(times_theirs),
                    median(ratios));
}

} // namespace

int main(int argc, char **argv)
{
    counted = argc > 1 && std::strcmp(argv[1], "--instructions") == 0;
    set_up();
    compare("a port joins a VLAN, over 255", VLANS, tov_join, bridge_join);
    compare("a static address is added, over 256", ADDRESSES, tov_add, bridge_add, tov_delete);
}
