#include "tests/support/qos_adv.h"
#include "tests/support/trunk.h"

namespace {

class UserAclUnderLoad : public Switch {};

TEST_F(UserAclUnderLoad, BindingsTablesAndTrunksChangeAtOnce)
{
    constexpr u32 ROUNDS = 50, IPV4 = KEL_ACL_USR_IPV4;
    auto repeat = [](auto body) {
        return [=] {
            for (u32 round = 0; round < ROUNDS; round++)
                body();
        };
    };
    auto come_and_go = [](const char *name) {
        make_host_acl(name, IPV4, 2);
        make_policy(name, {{name, {name}, policed(1, 1000)}});
        EXPECT_EQ(bind_policy(name, ports({trunk(name[0] - '0')})), SYS_ERR_OK);
        EXPECT_EQ(bind_acl(name, IPV4, ports({trunk(name[0] - '0')})), SYS_ERR_OK);
        EXPECT_EQ(unbind_policy(ports({trunk(name[0] - '0')})), SYS_ERR_OK);
        EXPECT_EQ(unbind_acl(IPV4, ports({trunk(name[0] - '0')})), SYS_ERR_OK);
        ask(TOV_QOS_ADV_POLICY_DEL, adv_argument(name));
        ask(TOV_QOS_ADV_CLASS_DEL, adv_argument(name));
        ask(TOV_ACL_ENTRY_REMOVE, acl_argument(name, IPV4));
    };

    ask(TOV_QOS_MODE_SET, tov_qos_ioctl_t{.value = KEL_QOS_MODE_ADVANCED});
    os_host::run_in_parallel({
        repeat([&] { come_and_go("0"); }),
        repeat([&] { come_and_go("1"); }),
        repeat([] {
            static_trunk(0, {1, 2});
            static_trunk(0, {2, 3});
        }),
        repeat([] {
            ask(TOV_QOS_ADV_ADVTRUSTSTATE_SET, tov_qos_adv_ioctl_t{.value = SYS_DISABLED});
            EXPECT_THAT(proc("qos"), HasSubstr("Advanced trust state"));
        }),
    });
    EXPECT_EQ(acl_usage().reserved[IPV4] + acl_usage().reserved[KEL_ACL_PROTO_QOS_ADV], 0u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

} // namespace
