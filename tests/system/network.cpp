/*
 * Gives tests remote stations that talk to the switch over its simulated ports, all within one
 * guest. A RemoteHost moves a port's network device into a network namespace of its own, so that
 * its traffic has to pass through that port instead of staying inside one network stack. Its
 * sockets are created there during an Excursion, while the switch's sockets are opened in the
 * namespace where the test itself runs. Network::SetUp() must have given the switch its addresses
 * before a host can reach it.
 */
#include "tests/system/network.h"

#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>

#include <tov/system.h>
#include <tov/vlan.h>

#include "scripts/guest/netlink.h"
#include "sim/chip/link.h"
#include "sim/net/nic.h"

namespace {

constexpr u8 SWITCH_STATION = 1;

in_addr ipv4_of(u8 station)
{
    return {htonl(0x0A000000 | station)};
}

in6_addr ipv6_of(u8 station)
{
    return {{{0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, station}}};
}

// Works on the calling thread's namespace, so the thread must already be in the one that holds the
// device. IFA_F_NODAD skips duplicate address detection, which would keep the IPv6 address
// unusable for a while.
void configure(const std::string &device, u8 station)
{
    unsigned index = if_nametoindex(device.c_str());
    auto address = [&](u8 family, u8 prefix) {
        return NetlinkRequest(RTM_NEWADDR, NLM_F_CREATE, ifaddrmsg{family, prefix, IFA_F_NODAD, 0, index});
    };

    EXPECT_EQ(link_request(device, true).send(), 0) << device;
    EXPECT_EQ(address(AF_INET, 24).add(IFA_LOCAL, ipv4_of(station)).send(), 0) << device;
    EXPECT_EQ(address(AF_INET6, 64).add(IFA_LOCAL, ipv6_of(station)).send(), 0) << device;
}

// On a datagram or raw socket this sends nothing; it only fixes the peer, so that send() needs no
// address.
int connect_to_switch(int socket, int family, u16 port)
{
    sockaddr_in ipv4{AF_INET, htons(port), ipv4_of(SWITCH_STATION)};
    sockaddr_in6 ipv6{AF_INET6, htons(port), 0, ipv6_of(SWITCH_STATION)};

    return family == AF_INET ? connect(socket, reinterpret_cast<sockaddr *>(&ipv4), sizeof(ipv4))
                             : connect(socket, reinterpret_cast<sockaddr *>(&ipv6), sizeof(ipv6));
}

// What happens to the socket within the time.
short events_of(int socket, short wanted, std::chrono::milliseconds patience)
{
    // poll() also reports errors and hang-ups that were not asked for; a timeout leaves 0.
    pollfd watched{socket, wanted};

    poll(&watched, 1, patience.count());
    return watched.revents;
}

// Repeats the message; false when nothing has reached the receiver within the time.
bool send_until_heard(int sender, const void *message, size_t size, int receiver, std::chrono::milliseconds patience)
{
    constexpr auto INTERVAL = 250ms;

    // Patience is used up in whole intervals: 600ms allows three sends, 0ms none. A failed send is
    // simply followed by the next.
    for (; patience > 0ms; patience -= INTERVAL) {
        send(sender, message, size, 0);
        if (events_of(receiver, POLLIN, INTERVAL) & POLLIN)
            return true;
    }
    return false;
}

// A socket of the switch, for both families.
int bound_socket(int type, u16 port)
{
    int bound = socket(AF_INET6, type, 0), on = 1;
    sockaddr_in6 any{AF_INET6, htons(port)};

    setsockopt(bound, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    EXPECT_EQ(bind(bound, reinterpret_cast<sockaddr *>(&any), sizeof(any)), 0);
    return bound;
}

// A namespace belongs to a thread, so this asks for the thread's own and not the process's.
int open_current_space()
{
    return open("/proc/thread-self/ns/net", O_RDONLY);
}

// Returns to the network namespace that the thread is in now, at the end of the scope.
class Excursion {
public:
    Excursion() = default;
    Excursion(const Excursion &) = delete;

    ~Excursion()
    {
        setns(home_, CLONE_NEWNET);
        close(home_);
    }

private:
    // Opened on construction, so an Excursion must exist before the thread changes its namespace.
    int home_ = open_current_space();
};

} // namespace

RemoteHost::RemoteHost(u32 lport, u8 station)
{
    std::string device = "swp" + std::to_string(lport);

    {
        // The new namespace outlives this block because space_ holds it open.
        Excursion excursion;
        EXPECT_EQ(unshare(CLONE_NEWNET), 0);
        space_ = open_current_space();
    }
    // Must run back in the switch's namespace, where the device still is. The move takes the
    // device down and drops its addresses, so configure() comes after it.
    EXPECT_EQ(link_request(device).add(IFLA_NET_NS_FD, space_).send(), 0);
    EXPECT_EQ(SIM_CALL(sim_link_set, lport, true), QON_ERR_OK);

    Excursion excursion;
    setns(space_, CLONE_NEWNET);
    configure(device, station);
}

RemoteHost::~RemoteHost()
{
    close(space_);
}

// A socket stays in the namespace it was created in, so the caller can use it after the thread has
// returned. The caller closes it.
int RemoteHost::open_socket(int family, int type, int protocol) const
{
    Excursion excursion;

    setns(space_, CLONE_NEWNET);
    return socket(family, type, protocol);
}

bool RemoteHost::pings(std::chrono::milliseconds patience) const
{
    // The kernel leaves this checksum to the sender. The type is the only field that isn't zero,
    // so the sum is 0x0800 and its complement 0xF7FF.
    const icmphdr request{.type = ICMP_ECHO, .checksum = htons(u16(~(ICMP_ECHO << 8)))};
    int socket = open_socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);

    EXPECT_EQ(connect_to_switch(socket, AF_INET, 0), 0);
    bool answered = send_until_heard(socket, &request, sizeof(request), socket, patience);
    close(socket);
    return answered;
}

int RemoteHost::start_connection(int family, u16 port) const
{
    int socket = open_socket(family, SOCK_STREAM | SOCK_NONBLOCK, 0);

    // The socket doesn't block, so a handshake under way shows as EINPROGRESS.
    EXPECT_TRUE(connect_to_switch(socket, family, port) == 0 || errno == EINPROGRESS) << std::strerror(errno);
    return socket;
}

bool RemoteHost::connects(int family, u16 port, std::chrono::milliseconds patience) const
{
    int socket = start_connection(family, port);
    // A refused connection is writable too, but with error bits beside POLLOUT, so only the exact
    // value means connected.
    bool connected = events_of(socket, POLLOUT, patience) == POLLOUT;

    close(socket);
    return connected;
}

bool RemoteHost::delivers(int family, u16 port, std::chrono::milliseconds patience) const
{
    // The receiver is bound in the switch's namespace before the first datagram leaves.
    int receiver = bound_socket(SOCK_DGRAM, port), sender = open_socket(family, SOCK_DGRAM, 0);

    EXPECT_EQ(connect_to_switch(sender, family, port), 0);
    bool arrived = send_until_heard(sender, "?", 1, receiver, patience);
    close(sender);
    close(receiver);
    return arrived;
}

int RemoteHost::raw_ipv6_socket(u8 protocol) const
{
    int socket = open_socket(AF_INET6, SOCK_RAW, protocol);

    EXPECT_EQ(connect_to_switch(socket, AF_INET6, 0), 0) << std::strerror(errno);
    return socket;
}

void Network::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(GuestOn::SetUp());
    ASSERT_TRUE(SIM_CALL(sim_nic_cables_set, SYS_ENABLED));
    system_ready();
    configure("intfm", SWITCH_STATION);
}

void Network::access_port(u32 lport, u32 vid)
{
    ask(TOV_VLAN_PORTADMINMODE_SET, tov_vlan_ioctl_t{.port = {lport, KEL_VLAN_MODE_ACCESS}});
    ask(TOV_VLAN_PORTADMINPVID_SET, tov_vlan_ioctl_t{.port = {lport, vid}});
}

// The kernel completes handshakes for the backlog, so connects() can succeed without an accept().
// The caller closes the socket.
int Network::listen_on(u16 port)
{
    int listener = bound_socket(SOCK_STREAM, port);

    EXPECT_EQ(listen(listener, SOMAXCONN), 0);
    return listener;
}
