#include "plat/kel/stp/kel_stp.h"

#include <iterator>

#include "os/proc.h"
#include "plat/common/sys.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/stp.h"

#define KEL_STP_MSTI_CHK(msti) SYS_PARAM_CHK((msti) >= KEL_PORT_MSTI_NUM, SYS_ERR_INPUT)

namespace {

constexpr u32 STATE_UNKNOWN = ~0u;

// Written under g_vlan_lock.
u32 gSTPEnable;
bool halfSwitched; // the last change of gSTPEnable has failed on its way

sys_err_t _kel_stp_allStates_set(kel_port_state_t state)
{
    for (u32 msti = 0; msti < KEL_PORT_MSTI_NUM; msti++)
        for (u32 port : logic_ports())
            SYS_ERR_CHK(kel_stp_mstpState_set(msti, port, state));
    return SYS_ERR_OK;
}

sys_err_t _kel_stp_on()
{
    sys_write_once(gSTPEnable, SYS_ENABLED);
    SYS_ERR_CHK(_kel_stp_allStates_set(KEL_PORT_STATE_DISABLED));
    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(ACL_RSV_BPDU, SYS_ENABLED));
    return SYS_ERR_OK;
}

sys_err_t _kel_stp_off(bool bpduForward)
{
    const kel_acl_entryAction_t bpduAction{.actionMask = bpduForward ? KEL_ACL_ACTION_PERMIT : KEL_ACL_ACTION_DROP};

    if (gSTPEnable) {
        SYS_ERR_CHK(_kel_stp_allStates_set(KEL_PORT_STATE_FORWARDING));
        sys_write_once(gSTPEnable, SYS_DISABLED);
    }
    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(ACL_RSV_BPDU, SYS_DISABLED));
    SYS_ERR_CHK(kel_acl_rsv_rule_update(ACL_RSV_BPDU, nullptr, nullptr, &bpduAction));
    return SYS_ERR_OK;
}

const char *_kel_stp_stateName_ret(u32 state)
{
    static constexpr const char *names[] = {"Dsb", "Blk", "Lrn", "Frw"};

    return state < std::size(names) ? names[state] : "???";
}

u32 _kel_stp_chipState_ret(u32 msti, u32 port)
{
    sys_physic_port_t phys;
    u32 state;

    if (SYS_ERR_NORET(sys_logic_to_physic_port(port, &phys)) != SYS_ERR_OK ||
        qon_stp_mstpState_get(phys.unit, msti, phys.port, &state) != QON_ERR_OK)
        return STATE_UNKNOWN;
    return state;
}

void _kel_stp_port_dump(seq_file *file, u32 msti, u32 port)
{
    kel_port_stpState_t cell{.lport = port, .msti = msti};
    const char *names[KEL_PORT_PROTO_END];

    for (cell.proto = 0; cell.proto < KEL_PORT_PROTO_END; cell.proto++) {
        if (kel_port_state_get(&cell) != SYS_ERR_OK)
            return;
        names[cell.proto] = _kel_stp_stateName_ret(cell.state);
    }
    const u32 applied = cell.state;

    os_seq_printf(file, "msti %u port %u STP-[%s], ", msti, port, names[KEL_PORT_PROTO_STP]);
    os_seq_printf(file, "LACP-[%s], ", names[KEL_PORT_PROTO_LACP]);
    os_seq_printf(file, "ZERF-[%s], ", names[KEL_PORT_PROTO_ZERF]);
    os_seq_printf(file, "Shadow Chip-[%s]", names[KEL_PORT_PROTO_APPLIED]);

    if (sys_port_isTrunk_ret(port)) {
        os_seq_printf(file, "\n");
    } else {
        const u32 real = _kel_stp_chipState_ret(msti, port);
        os_seq_printf(file, ", Real Chip-[%s] %s\n", _kel_stp_stateName_ret(real), real != applied ? "*ERROR*" : "");
    }
}

} // namespace

sys_err_t kel_stp_init()
{
    SYS_LOCK(g_vlan_lock);

    sys_write_once(gSTPEnable, SYS_DISABLED);
    return SYS_ERR_OK;
}

sys_err_t kel_stp_mstpInstance_create(u32 msti)
{
    KEL_STP_MSTI_CHK(msti);

    SYS_ERR_XLATE_CHK(qon_stp_mstpInstance_create(SYS_UNIT, msti));
    return SYS_ERR_OK;
}

sys_err_t kel_stp_mstpInstance_destroy(u32 msti)
{
    KEL_STP_MSTI_CHK(msti);

    SYS_ERR_XLATE_CHK(qon_stp_mstpInstance_destroy(SYS_UNIT, msti));
    return SYS_ERR_OK;
}

sys_err_t kel_stp_isMstpInstanceExist_get(u32 msti, u32 *exist)
{
    SYS_NULL_CHK(exist);

    SYS_ERR_XLATE_CHK(qon_stp_isMstpInstanceExist_get(SYS_UNIT, msti, exist));
    return SYS_ERR_OK;
}

sys_err_t kel_stp_mstpState_set(u32 msti, u32 port, u32 state)
{
    KEL_STP_MSTI_CHK(msti);
    SYS_LPORT_CHK(port);

    SYS_ERR_CHK(kel_port_state_set(KEL_PORT_PROTO_STP, port, state, msti));
    return SYS_ERR_OK;
}

sys_err_t kel_stp_mstpState_get(u32 msti, u32 port, u32 *state)
{
    KEL_STP_MSTI_CHK(msti);
    SYS_LPORT_CHK(port);
    SYS_NULL_CHK(state);

    kel_port_stpState_t cell{.proto = KEL_PORT_PROTO_STP, .lport = port, .msti = msti};
    SYS_ERR_CHK(kel_port_state_get(&cell));
    *state = cell.state;
    return SYS_ERR_OK;
}

sys_err_t kel_stp_enable_set(u32 enable, u32 bpduForward)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);

    if (enable && gSTPEnable && !halfSwitched)
        return SYS_ERR_OK;

    sys_err_t err = enable ? _kel_stp_on() : _kel_stp_off(bpduForward == SYS_ENABLED);
    halfSwitched = err != SYS_ERR_OK;
    return err;
}

sys_err_t kel_stp_enable_get(u32 *enable)
{
    SYS_NULL_CHK(enable);

    *enable = sys_read_once(gSTPEnable);
    return SYS_ERR_OK;
}

int kel_stp_proc_dump(seq_file *file)
{
    os_seq_printf(file, "STP State Shadow Settings\n");
    for (u32 msti = 0; msti < KEL_PORT_MSTI_NUM; msti++)
        for (u32 port : logic_ports())
            _kel_stp_port_dump(file, msti, port);
    return SYS_ERR_OK;
}
