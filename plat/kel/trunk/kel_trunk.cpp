#include "plat/kel/trunk/kel_trunk.h"

#include "plat/common/sys_message.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/trunk/kel_trunk_private.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/trunk.h"

namespace {

// Written under g_vlan_lock and read without it. The getters are called before kel_trunk_init too.
// "Cfg" is the configuration, "Actual" what the chip holds: of an LACP trunk, only the ports that have joined.
u32 portRole[SYS_MAX_LOGIC_PORTS];
u32 port2trunkCfg[SYS_MAX_LOGIC_PORTS];
u32 port2trunkActual[SYS_MAX_LOGIC_PORTS];
sys_logic_portmask_t trunkMbrCfg[SYS_MAX_TRUNKS];
sys_logic_portmask_t trunkMbrActual[SYS_MAX_TRUNKS];
sys_logic_portmask_t linkupPm;
// The static trunks whose last set could not flush all of their members' addresses and hosts: the same set asked again
// flushes them.
sys_bitset<SYS_MAX_TRUNKS> unflushed;
// The trunks whose own hosts the chip kept at their last change of members: the same change asked again flushes them.
sys_bitset<SYS_MAX_TRUNKS> hostsKept;
// The ports whose last flush by the trunks the chip refused. A static set flushes its members at every change, but an
// LACP set flushes none: asked again, it flushes those of these that it names.
sys_logic_portmask_t unflushedPorts;

sys_init_state_t trunk_state; // for the calls of sibling modules, which also come after a failed start

sys_logic_portmask_t _kel_trunk_activeMember_ret(u32 trunkId)
{
    return sys_read_once(trunkMbrActual[trunkId]) & sys_read_once(linkupPm);
}

sys_err_t _kel_trunk_portTable_get(const u32 *table, u32 lport, u32 *value)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(value);

    *value = sys_read_once(table[lport]);
    return SYS_ERR_OK;
}

sys_err_t _kel_trunk_memberTable_get(const sys_logic_portmask_t *table, u32 trunkId, sys_logic_portmask_t *members)
{
    KEL_TRUNK_ID_CHK(trunkId);
    SYS_NULL_CHK(members);

    *members = sys_read_once(table[trunkId]);
    return SYS_ERR_OK;
}

sys_err_t _kel_trunk_group_check(u32 trunkId, const sys_logic_portmask_t *members)
{
    KEL_TRUNK_ID_CHK(trunkId);
    SYS_NULL_CHK(members);
    SYS_PARAM_CHK((*members - front_ports()).any(), SYS_ERR_TRUNK_PORTS);
    return SYS_ERR_OK;
}

// Out of line, so that the port list is not on the stack while observers run.
[[gnu::noinline]] void _kel_trunk_members_log(const char *format, u32 trunkId, const sys_logic_portmask_t &lports)
{
    SYS_DBG(SYS_COMP_LAG, SYS_DBG_INFO, format, trunkId + 1, kel_trunk_portList_t(lports).text);
}

sys_err_t _kel_trunk_event_raise(u32 event, u32 trunkId, const sys_logic_portmask_t &lports)
{
    kel_trunk_event_t data{0, trunkId, lports};

    return sys_notifier_event_dispatcher(SYS_NT_TRUNK, event, &data);
}

sys_err_t _kel_trunk_chipMembers_set(u32 trunkId, const sys_logic_portmask_t &members)
{
    sys_physic_portmask_t chipPorts;

    SYS_ERR_CHK(sys_logic_to_physic_portmask(&members, &chipPorts));
    SYS_ERR_XLATE_CHK(qon_trunk_port_set(SYS_UNIT, trunkId, &chipPorts));
    return SYS_ERR_OK;
}

// The first failure of two steps that both had to run.
sys_err_t _kel_trunk_firstErr_ret(sys_err_t first, sys_err_t second)
{
    return first != SYS_ERR_OK ? first : second;
}

// Every port is flushed, also past one whose addresses the chip keeps: a retry of an LACP change finds it made, and
// one of a static set no longer has the ports that left, so neither would flush them. The first failure is the result.
sys_err_t _kel_trunk_macs_flush(const sys_logic_portmask_t &lports)
{
    sys_err_t first = SYS_ERR_OK;

    for (u32 lport : lports) {
        const sys_err_t err = kel_l2_mac_clearByPort(lport);
        unflushedPorts.set(lport, err != SYS_ERR_OK);
        first = _kel_trunk_firstErr_ret(first, err);
    }
    return first;
}

// A change of a trunk's members moves flows to other members, and the flush of the members' addresses empties hov
// chips of the hosts learned on the trunk, which the database records under the trunk, and jut chips too: so they go
// with the members' addresses, in both, and are learned again at their next frame. What their owners gave the trunk
// stays.
sys_err_t _kel_trunk_hosts_flush(u32 trunkId)
{
    const sys_err_t flushed = kel_l2_mac_clearByPort(sys_trunk_lport_ret(trunkId));
    hostsKept.set(trunkId, flushed != SYS_ERR_OK);
    return flushed;
}

// Gives a trunk's logical port the role of its kind, or that of an empty trunk.
void _kel_trunk_role_set(u32 trunkId, kel_trunk_role_t kind)
{
    sys_write_once(portRole[sys_trunk_lport_ret(trunkId)],
                   trunkMbrCfg[trunkId].any() ? kind : KEL_TRUNK_ROLE_TRUNK_EMPTY);
}

// Configures ports into a trunk, or with KEL_TRUNK_ID_NONE out of theirs.
void _kel_trunk_ports_assign(const sys_logic_portmask_t &lports, u32 trunkId)
{
    for (u32 lport : lports) {
        sys_write_once(portRole[lport], trunkId == KEL_TRUNK_ID_NONE ? KEL_TRUNK_ROLE_NONE : KEL_TRUNK_ROLE_MEMBER);
        sys_write_once(port2trunkCfg[lport], trunkId);
    }
}

// The same for a static trunk, where the configuration is the actual membership. Those of `flush` are flushed.
sys_err_t _kel_trunk_staticPorts_assign(const sys_logic_portmask_t &lports, u32 trunkId,
                                        const sys_logic_portmask_t &flush)
{
    _kel_trunk_ports_assign(lports, trunkId);
    for (u32 lport : lports)
        sys_write_once(port2trunkActual[lport], trunkId);
    return _kel_trunk_macs_flush(flush);
}

// Those of the ports that are configured into the trunk. An LACP set that stopped at its leave event leaves its list
// naming ports not yet configured into it: ports new to it, and ports that it took from other trunks, which those have
// let go already.
sys_logic_portmask_t _kel_trunk_own_ret(u32 trunkId, const sys_logic_portmask_t &lports)
{
    sys_logic_portmask_t own{};

    for (u32 lport : lports)
        own.set(lport, port2trunkCfg[lport] == trunkId);
    return own;
}

// The ports of a new list that join the trunk: those new to it, and those that its list names but that are not
// configured into it yet, so that a set asked again announces their join.
sys_logic_portmask_t _kel_trunk_joiners_ret(u32 trunkId, const sys_logic_portmask_t &members)
{
    return front_ports(members) - _kel_trunk_own_ret(trunkId, members);
}

// Lets the ports of a static trunk go, once the chip has. Only those still configured into it leave it; the others
// keep the trunk that took them, and their own trunk as the chip has them. All are flushed, as the chip no longer
// has them in this trunk.
sys_err_t _kel_trunk_staticPorts_release(u32 trunkId, const sys_logic_portmask_t &lports)
{
    _kel_trunk_ports_assign(_kel_trunk_own_ret(trunkId, lports), KEL_TRUNK_ID_NONE);
    for (u32 lport : lports)
        if (port2trunkActual[lport] == trunkId)
            sys_write_once(port2trunkActual[lport], KEL_TRUNK_ID_NONE);
    return _kel_trunk_macs_flush(lports);
}

// A trunk has link while it has an active member.
sys_err_t _kel_trunk_linkStatus_update(u32 trunkId)
{
    const u32 lport = sys_trunk_lport_ret(trunkId);
    const bool up = _kel_trunk_activeMember_ret(trunkId).any();
    sys_nt_port_data_t change{lport, up ? SYS_LINK_UP : SYS_LINK_DOWN};
    u32 link;

    SYS_ERR_CHK(kel_port_linkStatus_get(lport, &link));
    if (link == change.value)
        return SYS_ERR_OK;

    SYS_ERR_CHK(kel_port_linkStatus_set(lport, change.value));
    SYS_ERR_CHK(sys_notifier_event_dispatcher(SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, &change));
    SYS_DBG(SYS_COMP_LAG, SYS_DBG_DETAIL, up ? "Trunk port %d link up" : "Trunk port %d link down",
            sys_port_lport2uport_ret(lport));
    sys_message_send(up ? TOV_MSG_LINK_UP : TOV_MSG_LINK_DOWN, lport);
    return SYS_ERR_OK;
}

// A set that names ports of other trunks takes them: each of those trunks first lets them go, as a set without them
// would, so that no port is in the lists or the chip memberships of two trunks, which the chip refuses. The chip goes
// first, of a static trunk and of the ports that have joined an LACP trunk, as LACP's leave would take them out; one
// that it refuses leaves that trunk as it was, and the request stops there, to be asked again. A failed flush does
// not: it is left in `flushed`, as the sets do with theirs.
sys_err_t _kel_trunk_taken_release(u32 trunkId, const sys_logic_portmask_t &members, sys_err_t *flushed)
{
    for (u32 other = 0, trunks = sys_trunk_num_ret(); other < trunks; other++) {
        const sys_logic_portmask_t taken = trunkMbrCfg[other] & front_ports(members);
        if (other == trunkId)
            continue;
        // Asked again, a set that took a trunk's members finds none to take, and flushes what that trunk kept.
        if (taken.none()) {
            if (hostsKept.test(other))
                *flushed = _kel_trunk_firstErr_ret(*flushed, _kel_trunk_hosts_flush(other));
            continue;
        }

        const bool isStatic = portRole[sys_trunk_lport_ret(other)] == KEL_TRUNK_ROLE_TRUNK_STATIC;
        const sys_logic_portmask_t inChip = trunkMbrActual[other] & taken;
        if (isStatic || inChip.any()) {
            if (sys_err_t err = _kel_trunk_chipMembers_set(other, trunkMbrActual[other] - inChip))
                return err;
            sys_write_once(trunkMbrActual[other], trunkMbrActual[other] - inChip);
        }
        if (isStatic) {
            *flushed = _kel_trunk_firstErr_ret(*flushed, _kel_trunk_staticPorts_release(other, taken));
        } else {
            _kel_trunk_ports_assign(_kel_trunk_own_ret(other, taken), KEL_TRUNK_ID_NONE);
            for (u32 lport : inChip)
                if (port2trunkActual[lport] == other)
                    sys_write_once(port2trunkActual[lport], KEL_TRUNK_ID_NONE);
            *flushed = _kel_trunk_firstErr_ret(*flushed, _kel_trunk_macs_flush(inChip));
        }
        if (isStatic || inChip.any())
            *flushed = _kel_trunk_firstErr_ret(*flushed, _kel_trunk_hosts_flush(other));
        sys_write_once(trunkMbrCfg[other], trunkMbrCfg[other] - taken);
        _kel_trunk_role_set(other, isStatic ? KEL_TRUNK_ROLE_TRUNK_STATIC : KEL_TRUNK_ROLE_TRUNK_LACP);
        SYS_ERR_CHK(_kel_trunk_event_raise(SYS_NT_TRK_MBR_LEAVE, other, taken));
        if (!isStatic && inChip.any())
            SYS_ERR_CHK(_kel_trunk_event_raise(SYS_NT_TRK_ACT_MBR_LEAVE, other, trunkMbrActual[other]));
        _kel_trunk_members_log(isStatic ? "Trunk %d (STATIC) remove member %s" : "Trunk %d (LACP) remove member %s",
                               other, taken);
        SYS_ERR_CHK(_kel_trunk_linkStatus_update(other));
    }
    return SYS_ERR_OK;
}

// What follows a join or a leave. The hash now sends flows to other members, so their addresses are learned anew.
// The chip holds the change already: a failed flush is the result, but the change is announced all the same.
sys_err_t _kel_trunk_lacpChange_announce(u32 event, u32 trunkId)
{
    // Both run, one after the other: the members, then the trunk's hosts.
    const sys_err_t members = _kel_trunk_macs_flush(trunkMbrActual[trunkId]);
    const sys_err_t flushed = _kel_trunk_firstErr_ret(members, _kel_trunk_hosts_flush(trunkId));

    SYS_ERR_CHK(_kel_trunk_linkStatus_update(trunkId));
    SYS_ERR_CHK(_kel_trunk_event_raise(event, trunkId, trunkMbrActual[trunkId]));
    return flushed;
}

// The end of a new member list, once the trunk holds it: the new ports join, and the trunk's link follows.
sys_err_t _kel_trunk_groupSet_announce(u32 trunkId, const sys_logic_portmask_t &added, const char *format,
                                       const sys_logic_portmask_t &members)
{
    if (added.any())
        SYS_ERR_CHK(_kel_trunk_event_raise(SYS_NT_TRK_MBR_JOIN, trunkId, added));

    _kel_trunk_members_log(format, trunkId, members);
    SYS_ERR_CHK(_kel_trunk_linkStatus_update(trunkId));
    return SYS_ERR_OK;
}

// Entered again, for the trunk's own port, from the link update.
sys_err_t _kel_trunk_linkevent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto [lport, link] = *static_cast<const sys_nt_port_data_t *>(data);
    SYS_LPORT_CHK(lport);
    SYS_LOCK(g_vlan_lock);

    sys_mask_set_once(linkupPm, lport, link == SYS_LINK_UP);
    if (port2trunkActual[lport] != KEL_TRUNK_ID_NONE)
        SYS_ERR_CHK(_kel_trunk_linkStatus_update(port2trunkActual[lport]));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_trunk_init()
{
    SYS_ERR_CHK(kel_trunk_chip_init());
    // No trunk has members at start, also in a chip that an earlier load of the driver has configured. A refusal is
    // logged, and the start goes on.
    for (u32 trunkId = 0; trunkId < sys_trunk_num_ret(); trunkId++) {
        const sys_physic_portmask_t none{};
        SYS_ERR_XLATE(qon_trunk_port_set(SYS_UNIT, trunkId, &none));
    }

    unflushed = {};
    hostsKept = {};
    unflushedPorts = {};
    for (u32 lport : logic_ports()) {
        sys_write_once(portRole[lport], sys_port_isTrunk_ret(lport) ? KEL_TRUNK_ROLE_TRUNK_EMPTY : KEL_TRUNK_ROLE_NONE);
        sys_write_once(port2trunkCfg[lport], KEL_TRUNK_ID_NONE);
        sys_write_once(port2trunkActual[lport], KEL_TRUNK_ID_NONE);
    }

    SYS_ERR_CHK(sys_notifier_observer_register("trunk", SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, _kel_trunk_linkevent_handler,
                                               SYS_NT_PRI_HIGH));
    sys_publish(trunk_state, SYS_INIT_COMPLETED);
    return SYS_ERR_OK;
}

sys_err_t kel_trunk_staticGroup_set(u32 trunkId, const sys_logic_portmask_t *members)
{
    if (sys_err_t err = _kel_trunk_group_check(trunkId, members))
        return err;
    SYS_LOCK(g_vlan_lock);

    const sys_logic_portmask_t removed = trunkMbrCfg[trunkId] - *members;
    const sys_logic_portmask_t leaving = _kel_trunk_own_ret(trunkId, removed);
    const sys_logic_portmask_t added = _kel_trunk_joiners_ret(trunkId, *members);
    // A static trunk given the members that it has keeps their addresses and its hosts, as the chip forwards to them as
    // before; unless their last flush failed.
    const bool unchanged = removed.none() && added.none() && trunkMbrActual[trunkId] == *members &&
                           portRole[sys_trunk_lport_ret(trunkId)] == KEL_TRUNK_ROLE_TRUNK_STATIC &&
                           !unflushed.test(trunkId);

    // The trunks that the ports are taken from let them go first, or the chip would refuse the list. Then the chip:
    // a list that it refuses leaves this trunk, and what the observers computed from it, as it was; asked again, the
    // taken ports join it. From here the configuration lists what the chip holds.
    sys_err_t flushed = SYS_ERR_OK;
    SYS_ERR_CHK(_kel_trunk_taken_release(trunkId, *members, &flushed));
    if (sys_err_t err = _kel_trunk_chipMembers_set(trunkId, *members))
        return err;

    // After a failed leave the new ports must still be new to a retry, or their join would never be announced.
    sys_write_once(trunkMbrCfg[trunkId], *members);
    sys_scope_exit forgetAdded([&] { sys_write_once(trunkMbrCfg[trunkId], *members - added); });

    // A failed flush leaves stale addresses. A retry flushes the members again, but it finds no port new or gone: it
    // neither announces them nor flushes the ports that left. So the set goes on and announces them, and the flush's
    // failure is its result. The retry flushes this trunk's members and hosts again only where one of its own flushes
    // failed; the hosts that the trunks which gave it ports kept, it flushes by those trunks.
    sys_err_t own = SYS_ERR_OK;
    if (removed.any()) {
        sys_write_once(trunkMbrActual[trunkId], trunkMbrActual[trunkId] - removed);
        own = _kel_trunk_staticPorts_release(trunkId, removed);
        SYS_ERR_CHK(_kel_trunk_event_raise(SYS_NT_TRK_MBR_LEAVE, trunkId, leaving));
        _kel_trunk_members_log("Trunk %d (STATIC) remove member %s", trunkId, removed);
    }

    forgetAdded.dismiss();

    sys_write_once(trunkMbrActual[trunkId], *members);
    _kel_trunk_role_set(trunkId, KEL_TRUNK_ROLE_TRUNK_STATIC);
    own = _kel_trunk_firstErr_ret(
        own, _kel_trunk_staticPorts_assign(*members, trunkId, unchanged ? sys_logic_portmask_t{} : *members));
    if (!unchanged)
        own = _kel_trunk_firstErr_ret(own, _kel_trunk_hosts_flush(trunkId));
    unflushed.set(trunkId, own != SYS_ERR_OK);
    flushed = _kel_trunk_firstErr_ret(flushed, own);
    SYS_ERR_CHK(_kel_trunk_groupSet_announce(trunkId, added, "Trunk %d set as STATIC type with member %s", *members));
    return flushed;
}

sys_err_t kel_trunk_staticGroup_del(u32 trunkId)
{
    KEL_TRUNK_ID_CHK(trunkId);
    SYS_LOCK(g_vlan_lock);

    if (sys_err_t err = _kel_trunk_chipMembers_set(trunkId, {}))
        return err;
    const sys_logic_portmask_t leaving = _kel_trunk_own_ret(trunkId, trunkMbrActual[trunkId]);
    // As in the set: the chip has let the members go, so a failed flush does not keep them from being announced.
    const sys_err_t flushed = _kel_trunk_staticPorts_release(trunkId, trunkMbrCfg[trunkId]);

    sys_write_once(trunkMbrCfg[trunkId], {});
    _kel_trunk_role_set(trunkId, KEL_TRUNK_ROLE_TRUNK_EMPTY);
    SYS_ERR_CHK(_kel_trunk_event_raise(SYS_NT_TRK_MBR_LEAVE, trunkId, leaving));

    sys_write_once(trunkMbrActual[trunkId], {});
    SYS_ERR_CHK(_kel_trunk_linkStatus_update(trunkId));
    return _kel_trunk_firstErr_ret(flushed, _kel_trunk_hosts_flush(trunkId));
}

sys_err_t kel_trunk_lacpGroup_set(u32 trunkId, const sys_logic_portmask_t *members)
{
    if (sys_err_t err = _kel_trunk_group_check(trunkId, members))
        return err;
    SYS_LOCK(g_vlan_lock);

    // What an earlier request could not flush of the ports that have not joined, such as one that it took from another
    // trunk; what this one cannot, it leaves to the next. A member's addresses went with the trunk's hosts.
    const sys_logic_portmask_t owed = (front_ports(*members) & unflushedPorts) - trunkMbrActual[trunkId];
    sys_err_t flushed = SYS_ERR_OK;
    SYS_ERR_CHK(_kel_trunk_taken_release(trunkId, *members, &flushed));
    flushed = _kel_trunk_firstErr_ret(flushed, _kel_trunk_macs_flush(owed));

    const sys_logic_portmask_t removed = trunkMbrCfg[trunkId] - *members;
    const sys_logic_portmask_t leaving = _kel_trunk_own_ret(trunkId, removed);
    const sys_logic_portmask_t added = _kel_trunk_joiners_ret(trunkId, *members);

    sys_write_once(trunkMbrCfg[trunkId], *members);
    if (removed.any()) {
        _kel_trunk_ports_assign(leaving, KEL_TRUNK_ID_NONE);
        SYS_ERR_CHK(_kel_trunk_event_raise(SYS_NT_TRK_MBR_LEAVE, trunkId, leaving));
        _kel_trunk_members_log("Trunk %d (LACP) remove member %s", trunkId, removed);
    }

    _kel_trunk_role_set(trunkId, KEL_TRUNK_ROLE_TRUNK_LACP);
    _kel_trunk_ports_assign(*members, trunkId);
    SYS_ERR_CHK(_kel_trunk_groupSet_announce(trunkId, added, "Trunk %d set as LACP type with member %s", *members));
    return flushed;
}

sys_err_t kel_trunk_lacpGroup_del(u32 trunkId)
{
    KEL_TRUNK_ID_CHK(trunkId);
    SYS_LOCK(g_vlan_lock);

    const sys_logic_portmask_t leaving = _kel_trunk_own_ret(trunkId, trunkMbrCfg[trunkId]);

    _kel_trunk_ports_assign(leaving, KEL_TRUNK_ID_NONE);
    sys_write_once(trunkMbrCfg[trunkId], {});
    _kel_trunk_role_set(trunkId, KEL_TRUNK_ROLE_TRUNK_EMPTY);

    SYS_ERR_CHK(_kel_trunk_event_raise(SYS_NT_TRK_MBR_LEAVE, trunkId, leaving));
    SYS_ERR_CHK(_kel_trunk_linkStatus_update(trunkId));
    return SYS_ERR_OK;
}

// A join or leave is recorded only once the chip has taken it, so that a refused one can be tried again.
sys_err_t kel_trunk_port_set(u32 trunkId, u32 lport)
{
    SYS_INIT_CHK(sys_read_published(trunk_state));
    KEL_TRUNK_ID_CHK(trunkId);
    SYS_PARAM_CHK(lport >= sys_front_port_num_ret(), SYS_ERR_PORT_ID);
    SYS_LOCK(g_vlan_lock);

    // A retry of the last join finds it made, and flushes what the trunk kept.
    if (trunkMbrActual[trunkId].test(lport) && port2trunkActual[lport] == trunkId)
        return hostsKept.test(trunkId) ? _kel_trunk_hosts_flush(trunkId) : SYS_ERR_OK;

    if (sys_err_t err = _kel_trunk_chipMembers_set(trunkId, trunkMbrActual[trunkId] | sys_logic_portmask_t::of(lport)))
        return err;
    sys_write_once(port2trunkActual[lport], trunkId);
    sys_mask_set_once(trunkMbrActual[trunkId], lport, true);

    SYS_DBG(SYS_COMP_LAG, SYS_DBG_INFO, "Port %d join LACP trunk %d", sys_port_lport2uport_ret(lport), trunkId + 1);
    return _kel_trunk_lacpChange_announce(SYS_NT_TRK_ACT_MBR_JOIN, trunkId);
}

sys_err_t kel_trunk_port_del(u32 trunkId, u32 lport)
{
    SYS_INIT_CHK(sys_read_published(trunk_state));
    KEL_TRUNK_ID_CHK(trunkId);
    SYS_LPORT_CHK(lport);
    SYS_LOCK(g_vlan_lock);

    // This also leaves a port alone that has joined another trunk. A retry of the last leave finds it made, and flushes
    // what the trunk kept.
    if (!trunkMbrActual[trunkId].test(lport) && port2trunkActual[lport] != trunkId)
        return hostsKept.test(trunkId) ? _kel_trunk_hosts_flush(trunkId) : SYS_ERR_OK;

    SYS_ERR_CHK(_kel_trunk_macs_flush(sys_logic_portmask_t::of(lport)));
    if (sys_err_t err = _kel_trunk_chipMembers_set(trunkId, trunkMbrActual[trunkId] - sys_logic_portmask_t::of(lport)))
        return err;
    sys_mask_set_once(trunkMbrActual[trunkId], lport, false);
    sys_write_once(port2trunkActual[lport], KEL_TRUNK_ID_NONE);

    SYS_DBG(SYS_COMP_LAG, SYS_DBG_INFO, "Port %d leave LACP trunk %d", sys_port_lport2uport_ret(lport), trunkId + 1);
    return _kel_trunk_lacpChange_announce(SYS_NT_TRK_ACT_MBR_LEAVE, trunkId);
}

sys_err_t kel_trunk_port2Trunk_get(u32 lport, u32 *trunkId)
{
    return _kel_trunk_portTable_get(port2trunkActual, lport, trunkId);
}

sys_err_t kel_trunk_portRole_get(u32 lport, u32 *role)
{
    return _kel_trunk_portTable_get(portRole, lport, role);
}

sys_err_t kel_trunk_memberPortTrunkId_get(u32 lport, u32 *trunkId)
{
    return _kel_trunk_portTable_get(port2trunkCfg, lport, trunkId);
}

sys_err_t kel_trunk_member_get(u32 trunkId, sys_logic_portmask_t *members)
{
    return _kel_trunk_memberTable_get(trunkMbrCfg, trunkId, members);
}

sys_err_t kel_trunk_actualMember_get(u32 trunkId, sys_logic_portmask_t *members)
{
    return _kel_trunk_memberTable_get(trunkMbrActual, trunkId, members);
}

sys_err_t kel_trunk_activeMember_get(u32 trunkId, sys_logic_portmask_t *members)
{
    KEL_TRUNK_ID_CHK(trunkId);
    SYS_NULL_CHK(members);

    *members = _kel_trunk_activeMember_ret(trunkId);
    return SYS_ERR_OK;
}

sys_err_t kel_trunk_txPortmask_get(const sys_logic_portmask_t *in, sys_logic_portmask_t *out)
{
    SYS_NULL_CHK(out);
    SYS_NULL_CHK(in);

    *out = *in;
    for (u32 trunkId = 0, trunks = sys_trunk_num_ret(); trunkId < trunks; trunkId++) {
        const u32 lport = sys_trunk_lport_ret(trunkId);

        *out -= sys_read_once(trunkMbrCfg[trunkId]);
        if (!out->test(lport))
            continue;

        out->reset(lport);
        if (sys_logic_portmask_t active = _kel_trunk_activeMember_ret(trunkId); active.any())
            out->set(active.lowest());
    }
    return SYS_ERR_OK;
}
