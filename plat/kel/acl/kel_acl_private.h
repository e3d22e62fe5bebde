// What the ACL engine's front and its two families share: the database, the ops table, and everything that
// both do alike. A family adds its start, its choice of blocks, its action builder, its meters and its counters.
//
// Unless a function is an ops slot or says otherwise, its caller holds g_acl_sem.
#pragma once

#include <initializer_list>
#include <span>

#include "plat/common/sys.h"
#include "plat/kel/acl/kel_acl.h"
#include "plat/kel/sys/kel_chip.h"

#define ACL_TRACE(...) SYS_DBG(SYS_COMP_ACL, SYS_DBG_INFO, __VA_ARGS__)
#define ACL_ERROR(...) SYS_DBG(SYS_COMP_ACL, SYS_DBG_ERROR, __VA_ARGS__)

inline constexpr u32 ACL_BLKS = 32;
inline constexpr u32 ACL_BLK_SIZE = QON_PIE_BLOCK_SIZE;
inline constexpr u32 ACL_GROUP_BLKS = 2;
inline constexpr u32 ACL_METER_BLKS = 16;
inline constexpr u32 ACL_METER_BLK_SIZE = 128;
inline constexpr u32 ACL_METERS = ACL_METER_BLKS * ACL_METER_BLK_SIZE;
inline constexpr u32 ACL_LOG_BLKS = 16;
inline constexpr u32 ACL_LOG_BLK_SIZE = 256;

inline constexpr u32 ACL_PROTO_NONE = KEL_ACL_PROTO_END;
inline constexpr u32 ACL_BLK_NONE = ACL_BLKS;
inline constexpr u32 ACL_METER_BLK_NONE = ACL_METER_BLKS;
inline constexpr u32 ACL_METER_BLK_UNBOUND = 0xFFFF;
inline constexpr i32 ACL_FLOOD_IDX_NONE = -1;

// The engine's template ids. The fixed ones are the chip's own; user template row r is chip template
// ACL_TMPL_FIXED + r.
enum kel_acl_templateId_t : u32 {
    ACL_TMPL_MAC,
    ACL_TMPL_IPV4,
    ACL_TMPL_IPV6_SRC = 3,
    ACL_TMPL_IPV6_DST,
    ACL_TMPL_FIXED,
    ACL_TMPL_USER_FIRST,
    ACL_TMPL_RSV = ACL_TMPL_USER_FIRST,
    ACL_TMPL_SOURCE,
    ACL_TMPL_GROUP,
    ACL_TMPL_NONE,
};

inline constexpr u32 ACL_TMPL_USER_ROWS = 5;

// Chip entries for one entry: one, two, or two in each of two blocks.
enum kel_acl_aggregate_t : u32 {
    ACL_AGGREGATE_NONE,
    ACL_AGGREGATE_DOUBLE,
    ACL_AGGREGATE_QUADRUPLE,
    ACL_AGGREGATE_END,
};

enum kel_acl_flood_t : u32 {
    ACL_FLOOD_WITH_CPU,
    ACL_FLOOD_WITHOUT_CPU,
    ACL_FLOOD_END,
};

struct kel_acl_proto_t {
    u32 phase;
    u32 priority;
    u32 tmplteId[ACL_GROUP_BLKS][QON_ACL_SELECTORS];
    u32 aggregate;
    char name[64];
    u32 entryUsage;         // kept by the shared code
    u32 blkUsage;           // bruna
    u32 logicBlk[ACL_BLKS]; // bruna: the blocks in the order in which they were claimed

    bool exists() const { return name[0] != '\0'; }
    u32 chipEntries(u32 entries) const { return entries << aggregate; }
};

struct kel_acl_blk_t {
    u32 proto;
    kel_acl_entry_t entry[ACL_BLK_SIZE]; // `valid` and `action` change only under g_acl_shadow_lock
    u32 base;                            // the first block of its group
    u32 usage;                           // entries; kept in a group's first block only
    u32 tmplteId[QON_ACL_SELECTORS];
    u32 meterBlk[ACL_METER_BLKS];    // hov: the meter blocks in which the block is charged for meters
    u32 meterBlkCnt[ACL_METER_BLKS]; // and for how many
    u32 phase;                       // bruna
};

struct kel_acl_meterEntry_t {
    qon_pie_meterEntry_t settings;
    u32 usage;  // the ACL entries that use it
    u32 aclBlk; // hov: the block that is charged for it
};

struct kel_acl_meterBlk_t {
    kel_acl_meterEntry_t entry[ACL_METER_BLK_SIZE];
    u32 mode;   // hov; QON_METER_MODE_END while not in use
    u32 aclBlk; // selko: the one ACL block that may take its meters
    u32 usage;  // bruna
    u32 proto;  // bruna
};

struct kel_acl_logBlk_t {
    sys_bitset<ACL_LOG_BLK_SIZE> bitmap;
    u32 owner;
    u32 usage;
};

template <typename Range> struct kel_acl_checker_t {
    Range range;
    u32 refCnt;
};

struct kel_acl_usrTmplte_t {
    u32 id;
    u32 refCnt;
};

struct kel_acl_db_t {
    kel_acl_cb_t cb[KEL_ACL_PROTO_END]; // written without the mutex: read it with _kel_acl_cb_ret
    i32 mcastFwdIdx[ACL_FLOOD_END];     // read without the mutex
    i32 mcastFwdHeld[ACL_FLOOD_END];    // the same from its allocation on, while its ports may be unwritten
    u32 totalEntry;
    u32 maxBlock;
    u32 tmplteMax;
    u32 usrTmplteIdMin;
    u32 tmplteFieldNum;
    u32 meterBlkMax;
    u32 blkSize;
    u32 tmplteSelMax;
    u32 meterBlkEntryMax;
    kel_acl_proto_t proto[KEL_ACL_PROTO_END];
    kel_acl_blk_t blk[ACL_BLKS];
    kel_acl_usrTmplte_t usrTmplte[ACL_TMPL_USER_ROWS];
    kel_acl_meterBlk_t meterBlk[ACL_METER_BLKS];
    kel_acl_checker_t<kel_acl_rangeChk_t> rangeChk[KEL_ACL_RANGE_CHECKS];
    kel_acl_checker_t<kel_acl_vlanRange_t> vlanRange[KEL_ACL_VLAN_RANGES];
    kel_acl_checker_t<kel_acl_hovL4Range_t> l4PortRange[KEL_ACL_L4PORT_RANGES];
    kel_acl_logBlk_t logBlk[ACL_LOG_BLKS];
    u32 logBlkMax;
    u32 logBlkEntryMax;
    u32 cuteline;                                     // hov: the first block of the egress phase
    sys_bitset<ACL_BLKS> blkGrp[QON_BLOCK_GROUP_END]; // hov: the blocks at which the chip has a chain of each type
    qon_acl_meterBurst_t meterBurst[QON_METER_MODE_END];
    sys_bitset<ACL_METERS> rateIdMap; // hov
    u32 rateMeter[ACL_METERS];        // hov: the meter behind each rate id
};

struct kel_acl_template_t {
    u32 id;
    qon_pie_template_t fields;
};

// A protocol's geometry. Its hardware indexes count from `blkMin`.
struct kel_acl_protoInfo_t {
    u32 proto;
    u16 blkEntryMax; // entries in a block group
    u8 phase;
    u8 blkMin;
    u8 blkMax;
    u8 blkNum;    // blocks in a group
    u8 tmplteNum; // selectors in use in each block
    u8 entryNum;  // an entry's chip entries in each block, and so the step between slots

    u32 hwIdx(u32 blk, u32 index) const { return (blk - blkMin) * ACL_BLK_SIZE + index; }
    u32 blk(u32 hwIdx) const { return blkMin + hwIdx / ACL_BLK_SIZE; }
    // The chip entry of an entry that lies in one block of its group and uses one of that block's selectors.
    static u32 part(u32 hwIdx, u32 groupBlk, u32 selector = 0) { return hwIdx + groupBlk * ACL_BLK_SIZE + selector; }
};

struct kel_acl_mapper_t {
    // The slots. Those that name an entry take g_acl_sem themselves.
    sys_err_t (*init)();
    sys_err_t (*protoInfo_get)(u32 proto, kel_acl_protoInfo_t *info);
    sys_err_t (*entry_add)(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryAction_t *action,
                           const kel_acl_entryField_t *fields, u32 enable);
    sys_err_t (*entry_get)(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entry_t *entry);
    sys_err_t (*entry_del)(u32 proto, const kel_acl_entryKey_t *key);
    sys_err_t (*entry_clr)(u32 proto, const kel_acl_entryKey_t *key);
    sys_err_t (*entrySpm_set)(u32 proto, const kel_acl_entryKey_t *key, const sys_logic_portmask_t *ports);
    sys_err_t (*entryInfo_set)(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryField_t *fields);
    sys_err_t (*entryEnable_set)(u32 proto, const kel_acl_entryKey_t *key, u32 enable);
    sys_err_t (*entryAction_set)(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action);
    sys_err_t (*entryAction_get)(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action);
    sys_err_t (*entryCounter_get)(u32 proto, const kel_acl_entryKey_t *key, u64 *packets);
    sys_err_t (*entryCounter_clr)(u32 proto, const kel_acl_entryKey_t *key);

    // What the shared code asks of the family.
    sys_err_t (*blk_lookup)(const kel_acl_protoInfo_t &info, u32 *blk); // a group with room, new if need be
    sys_err_t (*proto_defrag)(const kel_acl_protoInfo_t &info);         // gives back the groups that can be spared
    // Gets a copy of the record, takes what its action needs, notes that in the copy and writes the chip's
    // action. When it fails it has taken nothing.
    sys_err_t (*action_write)(kel_acl_entry_t *entry, u32 phase);
    void (*meter_give)(const kel_acl_entry_t *entry);   // for an action with a rate limit
    void (*counter_give)(const kel_acl_entry_t *entry); // for an entry with `logTaken`
};

extern const kel_acl_mapper_t _acl_hov_mapper;
extern const kel_acl_mapper_t _acl_jut_mapper;
extern const kel_acl_mapper_t *g_acl_mapper;

extern kel_acl_db_t g_acl_db;
extern sys_mutex g_acl_sem;
// Lets the receive path read a slot without sleeping. Taken inside g_acl_sem.
extern sys_spinlock g_acl_shadow_lock;
// Published by the family's start once the database is ready.
extern u32 g_acl_init;

extern u32 KEL_ACL_PHASE_VNGRESS;
extern u32 KEL_ACL_PHASE_INGRESS;
extern u32 KEL_ACL_PHASE_EGRESS;

extern kel_acl_template_t g_acl_templatePreDef[ACL_TMPL_FIXED];
extern kel_acl_template_t g_acl_templateDef[ACL_TMPL_USER_ROWS];

// Names by number. Each table ends with a row for the end of its enumeration.
extern const char *const g_phase_text[QON_PHASE_END + 1];
extern const char *const g_aggregateType_text[ACL_AGGREGATE_END + 1];
extern const char *const g_tmpl_fields_text[QON_TMPL_INVALID + 1];
extern const char *const g_entry_fields_text[KEL_ACL_FIELD_END];
extern const char *const g_action_fields_text[29]; // by the number of the flag's bit
extern const char *const g_rangeChk_text[QON_RANGE_END + 1];
extern const char *const g_meterType_text[QON_METER_TYPE_END + 1];
extern const char *const g_meterMode_text[QON_METER_MODE_END + 1];

// A number beyond the table gives its last row.
inline const char *_kel_acl_text_ret(std::span<const char *const> table, u32 row)
{
    return row < table.size() ? table[row] : table.back();
}

// The number that the chip has for a template, when the user templates lie in the order of their ids.
inline u32 _kel_acl_chipTemplate_ret(u32 id)
{
    return id < ACL_TMPL_USER_FIRST ? id : id - ACL_TMPL_USER_FIRST + ACL_TMPL_FIXED;
}

// ---- Start (kel_acl_init.cpp); no lock

// Reads the chip's capacities into the database and marks every block, meter block and flood index as free.
sys_err_t _kel_acl_capacity_init();
// Reads one fixed template from the chip into g_acl_templatePreDef.
sys_err_t _kel_acl_templatePreDef_read(u32 id);

// ---- The frame of an operation (kel_acl.cpp)

inline bool _kel_acl_ready()
{
    return sys_read_published(g_acl_init) == 1;
}

#define ACL_READY_CHK()            \
    do {                           \
        if (!_kel_acl_ready())     \
            return SYS_ERR_FAILED; \
    } while (0)

// No lock.
kel_acl_cb_t _kel_acl_cb_ret(u32 proto);

// No lock. Checks that the engine is ready, the protocol is known and no pointer is null.
sys_err_t _kel_acl_args_chk(u32 proto, std::initializer_list<const void *> pointers,
                            sys_site_t site = sys_site_t::here());

// No lock. The same, and that the family has a geometry for the protocol.
sys_err_t _kel_acl_geometry_chk(u32 proto, std::initializer_list<const void *> pointers,
                                sys_site_t site = sys_site_t::here());

#define ACL_ARGS_CHK(proto, ...)                                      \
    do {                                                              \
        if (sys_err_t err_ = _kel_acl_args_chk(proto, {__VA_ARGS__})) \
            return err_;                                              \
    } while (0)

// Runs `work` under g_acl_sem and returns its result, unless the mutex fails.
template <typename Work> sys_err_t _kel_acl_locked(Work work, sys_site_t site = sys_site_t::here())
{
    return sys_locked(g_acl_sem, work, site);
}

// ---- Slots and moves (kel_acl_slot.cpp)

// No lock. The geometry of a valid protocol whose blocks lie from `blkMin` to `blkMax`.
sys_err_t _kel_acl_protoInfo_fill(u32 proto, u32 blkMin, u32 blkMax, kel_acl_protoInfo_t *info);
// The geometry of a protocol that owns a block, which cannot fail.
kel_acl_protoInfo_t _kel_acl_protoInfo_ret(u32 proto);

// The chip SDK's number for a hardware index.
inline u32 _kel_acl_rule_ret(u32 hwIdx)
{
    return kel_chip_is_jut() ? hwIdx | QON_ACL_RULE_PHYSICAL : hwIdx;
}

inline kel_acl_entry_t &_kel_acl_slot_ret(const kel_acl_protoInfo_t &info, u32 hwIdx)
{
    return g_acl_db.blk[info.blk(hwIdx)].entry[hwIdx % ACL_BLK_SIZE];
}

// A protocol's block groups in the order in which the chip looks them up. A position counts chip entries
// along them: group g starts at g * ACL_BLK_SIZE.
struct kel_acl_groups_t {
    u32 count;
    u8 blk[ACL_BLKS]; // each group's first block

    u32 end() const { return count * ACL_BLK_SIZE; }
    u32 blkAt(u32 position) const { return blk[position / ACL_BLK_SIZE]; }
    kel_acl_entry_t &slot(u32 position) const { return g_acl_db.blk[blkAt(position)].entry[position % ACL_BLK_SIZE]; }
    u32 hwIdx(const kel_acl_protoInfo_t &info, u32 position) const
    {
        return info.hwIdx(blkAt(position), position % ACL_BLK_SIZE);
    }
};

// By place on vardo and selko, by `logicBlk` on bruna.
kel_acl_groups_t _kel_acl_groups_ret(const kel_acl_protoInfo_t &info);
// The position of the first free slot in the group that starts at `blk`.
sys_err_t _kel_acl_freeSlot_get(const kel_acl_protoInfo_t &info, const kel_acl_groups_t &groups, u32 blk,
                                u32 *position);
// Null when the protocol has no entry with the key.
kel_acl_entry_t *_kel_acl_entry_lookup(u32 proto, const kel_acl_entryKey_t *key);

// No lock. Runs `work(info, entry)` under g_acl_sem on the entry with the key, or `missing()` when there is none.
template <typename Work, typename Missing>
sys_err_t _kel_acl_on_entry(u32 proto, const kel_acl_entryKey_t *key, Work work, Missing missing,
                            sys_site_t site = sys_site_t::here())
{
    return _kel_acl_locked(
        [&]() -> sys_err_t {
            kel_acl_entry_t *entry = _kel_acl_entry_lookup(proto, key);
            return entry ? sys_err_t(work(_kel_acl_protoInfo_ret(proto), entry)) : sys_err_t(missing());
        },
        site);
}

inline sys_err_t _kel_acl_notFound_ret()
{
    return SYS_ERR_ENTRY_NOT_FOUND;
}

// Copies a record into the slot of its hardware index; a slot that was free counts as used from now on.
void _kel_acl_entry_add(const kel_acl_protoInfo_t &info, const kel_acl_entry_t &entry);
// Frees a stored record's slot.
void _kel_acl_entry_remove(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry);
// Moves the shadow records of `len` chip entries that the chip has moved.
void _kel_acl_entryInfo_update(const kel_acl_protoInfo_t &info, u32 from, u32 to, u32 len);
// Shifts the slots between the free position `hole` and `target` by one, run by run, so that `target` is free.
// After a failure the entries are still in order and the shadow still equals the chip.
sys_err_t _kel_acl_hole_move(const kel_acl_protoInfo_t &info, const kel_acl_groups_t &groups, u32 hole, u32 target);
// Closes every hole, run by run, keeping the order. Groups that end up empty stay with the protocol.
sys_err_t _kel_acl_typeEntry_integrate(const kel_acl_protoInfo_t &info);

// ---- Match fields of both families (kel_acl_field.cpp)

// Writes the selected fields, and makes those that the entry had and that are not selected match anything.
// A record that the protocol cannot match changes nothing. Both join and label rules that are new or were cleared.
sys_err_t _kel_acl_entryField_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                  const kel_acl_entryField_t *fields);
sys_err_t _kel_acl_entrySpm_write(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                  const sys_logic_portmask_t &ports);

// ---- Whole entries (kel_acl_entry.cpp)

// Writes a new entry into the free slot of its `hwIdx`, and stores it. After a failure the slot is clean and
// nothing is held; the caller still has to compact the protocol.
sys_err_t _kel_acl_entry_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                             const kel_acl_entryField_t *fields, u32 enable);
// The add of a key that exists: new fields, action and enable in the same slot.
sys_err_t _kel_acl_entry_rewrite(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                 const kel_acl_entryAction_t &action, const kel_acl_entryField_t *fields, u32 enable);
// Gives a stored entry a new action and gives back the old one's meter. After a failure the old action holds.
sys_err_t _kel_acl_entryAction_replace(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                       const kel_acl_entryAction_t &action);
sys_err_t _kel_acl_entryEnable_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry, u32 enable);
// Clears the entry's chip rules in one block of its group.
sys_err_t _kel_acl_blkRules_clear(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry, u32 groupBlk);
// Clears the entry's chip rules, up to the first failure.
sys_err_t _kel_acl_entryRules_clear(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry);
// Clears the chip rules, gives back what the entry holds and frees its slot. After a failure it is still stored.
sys_err_t _kel_acl_entry_erase(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry);

// Ops slots that serve both families.
sys_err_t _kel_acl_any_entry_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entry_t *entry);
sys_err_t _kel_acl_any_entrySpm_set(u32 proto, const kel_acl_entryKey_t *key, const sys_logic_portmask_t *ports);
sys_err_t _kel_acl_any_entryInfo_set(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryField_t *fields);
sys_err_t _kel_acl_any_entryEnable_set(u32 proto, const kel_acl_entryKey_t *key, u32 enable);
sys_err_t _kel_acl_any_entryAction_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action);

// ---- Placement (kel_acl_place.cpp): two more such slots

sys_err_t _kel_acl_any_entry_add(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryAction_t *action,
                                 const kel_acl_entryField_t *fields, u32 enable);
sys_err_t _kel_acl_any_entry_del(u32 proto, const kel_acl_entryKey_t *key);

// ---- Parts of actions (kel_acl_action.cpp)

// Allocates a flood index for all front ports, unless it exists. Needs no lock during start.
sys_err_t _kel_acl_floodIdx_take(kel_acl_flood_t flood);
// Sets what the families write alike: mirror, meter, priority and the two VLAN ids. The meter has been taken.
void _kel_acl_commonAction_fill(const kel_acl_entryAction_t &action, qon_acl_action_t *chip);
// Sets `tag` of the chip's action from the four tagging flags.
void _kel_acl_tagAction_fill(const kel_acl_entryAction_t &action, qon_acl_action_t *chip);

// A meter's id is its block's number times `meterBlkEntryMax` plus its place in the block.
inline bool _kel_acl_meter_exists(u32 meterIdx)
{
    return meterIdx < g_acl_db.meterBlkMax * g_acl_db.meterBlkEntryMax;
}

inline u32 _kel_acl_meterBlk_ret(u32 meterIdx)
{
    return meterIdx / g_acl_db.meterBlkEntryMax;
}

inline kel_acl_meterEntry_t &_kel_acl_meter_ret(u32 meterIdx)
{
    return g_acl_db.meterBlk[_kel_acl_meterBlk_ret(meterIdx)].entry[meterIdx % g_acl_db.meterBlkEntryMax];
}

inline std::span<kel_acl_meterEntry_t> _kel_acl_meters_ret(u32 meterBlk)
{
    return {g_acl_db.meterBlk[meterBlk].entry, g_acl_db.meterBlkEntryMax};
}

// Whether a meter block has an unused meter; `meterIdx` then gets the first one's id.
bool _kel_acl_meterFree_find(u32 meterBlk, u32 *meterIdx);

// ---- Views (kel_acl_proc.cpp)

struct kel_acl_burstSize_t {
    const char *name;
    u32 qon_acl_meterBurst_t::*size;
};

// The burst sizes that the chip's meters have: none on bruna.
std::span<const kel_acl_burstSize_t> _kel_acl_burstSizes_ret();
