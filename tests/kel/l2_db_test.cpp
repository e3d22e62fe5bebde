#include <atomic>
#include <random>

#include "plat/common/sys_notifier.h"
#include "plat/kel/l2/kel_l2.h"
#include "tests/support/l2.h"
#include "tests/support/log.h"
#include "tests/support/port.h"
#include "tests/support/psecure.h"
#include "tests/support/trunk.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

constexpr sys_mac_t A = host_mac(1), B = host_mac(2), C = host_mac(3);
constexpr u32 SMALL_CAPACITY = 200;

void learn_hosts(u32 count)
{
    for (u32 host = 0; host < count; host++)
        learn(host % SIM_FRONT_PORTS, host_mac(host));
}

class MacDatabase : public SwitchOn {};
RUN_ON(MacDatabase, EACH_FAMILY);

TEST_P(MacDatabase, GenerationReplacesTheLearnedAddressesAndKeepsTheOthers)
{
    const kel_l2_macEntry_t kept = mac_entry(host_mac(9), 4, KEL_L2_TYPE_STATIC);

    static_trunk(2, {5, 6});
    ASSERT_EQ(mac_add(kept), SYS_ERR_OK);
    learn(1, A), learn(26, A, 300), learn(6, B), learn(1, C, 4095);
    EXPECT_THAT(l2db_entries(), ElementsAre(kept));

    EXPECT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_THAT(l2db_entries(), UnorderedElementsAre(kept, mac_entry(A, 1), mac_entry(A, 26, KEL_L2_TYPE_DYNAMIC, 300),
                                                     mac_entry(B, trunk(2))));

    age_out(A, 300), age_out(B), learn(2, A);
    EXPECT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_THAT(l2db_entries(), UnorderedElementsAre(kept, mac_entry(A, 2)));

    fail("qon_l2_nextValidAddr_get", {.code = QON_ERR_INPUT});
    EXPECT_EQ(l2db_generate(), SYS_ERR_INPUT);
    EXPECT_EQ(l2db_generate(), SYS_ERR_OK);
}

// A table full of hosts that the chip still has is full: an add that it refuses, or a frame from a new host on a
// classic secure port, which tries an add each time, does not ask the chip about every host under the database's lock.
// Once a host has gone, an add makes room from it.
TEST_P(MacDatabase, AFullTableOfHostsThatTheChipHasRefusesWithoutAskingAboutEach)
{
    constexpr u32 SECURE = 2, HOSTS = SIM_L2_ENTRIES;
    // Each shares its bucket of the chip with the first of the hosts.
    const kel_l2_macEntry_t added = mac_entry(host_mac(HOSTS), 1, KEL_L2_TYPE_STATIC);
    const sys_mac_t newcomer = host_mac(HOSTS + SIM_L2_BUCKETS);

    system_ready();
    link_up({SECURE});
    psecure_port(SECURE, {.enable = SYS_ENABLED, .mode = KEL_PSECURE_MODE_CLASSIC, .max = 2});
    for (u32 host = 0; host < HOSTS; host++)
        learn(host % 2 ? 1 : 3, host_mac(host));
    ASSERT_EQ(l2db_generate(), SYS_ERR_OK);

    const u32 asked = calls("qon_l2_addr_get");
    EXPECT_EQ(mac_add(added), SYS_ERR_L2_FULL);
    for (u32 frame = 0; frame < 3; frame++)
        frame_from(SECURE, newcomer);
    EXPECT_EQ(calls("qon_l2_addr_get") - asked, 0u) << "reads of the hosts' entries";
    EXPECT_THAT(psecure_store(SECURE), IsEmpty());
    EXPECT_EQ(psecure_info(SECURE).violations, 0u);

    age_out(host_mac(0));
    EXPECT_EQ(mac_add(added), SYS_ERR_OK);
    EXPECT_EQ(mac_search(added.mac), added);
    EXPECT_FALSE(mac_search(host_mac(0)));
}

class L2Db : public Switch {};

TEST_F(L2Db, HoldsAFullChipTableWithoutAllocating)
{
    learn_hosts(SIM_L2_ENTRIES);
    const u32 allocations = calls("osapi_malloc_track");

    EXPECT_EQ(kel_l2_db_gen(), SYS_ERR_OK);
    EXPECT_EQ(kel_l2_db_gen(), SYS_ERR_OK);
    EXPECT_EQ(calls("osapi_malloc_track"), allocations);
    EXPECT_EQ(l2db_entries().size(), SIM_L2_ENTRIES - 1);

    MacEntries copy(4);
    kel_l2_macEntry_t *buffer = copy.data();
    EXPECT_EQ(kel_l2_dbPortDynamicEntries_get(7, 3, &buffer), SYS_ERR_OK);
    auto on_port = [](u32 lport) { return testing::Field(&kel_l2_macEntry_t::lport, lport); };
    EXPECT_THAT(copy, ElementsAre(on_port(7), on_port(7), on_port(7), on_port(0)));
}

// Few buckets and every type, so that entries are replaced across types and leave from anywhere in a chain.
TEST_F(L2Db, RandomChangesKeepChainsCountsAndIndexTablesRight)
{
    std::mt19937 random(1);
    std::map<u16, kel_l2_macEntry_t> model;

    for (u32 step = 0; step < 600 && !HasFailure(); step++) {
        const u16 host = u16(random() % 6 << 8 | random() % 3);
        kel_l2_macEntry_t entry = mac_entry(host_mac(host), random() % 4, random() % KEL_L2_TYPE_END);
        const bool pinned = model.contains(host) && model[host].type >= KEL_L2_TYPE_SECURE_STICKY;

        if (entry.type == KEL_L2_TYPE_SYSTEM || random() % 4 == 0) {
            EXPECT_EQ(mac_del(entry.mac), model.erase(host) ? SYS_ERR_OK : SYS_ERR_L2_NOT_FOUND);
        } else {
            EXPECT_EQ(kel_l2_mac_add(&entry), pinned ? SYS_ERR_L2_EXISTS : SYS_ERR_OK);
            if (!pinned)
                model[host] = entry;
        }

        MacEntries expected;
        for (const auto &[key, value] : model)
            expected.push_back(value);
        EXPECT_THAT(l2db_entries(), UnorderedElementsAreArray(expected)) << "step " << step;
    }
}

TEST_F(L2Db, StaticEntriesBeyondTheIndexTableAreStillHeldAndCounted)
{
    for (u32 host = 0; host < 260; host++)
        ASSERT_EQ(mac_add(mac_entry(host_mac(host), 1, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    EXPECT_EQ(mac_del(host_mac(259)), SYS_ERR_OK);
    EXPECT_THAT(l2db_entries(), SizeIs(259));
}

TEST_F(L2Db, OfTwoGenerationsAtOnceOneIsRefused)
{
    std::atomic<bool> refused = false;
    auto generate = [&] {
        for (int round = 0; round < 10000 && !refused; round++)
            if (sys_err_t result = l2db_generate())
                refused = result == SYS_ERR_L2_BUSY;
    };

    learn_hosts(500);
    os_host::run_in_parallel({generate, generate});
    EXPECT_TRUE(refused);
    EXPECT_THAT(l2db_entries(), SizeIs(500));
}

TEST_F(L2Db, InDatabaseModeTheMonitorSynchronisesInsteadOfTheCommand)
{
    l2db().dbMode = SYS_L2_MODE_ON;
    learn(1, A);
    EXPECT_EQ(l2db_generate(), SYS_ERR_OK);
    EXPECT_THAT(l2db_entries(), IsEmpty());

    advance(2s);
    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(A, 1)));

    const u32 steps = calls("qon_l2_nextValidAddr_get");
    advance(10s);
    EXPECT_EQ(calls("qon_l2_nextValidAddr_get"), steps);
}

// The chip counts the addresses of VLAN 4095 as learned, and the database leaves them out.
TEST_F(L2Db, TheMonitorComparesTheChipWithWhatTheDatabaseRecords)
{
    l2db().dbMode = SYS_L2_MODE_ON;
    learn(1, A);
    learn(2, B, 4095);
    advance(2s);
    EXPECT_THAT(l2db_entries(), ElementsAre(mac_entry(A, 1)));

    learn(3, C);
    advance(2s);
    EXPECT_THAT(l2db_entries(), UnorderedElementsAre(mac_entry(A, 1), mac_entry(C, 3)));

    // A rebuild now would find the chip unreadable, and leave user space an empty table.
    fail("qon_l2_nextValidAddr_get", {.code = QON_ERR_INPUT, .times = SIM_FOREVER});
    advance(10s);
    EXPECT_THAT(l2db_entries(), UnorderedElementsAre(mac_entry(A, 1), mac_entry(C, 3)));
    EXPECT_EQ(l2db().num.dynamic, 2u);
}

// The switch's own address takes the first entry.
class SmallL2Db : public Switch {
    void prepare() override { sim_board.device.l2_learn_limit_cnt_wo_cam_max = SMALL_CAPACITY; }
};

TEST_F(SmallL2Db, MulticastEntriesTakeRoomAway)
{
    u32 mcast = 9;
    sys_notifier_event_dispatcher(SYS_NT_L2, SYS_NT_L2_MCAST_NUM_CHG, &mcast);
    kel_l2_dbMcastNumber_add();

    for (u32 host = 1; host < SMALL_CAPACITY - 10; host++)
        ASSERT_EQ(mac_add(mac_entry(host_mac(host), 1)), SYS_ERR_OK);
    EXPECT_EQ(mac_add(mac_entry(host_mac(500), 1)), SYS_ERR_L2_FULL);
    EXPECT_EQ(mac_add(mac_entry(A, 2)), SYS_ERR_OK);

    kel_l2_dbMcastNumber_del();
    EXPECT_EQ(mac_add(mac_entry(host_mac(500), 1)), SYS_ERR_OK);
    EXPECT_EQ(mac_add(mac_entry(host_mac(501), 1)), SYS_ERR_L2_FULL);

    ASSERT_EQ(mac_del(A), SYS_ERR_OK);
    l2db().num.mcast = SMALL_CAPACITY + 1;
    EXPECT_EQ(mac_add(mac_entry(host_mac(501), 1)), SYS_ERR_L2_FULL);
    l2db().num.mcast = 0;
    kel_l2_dbMcastNumber_del();
    EXPECT_EQ(l2db().num.mcast, 0u);
}

// A database that does not follow the chip keeps what its last generation found. A clear takes from it what it takes
// from the chip, and the records of hosts that the chip has let go of since give way to an add: a generation taken
// during a flood does not keep the table full after the flood.
TEST_F(SmallL2Db, RecordsOfHostsThatTheChipHasLetGoOfMakeRoom)
{
    const kel_l2_macEntry_t added = mac_entry(host_mac(500), 1, KEL_L2_TYPE_STATIC);
    const struct {
        const char *gone;
        void (*go)();
    } ways[] = {
        {"all cleared", [] { ask(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {KEL_L2_CLEAR_ALL}}); }},
        {"a port cleared",
         [] {
             ask(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {KEL_L2_CLEAR_PORT, 1}});
         }},
        {"half aged out",
         [] {
             for (u32 host = 1; host < SMALL_CAPACITY; host += 2)
                 age_out(host_mac(host));
         }},
    };

    for (auto [gone, go] : ways) {
        SCOPED_TRACE(gone);
        mac_del(added.mac);
        learn_hosts(SMALL_CAPACITY);
        ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
        const MacEntries generated = l2db_entries();
        ASSERT_EQ(mac_add(added), SYS_ERR_L2_FULL) << "the chip has them all";

        go();
        EXPECT_EQ(mac_add(added), SYS_ERR_OK);
        EXPECT_EQ(mac_search(added.mac), added);
        MacEntries held = {added};
        std::ranges::copy_if(generated, std::back_inserter(held),
                             [](auto &entry) { return chip_mac(entry.mac).has_value(); });
        EXPECT_THAT(l2db_entries(), UnorderedElementsAreArray(held));
    }

    // A record whose address the chip cannot be asked about stays, as do all where the chip cannot tell how many
    // addresses it has, until it can.
    for (const char *refused : {"qon_l2_addr_get", "qon_l2_macLearningCnt_get"}) {
        SCOPED_TRACE(refused);
        ASSERT_EQ(mac_del(added.mac), SYS_ERR_OK);
        learn_hosts(SMALL_CAPACITY);
        ASSERT_EQ(l2db_generate(), SYS_ERR_OK);
        age_out(host_mac(1));
        fail(refused, {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER});
        EXPECT_EQ(mac_add(added), SYS_ERR_L2_FULL);
        sim_faults_clear();
        EXPECT_THAT(l2db_entries(), testing::Contains(mac_entry(host_mac(1), 1)));
        EXPECT_EQ(mac_add(added), SYS_ERR_OK);
        EXPECT_FALSE(mac_search(host_mac(1)));
    }
}

TEST_F(SmallL2Db, AChainGrowsBehindItsLastEntryAndThenFromTheStart)
{
    const kel_l2_dbEntry_t *nodes = l2db_region<kel_l2_dbEntry_t>(l2db().offset.entries);

    for (u32 host = 1; host < SMALL_CAPACITY; host++)
        ASSERT_EQ(mac_add(mac_entry(host_mac(host), 1)), SYS_ERR_OK);
    for (u32 host : {10, 60})
        ASSERT_EQ(mac_del(host_mac(host)), SYS_ERR_OK);
    for (u32 host : {0x100 + 50, 0x200 + 50})
        ASSERT_EQ(mac_add(mac_entry(host_mac(host), 1)), SYS_ERR_OK);

    EXPECT_EQ(nodes[50].next, 60u);
    EXPECT_EQ(nodes[60].next, 10u);
}

TEST_F(SmallL2Db, TheMonitorReportsAFullTableEverySixSeconds)
{
    system_ready();
    learn_hosts(SMALL_CAPACITY - 4);
    ASSERT_EQ(mac_add(mac_entry(host_mac(500), 1, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    ASSERT_EQ(mac_add(mac_entry(host_mac(501), 1, KEL_L2_TYPE_BLACKLIST)), SYS_ERR_OK);
    advance(12s);
    EXPECT_THAT(system_log("%L2"), IsEmpty());

    kel_l2_dbMcastNumber_add();
    advance(12s);
    EXPECT_THAT(system_log("%L2"),
                ElementsAre("%L2-4-TABLE_FULL: Dynamic MAC address table full (200 entries)", HasSubstr("TABLE_FULL")));
}

// A process, so no business of the race detector. Small numbers make valid indexes, and with them circles.
[[gnu::no_sanitize("thread")]] void scribble(volatile u32 *word, u32 value)
{
    *word = value;
}

TEST_F(SmallL2Db, SurvivesAProcessThatWritesAllOverTheArea)
{
    u32 *words = l2db_region<u32>(0);
    const u32 count = l2db().offset.psecure / sizeof(u32);
    std::atomic<int> working = 3;

    auto worker = [&](std::function<void(const sys_mac_t &, u32)> act) {
        return [&working, act] {
            std::mt19937 random(1);
            for (int round = 0; round < 300; round++)
                act(host_mac(random() % 1024), random() % KEL_L2_TYPE_END);
            working--;
        };
    };
    auto vandal = [&] {
        std::mt19937 random(2);
        for (u32 written = 0; working > 0 || written < count; written++)
            scribble(&words[random() % count], random() >> std::array{0, 24, 24, 29, 31}[random() % 5]);
    };

    learn_hosts(100);
    os_host::run_in_parallel({
        vandal,
        worker([](auto &mac, u32 type) { mac_add(mac_entry(mac, 1, type)), os_host::tick(100ms); }),
        worker([](auto &mac, u32) { mac_search(mac), mac_del(mac); }),
        worker([](auto &, u32 type) { type < 2 ? l2db_generate() : kel_l2_mac_clearByPort(27); }),
    });
}

TEST_F(SmallL2Db, AChainThatIsACircleOrLeavesTheEntriesEnds)
{
    kel_l2_dbEntry_t &node = l2db_region<kel_l2_dbEntry_t>(l2db().offset.entries)[1];

    ASSERT_EQ(mac_add(mac_entry(A, 1, KEL_L2_TYPE_STATIC)), SYS_ERR_OK);
    l2db().num.capacity = ~0u;
    for (u32 next : {1u, SMALL_CAPACITY, 1u << 26}) {
        node.next = next;
        EXPECT_FALSE(mac_search(host_mac(0x101)));
        EXPECT_EQ(l2db_generate(), SYS_ERR_OK);
    }
}

class MacNotifications : public SwitchOn {
    void prepare() override
    {
        sim_board.device.l2_learn_limit_cnt_wo_cam_max = 600;
        l2db_notifications_on();
    }

protected:
    static MacEntries delivered()
    {
        deliver_l2_notifications();
        return l2db_entries();
    }
};
RUN_ON(MacNotifications, EACH_FAMILY);

TEST_P(MacNotifications, TheDatabaseFollowsWhatTheChipLearnsAndForgets)
{
    static_trunk(2, {5, 6});
    link_up(26);

    learn(1, A), learn(6, B), learn(26, C);
    EXPECT_THAT(delivered(), UnorderedElementsAre(mac_entry(A, 1), mac_entry(B, trunk(2)), mac_entry(C, 26)));
    learn(5, A), age_out(B);
    EXPECT_THAT(delivered(), UnorderedElementsAre(mac_entry(A, trunk(2)), mac_entry(C, 26)));
    link_down(26), age_out(A);
    EXPECT_THAT(delivered(), IsEmpty());

    for (u32 host = 0; host <= SIM_L2_BUCKET_SLOTS; host++)
        learn(1, host_mac(host * SIM_L2_BUCKETS));
    EXPECT_EQ(delivered().back(), mac_entry(host_mac(SIM_L2_BUCKET_SLOTS * SIM_L2_BUCKETS), 1, KEL_L2_TYPE_HASH_FULL));
    EXPECT_EQ(calls("qon_l2_nextValidAddr_get"), 0u);
}

// The chip's report that it had no room for an address may come after a user has given the address a static entry,
// for which a place in its bucket has come free meanwhile: that entry stays.
TEST_P(MacNotifications, AFullBucketHeardAfterAUserHasTakenTheAddressLeavesTheStatic)
{
    auto in_bucket = [](u32 host) { return host_mac(host * SIM_L2_BUCKETS); };
    const sys_mac_t full = in_bucket(SIM_L2_BUCKET_SLOTS);
    const kel_l2_macEntry_t kept = mac_entry(full, 2, KEL_L2_TYPE_STATIC);

    for (u32 host = 0; host <= SIM_L2_BUCKET_SLOTS; host++)
        learn(1, in_bucket(host));
    age_out(in_bucket(0));
    ASSERT_EQ(mac_add(kept), SYS_ERR_OK);

    deliver_l2_notifications();
    EXPECT_EQ(mac_search(full), kept);
    EXPECT_THAT(l2db_entries(), testing::Contains(kept));
    EXPECT_THAT(l2db_entries(), SizeIs(SIM_L2_BUCKET_SLOTS));
    ASSERT_TRUE(chip_mac(full));
    EXPECT_TRUE(chip_mac(full)->flags & QON_L2_FLAG_STATIC);
}

// A flood of hosts into full buckets of the chip leaves a record of each host that the chip had no room for, after the
// bucket's hosts have gone. Those records take the database's room but none of the chip's: they give way to an add that
// finds no room.
TEST_P(MacNotifications, RecordsOfHostsThatTheChipHadNoRoomForMakeRoom)
{
    constexpr u32 BUCKETS = 25, HOSTS_PER_BUCKET = 32;
    auto host_in = [](u32 bucket, u32 host) { return host_mac(u16(bucket + host * SIM_L2_BUCKETS)); };
    const kel_l2_macEntry_t added = mac_entry(host_mac(1000), 2, KEL_L2_TYPE_STATIC);

    MacEntries live;
    for (u32 bucket = 0; bucket < BUCKETS; bucket++) {
        for (u32 host = 0; host < HOSTS_PER_BUCKET; host++)
            learn(1, host_in(bucket, host));
        delivered();
        for (u32 host = 0; host < SIM_L2_BUCKET_SLOTS; host++) {
            if (bucket + 1 < BUCKETS)
                age_out(host_in(bucket, host));
            else
                live.push_back(mac_entry(host_in(bucket, host), 1));
        }
    }
    ASSERT_THAT(delivered(), testing::IsSupersetOf(live));
    ASSERT_THAT(l2db_entries(), Contains(mac_entry(host_in(0, SIM_L2_BUCKET_SLOTS), 1, KEL_L2_TYPE_HASH_FULL)));

    EXPECT_EQ(mac_add(added), SYS_ERR_OK);
    live.push_back(added);
    EXPECT_THAT(l2db_entries(), UnorderedElementsAreArray(live));
}

TEST_P(MacNotifications, AnAddressBeyondASecurePortsMaximumIsTakenOutOfTheChipAgain)
{
    psecure_port(1, {.enable = SYS_ENABLED, .max = 1});
    learn(1, A);
    deliver_l2_notifications();

    sim_l2.limit.at(chip_port(1)) = QON_L2_NO_LIMIT;
    learn(1, B), learn(2, C);
    EXPECT_EQ(command(TOV_L2_MAC_SEARCH, tov_l2_ioctl_t{mac_entry(B, 0)}), SYS_ERR_PSECURE_FULL);

    EXPECT_THAT(delivered(), UnorderedElementsAre(mac_entry(A, 1, KEL_L2_TYPE_SECURE_DYNAMIC), mac_entry(C, 2)));
    EXPECT_FALSE(chip_mac(B));
}

TEST_P(MacNotifications, TheMonitorMakesUpForDroppedBatches)
{
    constexpr u32 QUEUED = 32 * DRV_L2NTFY_BATCH_MAX;

    fail("osapi_malloc_track", {.on_call = 2});
    learn(1, host_mac(1000));
    EXPECT_THAT(delivered(), IsEmpty());

    learn_hosts(QUEUED + 1);
    advance(5ms);
    EXPECT_THAT(debug_log(), HasSubstr("queue is full"));
    EXPECT_THAT(delivered(), SizeIs(QUEUED));

    // The first comparison is due after 20 seconds, and the fourth 15 seconds later.
    advance(34s);
    EXPECT_THAT(l2db_entries(), SizeIs(QUEUED));
    advance(1s);
    EXPECT_THAT(l2db_entries(), SizeIs(QUEUED + 2));
}

TEST_P(MacNotifications, ADifferenceThatPassesCausesNoSynchronisation)
{
    l2db().num.dynamic = 1;
    advance(34s);
    l2db().num.dynamic = 0;
    advance(10s);
    EXPECT_EQ(calls("qon_l2_nextValidAddr_get"), 0u);
}

TEST_P(MacNotifications, EachAddressWithoutRoomIsLoggedAndQueuedBatchesEndWithTheModule)
{
    system_ready();
    l2db().num.mcast = l2db().num.capacity - 2;
    learn_hosts(3);
    EXPECT_THAT(delivered(), SizeIs(1));
    EXPECT_THAT(system_log("Dynamic MAC address table full (600 entries)"), SizeIs(2));

    learn(1, host_mac(1000));
    advance(2ms);
}

TEST_P(MacNotifications, AnOverflowOfTheChipDriversBufferIsReported)
{
    learn_hosts(2000);
    advance(5ms);
    EXPECT_THAT(debug_log(), HasSubstr("runOutBufferType 0"));
}

class MacReports : public MacNotifications {};
RUN_ON(MacReports, std::vector<Board>{{"X1B", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3B"}});

// An entry that the chip holds without the static flag is one that the chip ages, moves and flushes as an address that
// it has learned, whoever gave it: its reports, and a flush, change the database's entry too.
TEST_P(MacReports, AnEntryThatTheChipHoldsAsLearnedFollowsTheChip)
{
    const kel_l2_macEntry_t given = mac_entry(A, 3, KEL_L2_TYPE_END);
    const struct {
        const char *change;
        void (*make)();
        MacEntries after;
    } changes[] = {
        {"aged out", [] { age_out(A); }, {}},
        {"moved", [] { learn(4, A); }, {mac_entry(A, 4)}},
        {"flushed",
         [] {
             ask(TOV_L2_MAC_CLEAR, tov_l2_ioctl_t{.clear = {KEL_L2_CLEAR_PORT, 3}});
         },
         {}},
    };

    for (const auto &[change, make, after] : changes) {
        SCOPED_TRACE(change);
        mac_del(A);
        ASSERT_EQ(mac_add(given), SYS_ERR_OK);
        ASSERT_EQ(chip_mac(A)->flags, 0u);
        ASSERT_THAT(delivered(), ElementsAre(given));

        make();
        EXPECT_THAT(delivered(), testing::ElementsAreArray(after));
        EXPECT_EQ(mac_search(A), after.empty() ? std::nullopt : std::optional(after[0]));
    }
}

class MacNotificationsStart : public Switch, public testing::WithParamInterface<const char *> {
    void SetUp() override { power_on(); }
};
INSTANTIATE_TEST_SUITE_P(, MacNotificationsStart,
                         testing::Values("drv_l2ntfy_enable_set", "drv_l2ntfy_notificationEventEnable_set",
                                         "drv_l2ntfy_register"));

TEST_P(MacNotificationsStart, AFailedStepFailsTheStartAndLeavesNothingAtUnload)
{
    l2db_notifications_on();
    fail(GetParam());
    ASSERT_EQ(load(), 0);

    EXPECT_THAT(debug_log(), HasSubstr("Init TOV Core Driver Module....FAILED"));
    EXPECT_EQ(l2db_generate(), SYS_ERR_FAILED);
}

} // namespace
