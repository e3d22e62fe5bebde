// The area behind the device "l2db". The MAC table and port security fill it, under their own locks.
//
// User space can write to it at any time. So no index, count or offset read from it may be trusted:
// reach entries through sys_l2_dbEntry_ret, and end a chain walk after sys_l2_maxEntryNum_ret() steps.
#pragma once

#include <tov/error.h>
#include <tov/l2db.h>

// All null while the area does not exist.
extern sys_l2_db_t *g_l2Db;
extern sys_l2_bucket_t *g_l2DbHash;
extern kel_l2_dbEntry_t *g_l2DbEntries;
extern u32 *g_l2DbStatic;
extern u32 *g_l2DbBlacklist;
extern kel_l2_macEntry_t (*g_l2DbPsecure)[SYS_L2_PSECURE_PORT_SLOTS]; // by front port
extern u8 *g_l2DbSort;

sys_err_t sys_l2_init();

// The kernel's own copies of the two header words; 0 while the area does not exist.
u32 sys_l2_maxEntryNum_ret();
u32 sys_l2_disableLearningNum_ret();
sys_err_t sys_l2_dbNum_get(sys_l2_dbNum_t *num);

// Null for SYS_L2_INDEX_NONE and for any other index beyond the entries.
kel_l2_dbEntry_t *sys_l2_dbEntry_ret(u32 index);
// The entry that follows `current` in a table of indexes, the first for null, and null at the end.
kel_l2_dbEntry_t *sys_l2_dbLinkNext_ret(const u32 *indexes, i32 count, const kel_l2_dbEntry_t *current);

enum sys_l2_sort_mode_t : u32 {
    SYS_L2_SORT_INDEXES, // of entries; those that stand for none come last
    SYS_L2_SORT_RECORDS, // that begin like a kel_l2_macEntry_t
};

enum sys_l2_sort_order_t : u32 {
    SYS_L2_SORT_BY_MAC,
    SYS_L2_SORT_BY_VID,
};

void sys_l2_qsort(void *base, u32 count, u32 width, u32 mode, u32 order);
