// The ports' administrative VLAN settings.
#include "plat/common/sys_log.h"
#include "plat/kel/vlan/kel_vlan_private.h"

namespace {

constexpr auto &db = kel_vlan_db;

constexpr const char *text_membership[] = {"SYS_VLAN_EXCLUDED", "SYS_VLAN_FORBIDDEN", "SYS_VLAN_TAGGED",
                                           "SYS_VLAN_UNTAGGED"};

// A setting that is stored once the chip has taken it.
struct port_setting_t {
    const char *format;
    u32 max;
    sys_err_t (*write)(u32 port, u32 value);
    u32 kel_vlan_portAdmin_t::*field;
    u32 (*kept)(u32 mode, u32 value) = nullptr; // what the port holds of it, if not all
};

// The chip layer keeps a tunnel port without the uplink role, and so does the database, or a trunk's next change
// of members would write the role back.
u32 _kel_vlan_uplinkKept_ret(u32 mode, u32 enable)
{
    return mode == KEL_VLAN_MODE_TUNNEL ? u32{SYS_DISABLED} : enable;
}

// The chip programs the role with the port's mode, which points the chip ports at the first TPID entry.
sys_err_t _kel_vlan_portUplink_write(u32 port, u32 enable)
{
    if (sys_err_t err = _kel_vlan_portRoleUplinkEnable_set(port, enable))
        return err;
    _kel_vlan_portTpid_rewrite(port);
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_portSetting_set(u32 port, u32 value, const port_setting_t &setting)
{
    SYS_LPORT_CHK(port);
    SYS_PARAM_CHK(value > setting.max, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG(setting.format, port, value);

    SYS_ERR_CHK(setting.write(port, value));
    kel_vlan_portAdmin_t &admin = db.portAdmin[port];
    sys_write_once(admin.*setting.field, setting.kept ? setting.kept(admin.mode, value) : value);
    return SYS_ERR_OK;
}

template <typename T>
sys_err_t _kel_vlan_portAdmin_read(u32 port, T *value, T kel_vlan_portAdmin_t::*field,
                                   sys_site_t site = sys_site_t::here())
{
    if (port >= sys_logic_port_num_ret())
        return sys_check_param(SYS_ERR_PORT_ID, site);
    return _kel_vlan_read(value, db.portAdmin[port].*field, site);
}

// Writes a VLAN after a change of the port's configured membership in it. Where the chip refuses it, the port's
// request asked for again writes the VLAN and announces it, although there is nothing left to store; the write of
// another source or port would not announce the port's change.
sys_err_t _kel_vlan_portChange_write(u32 port, u32 vid)
{
    sys_err_t err = _kel_vlan_operEntry_update(vid);

    db.changeUnwritten[port].set(vid, err != SYS_ERR_OK);
    return err;
}

sys_err_t _kel_vlan_membership_set(u32 port, u32 vid, u32 membership)
{
    _kel_vlan_membership_store(port, vid, membership);
    return _kel_vlan_portChange_write(port, vid);
}

// What a port's mode makes of a VLAN that is not its PVID.
u32 _kel_vlan_modeMembership_ret(const kel_vlan_portAdmin_t &admin, u32 vid)
{
    return admin.mode == KEL_VLAN_MODE_TRUNK && admin.trunkAllowed.test(vid) ? SYS_VLAN_TAGGED : SYS_VLAN_EXCLUDED;
}

sys_err_t _kel_vlan_portMembership_rebuild(u32 port)
{
    for (u32 vid : db.adminExist) {
        u32 membership =
            vid == db.defaultVid ? u32{SYS_VLAN_UNTAGGED} : _kel_vlan_modeMembership_ret(db.portAdmin[port], vid);

        _kel_vlan_forbidden_store(port, vid, false);
        if (sys_err_t err = _kel_vlan_membership_set(port, vid, membership))
            return err;
    }
    return SYS_ERR_OK;
}

// Moves the untagged membership from the stored PVID to a new one. A port does not leave its VLAN for one that
// is not configured, but a tunnel port can be left without any.
sys_err_t _kel_vlan_pvidMembership_move(u32 port, u32 vid)
{
    const kel_vlan_portAdmin_t &admin = db.portAdmin[port];
    bool joins = admin.mode != KEL_VLAN_MODE_GENERAL && db.adminExist.test(vid);
    bool leaves = joins || (admin.mode == KEL_VLAN_MODE_TUNNEL && vid == KEL_VLAN_VID_NONE);

    if (joins)
        if (sys_err_t err = _kel_vlan_membership_set(port, vid, SYS_VLAN_UNTAGGED))
            return err;
    if (leaves && db.adminExist.test(admin.pvid))
        return _kel_vlan_membership_set(port, admin.pvid, _kel_vlan_modeMembership_ret(admin, admin.pvid));
    return SYS_ERR_OK;
}

// One word of the mask of VLANs in which a port has a membership. A word at a time, because a command
// mostly names a few VLANs, and whole masks would crowd the stack.
u32 _kel_vlan_heldWord_ret(const kel_vlan_portVlans_t &vlans, u32 membership, u32 word)
{
    u32 member = sys_read_once(vlans.member.words[word]);
    u32 untag = sys_read_once(vlans.untag.words[word]);

    switch (membership) {
    case SYS_VLAN_EXCLUDED:
        return ~member;
    case SYS_VLAN_FORBIDDEN:
        return sys_read_once(vlans.forbidden.words[word]);
    case SYS_VLAN_TAGGED:
        return member & ~untag;
    default:
        return member & untag;
    }
}

// Whether the port has in a VLAN the membership that a request leaves it with: the one that is added; after a
// removal no longer forbidden, or no longer a member.
bool _kel_vlan_result_holds(u32 port, u32 membership, bool add, u32 vid)
{
    bool forbidden = membership == SYS_VLAN_FORBIDDEN;
    u32 kind = add || forbidden ? membership : u32{SYS_VLAN_EXCLUDED};
    bool held = _kel_vlan_heldWord_ret(db.portAdmin[port].vlans, kind, vid / sys_vlanmask_t::WORD_BITS) &
                sys_vlanmask_t::word_bit(vid);

    return add || !forbidden ? held : !held;
}

// Marks the configured VLANs of a request in which the port has yet to gain, or to lose, the membership.
void _kel_vlan_changes_mark(u32 port, u32 membership, bool add, const sys_vlanmask_t &request, sys_vlanmask_t &changes)
{
    for (u32 word = 0; word < sys_vlanmask_t::WORDS; word++) {
        if (u32 asked = request.words[word] & db.adminExist.words[word]) {
            u32 held = _kel_vlan_heldWord_ret(db.portAdmin[port].vlans, membership, word);
            changes.words[word] = asked & (add ? ~held : held);
        }
    }
    // Asked again, a request finishes what the chip refused of it: there the port already has the membership that
    // the request leaves it with, so that nothing is stored, but the chip has not taken the port's change. What the
    // chip refused of another source is no change of the port's, nor is a delete that the chip stopped.
    for (u32 vid : db.changeUnwritten[port])
        if (request.test(vid) && db.adminExist.test(vid) && _kel_vlan_result_holds(port, membership, add, vid))
            changes.set(vid);
}

// The body of a mask command. The caller takes the event data, cleared, before anything changes, so that once the
// command has changed something it cannot stop for want of memory.
sys_err_t _kel_vlan_portVlanmask_apply(u32 port, u32 membership, const sys_vlanmask_t &vlans, bool add,
                                       kel_vlan_event_t &event)
{
    sys_vlanmask_t &changes = event.vlanmask;
    _kel_vlan_changes_mark(port, membership, add, vlans, changes);
    // Asked again for the VLAN of its PVID, the port catches up with a PVID that the chip refused.
    if (changes.none())
        return vlans.test(db.portAdmin[port].pvid) ? _kel_vlan_portOperPvid_retry(port) : SYS_ERR_OK;

    for (u32 vid : changes) {
        KEL_VLAN_DBG("%s, port = %u, vid = %u", text_membership[membership], port, vid);
        if (membership == SYS_VLAN_FORBIDDEN)
            _kel_vlan_forbidden_store(port, vid, add);
        else
            _kel_vlan_membership_store(port, vid, add ? membership : u32{SYS_VLAN_EXCLUDED});
        SYS_ERR_HDL(_kel_vlan_portChange_write(port, vid));
    }
    // A PVID in force that the chip refused leaves the VLAN of the port's PVID to be finished too, so that the
    // request asked again announces it.
    if (u32 pvid = db.portAdmin[port].pvid; changes.test(pvid)) {
        if (sys_err_t err = _kel_vlan_portOperPvid_update(port)) {
            db.changeUnwritten[port].set(pvid);
            return sys_check_hdl(err);
        }
    }

    event.port = port;
    sys_notifier_event_dispatcher(SYS_NT_VLAN, SYS_NT_VLAN_ADMINENTRY_CHG, &event);
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_portVlanmask_change(u32 port, u32 membership, const sys_vlanmask_t *vlans, bool add)
{
    SYS_LPORT_CHK(port);
    SYS_PARAM_CHK(membership > SYS_VLAN_UNTAGGED, SYS_ERR_VLAN_MEMBERSHIP);
    SYS_NULL_CHK(vlans);
    if (membership == SYS_VLAN_EXCLUDED && !add)
        return SYS_ERR_OK;

    sys_buffer<kel_vlan_event_t> event(SYS_COMP_VLAN);
    if (!event)
        return SYS_ERR_NO_MEMORY;
    SYS_LOCK(g_vlan_lock);
    return _kel_vlan_portVlanmask_apply(port, membership, *vlans, add, *event);
}

struct allowed_work_t {
    sys_vlanmask_t changed;
    sys_vlanmask_t single;  // empty between two VLANs
    kel_vlan_event_t event; // taken before the allowed VLANs are stored, so that no VLAN's change finds no memory
};

sys_err_t _kel_vlan_trunkAllowed_apply(u32 port, u32 vid, allowed_work_t &work)
{
    if (!db.adminExist.test(vid))
        return _kel_vlan_operEntry_update(vid);

    work.single.set(vid);
    work.event = {};
    sys_err_t err = _kel_vlan_portVlanmask_apply(port, SYS_VLAN_TAGGED, work.single,
                                                 db.portAdmin[port].trunkAllowed.test(vid), work.event);
    work.single.reset(vid);
    return err;
}

} // namespace

sys_err_t kel_vlan_portAdminMode_set(u32 port, u32 mode)
{
    SYS_LPORT_CHK(port);
    SYS_PARAM_CHK(mode >= KEL_VLAN_MODE_END, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG("port = %u, mode = %u", port, mode);

    kel_vlan_portAdmin_t &admin = db.portAdmin[port];
    // A change that the chip stopped is done again from the start when it is asked for again.
    if (mode == admin.mode && !db.modeUnfinished.test(port)) {
        // So is the mode that the chip refused some of the port's chip ports, and after it their TPID.
        if (db.modeUnwritten.test(port)) {
            SYS_ERR_CHK(_kel_vlan_portMode_write(port, mode));
            _kel_vlan_portTpid_rewrite(port);
        }
        return _kel_vlan_portOperPvid_retry(port);
    }
    // The chip layer drops the role of a port bound for tunnel mode first, whether the rest is written or not.
    sys_err_t err = _kel_vlan_portMode_write(port, mode);
    sys_write_once(admin.roleUplinkEnable, _kel_vlan_uplinkKept_ret(mode, admin.roleUplinkEnable));
    SYS_ERR_CHK(err);

    sys_write_once(admin.mode, mode);
    db.modeUnfinished.set(port);
    db.trunkModePortmask.set(port, mode == KEL_VLAN_MODE_TRUNK);
    sys_write_once(admin.igrFilterEnable, SYS_ENABLED);
    sys_write_once(admin.acceptFrameType,
                   mode == KEL_VLAN_MODE_ACCESS ? KEL_VLAN_ACCEPT_UNTAGGED : KEL_VLAN_ACCEPT_ALL);
    sys_write_once(admin.pvid, db.defaultVid);
    db.pvidUnlogged.reset(port);

    SYS_ERR_CHK(_kel_vlan_portIgrFilterEnable_set(port, admin.igrFilterEnable));
    SYS_ERR_CHK(_kel_vlan_portAcceptFrameType_set(port, admin.acceptFrameType));
    // The configured PVID is only on the way to the one in force: if the change stops before that, the chip goes
    // back to the PVID in force, which the next recomputation or the same request moves on.
    sys_scope_exit inForce([port] { _kel_vlan_portOperPvid_rewrite(port); });
    SYS_ERR_CHK(_kel_vlan_portPvid_set(port, admin.pvid));
    SYS_ERR_CHK(_kel_vlan_portMembership_rebuild(port));
    SYS_ERR_CHK(_kel_vlan_portOperPvid_update(port));
    inForce.dismiss();
    db.modeUnfinished.reset(port);
    _kel_vlan_event_raise(SYS_NT_VLAN_ADMINENTRY_CHG, {.port = port, .maskVid = KEL_VLAN_VID_NONE});
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portAdminMode_get(u32 port, u32 *mode)
{
    return _kel_vlan_portAdmin_read(port, mode, &kel_vlan_portAdmin_t::mode);
}

sys_err_t kel_vlan_portAdminRoleUplinkEnable_set(u32 port, u32 enable)
{
    return _kel_vlan_portSetting_set(port, enable,
                                     {"port = %u, enable = %u", SYS_ENABLED, _kel_vlan_portUplink_write,
                                      &kel_vlan_portAdmin_t::roleUplinkEnable, _kel_vlan_uplinkKept_ret});
}

sys_err_t kel_vlan_portAdminRoleUplinkEnable_get(u32 port, u32 *enable)
{
    return _kel_vlan_portAdmin_read(port, enable, &kel_vlan_portAdmin_t::roleUplinkEnable);
}

sys_err_t kel_vlan_portAdminAcceptFrameType_set(u32 port, u32 type)
{
    return _kel_vlan_portSetting_set(port, type,
                                     {"port = %u, type = %u", KEL_VLAN_ACCEPT_END - 1,
                                      _kel_vlan_portAcceptFrameType_set, &kel_vlan_portAdmin_t::acceptFrameType});
}

sys_err_t kel_vlan_portAdminAcceptFrameType_get(u32 port, u32 *type)
{
    return _kel_vlan_portAdmin_read(port, type, &kel_vlan_portAdmin_t::acceptFrameType);
}

sys_err_t kel_vlan_portAdminIgrFilterEnable_set(u32 port, u32 enable)
{
    return _kel_vlan_portSetting_set(port, enable,
                                     {"port = %u, enable = %u", SYS_ENABLED, _kel_vlan_portIgrFilterEnable_set,
                                      &kel_vlan_portAdmin_t::igrFilterEnable});
}

sys_err_t kel_vlan_portAdminIgrFilterEnable_get(u32 port, u32 *enable)
{
    return _kel_vlan_portAdmin_read(port, enable, &kel_vlan_portAdmin_t::igrFilterEnable);
}

sys_err_t _kel_vlan_portAdminPvid_apply(u32 port, u32 vid)
{
    KEL_VLAN_DBG("port = %u, pvid = %u", port, vid);

    u32 old = db.portAdmin[port].pvid;
    if (vid == old && !db.pvidUnlogged.test(port))
        return _kel_vlan_portOperPvid_retry(port);

    // Asked for again, a PVID whose request the chip stopped is put in force and logged as that request would have.
    if (vid != old) {
        SYS_ERR_CHK(_kel_vlan_pvidMembership_move(port, vid));
        _kel_vlan_event_raise(SYS_NT_VLAN_ADMINENTRY_CHG, {.port = port, .maskVid = vid});
        _kel_vlan_event_raise(SYS_NT_VLAN_ADMINENTRY_CHG, {.port = port, .maskVid = old});

        sys_write_once(db.portAdmin[port].pvid, vid);
        db.pvidUnlogged.set(port);
    }
    SYS_ERR_CHK(_kel_vlan_portOperPvid_update(port));
    db.pvidUnlogged.reset(port);
    SYS_LOG(SYS_LOG_VLAN_PORT_PVID, sys_port_lPortStr_ret(port), vid);
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portAdminPvid_set(u32 port, u32 vid)
{
    SYS_LPORT_CHK(port);
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_LOCK(g_vlan_lock);

    if (sys_err_t err = _kel_vlan_portAdminPvid_apply(port, vid))
        return err;
    // A port set to the VID of a delete that the chip stopped keeps it when the delete is finished. What the delete's
    // move stored of its memberships and the chip refused is written here instead, with the port's other refused
    // changes, and announced as the port's request asked again would: once it is written, nothing is left to announce.
    if (db.pvidOwed[vid].test(port)) {
        for (u32 unwritten : db.changeUnwritten[port]) {
            if (db.adminExist.test(unwritten)) {
                SYS_ERR_CHK(_kel_vlan_portChange_write(port, unwritten));
                _kel_vlan_event_raise(SYS_NT_VLAN_ADMINENTRY_CHG, {.port = port, .maskVid = unwritten});
            }
        }
        db.pvidOwed[vid].reset(port);
    }
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portAdminPvid_get(u32 port, u32 *vid)
{
    return _kel_vlan_portAdmin_read(port, vid, &kel_vlan_portAdmin_t::pvid);
}

sys_err_t kel_vlan_portAdminVlanmask_add(u32 port, u32 membership, const sys_vlanmask_t *vlans)
{
    return _kel_vlan_portVlanmask_change(port, membership, vlans, true);
}

sys_err_t kel_vlan_portAdminVlanmask_del(u32 port, u32 membership, const sys_vlanmask_t *vlans)
{
    return _kel_vlan_portVlanmask_change(port, membership, vlans, false);
}

sys_err_t kel_vlan_portAdminVlanmask_get(u32 port, u32 membership, sys_vlanmask_t *vlans)
{
    SYS_LPORT_CHK(port);
    SYS_PARAM_CHK(membership > SYS_VLAN_UNTAGGED, SYS_ERR_VLAN_MEMBERSHIP);
    SYS_NULL_CHK(vlans);

    for (u32 word = 0; word < sys_vlanmask_t::WORDS; word++)
        vlans->words[word] = _kel_vlan_heldWord_ret(db.portAdmin[port].vlans, membership, word);
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portAdminVlanMember_get(u32 port, kel_vlan_portVlans_t *vlans)
{
    return _kel_vlan_portAdmin_read(port, vlans, &kel_vlan_portAdmin_t::vlans);
}

sys_err_t kel_vlan_portAdminVlanMembership_get(u32 port, u32 vid, u32 *membership)
{
    SYS_LPORT_CHK(port);
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_NULL_CHK(membership);

    const kel_vlan_adminEntry_t &entry = db.adminEntry[vid];
    *membership = _kel_vlan_membership_ret(port, entry.lpmForbidden, entry.lpmMember, entry.lpmUntag);
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portTrunkAllowedVlan_set(u32 port, const sys_vlanmask_t *vlans)
{
    SYS_LPORT_CHK(port);
    SYS_NULL_CHK(vlans);

    sys_buffer<allowed_work_t> work(SYS_COMP_VLAN);
    if (!work)
        return SYS_ERR_NO_MEMORY;
    SYS_LOCK(g_vlan_lock);

    kel_vlan_portAdmin_t &admin = db.portAdmin[port];
    work->changed = admin.trunkAllowed;
    sys_write_once(admin.trunkAllowed, *vlans);
    if (admin.mode != KEL_VLAN_MODE_TRUNK)
        return SYS_ERR_OK;

    work->changed ^= *vlans;
    // Asked again, the same VLANs finish what the chip refused of them: those in which the port already has the
    // membership that they give it. Another request's membership in a VLAN whose allowed bit stays is left to it,
    // and so is a delete that the chip stopped.
    for (u32 vid : db.changeUnwritten[port])
        if (db.adminExist.test(vid) && _kel_vlan_result_holds(port, SYS_VLAN_TAGGED, vlans->test(vid), vid))
            work->changed.set(vid);
    work->changed &= db.operExist;
    work->changed.reset(admin.pvid);

    sys_err_t first = SYS_ERR_OK;
    for (u32 vid : work->changed)
        sys_firstErr_keep(first, _kel_vlan_trunkAllowed_apply(port, vid, *work));
    return first;
}

sys_err_t kel_vlan_portTrunkAllowedVlan_get(u32 port, sys_vlanmask_t *vlans)
{
    return _kel_vlan_portAdmin_read(port, vlans, &kel_vlan_portAdmin_t::trunkAllowed);
}

sys_err_t kel_vlan_dot1qTunnelTpid_set(u32 index, u32 tpid)
{
    KEL_VLAN_DBG("index = %u, tpid = 0x%04X", index, tpid);
    SYS_ERR_CHK(kel_vlan_chip_dot1qTunnelTpid_set(index, u16(tpid)));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_dot1qTunnelTpid_get(u32 index, u16 *tpid)
{
    SYS_NULL_CHK(tpid);
    SYS_ERR_CHK(kel_vlan_chip_dot1qTunnelTpid_get(index, tpid));
    return SYS_ERR_OK;
}

// The stored TPID is written again too: a change of mode puts the chip port back to the first entry.
sys_err_t kel_vlan_portDot1qTunnelTpid_set(u32 port, u32 tpid)
{
    SYS_LPORT_CHK(port);
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG("port = %u, tpid = 0x%04X", port, tpid);

    u16 value = u16(tpid);
    if (value != db.tunnelTpid[port]) {
        sys_write_once(db.tunnelTpid[port], value);
        db.tpidUnannounced.set(port);
    } else if (value == KEL_VLAN_TPID_UNSET) {
        return SYS_ERR_OK;
    }

    if (sys_err_t err = kel_vlan_chip_portDot1qTunnelTpid_set(port, value)) {
        db.tpidUnannounced.set(port);
        return sys_check_err(err);
    }
    if (db.tpidUnannounced.test(port)) {
        db.tpidUnannounced.reset(port);
        _kel_vlan_event_raise(SYS_NT_VLAN_QINQ_TPID_CHG, {.port = port, .value = tpid});
    }
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portDot1qTunnelTpid_get(u32 port, u16 *tpid)
{
    SYS_LPORT_CHK(port);
    return _kel_vlan_read(tpid, db.tunnelTpid[port]);
}
