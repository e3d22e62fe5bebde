#include "plat/kel/acl/mgmt/kel_acl_mgmt.h"
#include "tests/support/packet.h"

namespace {

class MgmtAclUnderLoad : public Switch {};

TEST_F(MgmtAclUnderLoad, NoPacketSlipsThroughWhileTheClassMovesAndListsComeAndGo)
{
    constexpr u32 ROUNDS = 300;
    constexpr u8 TCP = 6;
    const auto activate = [](const char *name) {
        kel_acl_mgmt_ace_t deny{.action = KEL_ACL_MGMT_DENY};

        EXPECT_EQ(kel_acl_mgmt_list_add(name), SYS_ERR_OK);
        EXPECT_EQ(kel_acl_mgmt_ace_add(name, &deny), SYS_ERR_OK);
        EXPECT_EQ(kel_acl_mgmt_class_add(name), SYS_ERR_OK);
    };
    const auto knock = [] {
        for (u32 round = 0; round < ROUNDS; round++)
            EXPECT_EQ(os_host::deliver(OS_NF_IPV4, ipv4_payload(TCP, 1024, 22), {}), OS_NF_DROP);
    };
    const auto replace = [&] {
        for (u32 round = 0; round < ROUNDS; round++) {
            activate(round % 2 ? "odd" : "even");
            EXPECT_EQ(kel_acl_mgmt_list_del(round % 2 ? "even" : "odd"), SYS_ERR_OK);
        }
    };

    system_ready();
    activate("odd");
    os_host::run_in_parallel({knock, knock, replace});
}

} // namespace
