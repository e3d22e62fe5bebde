// The thread that compares the database with the chip, and times static entries out.
#include "plat/common/sys_log.h"
#include "plat/common/sys_thread.h"
#include "plat/kel/l2/kel_l2_private.h"

namespace {

constexpr u32 PASS_MS = 1000;

// Notifications that are still on their way also make the counts differ, but not for long.
constexpr u32 NOTIFIED_COMPARISONS = 4;
constexpr u32 NOTIFIED_PAUSE_MS = 5000;

u32 _l2_chipCount_ret()
{
    qon_l2_value_t learned{};

    qon_l2_macLearningCnt_get(SYS_UNIT, QON_L2_SCOPE_SYSTEM, &learned);
    return learned.ofSystem;
}

// Synchronises if the counts differ in each of so many comparisons, and tells whether it has.
bool _l2_db_reconcile(u32 comparisons)
{
    for (;;) {
        const u32 chip = _l2_chipCount_ret();
        const u32 database = sys_read_once(g_l2Db->num.dynamic);

        // Like with like: the chip also counts the addresses that the database does not record.
        if (chip == database + sys_read_once(g_l2DbUnrecorded))
            return false;
        if (--comparisons == 0) {
            KEL_L2_DBG(SYS_DBG_DETAIL, "Start sync DB (hw:%d sw:%d)......", chip, database);
            kel_l2_db_sync();
            return true;
        }
        if (!sys_sleep_ms(NOTIFIED_PAUSE_MS))
            return false;
    }
}

void _l2_notifiedDb_check()
{
    if (_l2_db_reconcile(NOTIFIED_COMPARISONS))
        KEL_L2_DBG(SYS_DBG_DETAIL, "Done\n");
}

void _l2_polledDb_check()
{
    if (_l2_db_reconcile(1))
        KEL_L2_DBG(SYS_DBG_DETAIL, "Done (sw:%d)\n", sys_read_once(g_l2Db->num.dynamic));
}

void _l2_tableFull_check()
{
    constexpr u64 SYSTEM_ENTRIES = 1;
    const sys_l2_dbNum_t &num = g_l2Db->num;
    const u64 entries = SYSTEM_ENTRIES + _l2_chipCount_ret() + sys_read_once(num.mcast) + sys_read_once(num.statics) +
                        sys_read_once(num.blacklist);

    if (entries >= sys_l2_maxEntryNum_ret())
        SYS_LOG(SYS_LOG_L2_TABLE_FULL, sys_l2_maxEntryNum_ret());
}

struct l2_check_t {
    u32 period; // in passes
    void (*run)();
};

l2_check_t _l2_check_ret()
{
    if (!kel_l2_dbFollowsChip_ret())
        return {6, _l2_tableFull_check};
    return _kel_l2_dbNotified_ret() ? l2_check_t{21, _l2_notifiedDb_check} : l2_check_t{2, _l2_polledDb_check};
}

sys_err_t _l2_staticMac_age()
{
    SYS_LOCK(g_l2_dbSem);

    for (u32 slot = 0; slot < SYS_L2_INDEX_TABLE_SLOTS; slot++) {
        kel_l2_dbEntry_t *node = _kel_l2_dbStatic_ret(slot);
        if (!node)
            continue;

        const kel_l2_macEntry_t entry = _kel_l2_dbEntry_copy(*node);
        if (entry.type != KEL_L2_TYPE_STATIC_TIMEOUT)
            continue;

        if (entry.age > 0) {
            sys_write_once(node->entry.age, entry.age - 1);
        } else {
            SYS_LOG(SYS_LOG_L2_STATIC_TIMEOUT, SYS_MAC_OCTETS(entry.mac));
            kel_l2_mac_del(&entry);
        }
    }
    return SYS_ERR_OK;
}

} // namespace

void _l2_monitor_thread()
{
    u32 passes = 0;

    do {
        if (l2_check_t check = _l2_check_ret(); ++passes >= check.period) {
            passes = 0;
            check.run();
        }
        _l2_staticMac_age();
    } while (sys_sleep_ms(PASS_MS));
}
