// The VLANs and memberships that other features own: GVRP, management, guest, 802.1X, RSPAN and voice.
#include "plat/common/sys_features.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/l3/kel_l3.h"
#include "plat/kel/vlan/kel_vlan_private.h"
#include "siblings/defdb.h"

namespace {

constexpr auto &db = kel_vlan_db;

sys_err_t _kel_vlan_portGvrpVlan_change(u32 port, u32 vid, bool joins)
{
    SYS_LPORT_CHK(port);
    KEL_VLAN_VID_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG(joins ? "GVRP_JOIN: port = %u, vid = %u" : "GVRP_LEAVE: port = %u, vid = %u", port, vid);

    db.gvrpEntry[vid].lpm.set(port, joins);
    SYS_ERR_CHK(_kel_vlan_operEntry_update(vid));
    return SYS_ERR_OK;
}

// The switch's address in the new VLAN takes the place of the one in the old VLAN, which a refused add leaves there.
sys_err_t _kel_vlan_systemMac_move(u32 to)
{
    kel_l2_macEntry_t entry{.vid = to, .type = KEL_L2_TYPE_SYSTEM};

    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &entry.mac));
    SYS_ERR_CHK(kel_l2_mac_add(&entry));
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_cpuPvids_set(u32 vid)
{
    for (u32 tag : {QON_VLAN_TAG_INNER, QON_VLAN_TAG_OUTER})
        SYS_ERR_XLATE_CHK(qon_vlan_portPvid_set(SYS_UNIT, sys_cpu_port_ret(SYS_UNIT), tag, vid));
    return SYS_ERR_OK;
}

// Puts a port among the active ports of the guest or the voice VLAN, or takes it out. False if nothing changes.
bool _kel_vlan_portActive_store(sys_logic_portmask_t &active, u32 port, u32 enable, sys_comp_t component,
                                const char *feature)
{
    SYS_DBG(component, SYS_DBG_INFO, "port = %u, %s-enable = %u", port, feature, enable);
    if (sys_mask_set_once(active, port, enable) != bool(enable))
        return true;

    SYS_DBG(component, SYS_DBG_WARNING, "[WARN] %s-enable is already been set to %u", feature, enable);
    return false;
}

// Has the guest or the voice VLAN (KEL_VLAN_VID_UNSET for none), and the port's PVID if it asks for it, follow a
// port that has just become active or stopped being so. A port can always stop being active, also in a VLAN that
// has been deleted under it. A change that fails is taken back, so that a retry makes it again.
sys_err_t _kel_vlan_activeChange_apply(sys_logic_portmask_t &active, u32 port, u32 enable, u32 vid, bool setsPvid)
{
    bool hasVlan = vid != KEL_VLAN_VID_UNSET;
    sys_scope_exit forget([&] {
        sys_mask_set_once(active, port, !enable);
        if (hasVlan)
            SYS_ERR_NORET(_kel_vlan_formerEntry_update(vid));
        if (setsPvid)
            SYS_ERR_NORET(_kel_vlan_portOperPvid_update(port));
    });

    if (hasVlan)
        SYS_ERR_CHK(enable ? _kel_vlan_operEntry_update(vid) : _kel_vlan_formerEntry_update(vid));
    if (setsPvid)
        SYS_ERR_CHK(_kel_vlan_portOperPvid_update(port));
    forget.dismiss();
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_portActive_get(const sys_logic_portmask_t &active, u32 port, u32 *enable)
{
    SYS_LPORT_CHK(port);
    SYS_NULL_CHK(enable);

    *enable = sys_mask_test_once(active, port);
    return SYS_ERR_OK;
}

void _kel_vlan_authorPortmask_update(u32 port)
{
    const kel_vlan_portAuthor_t &author = db.portAuthor[port];

    db.authorPortmask.set(port, author.vid != KEL_VLAN_VID_UNSET || author.hostVlanmask.any());
}

// Recomputes all the VLANs of the port's hosts, the one that comes or goes included. A host's VLAN that does not exist
// yet is no error: it is written when it is created. Only a refusal of the VLAN asked for is returned, so that the
// caller knows whether that host is admitted; asked again, every entry is written again. The request does not change
// the entries of the other VLANs, so a refusal of one of them leaves the chip as it was.
sys_err_t _kel_vlan_hostAuthorVlan_change(u32 port, u32 vid, bool authorized)
{
    SYS_LPORT_CHK(port);
    if (vid >= SYS_VLAN_IDS)
        return SYS_ERR_VLAN_VID;
    SYS_LOCK(g_vlan_lock);

    sys_vlanmask_t &stored = db.portAuthor[port].hostVlanmask;
    sys_vlanmask_t touched = stored;

    // A host's VLAN that goes is written even when it has gone already, so that a delete asked again finishes; one
    // that is in no chip has nothing left to write.
    if (authorized || db.operExist.test(vid))
        touched.set(vid);
    stored.set(vid, authorized);
    _kel_vlan_authorPortmask_update(port);

    sys_err_t asked = SYS_ERR_OK;
    for (u32 hostVid : touched) {
        if (!sys_vlan_is_valid(hostVid))
            continue;
        bool exists = db.operExist.test(hostVid);
        sys_err_t err = _kel_vlan_operEntry_update(hostVid);
        if (exists && hostVid == vid)
            asked = err;
    }
    return asked;
}

// Calls `step(vid)` for each VLAN that is in only one of two masks, up to the first failure.
template <typename Step>
sys_err_t _kel_vlan_difference_walk(const sys_vlanmask_t &a, const sys_vlanmask_t &b, Step step)
{
    for (u32 vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; vid++)
        if (a.test(vid) != b.test(vid))
            if (sys_err_t err = step(vid))
                return err;
    return SYS_ERR_OK;
}

// Moves the guest or the voice VLAN, whose VID `none` stands for none, to another, and the PVIDs of the ports that
// take it as theirs. A VLAN that does not exist or that the chip refuses is not kept, so that the caller may retry:
// a retry of the VID in force would return at once, leave the ports where they are and announce nothing.
sys_err_t _kel_vlan_specialVid_move(u32 &stored, u32 vid, u32 none, const sys_logic_portmask_t &pvidPorts)
{
    u32 old = sys_exchange(stored, vid);
    sys_scope_exit forget([&stored, &pvidPorts, vid, old] {
        sys_write_once(stored, old);
        for (u32 touched : {vid, old})
            SYS_ERR_NORET(_kel_vlan_formerEntry_update(touched));
        for (u32 port : pvidPorts)
            SYS_ERR_NORET(_kel_vlan_portOperPvid_update(port));
    });

    SYS_ERR_CHK(_kel_vlan_formerEntry_update(old));
    if (vid != none)
        SYS_ERR_CHK(_kel_vlan_operEntry_update(vid));

    // Without the VLAN, its ports go back to the PVID that they have without it.
    for (u32 port : pvidPorts)
        SYS_ERR_CHK(_kel_vlan_portOperPvid_update(port));
    forget.dismiss();
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_vlan_gvrpVlan_create(u32 vid, const char *name)
{
    KEL_VLAN_VID_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    SYS_PARAM_CHK(db.gvrpExist.test(vid), SYS_ERR_VLAN_EXISTS);
    SYS_NULL_CHK(name);
    // The VLAN is registered afresh, not taken over from a removal that the chip stopped.
    if (sys_err_t err = _kel_vlan_removal_finish(vid))
        return err;

    // Nothing reads the name until the VLAN is registered.
    _kel_vlan_name_copy(db.gvrpEntry[vid].name, name);
    KEL_VLAN_DBG("vid = %u, name = %s", vid, db.gvrpEntry[vid].name);
    if (db.operEntryNum >= defdb_val_ret(DEFDB_VLAN_MAX))
        return SYS_ERR_VLAN_FULL;

    db.gvrpExist.set(vid);
    // A VLAN that the chip has refused must not stand in the way of a retry.
    sys_scope_exit forget([vid] {
        db.gvrpExist.reset(vid);
        _kel_vlan_creation_undo(vid);
    });
    SYS_ERR_CHK(_kel_vlan_create(vid, KEL_VLAN_TYPE_DYNAMIC));
    SYS_ERR_CHK(_kel_vlan_operEntry_update(vid));
    forget.dismiss();
    return SYS_ERR_OK;
}

// Asked again, a removal that the chip stopped is finished: GVRP no longer registers the VLAN, but the chip may have
// it. Configuration may have taken the VLAN, or deleted it, since.
sys_err_t kel_vlan_gvrpVlan_destroy(u32 vid)
{
    KEL_VLAN_VID_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    if (db.removalUnfinished.test(vid))
        return _kel_vlan_source_remove(vid);
    SYS_PARAM_CHK(!db.gvrpExist.test(vid), SYS_ERR_VLAN_NOT_FOUND);
    KEL_VLAN_DBG("vid = %u", vid);

    db.gvrpExist.reset(vid);
    db.gvrpEntry[vid].lpm = {};
    db.removalUnfinished.set(vid);
    return _kel_vlan_source_remove(vid);
}

sys_err_t kel_vlan_portGvrpVlan_add(u32 port, u32 vid)
{
    return _kel_vlan_portGvrpVlan_change(port, vid, true);
}

sys_err_t kel_vlan_portGvrpVlan_del(u32 port, u32 vid)
{
    return _kel_vlan_portGvrpVlan_change(port, vid, false);
}

sys_err_t kel_vlan_mgmtVid_set(u32 vid)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    KEL_VLAN_DBG("mgmtVid = %u", vid);

    // The switch's address moves last, once the CPU port has the new PVIDs, which are written back if either step is
    // refused: a refused move leaves the address and the PVIDs in the VLAN that is still the management VLAN.
    sys_scope_exit forget([] { SYS_ERR_NORET(_kel_vlan_cpuPvids_set(db.mgmtVid)); });
    if (sys_err_t err = _kel_vlan_cpuPvids_set(vid))
        return err;
    if (sys_err_t err = _kel_vlan_systemMac_move(vid))
        return err;
    forget.dismiss();

    sys_write_once(db.mgmtVid, vid);
    SYS_ERR_CHK(_kel_vlan_event_raise(SYS_NT_VLAN_MGMT_VID_CHG, {.vid = vid}));
    // The management interface follows through its observer, whose failure the notifier passes over: the request
    // fails with it, and asked again has the interface try once more.
    return kel_l3_mgmtVlanMove_ret();
}

sys_err_t kel_vlan_mgmtVid_get(u32 *vid)
{
    return _kel_vlan_read(vid, db.mgmtVid);
}

sys_err_t kel_vlan_guestVid_set(u32 vid)
{
    SYS_PARAM_CHK(vid >= SYS_VLAN_IDS, SYS_ERR_VLAN_VID);
    SYS_LOCK(g_vlan_lock);
    if (vid == db.guestVid)
        return SYS_ERR_OK;
    SYS_DBG(SYS_COMP_AUTHM, SYS_DBG_INFO, "guestVid = %u", vid);

    return _kel_vlan_specialVid_move(db.guestVid, vid, KEL_VLAN_VID_UNSET, db.guestPortmask);
}

sys_err_t kel_vlan_guestVid_get(u32 *vid)
{
    return _kel_vlan_read(vid, db.guestVid);
}

sys_err_t kel_vlan_portGuestVlanActive_set(u32 port, u32 enable)
{
    SYS_LPORT_CHK(port);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);
    if (!_kel_vlan_portActive_store(db.guestPortmask, port, enable, SYS_COMP_AUTHM, "guest"))
        return SYS_ERR_OK;

    return _kel_vlan_activeChange_apply(db.guestPortmask, port, enable, db.guestVid, true);
}

sys_err_t kel_vlan_portGuestVlanActive_get(u32 port, u32 *enable)
{
    return _kel_vlan_portActive_get(db.guestPortmask, port, enable);
}

sys_err_t kel_vlan_portAuthorVlan_set(u32 port, u32 vid)
{
    SYS_LPORT_CHK(port);
    SYS_LOCK(g_vlan_lock);

    u32 old = db.portAuthor[port].vid;
    db.portAuthor[port].vid = vid;
    _kel_vlan_authorPortmask_update(port);
    SYS_DBG(SYS_COMP_AUTHM, SYS_DBG_INFO, "port %s old author vlan = %d, new author vlan =%d",
            sys_port_lPortStr_ret(port), old, vid);

    for (u32 touched : {old, vid})
        if (touched != KEL_VLAN_VID_UNSET)
            SYS_ERR_NORET(_kel_vlan_operEntry_update(touched));
    SYS_ERR_CHK(_kel_vlan_portOperPvid_update(port));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_hostAuthorVlan_add(u32 port, u32 vid)
{
    return _kel_vlan_hostAuthorVlan_change(port, vid, true);
}

sys_err_t kel_vlan_hostAuthorVlan_del(u32 port, u32 vid)
{
    return _kel_vlan_hostAuthorVlan_change(port, vid, false);
}

sys_err_t kel_vlan_rspanVlanmask_set(const sys_vlanmask_t *vlans)
{
    SYS_NULL_CHK(vlans);
    SYS_LOCK(g_vlan_lock);

    // A VLAN that joins the set must exist, and is checked before any VLAN changes its profile. One that leaves it
    // may have been deleted: the chip creates it on the normal profile if it comes back.
    SYS_ERR_CHK(_kel_vlan_difference_walk(db.rspanVlanmask, *vlans, [vlans](u32 vid) -> sys_err_t {
        return vlans->test(vid) && !db.operExist.test(vid) ? SYS_ERR_VLAN_NOT_FOUND : SYS_ERR_OK;
    }));
    SYS_ERR_CHK(_kel_vlan_difference_walk(db.rspanVlanmask, *vlans, [vlans](u32 vid) -> sys_err_t {
        if (!db.operExist.test(vid))
            return SYS_ERR_OK;
        return kel_vlan_vidRefProfileIdx_set(vid, vlans->test(vid) ? KEL_VLAN_PROFILE_RSPAN : KEL_VLAN_PROFILE_NORMAL);
    }));

    db.rspanVlanmaskPrev = db.rspanVlanmask;
    sys_write_once(db.rspanVlanmask, *vlans);
    SYS_ERR_CHK(_kel_vlan_difference_walk(db.rspanVlanmaskPrev, db.rspanVlanmask, _kel_vlan_formerEntry_update));
    db.rspanVlanmaskPrev = db.rspanVlanmask;
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_rspanVlanmask_get(sys_vlanmask_t *vlans)
{
    return _kel_vlan_read(vlans, db.rspanVlanmask);
}

sys_err_t kel_vlan_voiceVid_set(u32 vid)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_LOCK(g_vlan_lock);
    SYS_DBG(SYS_COMP_VOICE, SYS_DBG_INFO, "voiceVid = %u", vid);
    if (vid == db.voiceVid)
        return SYS_ERR_OK;

    if (sys_err_t err = _kel_vlan_specialVid_move(db.voiceVid, vid, KEL_VLAN_VID_NONE, {}))
        return err;
    SYS_ERR_CHK(_kel_vlan_event_raise(SYS_NT_VLAN_VOICE_VID_CHG, {.vid = vid}));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_voiceVid_get(u32 *vid)
{
    return _kel_vlan_read(vid, db.voiceVid);
}

sys_err_t kel_vlan_portVoiceVlanActive_set(u32 port, u32 enable)
{
    SYS_LPORT_CHK(port);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);
    if (!_kel_vlan_portActive_store(db.voicePortmask, port, enable, SYS_COMP_VOICE, "voice"))
        return SYS_ERR_OK;

    u32 vid = db.voiceVid == KEL_VLAN_VID_NONE ? KEL_VLAN_VID_UNSET : db.voiceVid;
    if (sys_err_t err = _kel_vlan_activeChange_apply(db.voicePortmask, port, enable, vid, false))
        return err;
    SYS_ERR_CHK(_kel_vlan_event_raise(SYS_NT_VLAN_VOICE_PORTACT_CHG, {.port = port, .value = enable}));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portVoiceVlanActive_get(u32 port, u32 *enable)
{
    return _kel_vlan_portActive_get(db.voicePortmask, port, enable);
}
