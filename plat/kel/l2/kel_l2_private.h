// Between the sources of the MAC address table.
#pragma once

#include <span>

#include "plat/common/sys.h"
#include "plat/common/sys_l2.h"
#include "plat/kel/l2/kel_l2.h"

struct seq_file;

#define KEL_L2_DBG(level, ...) SYS_DBG(SYS_COMP_L2, level, __VA_ARGS__)

// ---- The chip

extern sys_mutex g_l2_sem;

// Makes one of the SDK's calls on a single entry.
template <auto Call, typename... Arguments> qon_err_t _kel_l2_chip_call(Arguments... arguments)
{
    sys_mutex_guard guard(g_l2_sem);
    return guard ? Call(arguments...) : QON_ERR_SEM_LOCK;
}

inline bool _kel_l2_chipWalk_ended(qon_err_t code)
{
    return code == QON_ERR_L2_NOT_FOUND || code == QON_ERR_ENTRY_NOT_FOUND;
}

// The logical port as the chip has it: on hov chips an address of a trunk names one of the members.
sys_err_t _kel_l2_chipEntryPort_get(const qon_l2_ucastAddr_t &chipEntry, u32 *lport);
// kel_l2_portMacLearned_ret, with the chip's refusal to tell as the result.
sys_err_t _kel_l2_portMacLearned_get(const kel_l2_macEntry_t &entry, bool *learned);

// The database knows no trunk members, only their trunks.
inline u32 _kel_l2_dbPort_ret(u32 lport)
{
    return sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);
}

// ---- The database

extern sys_mutex g_l2_dbSem;
// Set while kel_l2_db_sync runs.
extern u32 g_l2DbSyncing;
// The addresses that the chip counts as learned and the last kel_l2_db_sync left out of the dynamic count: those of
// VLAN 4095, on no logical port, or without room.
extern u32 g_l2DbUnrecorded;

// A place on a hash chain, valid while g_l2_dbSem is held. However user space has damaged the chain, the cursor stays
// within the entries and comes to an end.
class kel_l2_dbCursor {
public:
    // At the first entry of the bucket.
    explicit kel_l2_dbCursor(sys_l2_bucket_t &bucket);
    // At the entry that has this VLAN and address, or else at the end of the chain where it belongs.
    static kel_l2_dbCursor find(const kel_l2_macEntry_t &key);

    // False at the end.
    explicit operator bool() const { return node_ != nullptr; }
    kel_l2_macEntry_t entry() const;
    // That entry's place in the entry array.
    u32 index() const { return index_; }
    // Whether there is an entry here that no add may replace.
    bool pinned() const;

    void next();
    // Moves on to the next entry too.
    void remove();
    // For a cursor from find(): SYS_ERR_L2_FULL when store() would find no room for a new entry.
    sys_err_t room() const;
    // For a cursor from find(): replaces the entry, or appends one. The cursor is spent afterwards.
    sys_err_t store(const kel_l2_macEntry_t &entry);

private:
    void enter(u32 index);
    void link(u32 index);
    void replace(const kel_l2_macEntry_t &entry);
    sys_err_t append(const kel_l2_macEntry_t &entry);

    sys_l2_bucket_t *bucket_;
    kel_l2_dbEntry_t *node_ = nullptr;
    u32 index_ = SYS_L2_INDEX_NONE;
    u32 previous_ = SYS_L2_INDEX_NONE;
    u32 stepsLeft_;
};

inline kel_l2_macEntry_t _kel_l2_dbEntry_copy(const kel_l2_dbEntry_t &node)
{
    kel_l2_macEntry_t copy;

    sys_copy_once(copy, node.entry);
    return copy;
}

// The entry in a slot of the static table, or null. The caller holds g_l2_dbSem.
kel_l2_dbEntry_t *_kel_l2_dbStatic_ret(u32 slot);
bool _kel_l2_dbNotified_ret();
// The switch's own addresses. The caller holds g_l2_dbSem.
void _kel_l2_dbSystemMacs_forget();
// Forgets those for which kept(own) does not hold.
void _kel_l2_dbSystemMacs_keep(bool (*kept)(const kel_l2_macEntry_t &own));
// Whether there is room for an entry of the key once those have been forgotten: SYS_ERR_L2_FULL where there is not.
sys_err_t _kel_l2_dbSystemMacRoom_get(const kel_l2_macEntry_t &key);
// The same for an entry of the key, once the learned records of addresses that the chip no longer has have given way
// where there was none. The caller holds g_l2_dbSem.
sys_err_t _kel_l2_dbRoom_get(const kel_l2_macEntry_t &key);

// SYS_ERR_PSECURE_MAC_EXISTS where the key's entry is a sticky or static secure address that port security holds for an
// active port: the MAC table's own delete leaves it, as its add does. The caller holds g_l2_dbSem.
sys_err_t _kel_l2_dbSecureMac_chk(const kel_l2_macEntry_t &key);

sys_err_t kel_l2_db_init();
sys_err_t kel_l2_dbEntry_add(const kel_l2_macEntry_t *entry);
sys_err_t kel_l2_dbEntry_del(const kel_l2_macEntry_t *entry);
// For an address that the chip no longer has as learned: only an entry that the chip's reports have made goes, and one
// of another owner, which has taken the address since, stays.
sys_err_t kel_l2_dbLearnedEntry_del(const kel_l2_macEntry_t *entry);
// For an address that the chip reports as learned, or as one it had no room for: SYS_ERR_L2_EXISTS where another owner
// has taken it since. The add records it in place of only an entry that the chip's reports have made, so that an owner
// who comes after the check keeps the entry too.
sys_err_t kel_l2_dbLearnedEntry_chk(const kel_l2_macEntry_t *entry);
sys_err_t kel_l2_dbLearnedEntry_add(const kel_l2_macEntry_t *entry);
// Asks the chip for an address that the database does not have, and records it.
sys_err_t kel_l2_dbEntry_get(kel_l2_macEntry_t *entry);
sys_err_t kel_l2_dbEntryNotDynamic_get(kel_l2_macEntry_t *entry);
sys_err_t kel_l2_db_clear(const kel_l2_clearCfg_t *cfg);
sys_err_t kel_l2_db_sync();

void _l2_monitor_thread();

// ---- Learning limits and texts

sys_err_t kel_l2_limit_init();
void _kel_l2_proc_init();

struct kel_l2_actStr_t {
    char text[sizeof("act(-2147483648)")];
};

kel_l2_actStr_t _l2_actStr_get(u32 action);
