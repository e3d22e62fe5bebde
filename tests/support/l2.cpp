/*
 * Drives the MAC address table from both ends and checks the driver's database in between. The
 * chip's side learns, ages out and peeks at addresses in the simulator, while user space adds,
 * deletes and searches through ioctl commands. l2db() maps the shared area once, and l2db_region()
 * finds the regions in it by offset. l2db_entries() walks the hash chains first and then holds the
 * counters and index tables against what the walk found.
 */
#include "tests/support/l2.h"

#include <set>

#include "os/device.h"
#include "plat/common/sys.h"
#include "plat/common/sys_l2.h"

namespace {

// The count must cover all indexes, even those that no longer fit: the table then lists as many as
// it has slots, and no strangers.
void expect_listed(u32 offset, u32 count, const std::set<u32> &indexes)
{
    const u32 *table = l2db_region<u32>(offset);
    // A multiset keeps an index that is listed twice, which makes the inclusion check below fail.
    std::multiset<u32> listed(table, table + SYS_L2_INDEX_TABLE_SLOTS);

    // Erasing by value drops all the empty slots at once.
    listed.erase(SYS_L2_INDEX_NONE);
    EXPECT_EQ(count, indexes.size());
    EXPECT_EQ(listed.size(), std::min<size_t>(indexes.size(), SYS_L2_INDEX_TABLE_SLOTS));
    EXPECT_TRUE(std::ranges::includes(indexes, listed));
}

// The indexes of all chained entries.
std::vector<u32> chains_walk(const kel_l2_dbEntry_t *nodes)
{
    const sys_l2_bucket_t *buckets = l2db_region<sys_l2_bucket_t>(l2db().offset.hash);
    std::vector<u32> indexes;

    for (u32 bucket = 0; bucket < SYS_L2_HASH_BUCKETS; bucket++) {
        // In an empty bucket `first` is not read, and the walk ends before it begins.
        u32 index = buckets[bucket].count ? buckets[bucket].first : SYS_L2_INDEX_NONE;
        u32 length = 0;

        // Going one step past the count is enough to expose a chain that is too long, and it stops
        // a circular one: with a count of 2 the walk visits at most three nodes, and a length of 3
        // then fails below.
        for (; index < l2db().num.capacity && length <= buckets[bucket].count; index = nodes[index].next, length++) {
            const kel_l2_macEntry_t &entry = nodes[index].entry;

            EXPECT_TRUE(nodes[index].used);
            // The bucket is worked out anew from the entry: VLAN 0x123 and a last octet of 7 give
            // 0x23 ^ 0x12 ^ 0x07 = 0x36.
            EXPECT_EQ(((entry.vid & 0xFF) ^ entry.vid >> 4 ^ entry.mac.octet[5]) & 0xFF, bucket);
            indexes.push_back(index);
        }
        EXPECT_EQ(index, SYS_L2_INDEX_NONE) << "bucket " << bucket;
        EXPECT_EQ(length, buckets[bucket].count) << "bucket " << bucket;
    }
    return indexes;
}

} // namespace

void PrintTo(const kel_l2_macEntry_t &entry, std::ostream *out)
{
    // Six pairs of digits, five colons and the terminator.
    char mac[18];

    std::snprintf(mac, sizeof(mac), "%02x:%02x:%02x:%02x:%02x:%02x", SYS_MAC_OCTETS(entry.mac));
    *out << mac << " vid " << entry.vid << " port " << entry.lport << " type " << entry.type << " age " << entry.age;
}

u32 learn(u32 lport, const sys_mac_t &mac, u32 vid)
{
    return sim_l2_learn(chip_port(lport), vid, &mac);
}

u32 frame_from(u32 lport, const sys_mac_t &mac, u32 vid)
{
    const Bytes frame = Frame{.smac = mac};
    sim_nic_rx_t rx{{.port = chip_port(lport), .vid = vid}, u32(frame.size())};

    std::ranges::copy(frame, rx.frame);
    // The chip decides at once, but the handlers run later, so the action is kept while they catch
    // up.
    u32 action = sim_l2_receive(&rx);
    settle();
    advance(HANDLER_LATENCY);
    return action;
}

void age_out(const sys_mac_t &mac, u32 vid)
{
    EXPECT_TRUE(sim_l2_age_out(vid, &mac));
}

void deliver_l2_notifications()
{
    advance(20ms);
}

std::optional<qon_l2_ucastAddr_t> chip_mac(const sys_mac_t &mac, u32 vid)
{
    qon_l2_ucastAddr_t entry{.vid = vid, .mac = mac};

    return sim_l2_peek(&entry) ? std::optional(entry) : std::nullopt;
}

sys_err_t mac_add(const kel_l2_macEntry_t &entry)
{
    return command(TOV_L2_MAC_ADD, tov_l2_ioctl_t{entry});
}

sys_err_t mac_del(const sys_mac_t &mac, u32 vid)
{
    return command(TOV_L2_MAC_DEL, tov_l2_ioctl_t{{vid, mac}});
}

std::optional<kel_l2_macEntry_t> mac_search(const sys_mac_t &mac, u32 vid)
{
    // The entry found comes back in the argument, so it needs a name here.
    tov_l2_ioctl_t arg{{vid, mac}};

    return command(TOV_L2_MAC_SEARCH, arg) == SYS_ERR_OK ? std::optional(arg.entry) : std::nullopt;
}

sys_err_t l2db_generate()
{
    return command(TOV_L2_DB_GEN, tov_l2_ioctl_t{});
}

sys_l2_db_t &l2db()
{
    // Maps the header alone to read the full size, then maps that size. The static keeps the
    // result, so the area must exist by the first call.
    auto map = [](size_t length) { return static_cast<sys_l2_db_t *>(os_host::mmap("l2db", length, true).memory); };
    static sys_l2_db_t *area = map(map(sizeof(sys_l2_db_t))->size);

    return *area;
}

MacEntries l2db_entries()
{
    const sys_l2_db_t &db = l2db();
    const kel_l2_dbEntry_t *nodes = l2db_region<kel_l2_dbEntry_t>(db.offset.entries);
    const std::vector<u32> chained = chains_walk(nodes);
    std::vector<u32> learned(SYS_MAX_CHIP_PORTS);
    std::set<u32> statics, blacklist;
    u32 dynamic = 0;
    MacEntries entries;

    for (u32 index : chained) {
        const kel_l2_macEntry_t &entry = nodes[index].entry;

        if (entry.type == KEL_L2_TYPE_DYNAMIC || entry.type == KEL_L2_TYPE_SECURE_DYNAMIC) {
            dynamic++;
            // at() throws on a port out of range instead of counting past the end.
            learned.at(entry.lport)++;
        } else if (entry.type >= KEL_L2_TYPE_STATIC && entry.type <= KEL_L2_TYPE_BLACKLIST) {
            (entry.type == KEL_L2_TYPE_BLACKLIST ? blacklist : statics).insert(index);
        }
        if (entry.type != KEL_L2_TYPE_SYSTEM)
            entries.push_back(entry);
    }

    // A used node that is on no chain, or on two, makes these numbers differ.
    EXPECT_EQ(std::count_if(nodes, nodes + db.num.capacity, [](auto &node) { return node.used; }), chained.size());
    EXPECT_EQ(db.num.dynamic, dynamic);
    EXPECT_THAT(db.num.port, testing::ElementsAreArray(learned));
    expect_listed(db.offset.statics, db.num.statics, statics);
    expect_listed(db.offset.blacklist, db.num.blacklist, blacklist);
    return entries;
}

// The driver reads the modes right after it has created the area, too soon for any process. So the area is made first.
void l2db_notifications_on()
{
    // A failed step returns from here before l2db() tries to map the area.
    for (auto step : {sys_dev_init, sys_port_num_init, sys_l2_init})
        ASSERT_EQ(step(), SYS_ERR_OK);
    os_devices_admit(); // user space comes before the start here, which the driver would refuse
    l2db().dbMode = l2db().notifyMode = SYS_L2_MODE_ON;
}

void chip_macs_put(std::map<std::string, std::string> &into)
{
    qon_l2_ucastAddr_t entry;

    // Starts before index 0 and goes on from the index that the call leaves, until it reports an
    // error.
    for (i32 index = -1; qon_l2_nextValidAddr_get(0, &index, true, &entry) == QON_ERR_OK;) {
        char key[64];

        std::snprintf(key, sizeof(key), "address %u %02x:%02x:%02x:%02x:%02x:%02x", entry.vid,
                      SYS_MAC_OCTETS(entry.mac));
        into[key] = "port " + std::to_string(entry.port) + " flags " + std::to_string(entry.flags);
    }
}
