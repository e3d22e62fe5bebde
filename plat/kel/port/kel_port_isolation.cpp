// Protected ports.
#include "plat/common/sys_notifier.h"
#include "plat/kel/port/kel_port_private.h"

namespace {

sys_logic_portmask_t protected_ports;

// The chip ports of some logical ports, and the CPU port.
sys_physic_portmask_t _kel_port_reach_ret(const sys_logic_portmask_t &lports)
{
    sys_physic_portmask_t reach{};

    SYS_ERR_NORET(sys_logic_to_physic_portmask(&lports, &reach));
    reach.set(sys_cpu_port_ret(SYS_UNIT));
    return reach;
}

// Writes every chip port, also after one has failed, and gives the first failure.
sys_err_t _kel_port_isolation_write()
{
    sys_logic_portmask_t unprotected = logic_ports() - protected_ports;

    // A member counts as its trunk does.
    SYS_ERR_CHK(sys_trunk_member2TrunklogicPortmask_get(&unprotected, nullptr));

    sys_physic_portmask_t restricted = _kel_port_reach_ret(unprotected);
    sys_physic_portmask_t unrestricted = _kel_port_reach_ret(logic_ports());
    sys_err_t firstFailure = SYS_ERR_OK;

    for (u32 lport : logic_ports()) {
        sys_physic_portmask_t own;
        if (sys_logic_port_to_physic_portmask(lport, &own) != SYS_ERR_OK)
            continue;

        sys_physic_portmask_t allowed = own | (protected_ports.test(lport) ? restricted : unrestricted);
        for (u32 port : own)
            sys_firstErr_keep(firstFailure, sys_check_xlate(qon_port_isolation_set(SYS_UNIT, port, &allowed)));
    }
    return firstFailure;
}

// A port that joins a trunk takes the trunk's isolation, and one that leaves gets its own back.
sys_err_t _kel_port_trunkEvent_handler(u32, void *)
{
    SYS_LOCK(g_port_configLock);

    return _kel_port_isolation_write();
}

} // namespace

// No port is protected at start, also in a chip that an earlier load of the driver has configured. A refusal is
// logged, and the start goes on.
sys_err_t kel_port_isolation_init()
{
    _kel_port_isolation_write();
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_port_trunkEvent_handler>(
        "port", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_port_protected_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_port_configLock);

    protected_ports.set(lport, enable);
    return _kel_port_isolation_write();
}

sys_err_t kel_port_protected_get(u32 lport, u32 *enable)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(enable);
    SYS_LOCK(g_port_configLock);

    *enable = protected_ports.test(lport);
    return SYS_ERR_OK;
}
