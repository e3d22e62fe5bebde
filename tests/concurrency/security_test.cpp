/*
 * Puts two security features under parallel load. The first test adds static secure addresses from
 * two threads while others learn addresses, trap frames and read the view, then compares the store
 * with its counters. The second switches SYN protection during a flood, checks the number of
 * packet hooks and unloads the driver under the flood.
 */
#include <tov/dos.h>

#include "plat/kel/auth/kel_auth.h"
#include "tests/support/port.h"
#include "tests/support/psecure.h"
#include "tests/support/tcp.h"
#include "tests/support/trunk.h"

namespace {

using SecurityInParallel = Switch;

constexpr u32 PORT = 5;
constexpr u16 ROUNDS = 60;

TEST_F(SecurityInParallel, NoSecureAddressIsLostOrMiscounted)
{
    const auto adder = [](u16 first) {
        return [first] {
            // The adders cover hosts 0x100 to 0x13B and 0x200 to 0x23B, the learner 0 to 0x3B. No
            // address is shared, so the exact count of 120 statics holds.
            for (u16 host = first; host < first + ROUNDS; host++)
                ask(TOV_PSECURE_MAC_ADD,
                    tov_psecure_ioctl_t{.entry = mac_entry(host_mac(host), PORT, KEL_L2_TYPE_SECURE_STATIC)});
        };
    };

    link_up(PORT);
    ASSERT_EQ(kel_auth_init(), SYS_ERR_OK);
    // The limit of 1000 is well above the 180 addresses used, so none is refused for lack of room.
    psecure_port(PORT, {SYS_ENABLED, KEL_PSECURE_MODE_DYNAMIC, 1000, KEL_PSECURE_ACTION_DISCARD_LOG, 1});
    os_host::run_in_parallel({
        adder(0x100),
        adder(0x200),
        [] {
            for (u16 host = 0; host < ROUNDS; host++) {
                learn(PORT, host_mac(host));
                EXPECT_EQ(l2db_generate(), SYS_ERR_OK);
            }
        },
        [] {
            for (u16 i = 0; i < ROUNDS; i++) {
                trap_frame(PORT, Frame{}, {.reason = DRV_NIC_REASON_LEARN_LIMIT});
                EXPECT_EQ(kel_auth_macBasedState_set(PORT + 1, i % 2), SYS_ERR_OK);
                proc("psecure");
                os_host::tick(100ms);
            }
        },
    });

    const MacEntries stored = psecure_store(PORT);
    EXPECT_EQ(std::ranges::count(stored, KEL_L2_TYPE_SECURE_STATIC, &kel_l2_macEntry_t::type), 2 * ROUNDS);
    EXPECT_EQ(psecure_info(PORT).statics, 2u * ROUNDS);
    // How many dynamic addresses get in depends on timing, so the total is compared with the store
    // and not with a fixed number.
    EXPECT_EQ(psecure_info(PORT).total, stored.size());
}

TEST_F(SecurityInParallel, SynProtectionIsSwitchedAndUnloadedUnderAFlood)
{
    const auto flood = [] {
        for (u16 i = 0; i < ROUNDS; i++) {
            send_syns(1, 70, i % 2 ? OS_NF_IPV4 : OS_NF_IPV6);
            os_host::tick(500ms);
        }
    };
    const auto switcher = [] {
        // Both switchers end on action 2, as 59 % 3 is 2. Whichever finishes last, the final
        // setting is the same.
        for (u32 i = 0; i < ROUNDS; i++)
            ask(TOV_DOS_TCPSYNACTION_SET, tov_dos_ioctl_t{.value = i % 3});
    };
    const size_t hooks = os_host::hook_count();

    os_host::run_in_parallel({flood, switcher, switcher, [] {
                                  for (u32 i = 0; i < ROUNDS / 4; i++) {
                                      static_trunk(0, {1, 2 + i % 2});
                                      proc("dos");
                                  }
                              }});
    // Two hooks more than before the switching: repeated or crossing switches may neither stack
    // hooks nor lose one.
    EXPECT_EQ(os_host::hook_count(), hooks + 2);

    os_host::run_in_parallel({flood, [&] { unload(); }});
}

} // namespace
