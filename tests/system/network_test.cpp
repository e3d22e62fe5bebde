#include <tov/acl_mgmt.h>
#include <tov/dos.h>
#include <tov/vlan.h>

#include "tests/system/network.h"

namespace {

constexpr u16 HTTP = 80, SNMP = 161;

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

TEST_P(Network, TheManagementAclAdmitsOnlyItsPort)
{
    const tov_acl_mgmt_ioctl_t list{"web", {KEL_ACL_MGMT_PERMIT, 1, {.ports = {{1 << 2}}}}, "web"};

    for (u32 lport : {2, 5})
        access_port(lport, KEL_VLAN_DEFAULT_VID);
    RemoteHost admitted(2, 2), other(5, 5);
    int listener = listen_on(HTTP);

    for (tov_cmd_t cmd : {TOV_ACL_MGMT_LIST_ADD, TOV_ACL_MGMT_ACE_ADD, TOV_ACL_MGMT_CLASS_ADD})
        ask(cmd, list);
    for (int family : {AF_INET, AF_INET6}) {
        EXPECT_TRUE(admitted.connects(family, HTTP, ANSWER_TIME));
        EXPECT_FALSE(other.connects(family, HTTP, SILENCE_TIME));
        EXPECT_TRUE(admitted.delivers(family, SNMP, ANSWER_TIME));
    }
    for (auto [family, source] : {std::pair(AF_INET, "10\\.0\\.0\\.5"), {AF_INET6, "fd00:0:0:0:0:0:0:5"}}) {
        const std::string line = "SNMP deny. Packet drop: interface GigabitEthernet6, SMAC [0-9A-F:]+ and SIP ";

        EXPECT_TRUE(eventually([&] {
            EXPECT_FALSE(other.delivers(family, SNMP, SILENCE_TIME));
            return testing::Value(kernel_log(), testing::ContainsRegex(line + source));
        })) << source;
    }

    ask(TOV_ACL_MGMT_CLASS_DEL, list);
    for (int family : {AF_INET, AF_INET6})
        EXPECT_TRUE(other.connects(family, HTTP, ANSWER_TIME));
    close(listener);
}

} // namespace
