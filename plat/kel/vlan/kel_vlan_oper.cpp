// The operational view: how it follows from the other sources and reaches the chip.
#include "plat/common/sys_log.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan_private.h"

namespace {

constexpr auto &db = kel_vlan_db;

void _kel_vlan_ports_join(kel_vlan_operEntry_t &entry, const sys_logic_portmask_t &ports, bool untagged)
{
    entry.lpmMember |= ports;
    if (untagged)
        entry.lpmUntag |= ports;
    else
        entry.lpmUntag -= ports;
}

sys_logic_portmask_t _kel_vlan_authorPorts_ret(u32 vid)
{
    sys_logic_portmask_t ports{};

    for (u32 port : db.authorPortmask)
        ports.set(port, db.portAuthor[port].vid == vid || db.portAuthor[port].hostVlanmask.test(vid));
    return ports;
}

// Each source overrides the tagging of those before it, and forbidden overrides them all.
void _kel_vlan_staticEntry_build(u32 vid, kel_vlan_operEntry_t &entry)
{
    const kel_vlan_adminEntry_t &admin = db.adminEntry[vid];

    entry.type = vid == db.defaultVid ? KEL_VLAN_TYPE_DEFAULT : KEL_VLAN_TYPE_STATIC;
    memcpy(entry.name, admin.name, sizeof(entry.name));
    entry.lpmForbidden = admin.lpmForbidden;
    entry.lpmMember = admin.lpmMember;
    entry.lpmUntag = admin.lpmUntag;

    if (vid == db.voiceVid)
        _kel_vlan_ports_join(entry, db.voicePortmask, vid == db.defaultVid);
    _kel_vlan_ports_join(entry, db.gvrpEntry[vid].lpm, false);
    if (vid == db.guestVid)
        _kel_vlan_ports_join(entry, db.guestPortmask, true);
    _kel_vlan_ports_join(entry, _kel_vlan_authorPorts_ret(vid), true);

    entry.lpmMember -= entry.lpmForbidden;
    entry.lpmUntag -= entry.lpmForbidden;
}

kel_vlan_operEntry_t _kel_vlan_operEntry_build(u32 vid)
{
    kel_vlan_operEntry_t entry{};

    if (db.adminExist.test(vid)) {
        KEL_VLAN_DBG("Static Entry (Administrative)");
        _kel_vlan_staticEntry_build(vid, entry);
    } else if (db.gvrpExist.test(vid)) {
        KEL_VLAN_DBG("Dynamic Entry (GVRP)");
        entry.type = KEL_VLAN_TYPE_DYNAMIC;
        memcpy(entry.name, db.gvrpEntry[vid].name, sizeof(entry.name));
        entry.lpmMember = db.gvrpEntry[vid].lpm;
    }
    return entry;
}

// Stores an entry and its column in the ports' masks. Returns the ports whose membership or tagging changed.
sys_logic_portmask_t _kel_vlan_operEntry_store(u32 vid, const kel_vlan_operEntry_t &entry)
{
    kel_vlan_operEntry_t &stored = db.operEntry[vid];
    sys_logic_portmask_t changed = (entry.lpmMember ^ stored.lpmMember) | (entry.lpmUntag ^ stored.lpmUntag);

    for (u32 port : logic_ports(changed | (entry.lpmForbidden ^ stored.lpmForbidden))) {
        kel_vlan_portVlans_t &vlans = db.portOper[port].vlans;

        sys_mask_set_once(vlans.forbidden, vid, entry.lpmForbidden.test(port));
        sys_mask_set_once(vlans.member, vid, entry.lpmMember.test(port));
        sys_mask_set_once(vlans.untag, vid, entry.lpmUntag.test(port));
    }
    sys_copy_once(stored, entry);
    return logic_ports(changed);
}

// A trunk's members take part through the trunk, so their own membership stays out of the chip.
sys_err_t _kel_vlan_operEntry_set(u32 vid, sys_logic_portmask_t member, sys_logic_portmask_t untag)
{
    SYS_PARAM_CHK(!db.operExist.test(vid), SYS_ERR_ENTRY_INDEX);

    for (u32 port : front_ports(member)) {
        if (sys_port_isTrunkMember_ret(port)) {
            member.reset(port);
            untag.reset(port);
        }
    }
    SYS_ERR_CHK(kel_vlan_chip_vlanEntry_set(vid, member, untag));
    KEL_VLAN_DBG("vid = %u, lpmMember/lpmUntag = 0x%08X/0x%08X", vid, member.words[0], untag.words[0]);
    return SYS_ERR_OK;
}

// Not inlined, so that the large record is on the stack only while the events are delivered.
[[gnu::noinline]] void _kel_vlan_operEntry_announce(u32 vid, const sys_logic_portmask_t &changed)
{
    kel_vlan_event_t data{.vid = vid,
                          .chgPortmask = changed,
                          .memberPortmask = db.operEntry[vid].lpmMember,
                          .untagPortmask = db.operEntry[vid].lpmUntag};

    sys_notifier_event_dispatcher(SYS_NT_VLAN, SYS_NT_VLAN_OPERENTRY_CHG, &data);
    if (db.rspanVlanmask.test(vid))
        sys_notifier_event_dispatcher(SYS_NT_VLAN, SYS_NT_VLAN_RSPANVLAN_MEMBER_CHG, &data);
}

u32 _kel_vlan_portOperPvid_ret(u32 port)
{
    const kel_vlan_portAdmin_t &admin = db.portAdmin[port];

    if (db.portAuthor[port].vid != KEL_VLAN_VID_UNSET)
        return db.portAuthor[port].vid;
    if (db.guestVid != KEL_VLAN_VID_UNSET && db.guestPortmask.test(port))
        return db.guestVid;
    return admin.vlans.forbidden.test(admin.pvid) ? KEL_VLAN_VID_NONE : admin.pvid;
}

// A front port without a PVID in force, as after a refused write at start, has the one that its chip port shows;
// not where that may be another port's, as after a trunk that it left.
void _kel_vlan_heldPvid_keep(u32 port)
{
    u32 held = KEL_VLAN_VID_UNSET;

    if (db.pvidUnwritten.test(port) || kel_vlan_chip_portPvid_get(port, &held) != SYS_ERR_OK ||
        held == KEL_VLAN_VID_UNSET)
        return;
    sys_write_once(db.portOper[port].pvid, held);
    _kel_vlan_event_raise(SYS_NT_VLAN_OPERPVID_CHG, {.port = port, .vid = held});
}

// Marks the port whose chip ports the chip did not all give the PVID in force, so that a retry writes it although
// the PVID in force is the one that it asks for.
sys_err_t _kel_vlan_portOperPvid_write(u32 port)
{
    sys_err_t err = _kel_vlan_portPvid_set(port, db.portOper[port].pvid);

    db.pvidUnwritten.set(port, err != SYS_ERR_OK);
    return err;
}

// Puts in force the PVID that the port's own settings give, on chip ports that may hold another port's. They are
// marked until the chip takes it, since after a refusal the chip keeps that other PVID there.
sys_err_t _kel_vlan_ownPvid_update(u32 port)
{
    db.pvidUnwritten.set(port);
    return _kel_vlan_portOperPvid_update(port);
}

// Gives the chip ports of a trunk that members join, or of a port that leaves one, its settings again. A setting
// that the chip refuses costs none of the others; the first refusal is returned.
sys_err_t _kel_vlan_port_restore(u32 port, bool leaves)
{
    const kel_vlan_portAdmin_t &admin = db.portAdmin[port];
    sys_err_t first = SYS_ERR_OK;

    sys_firstErr_keep(first, _kel_vlan_portMode_write(port, admin.mode));
    sys_firstErr_keep(first, _kel_vlan_portRoleUplinkEnable_set(port, admin.roleUplinkEnable));
    sys_firstErr_keep(first, _kel_vlan_portAcceptFrameType_set(port, admin.acceptFrameType));
    sys_firstErr_keep(first, _kel_vlan_portIgrFilterEnable_set(port, admin.igrFilterEnable));
    // Joiners take the PVID that the trunk has in force. A leaver gets its own, which need not be the one that it
    // kept while the chip showed another, as after a refused start; so does a port that has none in force.
    if (leaves || db.portOper[port].pvid == KEL_VLAN_VID_UNSET)
        sys_firstErr_keep(first, _kel_vlan_ownPvid_update(port));
    else
        sys_firstErr_keep(first, _kel_vlan_portOperPvid_write(port));
    _kel_vlan_portTpid_rewrite(port);
    return first;
}

sys_err_t _kel_vlan_port_write(const char *format, sys_err_t (*write)(u32 lport, u32 value), u32 port, u32 value)
{
    KEL_VLAN_DBG(format, port, value);
    SYS_ERR_CHK(write(port, value));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_vlan_portMode_set(u32 port, u32 mode)
{
    return _kel_vlan_port_write("port = %u, mode = %u", kel_vlan_chip_portMode_set, port, mode);
}

sys_err_t _kel_vlan_portMode_write(u32 port, u32 mode)
{
    sys_err_t err = _kel_vlan_portMode_set(port, mode);

    db.modeUnwritten.set(port, err != SYS_ERR_OK);
    return err;
}

// The TPID may have left the chip's table, or never have been in it. That must not cost the port its VLANs, and the
// port's TPID asked for again writes it.
void _kel_vlan_portTpid_rewrite(u32 port)
{
    if (db.tunnelTpid[port] != KEL_VLAN_TPID_UNSET)
        SYS_ERR_NORET(kel_vlan_chip_portDot1qTunnelTpid_set(port, db.tunnelTpid[port]));
}

sys_err_t _kel_vlan_portRoleUplinkEnable_set(u32 port, u32 enable)
{
    return _kel_vlan_port_write("port = %u, enable = %u", kel_vlan_chip_portRoleUplinkEnable_set, port, enable);
}

sys_err_t _kel_vlan_portAcceptFrameType_set(u32 port, u32 type)
{
    return _kel_vlan_port_write("port = %u, type = %u", kel_vlan_chip_portAcceptFrameType_set, port, type);
}

sys_err_t _kel_vlan_portIgrFilterEnable_set(u32 port, u32 enable)
{
    return _kel_vlan_port_write("port = %u, enable = %u", kel_vlan_chip_portIgrFilterEnable_set, port, enable);
}

sys_err_t _kel_vlan_portPvid_set(u32 port, u32 pvid)
{
    return _kel_vlan_port_write("port = %u, pvid = %u", kel_vlan_chip_portPvid_set, port, pvid);
}

sys_err_t _kel_vlan_operEntry_update(u32 vid)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_PARAM_CHK(!db.operExist.test(vid), SYS_ERR_VLAN_NOT_FOUND);

    // Stored once the chip holds it, so that the recomputation that the chip takes announces what changed.
    const kel_vlan_operEntry_t entry = _kel_vlan_operEntry_build(vid);

    KEL_VLAN_DBG("vlanEntry[%04u].lpmMember/lpmUntag = 0x%08X/0x%08X", vid, entry.lpmMember.words[0],
                 entry.lpmUntag.words[0]);
    SYS_ERR_CHK(_kel_vlan_operEntry_set(vid, entry.lpmMember, entry.lpmUntag));
    sys_logic_portmask_t changed = _kel_vlan_operEntry_store(vid, entry);
    if (changed.any())
        _kel_vlan_operEntry_announce(vid, changed);
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_formerEntry_update(u32 vid)
{
    return db.operExist.test(vid) ? _kel_vlan_operEntry_update(vid) : SYS_ERR_OK;
}

// The PVID in force is stored once the chip holds it: after a refusal the port keeps the one that the chip still
// has, and the next recomputation writes the new one and announces it.
sys_err_t _kel_vlan_portOperPvid_update(u32 port)
{
    SYS_LPORT_CHK(port);

    u32 pvid = _kel_vlan_portOperPvid_ret(port);

    KEL_VLAN_DBG("port = %u, pvid = %u", port, pvid);
    if (sys_err_t err = _kel_vlan_portPvid_set(port, pvid)) {
        // Only a trunk's members can have taken part of it.
        if (sys_port_isTrunk_ret(port))
            _kel_vlan_portOperPvid_rewrite(port);
        else if (db.portOper[port].pvid == KEL_VLAN_VID_UNSET)
            _kel_vlan_heldPvid_keep(port);
        return sys_check_err(err);
    }
    db.pvidUnwritten.reset(port);
    if (sys_exchange(db.portOper[port].pvid, pvid) != pvid)
        _kel_vlan_event_raise(SYS_NT_VLAN_OPERPVID_CHG, {.port = port, .vid = pvid});
    return SYS_ERR_OK;
}

sys_err_t _kel_vlan_portOperPvid_retry(u32 port)
{
    if (_kel_vlan_portOperPvid_ret(port) == db.portOper[port].pvid && !db.pvidUnwritten.test(port))
        return SYS_ERR_OK;
    return _kel_vlan_portOperPvid_update(port);
}

void _kel_vlan_portOperPvid_rewrite(u32 port)
{
    if (db.portOper[port].pvid != KEL_VLAN_VID_UNSET)
        SYS_ERR_NORET(_kel_vlan_portOperPvid_write(port));
}

void _kel_vlan_operEntry_add(u32 vid, u32 type)
{
    u32 now = 0;

    osapi_uptime_get(&now);
    sys_write_once(db.creationTime[vid], now);
    _kel_vlan_operEntry_store(vid, {.type = type});
    sys_mask_set_once(db.operExist, vid, true);
    sys_write_once(db.operEntryNum, db.operEntryNum + 1);
}

sys_err_t _kel_vlan_create(u32 vid, u32 type)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_PARAM_CHK(type >= KEL_VLAN_TYPE_END, SYS_ERR_INPUT);

    if (db.operExist.test(vid)) {
        if (db.operEntry[vid].type == KEL_VLAN_TYPE_DYNAMIC && type == KEL_VLAN_TYPE_STATIC) {
            sys_write_once(db.operEntry[vid].type, type);
            SYS_LOG(SYS_LOG_VLAN_TYPE_CHANGE, vid, "dynamic", "static");
        }
        return SYS_ERR_OK;
    }

    KEL_VLAN_DBG("vid = %u", vid);
    SYS_ERR_XLATE_CHK(qon_vlan_create(SYS_UNIT, vid));
    _kel_vlan_operEntry_add(vid, type);
    _kel_vlan_event_raise(SYS_NT_VLAN_OPERVLAN_CREATE, {.vid = vid});

    if (u32 msti = kel_vlan_stgTbl[vid])
        SYS_ERR_XLATE_CHK(qon_vlan_stg_set(SYS_UNIT, vid, msti));
    // The chip creates every VLAN on the normal profile, also one that stayed in the RSPAN set while it was gone.
    if (db.rspanVlanmask.test(vid))
        SYS_ERR_CHK(kel_vlan_vidRefProfileIdx_set(vid, KEL_VLAN_PROFILE_RSPAN));
    return SYS_ERR_OK;
}

void _kel_vlan_refused_undo(u32 vid)
{
    if (!db.operExist.test(vid))
        return;
    SYS_ERR_NORET(_kel_vlan_operEntry_update(vid));
    SYS_ERR_NORET(_kel_vlan_destroy(vid));
}

sys_err_t _kel_vlan_destroy(u32 vid)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_PARAM_CHK(!db.operExist.test(vid), SYS_ERR_VLAN_NOT_FOUND);

    if (db.gvrpExist.test(vid)) {
        SYS_LOG(SYS_LOG_VLAN_TYPE_CHANGE, vid, "static", "dynamic");
        return SYS_ERR_OK;
    }
    if (db.adminExist.test(vid))
        return SYS_ERR_OK;

    KEL_VLAN_DBG("vid = %u", vid);
    SYS_ERR_XLATE_CHK(qon_vlan_destroy(SYS_UNIT, vid));

    sys_mask_set_once(db.operExist, vid, false);
    sys_write_once(db.operEntryNum, db.operEntryNum - 1);
    sys_write_once(db.numDeletes, db.numDeletes + 1);
    _kel_vlan_operEntry_store(vid, {});
    _kel_vlan_event_raise(SYS_NT_VLAN_OPERVLAN_DESTROY, {.vid = vid});
    return SYS_ERR_OK;
}

// Whatever the chip refuses for one port or VLAN, every other is written; the first refusal is returned.
sys_err_t _kel_vlan_trkEvt_handler(u32 event, void *data)
{
    const auto &trunk = *static_cast<const kel_trunk_event_t *>(data);
    SYS_LOCK(g_vlan_lock);
    sys_err_t first = SYS_ERR_OK;

    if (event == SYS_NT_TRK_MBR_JOIN) {
        SYS_PARAM_CHK(trunk.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
        u32 port = sys_trunk_lport_ret(trunk.trunkId);

        sys_firstErr_keep(first, _kel_vlan_port_restore(port, false));
        KEL_VLAN_DBG("<SYS_NT_TRK_MBR_JOIN> port = %u", port);
    } else {
        for (u32 port : logic_ports(trunk.portmask)) {
            sys_firstErr_keep(first, _kel_vlan_port_restore(port, true));
            KEL_VLAN_DBG("<SYS_NT_TRK_MBR_LEAVE> port = %u", port);
        }
    }

    for (u32 vid : db.operExist)
        sys_firstErr_keep(first, _kel_vlan_operEntry_set(vid, db.operEntry[vid].lpmMember, db.operEntry[vid].lpmUntag));
    return first;
}

sys_err_t kel_vlan_operEntryNum_get(u32 *count)
{
    return _kel_vlan_read(count, db.operEntryNum);
}

sys_err_t kel_vlan_operEntryExist_get(sys_vlanmask_t *vlans)
{
    return _kel_vlan_read(vlans, db.operExist);
}

sys_err_t kel_vlan_operEntry_get(u32 vid, kel_vlan_operEntry_t *entry)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    return _kel_vlan_read(entry, db.operEntry[vid]);
}

sys_err_t kel_vlan_operEntrySort_get(u32 position, u32 *vid, kel_vlan_operEntry_t *entry)
{
    SYS_NULL_CHK(vid);
    SYS_NULL_CHK(entry);

    for (u32 found : sys_read_once(db.operExist)) {
        if (position-- == 0) {
            *vid = found;
            return _kel_vlan_read(entry, db.operEntry[found]);
        }
    }
    return SYS_ERR_ENTRY_NOT_FOUND;
}

// A port whose PVID the chip neither took nor showed at start, nor took as the port left a trunk, has none in force.
sys_err_t kel_vlan_portOperPvid_get(u32 port, u32 *vid)
{
    SYS_LPORT_CHK(port);
    SYS_ERR_CHK(_kel_vlan_read(vid, db.portOper[port].pvid));
    if (*vid == KEL_VLAN_VID_UNSET)
        *vid = KEL_VLAN_VID_NONE;
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_portOperVlanMember_get(u32 port, kel_vlan_portVlans_t *vlans)
{
    SYS_LPORT_CHK(port);
    return _kel_vlan_read(vlans, db.portOper[port].vlans);
}

sys_err_t kel_vlan_portOperVlanMembership_get(u32 port, u32 vid, u32 *membership)
{
    SYS_LPORT_CHK(port);
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_NULL_CHK(membership);

    const kel_vlan_operEntry_t &entry = db.operEntry[vid];
    *membership = _kel_vlan_membership_ret(port, db.adminEntry[vid].lpmForbidden, entry.lpmMember, entry.lpmUntag);
    return SYS_ERR_OK;
}
