// The chip's learning and ageing notifications: queued in the chip driver's context, applied by a thread.
#include <algorithm>

#include "plat/common/sys_log.h"
#include "plat/common/sys_thread.h"
#include "plat/kel/l2/kel_l2_private.h"
#include "plat/kel/psecure/kel_psecure.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qoncore/l2ntfy.h"

namespace {

constexpr u32 QUEUE_SLOTS = 32;
constexpr u32 IDLE_MS = 10;
constexpr u32 THREAD_PRIORITY = 50;

using kel_l2_ntfyEntry_t = drv_l2ntfy_entry_t;
static_assert(DRV_L2NTFY_BATCH_MAX * sizeof(kel_l2_ntfyEntry_t) <= OSAPI_ATOMIC_ALLOC_MAX);

struct kel_l2_ntfyBatch_t {
    u32 unit;
    u32 count;
    kel_l2_ntfyEntry_t *entries;
};

// A slot belongs to the callback while it is null, and to the thread otherwise.
kel_l2_ntfyBatch_t *g_l2NtfyQueue[QUEUE_SLOTS];
u16 write_index;

// ---- In the chip driver's context

sys_err_t _kel_l2_notifyRx(u32 unit, const drv_l2ntfy_batch_t *batch)
{
    if (sys_read_once(g_l2DbSyncing))
        return SYS_ERR_OK;
    if (sys_read_published(g_l2NtfyQueue[write_index])) {
        KEL_L2_DBG(SYS_DBG_ERROR, "queue is full");
        return SYS_ERR_OK;
    }

    sys_buffer<kel_l2_ntfyBatch_t> queued(SYS_COMP_L2);
    sys_buffer<kel_l2_ntfyEntry_t> entries(SYS_COMP_L2, batch->count);
    SYS_PARAM_CHK(!queued || !entries, SYS_ERR_NULL_POINTER);

    std::copy_n(batch->entries, batch->count, entries.get());
    *queued = {unit, batch->count, entries.release()};
    sys_publish(g_l2NtfyQueue[write_index], queued.release());
    write_index = (write_index + 1) % QUEUE_SLOTS;
    return SYS_ERR_OK;
}

sys_err_t _kel_l2_bufRunOut(u32, u32 type)
{
    KEL_L2_DBG(SYS_DBG_ERROR, "runOutBufferType %d", type);
    return SYS_ERR_OK;
}

// ---- In the thread

sys_err_t _kel_l2_notifyPort_get(u32 unit, const kel_l2_ntfyEntry_t &notice, u32 *lport)
{
    if (kel_chip_is_hov()) {
        SYS_ERR_CHK(sys_physic_to_logic_port(unit, notice.port, lport));
        *lport = _kel_l2_dbPort_ret(*lport);
    } else if (!kel_chip_is_jut()) {
        return SYS_ERR_CHIP_NOT_SUPPORTED;
    } else if (notice.isTrunk) {
        *lport = sys_trunk_lport_ret(notice.port);
    } else {
        SYS_ERR_CHK(sys_physic_to_logic_port(notice.jut_unit(), notice.jut_port(), lport));
    }
    return SYS_ERR_OK;
}

// The chip's report that it has learned an address, or seen it move, may come after another owner, such as a user's
// static or port security's own address, has taken the address: that one stays, in the database and in port security's
// store, which the report does not reach then.
bool _kel_l2_notifyEntry_late(const kel_l2_macEntry_t &entry)
{
    return kel_l2_dbLearnedEntry_chk(&entry) == SYS_ERR_L2_EXISTS;
}

// Another owner may take the address after that check, while port security stores it: the table keeps that owner's
// entry, and port security's store gives up the learned address that it has stored for the report.
sys_err_t _kel_l2_notifyEntry_add(kel_l2_macEntry_t &entry)
{
    const sys_err_t err = kel_l2_dbLearnedEntry_add(&entry);

    if (err == SYS_ERR_L2_EXISTS)
        kel_psecure_dbLearnedMac_del(&entry);
    SYS_ERR_CHK(err);
    return SYS_ERR_OK;
}

// The report may come after another owner, such as a user's static, has taken the address: that one stays, in the
// database and in port security's store.
sys_err_t _kel_l2_notifyEntry_del(kel_l2_macEntry_t &entry)
{
    kel_psecure_dbLearnedMac_del(&entry);
    SYS_ERR_CHK(kel_l2_dbLearnedEntry_del(&entry));
    return SYS_ERR_OK;
}

// `result` is that of the latest change to the database.
void _kel_l2_notifyEntry_learn(kel_l2_macEntry_t &entry, sys_err_t &result)
{
    if (kel_psecure_dynamicMac_learn(&entry) == SYS_ERR_PSECURE_FULL) {
        if (kel_l2_dbEntry_get(&entry) != SYS_ERR_OK)
            _kel_l2_chip_call<qon_l2_addr_del>(SYS_UNIT, entry.vid, &entry.mac);
        return;
    }

    result = _kel_l2_notifyEntry_add(entry);
    if (result == SYS_ERR_L2_FULL)
        SYS_LOG(SYS_LOG_L2_TABLE_FULL, sys_l2_maxEntryNum_ret());
}

void _kel_l2_notifyEntry_apply(u32 type, kel_l2_macEntry_t &entry, sys_err_t &result)
{
    constexpr const char *names[] = {"AGEOUT_LINKDOWNFLUSH_PORTMOVEINVALID", "NEW_LEARN", "PORTMOVE",
                                     "L2NTFY_TYPE_HASH_FULL"};

    if (type >= std::size(names))
        return;
    KEL_L2_DBG(SYS_DBG_INFO, "%s %02x:%02x:%02x:%02x:%02x:%02x vid:%d port:%u", names[type], SYS_MAC_OCTETS(entry.mac),
               entry.vid, entry.lport);
    if ((type == DRV_L2NTFY_NEW_LEARN || type == DRV_L2NTFY_PORT_MOVE) && _kel_l2_notifyEntry_late(entry)) {
        result = SYS_ERR_OK;
        return;
    }

    switch (type) {
    case DRV_L2NTFY_NEW_LEARN:
        _kel_l2_notifyEntry_learn(entry, result);
        break;
    case DRV_L2NTFY_PORT_MOVE:
        kel_psecure_dynamicMac_learn(&entry);
        result = _kel_l2_notifyEntry_add(entry);
        break;
    case DRV_L2NTFY_GONE:
        result = _kel_l2_notifyEntry_del(entry);
        break;
    case DRV_L2NTFY_HASH_FULL:
        entry.type = KEL_L2_TYPE_HASH_FULL;
        result = kel_l2_dbLearnedEntry_add(&entry);
        break;
    }
}

void _kel_l2_notifyBatch_apply(const kel_l2_ntfyBatch_t &batch)
{
    sys_err_t result = SYS_ERR_FAILED;

    for (const kel_l2_ntfyEntry_t &notice : std::span(batch.entries, batch.count)) {
        kel_l2_macEntry_t entry{.vid = notice.vid, .mac = notice.mac};

        if (sys_err_t err = _kel_l2_notifyPort_get(batch.unit, notice, &entry.lport))
            result = err;
        else
            _kel_l2_notifyEntry_apply(notice.type, entry, result);
    }
    if (result != SYS_ERR_OK)
        KEL_L2_DBG(SYS_DBG_ERROR, "notify error");
}

void _kel_l2_notifySlot_free(kel_l2_ntfyBatch_t *&slot)
{
    kel_l2_ntfyBatch_t *batch = sys_read_published(slot);

    if (batch) {
        sys_free(SYS_COMP_L2, batch->entries);
        sys_free(SYS_COMP_L2, batch);
        sys_publish(slot, nullptr);
    }
}

void _kel_l2_notify()
{
    for (u16 readIndex = 0; !osapi_thread_should_stop();) {
        const kel_l2_ntfyBatch_t *batch = sys_read_published(g_l2NtfyQueue[readIndex]);

        if (!batch) {
            sys_sleep_ms(IDLE_MS);
            continue;
        }
        if (!sys_read_once(g_l2DbSyncing))
            _kel_l2_notifyBatch_apply(*batch);
        _kel_l2_notifySlot_free(g_l2NtfyQueue[readIndex]);
        readIndex = (readIndex + 1) % QUEUE_SLOTS;
    }
}

constinit sys_thread thread{SYS_COMP_L2, "L2 DB NOTIFY", THREAD_PRIORITY, _kel_l2_notify};

// ---- Start and stop

void _kel_l2_notify_disable()
{
    drv_l2ntfy_enable_set(SYS_UNIT, SYS_DISABLED);
}

void _kel_l2_notify_unregister()
{
    drv_l2ntfy_unregister(SYS_UNIT);
}

void _kel_l2_notifyQueue_free()
{
    std::ranges::for_each(g_l2NtfyQueue, _kel_l2_notifySlot_free);
}

sys_err_t _kel_l2_notify_start()
{
    if (thread.start() != SYS_ERR_OK) {
        KEL_L2_DBG(SYS_DBG_ERROR, "L2 DB NOTIFY thread create failed");
        return SYS_ERR_FAILED;
    }
    sys_at_release<_kel_l2_notifyQueue_free>();

    SYS_ERR_CHK(sys_check_xlate(drv_l2ntfy_enable_set(SYS_UNIT, SYS_ENABLED)));
    sys_at_stop<_kel_l2_notify_disable>();
    for (u32 event : {DRV_L2NTFY_EVENT_LINK_DOWN_FLUSH, DRV_L2NTFY_EVENT_LEARNING})
        SYS_ERR_CHK(sys_check_xlate(drv_l2ntfy_notificationEventEnable_set(SYS_UNIT, event, SYS_ENABLED)));

    SYS_ERR_CHK(sys_check_xlate(drv_l2ntfy_register(SYS_UNIT, _kel_l2_notifyRx, _kel_l2_bufRunOut)));
    sys_at_stop<_kel_l2_notify_unregister>();
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_l2_db_init()
{
    SYS_ERR_CHK(g_l2_dbSem.create());

    return kel_l2_dbFollowsChip_ret() && _kel_l2_dbNotified_ret() ? _kel_l2_notify_start() : SYS_ERR_OK;
}
