// The records of the mirror sessions.
#include <algorithm>
#include <optional>

#include "plat/common/sys_notifier.h"
#include "plat/common/sys_proc.h"
#include "plat/kel/mirror/kel_mirror_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/l2.h"

constinit sys_mutex _mdbMutex{SYS_COMP_MIRRO, "_mdbMutex"};
sys_init_state_t g_mirrorInit;

namespace {

kel_mirror_group_t g_mirrorGroup[KEL_MIRROR_SESSIONS];

constexpr u16 PORT_TPID_UNSET = 0; // what the VLAN feature gives for a port that was never given a TPID
constexpr u32 TPID_ENTRY_FIRST = 0;

// The session that a step has changed, if it has.
using change_t = std::optional<kel_mirror_event_t>;

// Runs `step(change)` under the mutex, and announces its change once that has been given back.
template <typename Step> sys_err_t _mirror_change(Step step)
{
    change_t change;
    {
        SYS_LOCK(_mdbMutex);
        if (sys_err_t err = step(change))
            return err;
    }

    if (change)
        sys_notifier_event_dispatcher(SYS_NT_MIRROR, SYS_NT_MIRROR_GROUP_CHG, &*change);
    return SYS_ERR_OK;
}

void _mirror_group_reset(kel_mirror_group_t &group)
{
    group = {.type = group.type, .dstLport = KEL_MIRROR_DST_NONE};
}

sys_err_t _mirror_group_write(u32 session, kel_mirror_group_t group, change_t &change)
{
    sys_physic_port_t dst;
    SYS_ERR_HDL(_mirror_chip_group_set(session, group, &dst));

    group.valid = true;
    group.reserved1 = 0;
    // The bits past the last port name none.
    group.igrSrcPortmask = logic_ports(group.igrSrcPortmask);
    group.egrSrcPortmask = logic_ports(group.egrSrcPortmask);
    group.dstUnit = dst.unit;
    group.dstPort = dst.port;
    g_mirrorGroup[session] = group;
    change = {session, group};
    return SYS_ERR_OK;
}

// The VLAN source goes first: one that cannot be ended leaves the session as it was.
sys_err_t _mirror_group_clear(u32 session, change_t &change)
{
    if (sys_err_t err = _mirror_vlanSource_end(session))
        return err;
    if (sys_err_t err = _mirror_chip_group_del(session, g_mirrorGroup[session]))
        return err;

    _mirror_group_reset(g_mirrorGroup[session]);
    change = {session, g_mirrorGroup[session]};
    return SYS_ERR_OK;
}

// The first session with this destination, or KEL_MIRROR_SESSIONS. A session in no use holds KEL_MIRROR_DST_NONE,
// which is no port's destination.
u32 _mirror_session_find(u32 dstLport)
{
    if (dstLport == KEL_MIRROR_DST_NONE)
        return KEL_MIRROR_SESSIONS;
    return std::ranges::find(g_mirrorGroup, dstLport, &kel_mirror_group_t::dstLport) - g_mirrorGroup;
}

// Gives a tag its VLAN and the outer TPID of a port.
sys_err_t _mirror_rspanTag_fill(kel_mirror_rspanTag_t &tag, u32 vid, u32 lport)
{
    tag.vid = vid;
    if (kel_chip_is_selko()) {
        sys_physic_port_t phys;

        SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
        SYS_ERR_XLATE_CHK(qon_vlan_portEgrTpid_get(phys.unit, phys.port, QON_VLAN_TAG_OUTER, &tag.egrTpid));
    } else {
        u16 tpid;

        // A port without a TPID of its own sends with the first entry of the table, and so must the tag.
        SYS_ERR_CHK(kel_vlan_portDot1qTunnelTpid_get(lport, &tpid));
        if (tpid == PORT_TPID_UNSET)
            SYS_ERR_CHK(kel_vlan_dot1qTunnelTpid_get(TPID_ENTRY_FIRST, &tpid));
        tag.tpid = tpid;
    }
    return SYS_ERR_OK;
}

// Not inlined, so that the mask is off the stack before the event is raised.
[[gnu::noinline]] sys_err_t _mirror_rspanVlan_check(u32 vid)
{
    sys_vlanmask_t rspanVlans;

    SYS_ERR_CHK(kel_vlan_rspanVlanmask_get(&rspanVlans));
    return rspanVlans.test(vid) ? SYS_ERR_OK : SYS_ERR_RSPAN_VLAN_MISMATCH;
}

sys_err_t _mirror_rspanSession_del(u32 session, kel_mirror_type_t type, sys_err_t otherType)
{
    KEL_MIRROR_INIT_CHK();
    KEL_MIRROR_SESSION_CHK(session);

    return _mirror_change([&](change_t &change) {
        return g_mirrorGroup[session].type == type ? _mirror_group_clear(session, change) : otherType;
    });
}

// Writes the sessions that `affected` picks again, so that the chip takes what their trunks stand for now. The
// observers' results are heard by nobody, so a session that the chip refuses keeps as it was and the scan goes on;
// the first failure is the result.
template <typename Pick> sys_err_t _mirror_sessions_rewrite(Pick affected)
{
    sys_err_t first = SYS_ERR_OK;

    for (u32 session = 0; session < KEL_MIRROR_SESSIONS; session++) {
        const kel_mirror_group_t &group = g_mirrorGroup[session];
        auto rewrite = [&](change_t &change) {
            return affected(group) ? _mirror_group_write(session, group, change) : SYS_ERR_OK;
        };

        if (sys_err_t err = _mirror_change(rewrite); !first)
            first = err;
    }
    return first;
}

sys_err_t _mirror_linkevent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto [lport, link] = *static_cast<const sys_nt_port_data_t *>(data);
    const u32 trunkPort = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);

    // A trunk's own link going down leaves no better member to choose.
    if (!sys_port_isTrunk_ret(trunkPort) || (lport == trunkPort && link != SYS_LINK_UP))
        return SYS_ERR_OK;

    return _mirror_sessions_rewrite([&](const kel_mirror_group_t &group) { return group.dstLport == trunkPort; });
}

// A change of the configuration, or of the members that an LACP trunk has in the chip.
constexpr u32 TRUNK_CHANGES =
    SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE | SYS_NT_TRK_ACT_MBR_JOIN | SYS_NT_TRK_ACT_MBR_LEAVE;

// The chip has a trunk's members in place of the trunk, as the destination and among the sources, and a member named
// by itself goes by its trunk: the sessions that name the trunk or a port that joins or leaves it are written again.
sys_err_t _mirror_trunkevent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const sys_logic_portmask_t named = change.portmask | sys_logic_portmask_t::of(sys_trunk_lport_ret(change.trunkId));

    return _mirror_sessions_rewrite([&](const kel_mirror_group_t &group) {
        return named.test(group.dstLport) || (group.igrSrcPortmask & named).any() ||
               (group.egrSrcPortmask & named).any();
    });
}

int _mirror_group_dump(seq_file *file)
{
    static constexpr const char *types[KEL_MIRROR_TYPE_END] = {"--", "Local", "RSPAN (src)", "RSPAN (dst)"};
    static constexpr const char *egrModes[KEL_MIRROR_EGR_END] = {"All-Pkts", "Mirrored-Pkts-Only"};

    sys_buffer<char> text(SYS_COMP_MIRRO, SYS_PORT_LIST_SIZE);
    if (!text)
        return SYS_ERR_NO_MEMORY;
    SYS_LOCK(_mdbMutex);

    auto list = [&](const sys_logic_portmask_t &lports) {
        SYS_ERR_NORET(sys_port_lPortmask2uStr(&lports, SYS_PORT_FORM_SHORT, SYS_DISABLED, text.get()));
        return text.get();
    };

    for (u32 session = 0; session < KEL_MIRROR_SESSIONS; session++) {
        const kel_mirror_group_t &group = g_mirrorGroup[session];
        char dstName[SYS_PORT_NAME_SIZE] = "";

        if (group.dstLport != KEL_MIRROR_DST_NONE)
            SYS_ERR_NORET(sys_port_lPort2uStr(group.dstLport, SYS_PORT_FORM_SHORT, dstName));

        os_seq_printf(file, "Session              : %u\n", session + 1);
        os_seq_printf(file, "Type                 : %s\n", types[group.type]);
        os_seq_printf(file, "Destination Port     : %s (LP: %d TRK: %s)\n", dstName, i32(group.dstLport),
                      sys_port_isTrunk_ret(group.dstLport) ? "Yes" : "No");
        os_seq_printf(file, "Destination Phy Port : %u/%u\n", group.dstUnit, group.dstPort);
        os_seq_printf(file, "Ingress Source Ports : %s\n", list(group.igrSrcPortmask));
        os_seq_printf(file, "Egress Source Ports  : %s\n", list(group.egrSrcPortmask));
        os_seq_printf(file, "Egress Mode          : %s\n", egrModes[group.egrMode]);
        os_seq_printf(file, "\n");
    }
    return SYS_ERR_OK;
}

constexpr os_proc_entry proc_entries[] = {
    sys_proc_dir("mirror"),
    sys_proc_file("mirror/group", _mirror_group_dump),
};

// An RSPAN VLAN must flood its frames, so no address may be learned in it.
sys_err_t _mirror_rspanProfile_prepare()
{
    qon_vlan_profile_t profile{};
    SYS_LOCK(g_vlan_lock);

    SYS_ERR_CHK(kel_vlan_profile_get(KEL_VLAN_PROFILE_RSPAN, &profile));
    if (kel_chip_is_hov()) {
        profile.saLearn = SYS_DISABLED;
    } else if (kel_chip_is_jut()) {
        profile.saLearnMode = QON_VLAN_LEARN_NONE;
        profile.l2_newMacAct = QON_L2_ACTION_FORWARD;
    }
    SYS_ERR_CHK(kel_vlan_profile_set(KEL_VLAN_PROFILE_RSPAN, &profile));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_mirror_init()
{
    if (sys_read_published(g_mirrorInit) == SYS_INIT_COMPLETED)
        return SYS_ERR_OK;

    if (sys_err_t err = _mdbMutex.create())
        return err;
    std::ranges::for_each(g_mirrorGroup, _mirror_group_reset);
    _mirror_chip_reset();
    _mirror_vlanSource_reset();
    // The chip may still copy as an earlier load of the driver had it: every session is deleted there, its RSPAN
    // settings too. A refusal is logged, and the start goes on.
    for (u32 session = 0; session < KEL_MIRROR_SESSIONS; session++)
        _mirror_chip_group_del(session, kel_mirror_group_t{.type = KEL_MIRROR_TYPE_RSPAN_SRC});

    SYS_ERR_CHK(_mirror_rspanProfile_prepare());
    SYS_ERR_CHK(sys_notifier_observer_register("mirror", SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, _mirror_linkevent_handler,
                                               SYS_NT_PRI_MID));
    SYS_ERR_CHK(sys_notifier_observer_register("mirror", SYS_NT_TRUNK, TRUNK_CHANGES, _mirror_trunkevent_handler,
                                               SYS_NT_PRI_MID));
    SYS_ERR_NORET(sys_proc_create(proc_entries));

    sys_publish(g_mirrorInit, SYS_INIT_COMPLETED);
    return SYS_ERR_OK;
}

sys_err_t kel_mirror_group_set(u32 session, const kel_mirror_group_t *group)
{
    KEL_MIRROR_INIT_CHK();
    KEL_MIRROR_SESSION_CHK(session);
    SYS_NULL_CHK(group);
    SYS_PARAM_CHK(group->type >= KEL_MIRROR_TYPE_END || group->egrMode >= KEL_MIRROR_EGR_END, SYS_ERR_INPUT);

    return _mirror_change([&](change_t &change) { return _mirror_group_write(session, *group, change); });
}

sys_err_t kel_mirror_group_get(u32 session, kel_mirror_group_t *group)
{
    KEL_MIRROR_INIT_CHK();
    KEL_MIRROR_SESSION_CHK(session);
    SYS_NULL_CHK(group);
    SYS_LOCK(_mdbMutex);

    *group = g_mirrorGroup[session];
    return SYS_ERR_OK;
}

sys_err_t kel_mirror_group_del(u32 session)
{
    KEL_MIRROR_INIT_CHK();
    SYS_PARAM_CHK(session >= KEL_MIRROR_SESSIONS, SYS_ERR_MIRROR_ID);

    return _mirror_change([&](change_t &change) { return _mirror_group_clear(session, change); });
}

sys_err_t kel_mirror_group_type_set(u32 session, u32 type)
{
    KEL_MIRROR_INIT_CHK();
    KEL_MIRROR_SESSION_CHK(session);
    SYS_PARAM_CHK(type >= KEL_MIRROR_TYPE_END, SYS_ERR_INPUT);
    SYS_LOCK(_mdbMutex);

    g_mirrorGroup[session].type = type;
    return SYS_ERR_OK;
}

sys_err_t kel_mirror_group_type_get(u32 session, u32 *type)
{
    KEL_MIRROR_INIT_CHK();
    KEL_MIRROR_SESSION_CHK(session);
    SYS_NULL_CHK(type);
    SYS_LOCK(_mdbMutex);

    *type = g_mirrorGroup[session].type;
    return SYS_ERR_OK;
}

sys_err_t kel_mirror_egrMode_set(u32 lport, u32 mode)
{
    KEL_MIRROR_INIT_CHK();
    SYS_PARAM_CHK(mode >= KEL_MIRROR_EGR_END, SYS_ERR_INPUT);

    return _mirror_change([&](change_t &change) -> sys_err_t {
        const u32 session = _mirror_session_find(lport);
        if (session == KEL_MIRROR_SESSIONS)
            return SYS_ERR_OK;

        kel_mirror_group_t group = g_mirrorGroup[session];
        group.egrMode = mode;
        return _mirror_group_write(session, group, change);
    });
}

sys_err_t kel_mirror_egrMode_get(u32 lport, u32 *mode)
{
    KEL_MIRROR_INIT_CHK();
    SYS_NULL_CHK(mode);
    SYS_LOCK(_mdbMutex);

    const u32 session = _mirror_session_find(lport);
    if (session == KEL_MIRROR_SESSIONS)
        return SYS_ERR_FAILED;

    *mode = g_mirrorGroup[session].egrMode;
    return SYS_ERR_OK;
}

sys_err_t kel_mirror_group_rspanDestinationSession_set(u32 session, u32 vid, sys_logic_portmask_t ports, u32 dstLport)
{
    KEL_MIRROR_INIT_CHK();
    KEL_MIRROR_SESSION_CHK(session);
    if (sys_err_t err = _mirror_rspanVlan_check(vid))
        return err;

    const bool everyPort = logic_ports(ports).none();

    return _mirror_change([&](change_t &change) -> sys_err_t {
        kel_mirror_group_t group = g_mirrorGroup[session];

        SYS_ERR_CHK(_mirror_rspanTag_fill(group.rspanTag, vid, everyPort ? 0 : ports.lowest()));
        group.type = KEL_MIRROR_TYPE_RSPAN_DST;
        group.rspanIgrMode = KEL_MIRROR_RSPAN_IGR_ACCEPT;
        group.rspanEgrMode = KEL_MIRROR_RSPAN_EGR_UNTAG;
        group.srcFlag = false;
        group.dstLport = dstLport;
        group.igrSrcPortmask = everyPort ? logic_ports() - sys_logic_portmask_t::of(dstLport) : ports;
        return _mirror_group_write(session, group, change);
    });
}

sys_err_t kel_mirror_group_rspanDestinationSession_del(u32 session)
{
    return _mirror_rspanSession_del(session, KEL_MIRROR_TYPE_RSPAN_DST, SYS_ERR_MIRROR_NOT_REMOTE_DST);
}

sys_err_t kel_mirror_group_rspanSourceSession_set(u32 session, u32 mode, sys_logic_portmask_t igrPorts,
                                                  sys_logic_portmask_t egrPorts, u32 vid, u32 dstLport)
{
    KEL_MIRROR_INIT_CHK();
    KEL_MIRROR_SESSION_CHK(session);
    SYS_PARAM_CHK(mode < KEL_MIRROR_SRC_PORTS || mode > KEL_MIRROR_SRC_VLAN_RANGE, SYS_ERR_INPUT);

    return _mirror_change([&](change_t &change) -> sys_err_t {
        kel_mirror_group_t group = g_mirrorGroup[session];

        SYS_ERR_CHK(_mirror_rspanTag_fill(group.rspanTag, vid, dstLport));
        group.type = KEL_MIRROR_TYPE_RSPAN_SRC;
        group.rspanIgrMode = KEL_MIRROR_RSPAN_IGR_IGNORE;
        group.rspanEgrMode = KEL_MIRROR_RSPAN_EGR_TAG;
        group.srcFlag = mode != KEL_MIRROR_SRC_PORTS;
        group.dstLport = dstLport;
        group.igrSrcPortmask = igrPorts;
        group.egrSrcPortmask = egrPorts;
        return _mirror_group_write(session, group, change);
    });
}

sys_err_t kel_mirror_group_rspanSourceSession_del(u32 session)
{
    return _mirror_rspanSession_del(session, KEL_MIRROR_TYPE_RSPAN_SRC, SYS_ERR_MIRROR_NOT_REMOTE_SRC);
}

sys_err_t kel_mirror_rspanTrunkChange_set()
{
    return SYS_ERR_CHIP_NOT_SUPPORTED;
}
