// A mirror session as each chip family wants it.
#include <algorithm>

#include "plat/kel/mirror/kel_mirror_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "siblings/qon/mirror.h"
#include "siblings/qon/port.h"

namespace {

// The chip wants a destination even for a group that copies nothing.
constexpr u32 IDLE_LPORT = 0;

struct destination_t {
    sys_physic_port_t phys;
    bool trunk;
    bool memberUp;
    bool idle; // a trunk without members
};

// The groups whose RSPAN settings the chip may hold: from the first write of any of them until all are reset. A group
// can stop being RSPAN by its type alone, which writes nothing, so the delete cannot go by the type.
bool rspanHeld[KEL_MIRROR_SESSIONS];

bool _mirror_isRspan_ret(const kel_mirror_group_t &group)
{
    return group.type == KEL_MIRROR_TYPE_RSPAN_SRC || group.type == KEL_MIRROR_TYPE_RSPAN_DST;
}

// Passes a failure on with the SDK's own code.
#define MIRROR_RAW_CHK(call, format)                                        \
    do {                                                                    \
        if (qon_err_t code_ = (call)) {                                     \
            SYS_DBG(SYS_COMP_MIRRO, SYS_DBG_ERROR, format, session, code_); \
            return code_;                                                   \
        }                                                                   \
    } while (0)

// Takes a group's RSPAN settings out of the chip. A failure is logged and gives the SDK's own code.
qon_err_t _mirror_rspan_clear(u32 session)
{
    constexpr kel_mirror_rspanTag_t noTag{};

    if (kel_chip_is_hov())
        MIRROR_RAW_CHK(qon_mirror_rspanIgrMode_set(SYS_UNIT, session, KEL_MIRROR_RSPAN_IGR_IGNORE),
                       "set RSPAN ingress mode failed (gid:%d ret:0x%x)");
    MIRROR_RAW_CHK(qon_mirror_rspanEgrMode_set(SYS_UNIT, session, KEL_MIRROR_RSPAN_EGR_KEEP),
                   "set RSPAN egress mode failed (gid:%d ret:0x%x)");
    MIRROR_RAW_CHK(qon_mirror_rspanTag_set(SYS_UNIT, session, &noTag), "set RSPAN tag failed (gid:%d ret:0x%x)");
    rspanHeld[session] = false;
    return QON_ERR_OK;
}

// The members that a trunk's mirrored frames may leave by. Of an LACP trunk only the candidates that have joined: one
// that has not may lead to another device.
sys_err_t _mirror_trunkMembers_get(u32 lport, sys_physic_portmask_t *members)
{
    const u32 trunkId = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID);
    sys_logic_portmask_t lports, joined;

    SYS_ERR_CHK(kel_trunk_member_get(trunkId, &lports));
    if (sys_trunk_portRole_ret(lport) == KEL_TRUNK_ROLE_TRUNK_LACP) {
        SYS_ERR_CHK(kel_trunk_actualMember_get(trunkId, &joined));
        lports &= joined;
    }
    return sys_logic_to_physic_portmask(&lports, members);
}

// A trunk gives its first member that has link, else its first member. A trunk's member goes by its trunk, which is
// not this destination: it gets no mirrored frames.
sys_err_t _mirror_destination_get(u32 lport, destination_t *dst)
{
    *dst = {.trunk = sys_port_isTrunk_ret(lport)};
    if (!dst->trunk && lport < sys_logic_port_num_ret() && sys_port_isTrunkMember_ret(lport)) {
        dst->idle = true;
        return sys_logic_to_physic_port(IDLE_LPORT, &dst->phys);
    }
    if (!dst->trunk)
        return sys_logic_to_physic_port(lport, &dst->phys);

    sys_physic_portmask_t members;
    SYS_ERR_CHK(_mirror_trunkMembers_get(lport, &members));
    dst->idle = members.none();
    if (dst->idle)
        return sys_logic_to_physic_port(IDLE_LPORT, &dst->phys);

    dst->phys = {SYS_UNIT, members.lowest()};
    for (u32 port : members) {
        u32 link = SYS_LINK_DOWN;

        SYS_ERR_XLATE_CHK(qon_port_link_get(SYS_UNIT, port, &link));
        if (link == SYS_LINK_UP) {
            dst->phys.port = port;
            dst->memberUp = true;
            break;
        }
    }
    return SYS_ERR_OK;
}

// A trunk's member is mirrored as its trunk is: named by itself, it is left out.
sys_err_t _mirror_sources_get(sys_logic_portmask_t lports, sys_physic_portmask_t *chipPorts)
{
    SYS_ERR_CHK(sys_trunk_member2TrunklogicPortmask_get(&lports, nullptr));
    return sys_logic_to_physic_portmask(&lports, chipPorts);
}

// Each of these three turns the entry that the families have in common into its own.

void _mirror_jut_group_set(const kel_mirror_group_t &group, const destination_t &dst, qon_mirror_entry_t &entry)
{
    if (group.type == KEL_MIRROR_TYPE_RSPAN_DST)
        entry.kind = QON_MIRROR_RSPAN;
    else if (group.type != KEL_MIRROR_TYPE_NONE)
        entry.kind = group.srcFlag ? QON_MIRROR_RULES : QON_MIRROR_PORTS;

    entry.dstIsTrunk = dst.trunk;
    entry.dstUnit = dst.phys.unit;
    entry.crossVlan = true;
}

void _mirror_vardo_group_set(const kel_mirror_group_t &group, const destination_t &dst, qon_mirror_entry_t &entry)
{
    if (group.type == KEL_MIRROR_TYPE_NONE) {
        entry.enable = dst.memberUp;
        entry.igrPorts = entry.egrPorts = {};
    } else if (group.type == KEL_MIRROR_TYPE_RSPAN_DST) {
        entry.egrPorts = {};
    } else {
        entry.enable = true;
    }

    entry.crossVlan = entry.skipSelf = entry.copyOnce = true;
    entry.rulesOnly = group.srcFlag;
}

void _mirror_selko_group_set(const kel_mirror_group_t &group, qon_mirror_entry_t &entry)
{
    bool byPorts = group.type == KEL_MIRROR_TYPE_RSPAN_SRC || (group.type == KEL_MIRROR_TYPE_LOCAL && !group.srcFlag);

    entry.enable = true;
    if (!byPorts)
        entry.igrPorts = entry.egrPorts = {};
}

sys_err_t _mirror_entry_build(const kel_mirror_group_t &group, const destination_t &dst, qon_mirror_entry_t &entry)
{
    entry = {.dstPort = dst.phys.port};
    if (dst.idle)
        return SYS_ERR_OK;

    entry.asArrived = true;
    entry.egrMode = group.egrMode;
    SYS_ERR_CHK(_mirror_sources_get(group.igrSrcPortmask, &entry.igrPorts));
    SYS_ERR_CHK(_mirror_sources_get(group.egrSrcPortmask, &entry.egrPorts));

    if (kel_chip_is_jut())
        _mirror_jut_group_set(group, dst, entry);
    else if (kel_chip_is_vardo())
        _mirror_vardo_group_set(group, dst, entry);
    else if (kel_chip_is_selko())
        _mirror_selko_group_set(group, entry);
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _mirror_chip_group_set(u32 session, const kel_mirror_group_t &group, sys_physic_port_t *phys)
{
    destination_t dst;
    qon_mirror_entry_t entry;

    SYS_ERR_CHK(_mirror_destination_get(group.dstLport, &dst));
    SYS_ERR_CHK(_mirror_entry_build(group, dst, entry));

    if (_mirror_isRspan_ret(group)) {
        rspanHeld[session] = true;
        if (kel_chip_is_hov())
            SYS_ERR_XLATE_CHK(qon_mirror_rspanIgrMode_set(SYS_UNIT, session, group.rspanIgrMode));
        SYS_ERR_XLATE_CHK(qon_mirror_rspanEgrMode_set(SYS_UNIT, session, group.rspanEgrMode));
        SYS_ERR_XLATE_CHK(qon_mirror_rspanTag_set(SYS_UNIT, session, &group.rspanTag));
    } else if (rspanHeld[session]) {
        SYS_ERR_XLATE_CHK(_mirror_rspan_clear(session));
    }
    SYS_ERR_XLATE_CHK(qon_mirror_group_set(SYS_UNIT, session, &entry));

    *phys = dst.phys;
    return SYS_ERR_OK;
}

void _mirror_chip_reset()
{
    std::ranges::fill(rspanHeld, false);
}

sys_err_t _mirror_chip_group_del(u32 session, const kel_mirror_group_t &group)
{
    sys_physic_port_t idle;
    SYS_ERR_CHK(sys_logic_to_physic_port(IDLE_LPORT, &idle));

    if (_mirror_isRspan_ret(group) || rspanHeld[session])
        if (qon_err_t code = _mirror_rspan_clear(session))
            return code;

    const qon_mirror_entry_t entry{.dstPort = idle.port};
    MIRROR_RAW_CHK(qon_mirror_group_set(SYS_UNIT, session, &entry), "set mirror group failed (gid:%d ret:0x%x)");
    return SYS_ERR_OK;
}
