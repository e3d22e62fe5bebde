#include "tests/kel/acl_fixture.h"

namespace {

class AclUnderLoad : public EmptyAcl {};

RUN_ON(AclUnderLoad, EACH_FAMILY);

TEST_P(AclUnderLoad, ReceivePathAndViewsReadWhileEntriesAndBlocksMove)
{
    constexpr u32 ROUNDS = 100;
    const auto churn = [](u32 proto) {
        for (u32 round = 0; round < ROUNDS; round++) {
            EXPECT_EQ(add(proto, 2, metered()), SYS_ERR_OK);
            EXPECT_EQ(add(proto, 1), SYS_ERR_OK);
            EXPECT_EQ(del(proto, 1), SYS_ERR_OK);
            EXPECT_EQ(del(proto, 2), SYS_ERR_OK);
        }
    };

    fill(IPSG, 3, 1);
    os_host::run_in_parallel({
        [&] { churn(MAC); },
        [&] { churn(QOS); },
        [] {
            os_host::AtomicContext receiving;
            for (u32 round = 0; round < 100 * ROUNDS; round++) {
                kel_acl_entryAction_t action;
                if (kel_acl_entryAction_byIdx_get(round % 4 * BLOCK, &action) == SYS_ERR_OK) {
                    EXPECT_TRUE(action.has(KEL_ACL_ACTION_CVID) && action.cvid != 0);
                }
            }
        },
        [] {
            for (u32 round = 0; round < ROUNDS; round++) {
                EXPECT_EQ(occurrences(proc("acl_block"), "proto:         IPSG"), 1u);
                EXPECT_EQ(acl_usage().used[IPSG], 3u);
            }
        },
    });
    EXPECT_TRUE(acl_chip_equals_shadow());
}

} // namespace
