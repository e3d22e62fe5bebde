#include <tov/vlan.h>

#include "tests/system/network.h"

namespace {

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

} // namespace
