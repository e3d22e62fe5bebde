#include <netinet/icmp6.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <optional>
#include <span>

#include <tov/acl_mgmt.h>
#include <tov/dos.h>
#include <tov/vlan.h>

#include "tests/system/network.h"

namespace {

constexpr u16 HTTP = 80, SNMP = 161;

using Packet = std::vector<u8>;

// A TCP SYN to HTTP that carries data of the size; the sending stack fills in the checksum.
Packet syn(u16 source, size_t data)
{
    Packet segment(sizeof(tcphdr) + data);
    tcphdr &header = *reinterpret_cast<tcphdr *>(segment.data());

    header.th_sport = htons(source);
    header.th_dport = htons(HTTP);
    header.th_off = sizeof(tcphdr) / 4;
    header.th_flags = TH_SYN;
    header.th_win = htons(UINT16_MAX);
    return segment;
}

bool is_syn_ack(std::span<const u8> segment, u16 source)
{
    const tcphdr &header = *reinterpret_cast<const tcphdr *>(segment.data());

    return segment.size() >= sizeof(tcphdr) && header.th_sport == htons(HTTP) && header.th_dport == htons(source) &&
           (header.th_flags & (TH_SYN | TH_ACK)) == (TH_SYN | TH_ACK);
}

// Repeats the packet until the receiver gets what `wanted` accepts; false when nothing such came within the time.
bool answered(int sender, const Packet &packet, int receiver, const std::function<bool(std::span<const u8>)> &wanted,
              std::chrono::milliseconds patience)
{
    constexpr auto INTERVAL = 250ms;
    std::array<u8, 2048> answer;

    for (auto end = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < end;) {
        EXPECT_EQ(send(sender, packet.data(), packet.size(), 0), ssize_t(packet.size())) << std::strerror(errno);
        pollfd watched{receiver, POLLIN};
        if (poll(&watched, 1, int(std::chrono::milliseconds(INTERVAL).count())) <= 0)
            continue;
        for (ssize_t size; (size = recv(receiver, answer.data(), answer.size(), MSG_DONTWAIT)) > 0;)
            if (wanted({answer.data(), size_t(size)}))
                return true;
    }
    return false;
}

void set_destination_options(int socket, const std::array<u8, 8> &options)
{
    EXPECT_EQ(setsockopt(socket, IPPROTO_IPV6, IPV6_DSTOPTS, options.data(), options.size()), 0)
        << std::strerror(errno);
}

RUN_ON(Network, EACH_FAMILY);

TEST_P(Network, OnlyHostsInTheManagementVlanAreAnswered)
{
    ask(TOV_VLAN_ADMINENTRY_CREATE, tov_vlan_ioctl_t{.name = {120}});
    access_port(2, KEL_VLAN_DEFAULT_VID);
    access_port(5, 120);
    RemoteHost in_default(2, 2), in_120(5, 5);

    EXPECT_TRUE(in_default.pings(ANSWER_TIME));
    EXPECT_FALSE(in_120.pings(SILENCE_TIME));

    ask(TOV_VLAN_MGMTVID_SET, tov_vlan_ioctl_t{.value = 120});
    EXPECT_TRUE(in_120.pings(ANSWER_TIME));
    EXPECT_FALSE(in_default.pings(SILENCE_TIME));

    EXPECT_TRUE(write_file("/proc/nic/tx", "0\n"));
    EXPECT_FALSE(in_120.pings(SILENCE_TIME));
    EXPECT_TRUE(write_file("/proc/nic/tx", "1\n"));
    EXPECT_TRUE(in_120.pings(ANSWER_TIME));
}

TEST_P(Network, ASynFloodOverBothFamiliesBlocksTheTrunkForItsRecoveryTime)
{
    auto status = [] { return ask(TOV_DOS_TCPSYNPORTSTATUS_GET, tov_dos_ioctl_t{}).status[trunk(0)].status; };

    static_trunk(0, {2, 3});
    access_port(trunk(0), KEL_VLAN_DEFAULT_VID);
    RemoteHost host(2, 2);
    int listener = listen_on(HTTP);
    auto flood = [&] {
        for (u32 i = 0; i < 10; i++)
            for (int family : {AF_INET, AF_INET6})
                close(host.start_connection(family, HTTP));
        return status() == KEL_DOS_TCPSYN_BLOCKED;
    };

    ASSERT_TRUE(host.connects(AF_INET, HTTP, ANSWER_TIME) && host.connects(AF_INET6, HTTP, ANSWER_TIME));
    // An emulated processor on a busy machine may not manage the 60 segments a second that are the default.
    ask(TOV_DOS_TCPSYNTHRESHOLD_SET, tov_dos_ioctl_t{.value = 20});
    ask(TOV_DOS_TCPSYNRECOVERYTIME_SET, tov_dos_ioctl_t{.value = 10});
    ask(TOV_DOS_TCPSYNACTION_SET, tov_dos_ioctl_t{.value = KEL_DOS_TCPSYN_BLOCK});

    ASSERT_TRUE(eventually(flood));
    EXPECT_TRUE(eventually([&] { return status() == KEL_DOS_TCPSYN_NORMAL; }));
    EXPECT_THAT(kernel_log(), HasSubstr("A TCP SYN Attack was identified on Port-Channel1"));

    // The module is unloaded with its hooks in place and the trunk blocked.
    EXPECT_TRUE(eventually(flood));
    close(listener);
}

// Hosts on ports 2 and 5, a web server on the switch, and as the active class a list that admits port 2 alone.
class ManagementAccess : public Network {
protected:
    void SetUp() override
    {
        const tov_acl_mgmt_ioctl_t list{"web", {KEL_ACL_MGMT_PERMIT, 1, {.ports = {{1 << 2}}}}, "web"};

        ASSERT_NO_FATAL_FAILURE(Network::SetUp());
        for (u32 lport : {2, 5})
            access_port(lport, KEL_VLAN_DEFAULT_VID);
        admitted.emplace(2, 2);
        other.emplace(5, 5);
        listener = listen_on(HTTP);
        for (tov_cmd_t cmd : {TOV_ACL_MGMT_LIST_ADD, TOV_ACL_MGMT_ACE_ADD, TOV_ACL_MGMT_CLASS_ADD})
            ask(cmd, list);
    }

    void TearDown() override
    {
        close(listener);
        admitted.reset();
        other.reset();
        Network::TearDown();
    }

    std::optional<RemoteHost> admitted, other;
    int listener = -1;
};

RUN_ON(ManagementAccess, EACH_FAMILY);

TEST_P(ManagementAccess, AdmitsOnlyItsPort)
{
    for (int family : {AF_INET, AF_INET6}) {
        EXPECT_TRUE(admitted->connects(family, HTTP, ANSWER_TIME));
        EXPECT_FALSE(other->connects(family, HTTP, SILENCE_TIME));
        EXPECT_TRUE(admitted->delivers(family, SNMP, ANSWER_TIME));
    }
    for (auto [family, source] : {std::pair(AF_INET, "10\\.0\\.0\\.5"), {AF_INET6, "fd00:0:0:0:0:0:0:5"}}) {
        const std::string line = "SNMP deny. Packet drop: interface GigabitEthernet6, SMAC [0-9A-F:]+ and SIP ";

        EXPECT_TRUE(eventually([&] {
            EXPECT_FALSE(other->delivers(family, SNMP, SILENCE_TIME));
            return testing::Value(kernel_log(), testing::ContainsRegex(line + source));
        })) << source;
    }

    ask(TOV_ACL_MGMT_CLASS_DEL, tov_acl_mgmt_ioctl_t{});
    for (int family : {AF_INET, AF_INET6})
        EXPECT_TRUE(other->connects(family, HTTP, ANSWER_TIME));
}

TEST_P(ManagementAccess, FindsIpv6ServicesBehindExtensionHeadersAndPassesTheRest)
{
    const std::array<u8, 8> padding = {0, 0, 1, 4}; // one PadN option
    // An option that the receiver does not know, and for which it must answer with a parameter problem.
    const std::array<u8, 8> unknown = {0, 0, 0x80, 4};
    const int checksumAt = offsetof(tcphdr, th_sum);
    const struct {
        const char *shape;
        bool withOptions;
        size_t data; // past the interface's MTU, the SYN goes in two fragments
    } shapes[] = {{"plain", false, 0}, {"behind destination options", true, 0}, {"fragmented", false, 1600}};

    for (const auto &shape : shapes) {
        const u16 source = u16(40000 + (&shape - shapes));

        for (const RemoteHost *host : {&*admitted, &*other}) {
            SCOPED_TRACE(std::string(shape.shape) + (host == &*admitted ? " from the admitted host" : " from another"));
            int tcp = host->raw_ipv6_socket(IPPROTO_TCP);

            EXPECT_EQ(setsockopt(tcp, IPPROTO_IPV6, IPV6_CHECKSUM, &checksumAt, sizeof(checksumAt)), 0);
            if (shape.withOptions)
                set_destination_options(tcp, padding);
            EXPECT_EQ(answered(
                          tcp, syn(source, shape.data), tcp,
                          [&](std::span<const u8> segment) { return is_syn_ack(segment, source); },
                          host == &*admitted ? ANSWER_TIME : SILENCE_TIME),
                      host == &*admitted);
            close(tcp);
        }
    }

    // Nothing follows "no next header": no service, whatever the list says of the host.
    int none = other->raw_ipv6_socket(IPPROTO_NONE), icmp = other->raw_ipv6_socket(IPPROTO_ICMPV6);
    set_destination_options(none, unknown);
    EXPECT_TRUE(answered(
        none, Packet(8), icmp,
        [](std::span<const u8> message) {
            return message.size() >= sizeof(icmp6_hdr) && message[0] == ICMP6_PARAM_PROB &&
                   message[1] == ICMP6_PARAMPROB_OPTION;
        },
        ANSWER_TIME));
    close(none);
    close(icmp);
}

} // namespace
