// The switch's own IP stack, and hosts with stacks of their own behind its front ports.
#pragma once

#include <netinet/in.h>

#include "tests/system/guest.h"

// Station n has the addresses 10.0.0.n and fd00::n. The switch is station 1.
class RemoteHost {
public:
    // Plugs into a front port, whose link comes up.
    RemoteHost(u32 lport, u8 station);
    RemoteHost(const RemoteHost &) = delete;
    ~RemoteHost();

    // Whether the switch answers within the time.
    bool pings(std::chrono::milliseconds patience) const;
    // Opens a connection to the switch, without waiting; the caller closes the socket.
    int start_connection(int family, u16 port) const;
    bool connects(int family, u16 port, std::chrono::milliseconds patience) const;
    // Whether a datagram reaches a socket that the switch opens on the port.
    bool delivers(int family, u16 port, std::chrono::milliseconds patience) const;
    // A raw IPv6 socket of the protocol, connected to the switch: the host's stack puts the IPv6 header before what
    // is sent, and what the switch sends of that protocol arrives from its transport header on.
    int raw_ipv6_socket(u8 protocol) const;

private:
    int open_socket(int family, int type, int protocol) const;

    int space_;
};

// How long to wait for an answer that is due, and for one that must not come.
inline constexpr auto ANSWER_TIME = 20s;
inline constexpr auto SILENCE_TIME = 1s;

class Network : public GuestOn {
protected:
    void SetUp() override;

    // Makes a port an untagged member of a VLAN, which must exist, and of no other.
    static void access_port(u32 lport, u32 vid);
    // A socket of the switch that listens on both families.
    static int listen_on(u16 port);
};
