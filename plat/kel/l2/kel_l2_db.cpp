// The software copy of the MAC address table. User space can write to its area, so each index and record is read from
// there once, and checked as a copy.
#include <algorithm>

#include "plat/kel/l2/kel_l2_private.h"
#include "plat/kel/psecure/kel_psecure.h"
#include "plat/kel/trunk/kel_trunk.h"

constinit sys_mutex g_l2_dbSem{SYS_COMP_L2, "g_l2_dbSem"};
u32 g_l2DbSyncing;
u32 g_l2DbUnrecorded;

namespace {

// The chip files frames that belong to no VLAN under this id.
constexpr u32 VID_NO_VLAN = 4095;

// Every entry below it is in use, which spares the search for a free one most of its way.
u32 lowest_free;

bool _kel_l2_isLearned_ret(u32 type)
{
    return type == KEL_L2_TYPE_DYNAMIC || type == KEL_L2_TYPE_SECURE_DYNAMIC;
}

// The types that the chip holds without the static flag: it ages, moves and flushes them as the addresses it learns.
bool _kel_l2_isChipLearned_ret(u32 type)
{
    return _kel_l2_isLearned_ret(type) || type >= KEL_L2_TYPE_END;
}

// The types that a report of the chip may change. Every other type is another owner's.
bool _kel_l2_isReported_ret(u32 type)
{
    return _kel_l2_isChipLearned_ret(type) || type == KEL_L2_TYPE_HASH_FULL;
}

// SYS_ERR_L2_EXISTS where the cursor is at another owner's entry.
sys_err_t _kel_l2_dbReported_chk(const kel_l2_dbCursor &at)
{
    return at && !_kel_l2_isReported_ret(at.entry().type) ? SYS_ERR_L2_EXISTS : SYS_ERR_OK;
}

sys_l2_bucket_t &_kel_l2_dbBucket_ret(const kel_l2_macEntry_t &key)
{
    return g_l2DbHash[sys_l2_bucket_of(key.vid, key.mac)];
}

std::span<sys_l2_bucket_t> _kel_l2_dbBuckets_ret()
{
    return {g_l2DbHash, SYS_L2_HASH_BUCKETS};
}

// ---- Counters and index tables

enum kel_l2_change_t { ENTRY_GOES, ENTRY_COMES };

template <typename Count> void _kel_l2_dbCount_step(Count &count, kel_l2_change_t change)
{
    const Count value = sys_read_once(count);

    if (change == ENTRY_COMES && value != Count(~0u))
        sys_write_once(count, value + 1);
    else if (change == ENTRY_GOES && value != 0)
        sys_write_once(count, value - 1);
}

// An entry that finds the table full is counted all the same.
void _kel_l2_dbIndex_list(u32 *table, u32 &count, u32 index, kel_l2_change_t change)
{
    const u32 sought = change == ENTRY_COMES ? SYS_L2_INDEX_NONE : index;

    for (u32 &slot : std::span(table, SYS_L2_INDEX_TABLE_SLOTS)) {
        if (sys_read_once(slot) == sought) {
            sys_write_once(slot, change == ENTRY_COMES ? index : SYS_L2_INDEX_NONE);
            break;
        }
    }
    _kel_l2_dbCount_step(count, change);
}

void _kel_l2_dbEntry_count(const kel_l2_macEntry_t &entry, u32 index, kel_l2_change_t change)
{
    sys_l2_dbNum_t &num = g_l2Db->num;

    switch (entry.type) {
    case KEL_L2_TYPE_DYNAMIC:
    case KEL_L2_TYPE_SECURE_DYNAMIC:
        if (entry.lport < std::size(num.port) && entry.lport < sys_logic_port_num_ret()) {
            _kel_l2_dbCount_step(num.dynamic, change);
            _kel_l2_dbCount_step(num.port[entry.lport], change);
        }
        break;
    case KEL_L2_TYPE_STATIC:
    case KEL_L2_TYPE_STATIC_ALT:
    case KEL_L2_TYPE_STATIC_TIMEOUT:
        _kel_l2_dbIndex_list(g_l2DbStatic, num.statics, index, change);
        break;
    case KEL_L2_TYPE_BLACKLIST:
        _kel_l2_dbIndex_list(g_l2DbBlacklist, num.blacklist, index, change);
        break;
    }
}

sys_err_t _kel_l2_dbMcastNumber_step(kel_l2_change_t change)
{
    SYS_LOCK(g_l2_dbSem);

    _kel_l2_dbCount_step(g_l2Db->num.mcast, change);
    return SYS_ERR_OK;
}

// A learned secure address whose entry goes, or gives way to another owner's, is no longer in port security's store.
// One that port security makes sticky or static there first stays.
void _kel_l2_dbLearnedSecure_release(kel_l2_macEntry_t old)
{
    if (old.type == KEL_L2_TYPE_SECURE_DYNAMIC)
        kel_psecure_dbLearnedMac_del(&old);
}

// ---- Free entries

// The first free entry from `index` on, or `end`.
u32 _kel_l2_dbFree_ret(u32 index, u32 end)
{
    while (index < end && sys_read_once(g_l2DbEntries[index].used))
        index++;
    return std::min(index, end);
}

// The end of the entries that this database may use: multicast entries take their room from the top.
u32 _kel_l2_dbUsable_end()
{
    const u32 capacity = sys_l2_maxEntryNum_ret();

    return capacity - std::min(sys_read_once(g_l2Db->num.mcast), capacity);
}

// The first free entry from the hint on, or else the first of all.
u32 _kel_l2_dbEmptyEntry_find(u32 hint)
{
    const u32 end = _kel_l2_dbUsable_end();

    lowest_free = _kel_l2_dbFree_ret(lowest_free, end);
    if (lowest_free == end)
        return SYS_L2_INDEX_NONE;

    const u32 index = _kel_l2_dbFree_ret(std::max(hint, lowest_free), end);
    return index < end ? index : lowest_free;
}

// A new key without room; the refusal is worth more notice where it could have joined a chain.
sys_err_t _kel_l2_dbFull_ret(bool bucketEmpty)
{
    KEL_L2_DBG(bucketEmpty ? SYS_DBG_INFO : SYS_DBG_ERROR, "No empty entry exist");
    return SYS_ERR_L2_FULL;
}

// ---- The whole table. The caller holds g_l2_dbSem.

// Removes the entries for which `chosen(entry)` holds.
template <typename Choice> void _kel_l2_dbEntries_remove(Choice chosen)
{
    for (sys_l2_bucket_t &bucket : _kel_l2_dbBuckets_ret()) {
        for (kel_l2_dbCursor at(bucket); at;) {
            if (!chosen(at.entry())) {
                at.next();
                continue;
            }
            at.remove();
        }
    }
}

// Removes the entries that the chip holds as learned for which `chosen(entry)` holds.
template <typename Choice> void _kel_l2_dbChipLearned_remove(Choice chosen)
{
    _kel_l2_dbEntries_remove(
        [&](const kel_l2_macEntry_t &entry) { return _kel_l2_isChipLearned_ret(entry.type) && chosen(entry); });
}

// Whether the port is a trunk that has candidates outside the chip's membership.
bool _kel_l2_trunkCandidates_any(u32 lport)
{
    sys_logic_portmask_t listed{}, inChip{};

    if (!sys_port_isTrunk_ret(lport))
        return false;
    const u32 trunkId = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID);
    return kel_trunk_member_get(trunkId, &listed) == SYS_ERR_OK &&
           kel_trunk_actualMember_get(trunkId, &inChip) == SYS_ERR_OK && (listed - inChip).any();
}

sys_err_t _kel_l2_dbLearned_forget()
{
    SYS_LOCK(g_l2_dbSem);

    _kel_l2_dbEntries_remove([](const kel_l2_macEntry_t &entry) {
        if (!_kel_l2_isLearned_ret(entry.type))
            return false;
        KEL_L2_DBG(SYS_DBG_INFO, "Clear %02x:%02x:%02x:%02x:%02x:%02x vid:%d port:%d type:%d",
                   SYS_MAC_OCTETS(entry.mac), entry.vid, entry.lport, entry.type);
        return true;
    });

    sys_write_once(g_l2Db->num.dynamic, 0);
    for (u32 &count : g_l2Db->num.port)
        sys_write_once(count, 0);
    lowest_free = 0;
    return SYS_ERR_OK;
}

// Calls visit(at) at each of the switch's own addresses until it gives true, which it passes on.
template <typename Visit> bool _kel_l2_dbSystemMacs_find(Visit visit)
{
    for (sys_l2_bucket_t &bucket : _kel_l2_dbBuckets_ret())
        for (kel_l2_dbCursor at(bucket); at; at.next())
            if (at.entry().type == KEL_L2_TYPE_SYSTEM && visit(at))
                return true;
    return false;
}

// Whether the database has records of addresses that the chip had no room for, or the chip holds fewer learned
// addresses than the database has records of, beside those that the last generation left out: then it has let go of
// some of those. Where it holds as many, its table is as full as the database, and would take no new address either,
// so asking it about each record, under the database's lock and at each trapped frame of a new host on a classic secure
// port, would find nothing to give way. A chip whose count cannot be read is not asked either.
bool _kel_l2_dbStale_likely()
{
    qon_l2_value_t learned{};
    if (qon_l2_macLearningCnt_get(SYS_UNIT, QON_L2_SCOPE_SYSTEM, &learned) != QON_ERR_OK)
        return false;

    u64 recorded = sys_read_once(g_l2DbUnrecorded);
    for (sys_l2_bucket_t &bucket : _kel_l2_dbBuckets_ret()) {
        for (kel_l2_dbCursor at(bucket); at && recorded <= learned.ofSystem; at.next()) {
            const u32 type = at.entry().type;
            if (type == KEL_L2_TYPE_HASH_FULL)
                return true;
            recorded += _kel_l2_isChipLearned_ret(type);
        }
    }
    return learned.ofSystem < recorded;
}

// A database that does not follow the chip keeps the learned records of its last generation after the chip has let go
// of their addresses, and one that hears the chip's reports keeps those of the addresses that it had no room for after
// a flood. Those give way where an entry finds no room. An address that the chip cannot be asked about stays.
void _kel_l2_dbStale_forget()
{
    if (!_kel_l2_dbStale_likely())
        return;
    _kel_l2_dbEntries_remove([](const kel_l2_macEntry_t &entry) {
        qon_l2_ucastAddr_t chipEntry{.vid = entry.vid, .mac = entry.mac};
        return _kel_l2_isReported_ret(entry.type) &&
               _kel_l2_chipWalk_ended(_kel_l2_chip_call<qon_l2_addr_get>(SYS_UNIT, &chipEntry));
    });
}

void _kel_l2_dbChipEntry_record(const qon_l2_ucastAddr_t &chipEntry)
{
    u32 lport;

    if (chipEntry.vid == VID_NO_VLAN || chipEntry.flags & QON_L2_FLAG_STATIC ||
        _kel_l2_chipEntryPort_get(chipEntry, &lport) != SYS_ERR_OK)
        return;

    kel_l2_macEntry_t entry{.vid = chipEntry.vid, .mac = chipEntry.mac, .lport = _kel_l2_dbPort_ret(lport)};
    kel_psecure_dbMac_add(&entry);
    kel_l2_dbCursor::find(entry).store(entry);
}

} // namespace

// ---- Chains

kel_l2_dbCursor::kel_l2_dbCursor(sys_l2_bucket_t &bucket) : bucket_(&bucket), stepsLeft_(sys_l2_maxEntryNum_ret())
{
    if (sys_read_once(bucket.count) != 0)
        enter(sys_read_once(bucket.first));
}

kel_l2_dbCursor kel_l2_dbCursor::find(const kel_l2_macEntry_t &key)
{
    kel_l2_dbCursor at(_kel_l2_dbBucket_ret(key));

    while (at && (at.node_->entry.vid != key.vid || at.node_->entry.mac != key.mac))
        at.next();
    return at;
}

void kel_l2_dbCursor::enter(u32 index)
{
    kel_l2_dbEntry_t *node = stepsLeft_ > 0 ? sys_l2_dbEntry_ret(index) : nullptr;

    node_ = node && sys_read_once(node->used) ? node : nullptr;
    index_ = index;
    stepsLeft_--;
}

// Has whatever stands before the cursor lead to that entry.
void kel_l2_dbCursor::link(u32 index)
{
    sys_write_once(previous_ == SYS_L2_INDEX_NONE ? bucket_->first : g_l2DbEntries[previous_].next, index);
}

kel_l2_macEntry_t kel_l2_dbCursor::entry() const
{
    return _kel_l2_dbEntry_copy(*node_);
}

bool kel_l2_dbCursor::pinned() const
{
    if (!node_)
        return false;

    const u32 type = sys_read_once(node_->entry.type);
    return type == KEL_L2_TYPE_SECURE_STICKY || type == KEL_L2_TYPE_SECURE_STATIC;
}

void kel_l2_dbCursor::next()
{
    previous_ = index_;
    enter(sys_read_once(node_->next));
}

void kel_l2_dbCursor::remove()
{
    const u32 following = sys_read_once(node_->next);
    const kel_l2_macEntry_t gone = entry();

    link(following);
    _kel_l2_dbCount_step(bucket_->count, ENTRY_GOES);
    _kel_l2_dbEntry_count(gone, index_, ENTRY_GOES);
    _kel_l2_dbLearnedSecure_release(gone);
    sys_copy_once(*node_, {});
    lowest_free = std::min(lowest_free, index_);
    enter(following);
}

void kel_l2_dbCursor::replace(const kel_l2_macEntry_t &entry)
{
    const kel_l2_macEntry_t old = this->entry();

    sys_copy_once(node_->entry, entry);
    // Learned again on its own port, it stays.
    if (entry.type != KEL_L2_TYPE_SECURE_DYNAMIC || old.lport != entry.lport)
        _kel_l2_dbLearnedSecure_release(old);
    if (_kel_l2_isLearned_ret(old.type))
        KEL_L2_DBG(SYS_DBG_INFO, "Found exist dynamic mac %02x:%02x:%02x:%02x:%02x:%02x vlan %d replace with type %d",
                   SYS_MAC_OCTETS(entry.mac), entry.vid, entry.type);
    else if (old.type == entry.type)
        return;

    _kel_l2_dbEntry_count(old, index_, ENTRY_GOES);
    _kel_l2_dbEntry_count(entry, index_, ENTRY_COMES);
}

sys_err_t kel_l2_dbCursor::append(const kel_l2_macEntry_t &entry)
{
    const bool first = previous_ == SYS_L2_INDEX_NONE;
    const u32 index = _kel_l2_dbEmptyEntry_find(first ? 0 : previous_);

    if (index == SYS_L2_INDEX_NONE)
        return _kel_l2_dbFull_ret(first);

    sys_copy_once(g_l2DbEntries[index], {.entry = entry, .used = true, .next = SYS_L2_INDEX_NONE});
    link(index);
    if (first)
        sys_write_once(bucket_->count, 1);
    else
        _kel_l2_dbCount_step(bucket_->count, ENTRY_COMES);
    _kel_l2_dbEntry_count(entry, index, ENTRY_COMES);
    return SYS_ERR_OK;
}

sys_err_t kel_l2_dbCursor::room() const
{
    if (node_ || _kel_l2_dbEmptyEntry_find(0) != SYS_L2_INDEX_NONE)
        return SYS_ERR_OK;
    return _kel_l2_dbFull_ret(previous_ == SYS_L2_INDEX_NONE);
}

sys_err_t kel_l2_dbCursor::store(const kel_l2_macEntry_t &entry)
{
    if (pinned())
        return SYS_ERR_L2_EXISTS;

    if (node_)
        replace(entry);
    else if (sys_err_t err = append(entry))
        return err;

    KEL_L2_DBG(SYS_DBG_INFO, "Add new %02x:%02x:%02x:%02x:%02x:%02x vid:%d port:%d type:%d dynNnm:%u",
               SYS_MAC_OCTETS(entry.mac), entry.vid, entry.lport, entry.type, sys_read_once(g_l2Db->num.dynamic));
    return SYS_ERR_OK;
}

// ---- Operations

bool kel_l2_dbFollowsChip_ret()
{
    return g_l2Db && sys_read_once(g_l2Db->dbMode) == SYS_L2_MODE_ON;
}

bool _kel_l2_dbNotified_ret()
{
    return g_l2Db && sys_read_once(g_l2Db->notifyMode) == SYS_L2_MODE_ON;
}

kel_l2_dbEntry_t *_kel_l2_dbStatic_ret(u32 slot)
{
    kel_l2_dbEntry_t *node = sys_l2_dbEntry_ret(sys_read_once(g_l2DbStatic[slot]));

    return node && sys_read_once(node->used) ? node : nullptr;
}

void _kel_l2_dbSystemMacs_forget()
{
    _kel_l2_dbSystemMacs_keep([](const kel_l2_macEntry_t &) { return false; });
}

void _kel_l2_dbSystemMacs_keep(bool (*kept)(const kel_l2_macEntry_t &own))
{
    _kel_l2_dbEntries_remove(
        [kept](const kel_l2_macEntry_t &entry) { return entry.type == KEL_L2_TYPE_SYSTEM && !kept(entry); });
}

sys_err_t _kel_l2_dbSystemMacRoom_get(const kel_l2_macEntry_t &key)
{
    const u32 end = _kel_l2_dbUsable_end();

    if (_kel_l2_dbSystemMacs_find([end](const kel_l2_dbCursor &at) { return at.index() < end; }))
        return SYS_ERR_OK;
    return _kel_l2_dbRoom_get(key);
}

sys_err_t _kel_l2_dbRoom_get(const kel_l2_macEntry_t &key)
{
    if (!kel_l2_dbCursor::find(key) && _kel_l2_dbEmptyEntry_find(0) == SYS_L2_INDEX_NONE)
        _kel_l2_dbStale_forget();
    return kel_l2_dbCursor::find(key).room();
}

sys_err_t _kel_l2_dbSecureMac_chk(const kel_l2_macEntry_t &key)
{
    const kel_l2_dbCursor at = kel_l2_dbCursor::find(key);
    if (!at.pinned())
        return SYS_ERR_OK;

    const kel_l2_macEntry_t held = at.entry();
    return kel_psecure_dbMacHeld_ret(&held) ? SYS_ERR_PSECURE_MAC_EXISTS : SYS_ERR_OK;
}

sys_err_t kel_l2_dbEntry_add(const kel_l2_macEntry_t *entry)
{
    SYS_LOCK(g_l2_dbSem);

    return kel_l2_dbCursor::find(*entry).store(*entry);
}

sys_err_t kel_l2_dbEntry_del(const kel_l2_macEntry_t *entry)
{
    SYS_LOCK(g_l2_dbSem);

    if (sys_read_once(_kel_l2_dbBucket_ret(*entry).count) == 0) {
        KEL_L2_DBG(SYS_DBG_ERROR, "No entry on this hash");
        return SYS_ERR_L2_NOT_FOUND;
    }

    kel_l2_dbCursor at = kel_l2_dbCursor::find(*entry);
    if (!at) {
        KEL_L2_DBG(SYS_DBG_ERROR, "Do not find any entry match vid %d mac %02x:%02x:%02x:%02x:%02x:%02x", entry->vid,
                   SYS_MAC_OCTETS(entry->mac));
        return SYS_ERR_FAILED;
    }

    at.remove();
    KEL_L2_DBG(SYS_DBG_INFO, "Delete %02x:%02x:%02x:%02x:%02x:%02x vid:%d", SYS_MAC_OCTETS(entry->mac), entry->vid);
    return SYS_ERR_OK;
}

sys_err_t kel_l2_dbLearnedEntry_del(const kel_l2_macEntry_t *entry)
{
    SYS_LOCK(g_l2_dbSem);

    kel_l2_dbCursor at = kel_l2_dbCursor::find(*entry);
    if (!at)
        return SYS_ERR_L2_NOT_FOUND;
    if (_kel_l2_dbReported_chk(at) == SYS_ERR_OK)
        at.remove();
    return SYS_ERR_OK;
}

sys_err_t kel_l2_dbLearnedEntry_chk(const kel_l2_macEntry_t *entry)
{
    SYS_LOCK(g_l2_dbSem);

    return _kel_l2_dbReported_chk(kel_l2_dbCursor::find(*entry));
}

sys_err_t kel_l2_dbLearnedEntry_add(const kel_l2_macEntry_t *entry)
{
    SYS_LOCK(g_l2_dbSem);

    kel_l2_dbCursor at = kel_l2_dbCursor::find(*entry);
    if (sys_err_t err = _kel_l2_dbReported_chk(at))
        return err;
    return at.store(*entry);
}

sys_err_t kel_l2_dbEntry_get(kel_l2_macEntry_t *entry)
{
    SYS_LOCK(g_l2_dbSem);

    kel_l2_dbCursor at = kel_l2_dbCursor::find(*entry);
    if (at) {
        *entry = at.entry();
        return SYS_ERR_OK;
    }

    qon_l2_ucastAddr_t chipEntry{.vid = entry->vid, .mac = entry->mac};
    u32 lport;

    if (_kel_l2_chip_call<qon_l2_addr_get>(SYS_UNIT, &chipEntry) != QON_ERR_OK)
        return SYS_ERR_L2_NOT_FOUND;
    SYS_ERR_CHK(_kel_l2_chipEntryPort_get(chipEntry, &lport));

    *entry = {.vid = entry->vid, .mac = entry->mac, .lport = _kel_l2_dbPort_ret(lport)};
    if (kel_psecure_portAddrExceed_ret(lport))
        return SYS_ERR_PSECURE_FULL;
    return at.store(*entry);
}

sys_err_t kel_l2_dbEntryNotDynamic_get(kel_l2_macEntry_t *entry)
{
    SYS_LOCK(g_l2_dbSem);

    const kel_l2_dbCursor at = kel_l2_dbCursor::find(*entry);
    const kel_l2_macEntry_t found = at ? at.entry() : kel_l2_macEntry_t{.type = KEL_L2_TYPE_DYNAMIC};
    if (found.type == KEL_L2_TYPE_DYNAMIC)
        return SYS_ERR_L2_NOT_FOUND;

    *entry = found;
    return SYS_ERR_OK;
}

sys_err_t kel_l2_dbPortDynamicEntries_get(u32 lport, u32 max, kel_l2_macEntry_t **buffer)
{
    SYS_PARAM_CHK(buffer == nullptr || *buffer == nullptr, SYS_ERR_NULL_POINTER);
    SYS_LOCK(g_l2_dbSem);

    u32 copied = 0;
    for (sys_l2_bucket_t &bucket : _kel_l2_dbBuckets_ret())
        for (kel_l2_dbCursor at(bucket); at && copied < max; at.next())
            if (kel_l2_macEntry_t entry = at.entry(); _kel_l2_isLearned_ret(entry.type) && entry.lport == lport)
                (*buffer)[copied++] = entry;
    return SYS_ERR_OK;
}

sys_err_t kel_l2_db_clear(const kel_l2_clearCfg_t *cfg)
{
    const bool candidates = cfg->mode == KEL_L2_CLEAR_PORT && _kel_l2_trunkCandidates_any(cfg->value);
    SYS_LOCK(g_l2_dbSem);

    // A mode that the chip knows nothing of has flushed nothing there, so nothing here either. The addresses of an LACP
    // trunk's candidates that have not joined it are recorded under the trunk, but the chip's flush of the trunk keeps
    // them, as they are on no member that it has: those stay, and so does an address that the chip does not tell of,
    // for the same clear asked again. Its refusal is the result.
    sys_err_t refused = SYS_ERR_OK;
    _kel_l2_dbChipLearned_remove([cfg, candidates, &refused](const kel_l2_macEntry_t &entry) {
        bool learned = false;
        switch (cfg->mode) {
        case KEL_L2_CLEAR_ALL:
            return true;
        case KEL_L2_CLEAR_PORT:
            if (entry.lport != cfg->value || !candidates)
                return entry.lport == cfg->value;
            if (sys_err_t err = _kel_l2_portMacLearned_get(entry, &learned)) {
                sys_firstErr_keep(refused, err);
                return false;
            }
            return !learned;
        case KEL_L2_CLEAR_VLAN:
            return entry.vid == cfg->value;
        default:
            return false;
        }
    });
    return refused;
}

sys_err_t kel_l2_db_sync()
{
    if (sys_exchange(g_l2DbSyncing, true))
        return SYS_ERR_L2_BUSY;
    sys_scope_exit done([] { sys_publish(g_l2DbSyncing, false); });

    SYS_ERR_CHK(_kel_l2_dbLearned_forget());

    // Locked for one entry at a time: others get their turn, but no add slips in between the reading and the recording.
    u32 learned = 0;
    for (i32 index = QON_L2_SCAN_START;;) {
        SYS_LOCK(g_l2_dbSem);
        qon_l2_ucastAddr_t chipEntry{};

        if (qon_err_t code = _kel_l2_chip_call<qon_l2_nextValidAddr_get>(SYS_UNIT, &index, false, &chipEntry)) {
            const u32 recorded = sys_read_once(g_l2Db->num.dynamic);
            sys_write_once(g_l2DbUnrecorded, learned > recorded ? learned - recorded : 0);
            return _kel_l2_chipWalk_ended(code) ? SYS_ERR_OK : SYS_ERR_XLATE(code);
        }
        learned += !(chipEntry.flags & QON_L2_FLAG_STATIC);
        _kel_l2_dbChipEntry_record(chipEntry);
    }
}

sys_err_t kel_l2_db_gen()
{
    if (kel_l2_dbFollowsChip_ret())
        return sys_read_once(g_l2DbSyncing) ? SYS_ERR_L2_BUSY : SYS_ERR_OK;

    SYS_ERR_CHK(kel_l2_db_sync());
    return SYS_ERR_OK;
}

sys_err_t kel_l2_dbMcastNumber_add()
{
    return _kel_l2_dbMcastNumber_step(ENTRY_COMES);
}

sys_err_t kel_l2_dbMcastNumber_del()
{
    return _kel_l2_dbMcastNumber_step(ENTRY_GOES);
}
