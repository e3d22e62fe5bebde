// The secure addresses of each port. The slots lie in "l2db", where user space can write to them: they are read as
// copies, and nothing in them is used as an index.
#include <span>

#include "plat/common/sys_l2.h"
#include "plat/kel/psecure/kel_psecure_private.h"

namespace {

constexpr u32 FREE_VID = 0;

// The L2 database comes here under its own lock, which stands below g_psecureSem.
constinit sys_spinlock store_lock{"psecure store"};
// The address that port security deletes from the MAC table now, under g_psecureSem. Read under store_lock.
constinit std::optional<kel_l2_macEntry_t> releasing;

std::span<kel_l2_macEntry_t> _psecure_slots_ret(u32 lport)
{
    return g_l2DbPsecure ? g_l2DbPsecure[lport] : std::span<kel_l2_macEntry_t>{};
}

kel_l2_macEntry_t _psecure_slot_read(const kel_l2_macEntry_t &slot)
{
    kel_l2_macEntry_t entry;

    sys_copy_once(entry, slot);
    return entry;
}

// ---- Under store_lock

kel_l2_macEntry_t *_psecure_slot_find(const kel_l2_macEntry_t &key)
{
    for (kel_l2_macEntry_t &slot : _psecure_slots_ret(key.lport))
        if (key.vid != FREE_VID && sys_read_once(slot.vid) == key.vid && _psecure_slot_read(slot).mac == key.mac)
            return &slot;
    return nullptr;
}

kel_l2_macEntry_t *_psecure_freeSlot_find(u32 lport)
{
    for (kel_l2_macEntry_t &slot : _psecure_slots_ret(lport))
        if (sys_read_once(slot.vid) == FREE_VID)
            return &slot;
    return nullptr;
}

// Null for what is not counted here.
u32 *_psecure_counter_ret(u32 lport, const kel_l2_macEntry_t &entry)
{
    if (entry.vid != FREE_VID && entry.type == KEL_L2_TYPE_SECURE_STICKY)
        return &g_psecurePortInfo[lport].sticky;
    if (entry.vid != FREE_VID && entry.type == KEL_L2_TYPE_SECURE_STATIC)
        return &g_psecurePortInfo[lport].statics;
    return nullptr;
}

// Gives what the slot held.
kel_l2_macEntry_t _psecure_slot_exchange(u32 lport, kel_l2_macEntry_t &slot, const kel_l2_macEntry_t &entry)
{
    const kel_l2_macEntry_t old = _psecure_slot_read(slot);

    sys_copy_once(slot, entry);
    if (u32 *count = _psecure_counter_ret(lport, old); count && *count > 0)
        sys_write_once(*count, *count - 1);
    if (u32 *count = _psecure_counter_ret(lport, entry))
        sys_write_once(*count, *count + 1);
    return old;
}

sys_err_t _psecure_slot_add(const kel_l2_macEntry_t &entry)
{
    kel_l2_macEntry_t *slot = _psecure_slot_find(entry);

    if (!slot) {
        slot = _psecure_freeSlot_find(entry.lport);
        if (!slot)
            return SYS_ERR_PSECURE_FULL;
        KEL_PSECURE_DBG(SYS_DBG_INFO, "Add psecure dbMac %02X:%02X:%02X:%02X:%02X:%02X vid %d port %d type %d",
                        SYS_MAC_OCTETS(entry.mac), entry.vid, entry.lport, entry.type);
    }
    _psecure_slot_exchange(entry.lport, *slot,
                           {.vid = entry.vid, .mac = entry.mac, .lport = entry.lport, .type = entry.type});
    return SYS_ERR_OK;
}

sys_err_t _psecure_slot_del(const kel_l2_macEntry_t &entry)
{
    kel_l2_macEntry_t *slot = _psecure_slot_find(entry);

    if (!slot)
        return SYS_ERR_PSECURE_MAC_NOT_FOUND;

    _psecure_slot_exchange(entry.lport, *slot, {});
    KEL_PSECURE_DBG(SYS_DBG_INFO, "Delete psecure dbMac %02X:%02X:%02X:%02X:%02X:%02X vid %d port %d type %d",
                    SYS_MAC_OCTETS(entry.mac), entry.vid, entry.lport, entry.type);
    return SYS_ERR_OK;
}

// A slot that port security has made sticky or static since is no longer a learned address's.
sys_err_t _psecure_learnedSlot_del(const kel_l2_macEntry_t &entry)
{
    const kel_l2_macEntry_t *slot = _psecure_slot_find(entry);

    if (!slot || sys_read_once(slot->type) != KEL_L2_TYPE_SECURE_DYNAMIC)
        return SYS_ERR_PSECURE_MAC_NOT_FOUND;
    return _psecure_slot_del(entry);
}

bool _psecure_releasing_is(const kel_l2_macEntry_t &entry)
{
    return releasing && releasing->vid == entry.vid && releasing->mac == entry.mac && releasing->lport == entry.lport;
}

// ---- These take it

void _psecure_releasing_set(std::optional<kel_l2_macEntry_t> entry)
{
    sys_spin_guard guard(store_lock);
    releasing = entry;
}

sys_err_t _psecure_store_change(kel_l2_macEntry_t *entry, sys_err_t (*change)(const kel_l2_macEntry_t &))
{
    SYS_NULL_CHK(entry);
    if (!_psecure_ports_ret().test(entry->lport)) // as for every address on a trunk, so not worth a line
        return SYS_ERR_PORT_ID;

    if (entry->type == KEL_L2_TYPE_DYNAMIC && _psecure_isActive(entry->lport))
        entry->type = KEL_L2_TYPE_SECURE_DYNAMIC;
    if (entry->type < KEL_L2_TYPE_SECURE_DYNAMIC || entry->type > KEL_L2_TYPE_SECURE_STATIC)
        return SYS_ERR_OK;
    SYS_PARAM_CHK(entry->vid == FREE_VID, SYS_ERR_VLAN_VID);

    sys_spin_guard guard(store_lock);
    return change(*entry);
}

// Frees the slot if it still holds the entry's address, which the L2 database may have replaced meanwhile.
void _psecure_slot_free(u32 lport, kel_l2_macEntry_t &slot, const kel_l2_macEntry_t &entry)
{
    sys_spin_guard guard(store_lock);

    if (sys_read_once(slot.vid) == entry.vid && _psecure_slot_read(slot).mac == entry.mac)
        _psecure_slot_exchange(lport, slot, {});
}

} // namespace

sys_err_t _psecure_store_init()
{
    return store_lock.create();
}

std::optional<kel_l2_macEntry_t> _psecure_store_find(const kel_l2_macEntry_t &key)
{
    sys_spin_guard guard(store_lock);

    if (const kel_l2_macEntry_t *slot = _psecure_slot_find(key))
        return _psecure_slot_read(*slot);
    return {};
}

std::optional<kel_l2_macEntry_t> _psecure_store_at(u32 lport, u32 slot)
{
    const std::span<kel_l2_macEntry_t> slots = _psecure_slots_ret(lport);
    if (slot >= slots.size())
        return {};

    sys_spin_guard guard(store_lock);
    const kel_l2_macEntry_t entry = _psecure_slot_read(slots[slot]);
    if (entry.vid == FREE_VID)
        return {};
    return entry;
}

// The slots of an inactive port have not reached the table, whose entry for the address may then be another owner's,
// on this port too: a user's static, or an address that authentication has admitted. Those of an active port may have
// been replaced there by such an entry, where the chip had learned them.
sys_err_t _psecure_slotMac_del(kel_l2_macEntry_t entry)
{
    _psecure_releasing_set(entry);
    sys_scope_exit released([] { _psecure_releasing_set({}); });

    for (u32 type :
         {KEL_L2_TYPE_SECURE_STICKY, KEL_L2_TYPE_SECURE_STATIC, KEL_L2_TYPE_SECURE_DYNAMIC, KEL_L2_TYPE_DYNAMIC}) {
        entry.type = type;
        if (sys_err_t err = kel_l2_portMacOfType_del(&entry); err != SYS_ERR_L2_NOT_FOUND)
            return err;
    }
    return SYS_ERR_OK;
}

sys_err_t kel_psecure_dbMac_add(kel_l2_macEntry_t *entry)
{
    return _psecure_store_change(entry, _psecure_slot_add);
}

sys_err_t kel_psecure_dbMac_del(kel_l2_macEntry_t *entry)
{
    return _psecure_store_change(entry, _psecure_slot_del);
}

bool kel_psecure_dbMacHeld_ret(const kel_l2_macEntry_t *entry)
{
    if (!entry || !_psecure_ports_ret().test(entry->lport) || !_psecure_isActive(entry->lport))
        return false;

    sys_spin_guard guard(store_lock);
    const kel_l2_macEntry_t *slot = _psecure_slot_find(*entry);
    return slot && _psecure_type_pinned(sys_read_once(slot->type)) && !_psecure_releasing_is(*entry);
}

sys_err_t kel_psecure_dbLearnedMac_del(kel_l2_macEntry_t *entry)
{
    return _psecure_store_change(entry, _psecure_learnedSlot_del);
}

sys_err_t kel_psecure_mac_claerByPort(u32 lport)
{
    KEL_PSECURE_PORT_CHK(lport);
    SYS_LOCK(g_psecureSem);

    // A slot goes with its address only: one that the table refuses to let go of stays the port's, in both, for the
    // clear to be asked again.
    const std::span<kel_l2_macEntry_t> slots = _psecure_slots_ret(lport);
    sys_err_t first = SYS_ERR_OK;
    for (u32 index = 0; index < slots.size(); index++) {
        std::optional<kel_l2_macEntry_t> entry = _psecure_store_at(lport, index);
        if (!entry)
            continue;

        entry->lport = lport;
        if (sys_err_t err = _psecure_slotMac_del(*entry)) {
            sys_firstErr_keep(first, err);
            continue;
        }
        _psecure_slot_free(lport, slots[index], *entry);
        KEL_PSECURE_DBG(SYS_DBG_INFO, "Delete psecure dbMac %02X:%02X:%02X:%02X:%02X:%02X vid %d port %d type %d\n",
                        SYS_MAC_OCTETS(entry->mac), entry->vid, entry->lport, entry->type);
    }
    if (first != SYS_ERR_OK)
        return first;

    // They are 0 already, unless user space has changed a slot.
    sys_spin_guard guard(store_lock);
    sys_write_once(g_psecurePortInfo[lport].sticky, 0);
    sys_write_once(g_psecurePortInfo[lport].statics, 0);
    return SYS_ERR_OK;
}
