#include <array>
#include <random>
#include <set>

#include "os/device.h"
#include "plat/common/sys_l2.h"
#include "tests/support/library.h"

namespace {

class L2Area : public Library {
protected:
    static sys_err_t start(u32 capacity)
    {
        sim_board.device.l2_learn_limit_cnt_wo_cam_max = capacity;
        EXPECT_EQ(start_port_views(), SYS_ERR_OK);
        return sys_l2_init();
    }

    static u32 *mapped(size_t length)
    {
        os_host::Mapping mapping = os_host::mmap("l2db", length, true);
        EXPECT_EQ(mapping.error, 0);
        return static_cast<u32 *>(mapping.memory);
    }
};

TEST_F(L2Area, UserSpaceFindsTheRegionsByTheHeader)
{
    constexpr u32 N = 1024, PSECURE = N * 32 + 4412, SIZE = 54 * 4096;
    ASSERT_EQ(start(N), SYS_ERR_OK);

    std::vector<u32> expected(SIZE / 4);
    std::ranges::copy(std::array{SIZE, 0u, 0u, N, 0x7FFFu}, expected.begin());
    std::ranges::copy(std::array{316u, 2364u, N * 32 + 2364, N * 32 + 3388, PSECURE, PSECURE + 28 * 6144},
                      &expected[292 / 4]);
    std::fill_n(&expected[(N * 32 + 2364) / 4], 512, ~0u);

    u32 *words = mapped(SIZE);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), words));
    EXPECT_EQ(&g_l2DbHash[255].first, words + 2360 / 4);
    EXPECT_EQ(&g_l2DbPsecure[1][0].vid, words + (PSECURE + 6144) / 4);

    EXPECT_EQ(os_host::mmap("l2db", SIZE + 1, false).error, -OS_EIO);
    EXPECT_EQ(os_host::mmap("l2db", 4096, false, 1).error, -OS_EIO);
}

TEST_F(L2Area, ASizeOfWholePagesStillGetsOneMore)
{
    constexpr u32 N = 691, BYTES = 28 * 6144 + N * 44 + 2364;
    static_assert(BYTES % 4096 == 0);

    ASSERT_EQ(start(N), SYS_ERR_OK);
    EXPECT_EQ(mapped(4096)[0], BYTES + 4096);
}

TEST_F(L2Area, AFailedStartLeavesNoArea)
{
    const os_device squatter = {.name = "other", .major = SYS_L2_DB_MAJOR};
    sys_l2_dbNum_t num;

    EXPECT_EQ(start(170), SYS_ERR_FAILED);
    ASSERT_EQ(os_device_register(&squatter), 0);
    EXPECT_EQ(start(171), SYS_ERR_FAILED);
    os_device_unregister(&squatter);

    EXPECT_THAT(debug_log(), HasSubstr("unable to get major device 127"));
    EXPECT_EQ(g_l2Db, nullptr);
    EXPECT_EQ(sys_l2_dbEntry_ret(0), nullptr);
    EXPECT_EQ(sys_l2_dbNum_get(&num), SYS_ERR_NOT_INIT);
    EXPECT_EQ(start(171), SYS_ERR_OK);
}

TEST_F(L2Area, IndexesBeyondTheEntriesAreFreeWhateverTheHeaderSays)
{
    ASSERT_EQ(start(200), SYS_ERR_OK);
    auto *header = reinterpret_cast<sys_l2_db_t *>(mapped(4096));
    header->num = {.capacity = 1 << 30, .dynamic = 5, .port = {1, 4}, .blacklist = 9};

    const u32 indexes[] = {SYS_L2_INDEX_NONE, 3, 200, 1 << 20, 199, SYS_L2_INDEX_NONE};
    std::vector<ptrdiff_t> walked;
    for (kel_l2_dbEntry_t *entry = nullptr; (entry = sys_l2_dbLinkNext_ret(indexes, std::size(indexes), entry));)
        walked.push_back(entry - g_l2DbEntries);
    EXPECT_THAT(walked, testing::ElementsAre(3, 199));
    EXPECT_EQ(sys_l2_dbLinkNext_ret(indexes, std::size(indexes), &g_l2DbEntries[4]), nullptr);

    u32 sorted[] = {200, 3, SYS_L2_INDEX_NONE, 199};
    g_l2DbEntries[3].entry.vid = 1;
    sys_l2_qsort(sorted, std::size(sorted), sizeof(u32), SYS_L2_SORT_INDEXES, SYS_L2_SORT_BY_VID);
    EXPECT_THAT(sorted, testing::ElementsAre(199, 3, testing::Ge(200u), testing::Ge(200u)));

    sys_l2_dbNum_t num;
    EXPECT_EQ(sys_l2_dbNum_get(&num), SYS_ERR_OK);
    EXPECT_THAT((std::array{num.capacity, num.disableLearning, num.dynamic, num.port[1], num.blacklist}),
                testing::ElementsAre(200, 0x7FFF, 5, 4, 9));
}

TEST_F(L2Area, SortOrdersIndexesAndRecordsByEitherKey)
{
    constexpr u32 N = 2000;
    std::mt19937 random(1);
    ASSERT_EQ(start(N), SYS_ERR_OK);

    // Few values, so that both keys have ties; the high ones would sort first as signed numbers or in memory order.
    auto pick = [&](auto... values) { return std::array{values...}[random() % sizeof...(values)]; };
    for (u32 i = 0; i < N; i++)
        g_l2DbEntries[i].entry = {
            pick(1u, 2u, 0x100u, ~0u), {{u8(pick(0, 0x80)), 0, 0, 0, 0, u8(random() % 40)}}, {}, i};

    for (u32 order : {SYS_L2_SORT_BY_MAC, SYS_L2_SORT_BY_VID}) {
        auto key = [&](u32 index) {
            const kel_l2_macEntry_t &entry = g_l2DbEntries[index].entry;
            return std::tuple(order == SYS_L2_SORT_BY_VID ? entry.vid : 0, std::to_array(entry.mac.octet), entry.vid);
        };

        for (u32 count : {0u, 1u, 2u, 8u, 9u, N}) {
            std::vector<u32> indexes, origins;
            std::vector<kel_l2_macEntry_t> records;
            for (u32 i = 0; i < count; i++) {
                indexes.push_back(i);
                records.push_back(g_l2DbEntries[i].entry);
            }

            sys_l2_qsort(indexes.data(), count, sizeof(u32), SYS_L2_SORT_INDEXES, order);
            sys_l2_qsort(records.data(), count, sizeof(records[0]), SYS_L2_SORT_RECORDS, order);

            for (const kel_l2_macEntry_t &record : records)
                origins.push_back(record.lport);
            EXPECT_EQ(origins, indexes);
            EXPECT_TRUE(std::ranges::is_sorted(indexes, {}, key)) << count << " in order " << order;
            EXPECT_EQ(std::set(indexes.begin(), indexes.end()).size(), count);
        }
    }
}

} // namespace
