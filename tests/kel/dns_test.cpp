/*
 * Checks the DNS host table through what a user sees of it: the proc text, the error codes and the
 * messages sent on a change. Time is simulated, so entries age only while a test calls advance.
 */
#include <tov/system.h>

#include "plat/kel/dns/kel_dns.h"
#include "tests/support/switch.h"

namespace {

using Dns = Switch;

const std::string COLUMNS = "Zip, hostname, type, total, elapsed\n";
constexpr u8 ADDRESS[16] = {10, 0, 0, 200, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Counts the messages since the last call, as reading takes them away: the second round of the
// clearing test again expects 1, not 2.
size_t announcements()
{
    return messages(TOV_MSG_DNS_CHANGE).size();
}

TEST_F(Dns, EntriesAgeOutWithOneMessageForEachPass)
{
    kel_dns_host_add("first", KEL_DNS_TYPE_IPV4, ADDRESS, 3);
    kel_dns_host_add("lasting", KEL_DNS_TYPE_IPV6, ADDRESS, 0);
    kel_dns_host_add("slow", KEL_DNS_TYPE_IPV4, ADDRESS, 9);
    kel_dns_host_add("last", KEL_DNS_TYPE_IPV4, ADDRESS, 3);

    advance(2s);
    EXPECT_EQ(announcements(), 0u);

    advance(1s);
    EXPECT_EQ(announcements(), 1u);
    EXPECT_EQ(proc("hosts"), "0a00:00c8:0405:0607:0809:0a0b:0c0d:0e0f, lasting, 1, 0, 3\n"
                             "10.0.0.200, slow, 0, 9, 3,\n" +
                                 COLUMNS);
}

TEST_F(Dns, ClearingGivesTheWholePoolBack)
{
    for (int round = 0; round < 2; round++) {
        for (int host = 0; host < 64; host++)
            ASSERT_EQ(kel_dns_host_add("host", KEL_DNS_TYPE_IPV4, ADDRESS, 60), SYS_ERR_OK);
        EXPECT_EQ(kel_dns_host_add("host", KEL_DNS_TYPE_IPV4, ADDRESS, 60), SYS_ERR_L3_DB_FULL);

        // The second clear finds an empty table and announces nothing, hence one message for two
        // clears.
        ask(TOV_SYS_DNS_CLEAR_SET, tov_sys_ioctl_t{});
        ask(TOV_SYS_DNS_CLEAR_SET, tov_sys_ioctl_t{});
        EXPECT_EQ(announcements(), 1u);
        EXPECT_EQ(proc("hosts"), COLUMNS);
    }
}

} // namespace
