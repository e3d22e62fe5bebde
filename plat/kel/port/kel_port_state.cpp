// Spanning-tree states. The chip has one for each instance and port, and three protocols have a say in it.
#include <algorithm>

#include "plat/common/sys_notifier.h"
#include "plat/kel/port/kel_port_private.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "siblings/qon/stp.h"

namespace {

// Written under g_port_configLock; the transmit path reads them without it.
kel_port_words states[KEL_PORT_MSTI_NUM][KEL_PORT_PROTO_END];
// The front ports that joined or left a trunk and whose new state the chip has refused in some instance. Written
// under g_port_configLock.
sys_logic_portmask_t rearbitration_owed;

struct verdict_t {
    u32 state;
    u32 proto; // whose wish it is
};

// A disabled port is a blocking one to the chip.
verdict_t _kel_port_verdict_ret(u32 wish, u32 proto)
{
    return {std::max<u32>(wish, KEL_PORT_STATE_BLOCKING), proto};
}

verdict_t _kel_port_state_arbitrate(u32 msti, u32 lport)
{
    u32 trunkOrSelf = sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);
    u32 lowest = KEL_PORT_STATE_FORWARDING, source = KEL_PORT_PROTO_END;

    for (u32 proto = 0; proto < KEL_PORT_PROTO_APPLIED; proto++) {
        u32 wish = states[msti][proto][proto == KEL_PORT_PROTO_LACP ? lport : trunkOrSelf];
        if (wish <= lowest) {
            lowest = wish;
            source = proto;
        }
    }
    return _kel_port_verdict_ret(lowest, source);
}

// `origin` is the port that the wish was made for.
void _kel_port_applied_set(u32 msti, u32 lport, u32 origin, const verdict_t &verdict)
{
    states[msti][KEL_PORT_PROTO_APPLIED].set(lport, verdict.state);
    SYS_DBG(SYS_COMP_PORT, SYS_DBG_DETAIL, "Set chip msti %u port %u ori port %u state to lowest %u by lowest proto %u",
            msti, lport, origin, verdict.state, verdict.proto);
}

// The state counts as applied only once the chip has it, so that a failed request can be repeated.
sys_err_t _kel_port_state_write(u32 msti, u32 lport, u32 origin, const verdict_t &verdict)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_stp_mstpState_set(phys.unit, msti, phys.port, verdict.state));
    _kel_port_applied_set(msti, lport, origin, verdict);
    return SYS_ERR_OK;
}

sys_err_t _kel_port_trunkState_write(u32 msti, u32 trunkPort, const verdict_t &verdict)
{
    states[msti][KEL_PORT_PROTO_APPLIED].set(trunkPort, verdict.state);

    for (u32 member : kel_port_members_ret(trunkPort)) {
        u32 lacpWish = states[msti][KEL_PORT_PROTO_LACP][member];
        verdict_t own = verdict;

        // A member that LACP holds more closed opens no further than LACP allows.
        if (lacpWish < verdict.state) {
            own = _kel_port_verdict_ret(lacpWish, KEL_PORT_PROTO_LACP);
            if (own.state == states[msti][KEL_PORT_PROTO_APPLIED][member])
                continue;
        }
        SYS_ERR_CHK(_kel_port_state_write(msti, member, trunkPort, own));
    }
    _kel_port_applied_set(msti, trunkPort, trunkPort, verdict);
    return SYS_ERR_OK;
}

// Gives each port that is owed its state, in every instance where the chip holds another, past any refusal. A port
// is owed it until the chip has taken it in all of them. The caller holds g_port_configLock.
sys_err_t _kel_port_owed_rearbitrate()
{
    sys_err_t first = SYS_ERR_OK;

    for (u32 lport : sys_logic_portmask_t(rearbitration_owed)) {
        sys_err_t own = SYS_ERR_OK;

        for (u32 msti = 0; msti < KEL_PORT_MSTI_NUM; msti++) {
            verdict_t verdict = _kel_port_state_arbitrate(msti, lport);
            if (verdict.state != states[msti][KEL_PORT_PROTO_APPLIED][lport])
                sys_firstErr_keep(own, _kel_port_state_write(msti, lport, lport, verdict));
        }
        rearbitration_owed.set(lport, own != SYS_ERR_OK);
        sys_firstErr_keep(first, own);
    }
    return first;
}

// Called under g_vlan_lock, once the ports' roles have changed. A port that joins takes the states of its trunk and one
// that leaves gets those of its own wishes back, each with its own LACP wish. The protocols see no change of the
// trunk's state and set none, so a state that the chip refuses here is tried again at the next change or state set.
sys_err_t _kel_port_stateTrunkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_LOCK(g_port_configLock);

    rearbitration_owed |= front_ports(change.portmask);
    return _kel_port_owed_rearbitrate();
}

} // namespace

// The chip has the common instance alone at start, and every port forwards in every instance, also in a chip that an
// earlier load of the driver has configured, whose instances the protocol could not create again. A refusal is
// logged, and the start goes on.
sys_err_t kel_port_state_init()
{
    constexpr u32 COMMON_INSTANCE = 0; // which the chip always has

    for (auto &instance : states)
        for (kel_port_words &row : instance)
            for (u32 lport : logic_ports())
                row.set(lport, KEL_PORT_STATE_FORWARDING);
    for (u32 msti = 0; msti < KEL_PORT_MSTI_NUM; msti++) {
        if (msti != COMMON_INSTANCE)
            if (qon_err_t err = qon_stp_mstpInstance_destroy(SYS_UNIT, msti); err != QON_ERR_ENTRY_NOT_FOUND)
                SYS_ERR_XLATE(err);
        for (u32 port : chip_front_ports())
            SYS_ERR_XLATE(qon_stp_mstpState_set(SYS_UNIT, msti, port, KEL_PORT_STATE_FORWARDING));
    }

    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_port_stateTrunkEvent_handler>(
        "port", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_port_state_set(u32 proto, u32 lport, u32 state, u32 msti)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(msti >= KEL_PORT_MSTI_NUM, SYS_ERR_INPUT);
    SYS_PARAM_CHK(proto >= KEL_PORT_PROTO_APPLIED, SYS_ERR_INPUT);
    SYS_LOCK(g_port_configLock);

    // Its own result is the request's.
    if (rearbitration_owed.any())
        SYS_ERR_NORET(_kel_port_owed_rearbitrate());

    states[msti][proto].set(lport, state);

    verdict_t verdict = _kel_port_state_arbitrate(msti, lport);
    u32 applied = states[msti][KEL_PORT_PROTO_APPLIED][lport];
    SYS_DBG(SYS_COMP_PORT, SYS_DBG_DETAIL,
            "proto %u issue instance %u and port %u state change to %u but current state is %u and lowest state is %u "
            "by proto %u",
            proto, msti, lport, state, applied, verdict.state, verdict.proto);

    if (sys_port_isTrunk_ret(lport))
        return _kel_port_trunkState_write(msti, lport, verdict);
    if (verdict.state != applied)
        return _kel_port_state_write(msti, lport, lport, verdict);

    SYS_DBG(SYS_COMP_PORT, SYS_DBG_DETAIL, "do nothing for msti %u port %u state %u by proto %u because no changed",
            msti, lport, state, proto);
    return SYS_ERR_OK;
}

sys_err_t kel_port_state_get(kel_port_stpState_t *cell)
{
    SYS_NULL_CHK(cell);
    SYS_LPORT_CHK(cell->lport);
    SYS_PARAM_CHK(cell->msti >= KEL_PORT_MSTI_NUM, SYS_ERR_INPUT);
    SYS_PARAM_CHK(cell->proto >= KEL_PORT_PROTO_END, SYS_ERR_INPUT);

    cell->state = states[cell->msti][cell->proto][cell->lport];
    return SYS_ERR_OK;
}
