// The VLAN database, its start, and the configured VLANs.
#include "plat/kel/vlan/kel_vlan_private.h"
#include "siblings/defdb.h"

constinit sys_mutex g_vlan_lock{SYS_COMP_VLAN, "g_vlan_lock"};
constinit kel_vlan_db_t kel_vlan_db{};

#define KEL_VLAN_ADMIN_CHK(vid)                                                                  \
    do {                                                                                         \
        KEL_VLAN_VID_CHK(vid);                                                                   \
        SYS_PARAM_CHK(!sys_mask_test_once(kel_vlan_db.adminExist, vid), SYS_ERR_VLAN_NOT_FOUND); \
    } while (0)

namespace {

constexpr u32 MILLISECONDS_PER_TICK = 10; // of a MIB time

constexpr auto &db = kel_vlan_db;

void _kel_vlan_port_init(u32 port)
{
    sys_write_once(db.portAdmin[port].pvid, KEL_VLAN_DEFAULT_VID);
    _kel_vlan_membership_store(port, KEL_VLAN_DEFAULT_VID, SYS_VLAN_TAGGED);
    if (_kel_vlan_portOperPvid_update(port) == SYS_ERR_OK)
        _kel_vlan_event_raise(SYS_NT_VLAN_ADMINENTRY_CHG, {.port = port, .maskVid = KEL_VLAN_DEFAULT_VID});
}

void _kel_vlan_trunkPorts_join(u32 vid)
{
    for (u32 port : db.trunkModePortmask) {
        if (db.portAdmin[port].pvid == vid || !db.portAdmin[port].trunkAllowed.test(vid))
            continue;
        _kel_vlan_membership_store(port, vid, SYS_VLAN_TAGGED);
        _kel_vlan_event_raise(SYS_NT_VLAN_ADMINENTRY_CHG, {.port = port, .maskVid = vid});
    }
}

// Takes every port out of a configured VLAN and returns those that were members or forbidden. What the chip
// refused of their changes goes too, so that the VLAN created again has nothing of them to finish.
sys_logic_portmask_t _kel_vlan_ports_release(u32 vid)
{
    sys_logic_portmask_t forbidden = logic_ports(db.adminEntry[vid].lpmForbidden);
    sys_logic_portmask_t members = logic_ports(db.adminEntry[vid].lpmMember);

    for (u32 port : logic_ports())
        db.changeUnwritten[port].reset(vid);
    for (u32 port : forbidden)
        _kel_vlan_forbidden_store(port, vid, false);
    for (u32 port : members)
        _kel_vlan_membership_store(port, vid, SYS_VLAN_EXCLUDED);
    return forbidden | members;
}

// Moves off a VLAN that is deleted the PVID in force that a refused request has yet to replace by the one that the
// port's settings give, in any mode: a request of the PVID or of the mode finishes as asked again, that of another
// source as the next recomputation would. And the configured one of a port that is not in general mode.
sys_err_t _kel_vlan_pvid_move(u32 port, u32 vid)
{
    const kel_vlan_portAdmin_t &admin = db.portAdmin[port];
    bool stopped = db.pvidUnlogged.test(port) || db.modeUnfinished.test(port);

    if (admin.pvid != vid && db.portOper[port].pvid == vid)
        return stopped ? _kel_vlan_portAdminPvid_apply(port, admin.pvid) : _kel_vlan_portOperPvid_retry(port);
    if (admin.mode == KEL_VLAN_MODE_GENERAL)
        return SYS_ERR_OK;
    if (admin.pvid == vid)
        return _kel_vlan_portAdminPvid_apply(port, db.defaultVid);
    return SYS_ERR_OK;
}

// Every port is tried; those that the chip refuses are owed the move, and the first refusal is returned.
sys_err_t _kel_vlan_pvids_move(u32 vid, sys_logic_portmask_t ports)
{
    sys_err_t first = SYS_ERR_OK;

    for (u32 port : ports) {
        sys_err_t err = _kel_vlan_pvid_move(port, vid);
        db.pvidOwed[vid].set(port, err != SYS_ERR_OK);
        sys_firstErr_keep(first, err);
    }
    return first;
}

// The ports that the delete could not move, the chip's part of a delete, and its events. Until they are raised, the
// ports that the delete took out of the VLAN keep the VLAN marked in changeUnwritten. GVRP may have had the VLAN
// removed in the meantime.
sys_err_t _kel_vlan_destroy_finish(u32 vid)
{
    if (sys_err_t err = _kel_vlan_pvids_move(vid, db.pvidOwed[vid]))
        return err;
    if (sys_err_t err = _kel_vlan_source_remove(vid))
        return err;
    db.destroyUnfinished.reset(vid);

    kel_vlan_notice_t notice{.maskVid = vid};
    for (u32 port : logic_ports()) {
        if (db.changeUnwritten[port].test(vid)) {
            db.changeUnwritten[port].reset(vid);
            notice.port = port;
            _kel_vlan_event_raise(SYS_NT_VLAN_ADMINENTRY_CHG, notice);
        }
    }
    notice.vid = vid;
    _kel_vlan_event_raise(SYS_NT_VLAN_ADMINVLAN_DESTROY, notice);
    return SYS_ERR_OK;
}

template <typename Entry> void _kel_vlan_entry_rename(Entry &stored, const char *name)
{
    Entry entry = stored;

    _kel_vlan_name_copy(entry.name, name);
    sys_copy_once(stored, entry);
}

} // namespace

void _kel_vlan_name_copy(char (&to)[KEL_VLAN_NAME_SIZE], const char *from)
{
    memset(to, 0, sizeof(to));
    memcpy(to, from, strnlen(from, sizeof(to) - 1));
}

void _kel_vlan_creation_undo(u32 vid)
{
    _kel_vlan_refused_undo(vid);
    if (db.operExist.test(vid) && !db.adminExist.test(vid) && !db.gvrpExist.test(vid))
        db.removalUnfinished.set(vid);
}

sys_err_t _kel_vlan_source_remove(u32 vid)
{
    if (db.operExist.test(vid)) {
        SYS_ERR_CHK(_kel_vlan_operEntry_update(vid));
        SYS_ERR_CHK(_kel_vlan_destroy(vid));
    }
    db.removalUnfinished.reset(vid);
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_removal_finish(u32 vid)
{
    return db.removalUnfinished.test(vid) ? _kel_vlan_source_remove(vid) : SYS_ERR_OK;
}

u32 _kel_vlan_membership_ret(u32 port, const sys_logic_portmask_t &forbidden, const sys_logic_portmask_t &member,
                             const sys_logic_portmask_t &untag)
{
    if (sys_mask_test_once(member, port))
        return sys_mask_test_once(untag, port) ? SYS_VLAN_UNTAGGED : SYS_VLAN_TAGGED;
    return sys_mask_test_once(forbidden, port) ? SYS_VLAN_FORBIDDEN : SYS_VLAN_EXCLUDED;
}

// Not inlined, so that the large record is on the stack only while the event is delivered.
[[gnu::noinline]] sys_err_t _kel_vlan_event_raise(u32 event, const kel_vlan_notice_t &notice)
{
    kel_vlan_event_t data{.port = notice.port, .vid = notice.vid, .value = notice.value};

    data.vlanmask.set(notice.maskVid);
    return sys_notifier_event_dispatcher(SYS_NT_VLAN, event, &data);
}

void _kel_vlan_membership_store(u32 port, u32 vid, u32 membership)
{
    bool untagged = membership == SYS_VLAN_UNTAGGED;
    bool member = untagged || membership == SYS_VLAN_TAGGED;

    sys_mask_set_once(db.portAdmin[port].vlans.member, vid, member);
    sys_mask_set_once(db.portAdmin[port].vlans.untag, vid, untagged);
    sys_mask_set_once(db.adminEntry[vid].lpmMember, port, member);
    sys_mask_set_once(db.adminEntry[vid].lpmUntag, port, untagged);
}

void _kel_vlan_forbidden_store(u32 port, u32 vid, bool forbidden)
{
    sys_mask_set_once(db.portAdmin[port].vlans.forbidden, vid, forbidden);
    sys_mask_set_once(db.adminEntry[vid].lpmForbidden, port, forbidden);
}

// The database is all zeros at load, which also makes every port a general one.
sys_err_t kel_vlan_init()
{
    SYS_ERR_CHK(g_vlan_lock.create());
    SYS_LOCK(g_vlan_lock);

    kel_vlan_chip_vlans_reset();
    sys_write_once(db.defaultVid, KEL_VLAN_DEFAULT_VID);
    sys_mask_set_once(db.adminExist, KEL_VLAN_DEFAULT_VID, true);
    for (u32 port : logic_ports())
        _kel_vlan_port_init(port);

    // The chip has this VLAN from its own reset, and the reset above left it alone.
    _kel_vlan_operEntry_add(KEL_VLAN_DEFAULT_VID, KEL_VLAN_TYPE_DEFAULT);
    SYS_ERR_CHK(_kel_vlan_operEntry_update(KEL_VLAN_DEFAULT_VID));

    kel_vlan_chip_init();
    kel_vlan_stg_init();
    sys_write_once(db.mgmtVid, db.defaultVid);
    sys_write_once(db.voiceVid, db.defaultVid);

    SYS_ERR_CHK(sys_notifier_observer_register("vlan", SYS_NT_TRUNK, SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE,
                                               _kel_vlan_trkEvt_handler, SYS_NT_PRI_MID));
    return kel_vlan_voice_init();
}

sys_err_t kel_vlan_adminEntry_create(u32 vid, const char *name)
{
    KEL_VLAN_VID_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    SYS_PARAM_CHK(db.adminExist.test(vid), SYS_ERR_VLAN_EXISTS);
    SYS_NULL_CHK(name);
    // The VLAN is created afresh, not taken over from a delete or a removal that the chip stopped.
    if (db.destroyUnfinished.test(vid))
        if (sys_err_t err = _kel_vlan_destroy_finish(vid))
            return err;
    if (sys_err_t err = _kel_vlan_removal_finish(vid))
        return err;

    kel_vlan_adminEntry_t entry{};
    _kel_vlan_name_copy(entry.name, name);
    KEL_VLAN_DBG("vid = %u, name = %s", vid, entry.name);
    sys_copy_once(db.adminEntry[vid], entry);
    sys_mask_set_once(db.adminExist, vid, true);
    _kel_vlan_trunkPorts_join(vid);

    // A VLAN that the chip has refused must not stand in the way of a retry.
    sys_scope_exit forget([vid] {
        sys_mask_set_once(db.adminExist, vid, false);
        _kel_vlan_ports_release(vid);
        _kel_vlan_creation_undo(vid);
    });
    SYS_ERR_CHK(_kel_vlan_create(vid, KEL_VLAN_TYPE_STATIC));
    SYS_ERR_CHK(_kel_vlan_operEntry_update(vid));
    forget.dismiss();

    _kel_vlan_event_raise(SYS_NT_VLAN_ADMINVLAN_CREATE, {.vid = vid});
    return SYS_ERR_OK;
}

// Asked again, a delete that the chip stopped is finished: configuration no longer has the VLAN, but the chip may.
sys_err_t kel_vlan_adminEntry_destroy(u32 vid)
{
    KEL_VLAN_VID_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    if (db.destroyUnfinished.test(vid))
        return _kel_vlan_destroy_finish(vid);
    SYS_PARAM_CHK(!db.adminExist.test(vid), SYS_ERR_VLAN_NOT_FOUND);
    SYS_PARAM_CHK(vid == db.defaultVid, SYS_ERR_VLAN_DEFAULT_DELETE);
    KEL_VLAN_DBG("vid = %u", vid);

    sys_err_t refused = _kel_vlan_pvids_move(vid, logic_ports());
    sys_mask_set_once(db.adminExist, vid, false);
    for (u32 port : _kel_vlan_ports_release(vid))
        db.changeUnwritten[port].set(vid);
    db.destroyUnfinished.set(vid);
    // A port left on the VLAN would lose its untagged frames: the chip's part waits until the port is moved.
    return refused ? refused : _kel_vlan_destroy_finish(vid);
}

sys_err_t kel_vlan_adminEntry_set(u32 vid, const kel_vlan_adminEntry_t *entry)
{
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_ADMIN_CHK(vid);
    SYS_NULL_CHK(entry);

    // Only the ports that exist: the bits past them name no port, and no getter may show them.
    kel_vlan_adminEntry_t stored = *entry;
    stored.lpmForbidden = logic_ports(stored.lpmForbidden);
    stored.lpmMember = logic_ports(stored.lpmMember);
    stored.lpmUntag = logic_ports(stored.lpmUntag);
    sys_copy_once(db.adminEntry[vid], stored);
    SYS_ERR_CHK(_kel_vlan_operEntry_update(vid));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_adminEntry_get(u32 vid, kel_vlan_adminEntry_t *entry)
{
    KEL_VLAN_ADMIN_CHK(vid);
    return _kel_vlan_read(entry, db.adminEntry[vid]);
}

sys_err_t kel_vlan_adminEntryExist_get(sys_vlanmask_t *vlans)
{
    return _kel_vlan_read(vlans, db.adminExist);
}

sys_err_t kel_vlan_name_set(u32 vid, const char *name)
{
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_ADMIN_CHK(vid);
    SYS_NULL_CHK(name);

    _kel_vlan_entry_rename(db.adminEntry[vid], name);
    _kel_vlan_entry_rename(db.operEntry[vid], name);
    KEL_VLAN_DBG("name = %s", db.adminEntry[vid].name);
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_name_get(u32 vid, char name[KEL_VLAN_NAME_SIZE])
{
    KEL_VLAN_ADMIN_CHK(vid);
    SYS_NULL_CHK(name);

    kel_vlan_adminEntry_t entry;
    sys_copy_once(entry, db.adminEntry[vid]);
    memcpy(name, entry.name, sizeof(entry.name));
    return SYS_ERR_OK;
}

// An entry is stored once the chip takes it, so a former default whose entry the chip refused still reads as the
// default, with the voice tagging of the default. Every move, the same one asked again among them, finishes it.
sys_err_t kel_vlan_defaultVid_set(u32 vid)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG("defaultVid = %u", vid);

    u32 old = sys_exchange(db.defaultVid, vid);
    SYS_ERR_CHK(_kel_vlan_formerEntry_update(old));
    for (u32 former : db.operExist)
        if (former != old && former != vid && db.operEntry[former].type == KEL_VLAN_TYPE_DEFAULT)
            SYS_ERR_CHK(_kel_vlan_operEntry_update(former));
    SYS_ERR_CHK(_kel_vlan_operEntry_update(vid));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_defaultVid_get(u32 *vid)
{
    return _kel_vlan_read(vid, db.defaultVid);
}

sys_err_t kel_vlan_adminVlanMaxEntryNum_get(u32 *count)
{
    SYS_NULL_CHK(count);

    *count = defdb_val_ret(DEFDB_VLAN_MAX);
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_mibDot1qVlanNumDeletes_get(u32 *count)
{
    return _kel_vlan_read(count, db.numDeletes);
}

sys_err_t kel_vlan_mibDot1qVlanCreationTime_get(u32 vid, u32 *time)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_NULL_CHK(time);

    *time = sys_read_once(db.creationTime[vid]) / MILLISECONDS_PER_TICK;
    return SYS_ERR_OK;
}
