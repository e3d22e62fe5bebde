#include "plat/common/sys_l2.h"

#include <algorithm>

#include "plat/common/sys.h"
#include "plat/common/sys_area.h"

sys_l2_db_t *g_l2Db;
sys_l2_bucket_t *g_l2DbHash;
kel_l2_dbEntry_t *g_l2DbEntries;
u32 *g_l2DbStatic;
u32 *g_l2DbBlacklist;
kel_l2_macEntry_t (*g_l2DbPsecure)[SYS_L2_PSECURE_PORT_SLOTS];
u8 *g_l2DbSort;

namespace {

constexpr u32 ENTRIES_OFFSET = sizeof(sys_l2_db_t) + SYS_L2_HASH_BUCKETS * sizeof(sys_l2_bucket_t);
constexpr u32 INDEX_TABLE_SIZE = SYS_L2_INDEX_TABLE_SLOTS * sizeof(u32);
constexpr u32 SORT_BYTES_PER_ENTRY = 12;

// The two index tables take their room from the sort region, which must be large enough to give it.
constexpr u32 MIN_CAPACITY = (2 * INDEX_TABLE_SIZE + SORT_BYTES_PER_ENTRY - 1) / SORT_BYTES_PER_ENTRY;
// Far above any chip's table; it keeps the area's size within 32 bits.
constexpr u32 MAX_CAPACITY = 1u << 24;

u32 capacity;
u32 disable_learning;

u32 _sys_l2_psecureSize_ret()
{
    return sys_front_port_num_ret() * sizeof(*g_l2DbPsecure);
}

sys_err_t _sys_l2_fill(u8 *memory, u32 size)
{
    const sys_dev_info_t *chip = sys_dev_info_ret(SYS_UNIT);

    capacity = chip->l2_learn_limit_cnt_wo_cam_max;
    disable_learning = chip->l2_learn_limit_cnt_disable;

    g_l2Db = reinterpret_cast<sys_l2_db_t *>(memory);
    g_l2Db->size = size;
    g_l2Db->num.capacity = capacity;
    g_l2Db->num.disableLearning = disable_learning;

    u32 end = sizeof(sys_l2_db_t);
    auto place = [&]<typename Region>(Region *&region, u32 &offset, u32 bytes) {
        region = reinterpret_cast<Region *>(memory + end);
        offset = end;
        end += bytes;
    };
    place(g_l2DbHash, g_l2Db->offset.hash, SYS_L2_HASH_BUCKETS * sizeof(sys_l2_bucket_t));
    place(g_l2DbEntries, g_l2Db->offset.entries, capacity * sizeof(kel_l2_dbEntry_t));
    place(g_l2DbStatic, g_l2Db->offset.statics, INDEX_TABLE_SIZE);
    place(g_l2DbBlacklist, g_l2Db->offset.blacklist, INDEX_TABLE_SIZE);
    place(g_l2DbPsecure, g_l2Db->offset.psecure, _sys_l2_psecureSize_ret());
    place(g_l2DbSort, g_l2Db->offset.sort, size - end);

    std::fill_n(g_l2DbStatic, SYS_L2_INDEX_TABLE_SLOTS, SYS_L2_INDEX_NONE);
    std::fill_n(g_l2DbBlacklist, SYS_L2_INDEX_TABLE_SLOTS, SYS_L2_INDEX_NONE);
    return SYS_ERR_OK;
}

void _sys_l2_forget()
{
    capacity = disable_learning = 0;
    g_l2Db = nullptr;
    g_l2DbHash = nullptr;
    g_l2DbEntries = nullptr;
    g_l2DbStatic = g_l2DbBlacklist = nullptr;
    g_l2DbPsecure = nullptr;
    g_l2DbSort = nullptr;
}

constinit sys_area area{{
    .component = SYS_COMP_L2,
    .name = "l2db",
    .major = SYS_L2_DB_MAJOR,
    .writable = true,
    .mmap = sys_area_mmap<area>,
    .fill = _sys_l2_fill,
    .forget = _sys_l2_forget,
}};

} // namespace

sys_err_t sys_l2_init()
{
    u32 entries = sys_dev_info_ret(SYS_UNIT)->l2_learn_limit_cnt_wo_cam_max;
    SYS_PARAM_CHK(entries < MIN_CAPACITY || entries > MAX_CAPACITY, SYS_ERR_FAILED);

    u32 bytes =
        ENTRIES_OFFSET + entries * (sizeof(kel_l2_dbEntry_t) + SORT_BYTES_PER_ENTRY) + _sys_l2_psecureSize_ret();
    return area.create((bytes / OS_PAGE_SIZE + 1) * OS_PAGE_SIZE);
}

u32 sys_l2_maxEntryNum_ret()
{
    return capacity;
}

u32 sys_l2_disableLearningNum_ret()
{
    return disable_learning;
}

sys_err_t sys_l2_dbNum_get(sys_l2_dbNum_t *num)
{
    SYS_NULL_CHK(num);
    SYS_PARAM_CHK(g_l2Db == nullptr, SYS_ERR_NOT_INIT);

    const sys_l2_dbNum_t &shared = g_l2Db->num;

    num->capacity = capacity;
    num->disableLearning = disable_learning;
    num->dynamic = sys_read_once(shared.dynamic);
    for (u32 lport = 0; lport < std::size(shared.port); lport++)
        num->port[lport] = sys_read_once(shared.port[lport]);
    num->mcast = sys_read_once(shared.mcast);
    num->statics = sys_read_once(shared.statics);
    num->blacklist = sys_read_once(shared.blacklist);
    return SYS_ERR_OK;
}

kel_l2_dbEntry_t *sys_l2_dbEntry_ret(u32 index)
{
    return index < capacity ? &g_l2DbEntries[index] : nullptr;
}

kel_l2_dbEntry_t *sys_l2_dbLinkNext_ret(const u32 *indexes, i32 count, const kel_l2_dbEntry_t *current)
{
    bool passed = current == nullptr;

    for (i32 i = 0; i < count; i++) {
        kel_l2_dbEntry_t *entry = sys_l2_dbEntry_ret(sys_read_once(indexes[i]));

        if (entry && passed)
            return entry;
        passed = passed || entry == current;
    }
    return nullptr;
}
