/*
 * Feeds hosts to the simulated chip and checks what the driver makes of them, through its
 * commands, the memory of /dev/l2db and the kernel log. The MAC table test keeps one mapping and
 * reads it again after each TOV_L2_DB_GEN, with learned_hosts() flattening the hash chains into a
 * map. The port security test sends whole frames and polls for their effect.
 */
#include "sim/chip/l2.h"

#include <map>

#include <tov/l2.h>
#include <tov/port.h>
#include <tov/psecure.h>

#include "sim/chip/link.h"
#include "tests/system/guest.h"

namespace {

using MacTable = Guest;
using PortSecurity = Guest;
using Hosts = std::map<u32, u32>; // the logical port of each

constexpr u32 VID = 1;

// The host number fills the last two octets, high byte first, and learned_hosts() rebuilds it from
// them: 0x101 ends in 01:01.
constexpr sys_mac_t host_mac(u16 host)
{
    return {0x02, 0x00, 0x00, 0xBB, u8(host >> 8), u8(host)};
}

// Offsets count bytes from the start of the database, hence the step through u8.
template <typename T> const T *region(const sys_l2_db_t &db, u32 offset)
{
    return reinterpret_cast<const T *>(reinterpret_cast<const u8 *>(&db) + offset);
}

Hosts learned_hosts(const sys_l2_db_t &db)
{
    const auto *nodes = region<kel_l2_dbEntry_t>(db, db.offset.entries);
    Hosts hosts;

    for (auto &bucket : std::span(region<sys_l2_bucket_t>(db, db.offset.hash), SYS_L2_HASH_BUCKETS)) {
        // The walk ends after the bucket's count of entries, or earlier at an index outside the
        // table.
        for (u32 left = bucket.count, index = bucket.first; left && index < db.num.capacity; left--) {
            const kel_l2_macEntry_t &entry = nodes[index].entry;

            if (entry.type == KEL_L2_TYPE_DYNAMIC)
                hosts[entry.mac.octet[4] << 8 | entry.mac.octet[5]] = entry.lport;
            index = nodes[index].next;
        }
    }
    return hosts;
}

TEST_F(MacTable, AMappingShowsTheLearnedHostsOfEachGeneration)
{
    // Only the header is mapped at first, to read the size of the whole area; that mapping ends
    // with the statement.
    const size_t size = Mapping<sys_l2_db_t>("/dev/l2db", sizeof(sys_l2_db_t), PROT_READ)->size;
    Mapping<sys_l2_db_t> db("/dev/l2db", size, PROT_READ);
    auto learn = [](u16 host, u32 port) { SIM_CALL(sim_l2_learn, port, VID, std::array{host_mac(host)}); };

    ASSERT_TRUE(db);
    static_trunk(2, {5, 6});
    // The first two share a chain.
    learn(0x001, 1), learn(0x101, 26), learn(0x002, 6);
    ask(TOV_L2_DB_GEN, tov_l2_ioctl_t{});
    EXPECT_EQ(learned_hosts(*db), (Hosts{{0x001, 1}, {0x101, 26}, {0x002, trunk(2)}}));
    EXPECT_EQ(db->num.dynamic, 3u);
    EXPECT_EQ(db->num.port[trunk(2)], 1u);

    // Ageing out 0x001 takes the dynamic count from 3 to 2; moving 0x002 to port 3 takes the
    // trunk's from 1 to 0.
    EXPECT_TRUE(SIM_CALL(sim_l2_age_out, VID, std::array{host_mac(0x001)}));
    learn(0x002, 3);
    ask(TOV_L2_DB_GEN, tov_l2_ioctl_t{});
    EXPECT_EQ(learned_hosts(*db), (Hosts{{0x101, 26}, {0x002, 3}}));
    EXPECT_EQ(db->num.dynamic, 2u);
    EXPECT_EQ(db->num.port[trunk(2)], 0u);
}

TEST_F(PortSecurity, ATrappedFrameOverTheMaximumErrorDisablesThePort)
{
    constexpr u32 PORT = 5;
    const kel_psecure_portCfg_t one_host{SYS_ENABLED, KEL_PSECURE_MODE_CLASSIC, 1, KEL_PSECURE_ACTION_SHUTDOWN};
    auto sticky = [] {
        return ask(TOV_PSECURE_PORTINFO_GET, tov_psecure_ioctl_t{.status = {PORT}}).status.info.sticky;
    };
    auto errdisable = [] { return ask(TOV_PORT_ERRDISABLE_GET, tov_port_ioctl_t{.port = {PORT}}).port.value; };
    auto broadcast_from = [](u16 host) {
        sim_nic_rx_t rx{{.port = PORT, .vid = VID}, 64};

        // fill_n returns the position after the broadcast destination, where the source address
        // belongs.
        std::ranges::copy(host_mac(host).octet, std::fill_n(rx.frame, SYS_MAC_LEN, 0xFF));
        SIM_CALL(sim_l2_receive, &rx);
    };

    system_ready();
    SIM_CALL(sim_link_set, PORT, true);
    ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
    ask(TOV_PSECURE_PORT_SET, tov_psecure_ioctl_t{.port = {PORT, one_host}});

    // Frames are dropped until the driver has heard of the link.
    ASSERT_TRUE(eventually([&] {
        broadcast_from(0xA);
        return sticky() == 1;
    }));
    EXPECT_NE(errdisable(), KEL_PORT_ERRDISABLE_PSECURE);

    // The maximum is 1 and host 0xA has taken it, so a second address exceeds it.
    broadcast_from(0xB);
    EXPECT_TRUE(eventually([&] { return errdisable() == KEL_PORT_ERRDISABLE_PSECURE; }));
    EXPECT_TRUE(eventually(
        [] { return testing::Value(kernel_log(), HasSubstr("MAC address (02:00:00:bb:00:0b) on GigabitEthernet6")); }));
}

} // namespace
