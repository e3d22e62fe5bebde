// The enable model and its conditions: administrative enable, error-disable and time range.
#include <cstring>

#include "plat/common/sys_log.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_sched.h"
#include "plat/kel/port/kel_port_private.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "plat/linux/board/fiber/board_fiber.h"

const char text_enable[SYS_ENABLED + 1][KEL_PORT_TEXT_SIZE] = {"disabled", "enabled"};

const char text_port_errdisable[KEL_PORT_ERRDISABLE_END][KEL_PORT_TEXT_SIZE] = {
    "",
    "bpduguard",
    "selfloop",
    "broadcast-flood",
    "unknown-multicast-flood",
    "unicast-flood",
    "acl",
    "psecure-violation",
    "DHCP Rate Limit",
    "ARP Rate Limit",
    "POE Inline Power",
    "dot1x-src-address",
    "loopback-detection",
};

namespace {

constexpr u32 ENABLE_WRITE_TRIES = 1000;

struct binding_t {
    kel_port_sched_t range;
    u32 changes; // tells whether the binding has been written while the lock was not held
};

// Held from reading the conditions until the chip has the outcome, but never across an event. The scheduler calls
// the observer under its own lock, so it must not be asked under this one.
constinit sys_mutex enable_lock{SYS_COMP_PORT, "g_port_enableLock"};

sys_logic_portmask_t admin_enabled;
binding_t bindings[SYS_MAX_LOGIC_PORTS];

// The ports whose enable has been asked for. Start-up writes no enable, so until then a front port has the enable that
// its chip port had at start: a fault or a trunk may take it down or up, but when the fault ends or the port leaves,
// it gets that back. A trunk whose enable has not been asked for leaves its members to their own enables, and takes
// them all down only while it has a fault: a fault asks for no enable, of a front port or of a trunk.
sys_logic_portmask_t decided;
sys_logic_portmask_t enabled_at_start;

// Written under the lock; their getters do without it.
kel_port_words error_reason;
kel_port_words recovery_left;
u32 recovery_interval;
u32 recovery_enabled[KEL_PORT_ERRDISABLE_END];

// The members that brought an error-disable into their trunk, or on which one was seen, each with its trunk's logical
// port. Such a member takes the trunk's error-disable along when it leaves, unless that has ended meanwhile.
sys_logic_portmask_t fault_holders;
u32 held_in[SYS_MAX_LOGIC_PORTS];

sys_err_t _kel_port_chipEnable_set(u32 port, u32 enable)
{
    sys_err_t err = SYS_ERR_FAILED;
    u32 lport;

    for (u32 tries = 0; err != SYS_ERR_OK && tries < ENABLE_WRITE_TRIES; tries++)
        err = sys_errXlate_ret(qon_port_adminEnable_set(SYS_UNIT, port, enable));

    if (SYS_ERR_NORET(sys_physic_to_logic_port(SYS_UNIT, port, &lport)) == SYS_ERR_OK)
        board_fiber_txDis_enable_set(lport, enable != SYS_ENABLED);
    return err;
}

// Writes every member of a trunk, also after one has failed.
sys_err_t _kel_port_enable_set(u32 lport, u32 enable)
{
    sys_physic_portmask_t chipPorts;
    sys_err_t firstFailure = SYS_ERR_OK;

    SYS_ERR_CHK(sys_logic_port_to_physic_portmask(lport, &chipPorts));
    for (u32 port : chipPorts)
        sys_firstErr_keep(firstFailure, _kel_port_chipEnable_set(port, enable));
    return firstFailure;
}

// A member is enabled only through its trunk, so its error-disable and countdown are the trunk's.
u32 _kel_port_errDisableOwner_ret(u32 lport)
{
    return sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);
}

// The member is to take its trunk's error-disable along when it leaves. The caller holds the lock.
void _kel_port_faultHolder_set(u32 lport, u32 trunkPort)
{
    fault_holders.set(lport);
    held_in[lport] = trunkPort;
}

// The error-disable of the port has ended, and so, for a trunk, has that of every member that would have taken it
// along. The caller holds the lock.
void _kel_port_faultHolders_release(u32 lport)
{
    fault_holders.reset(lport);
    for (u32 member : logic_ports(fault_holders))
        if (held_in[member] == lport)
            fault_holders.reset(member);
}

bool _kel_port_mayBeUp_ret(u32 lport)
{
    const kel_port_sched_t &range = bindings[lport].range;

    return admin_enabled.test(lport) && error_reason[lport] == KEL_PORT_ERRDISABLE_NONE &&
           (range.name[0] == '\0' || range.active);
}

// What a port's own conditions give it, a front port also while it is a member: once its enable has been asked for,
// the model's outcome, else what its chip port had at start while it has no fault. The caller holds the lock.
bool _kel_port_ownEnable_ret(u32 lport)
{
    if (sys_mask_test_once(decided, lport))
        return _kel_port_mayBeUp_ret(lport);
    return enabled_at_start.test(lport) && error_reason[lport] == KEL_PORT_ERRDISABLE_NONE;
}

// Whether a trunk leaves its members to their own enables: while its enable has not been asked for and it has no fault.
bool _kel_port_membersOwn_ret(u32 trunkPort)
{
    return !sys_mask_test_once(decided, trunkPort) && error_reason[trunkPort] == KEL_PORT_ERRDISABLE_NONE;
}

// Writes a front port's own chip port, also while it is a member.
sys_err_t _kel_port_ownChipPort_write(u32 lport, bool on)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    return _kel_port_chipEnable_set(phys.port, on);
}

// Writes the operational enable that the request and the conditions give, and tells whether it is up: for a trunk
// whose enable has not been asked for, whether any member is. The caller holds the lock.
sys_err_t _kel_port_operEnable_write(u32 lport, u32 request, bool *up)
{
    if (!sys_port_isTrunk_ret(lport) || sys_mask_test_once(decided, lport)) {
        const u32 trunkPort = _kel_port_errDisableOwner_ret(lport);

        *up = request == SYS_ENABLED && _kel_port_ownEnable_ret(lport);
        // A member that its trunk leaves to its own enable has it written as the trunk's fault would end it.
        if (trunkPort != lport && _kel_port_membersOwn_ret(trunkPort))
            return _kel_port_ownChipPort_write(lport, *up);
        return sys_trunk_skip_ok(_kel_port_enable_set(lport, *up));
    }

    const bool faulty = error_reason[lport] != KEL_PORT_ERRDISABLE_NONE;
    sys_err_t firstFailure = SYS_ERR_OK;

    *up = false;
    for (u32 member : kel_port_members_ret(lport)) {
        const bool on = request == SYS_ENABLED && !faulty && _kel_port_ownEnable_ret(member);

        sys_firstErr_keep(firstFailure, _kel_port_ownChipPort_write(member, on));
        *up = *up || on;
    }
    return firstFailure;
}

// Whether the port forwards: a trunk while any of its configured members does. The caller holds the lock.
sys_err_t _kel_port_forwards_get(u32 lport, bool *forwards)
{
    *forwards = false;
    for (u32 port : kel_port_members_ret(lport)) {
        u32 enable = SYS_DISABLED;

        SYS_ERR_CHK(kel_port_enable_get(port, &enable));
        if (enable == SYS_ENABLED) {
            *forwards = true;
            break;
        }
    }
    return SYS_ERR_OK;
}

// The port's error-disable has ended, and so, for a trunk, has that of every member that would have taken it along.
// The caller holds the lock.
void _kel_port_fault_end(u32 lport)
{
    error_reason.set(lport, KEL_PORT_ERRDISABLE_NONE);
    recovery_left.set(lport, 0);
    _kel_port_faultHolders_release(lport);
}

sys_err_t _kel_port_adminChange_raise(u32 lport, u32 enable)
{
    sys_nt_port_data_t event{lport, enable};

    return sys_notifier_event_dispatcher(SYS_NT_PORT, SYS_NT_PORT_ADMIN_CHG, &event);
}

// After a change of the conditions. They alone decide, as they stand now, so the last of several writers wins.
sys_err_t _kel_port_enable_update(u32 lport)
{
    return kel_port_enable_set(lport, SYS_ENABLED);
}

void _kel_port_binding_set(u32 lport, const kel_port_sched_t &range)
{
    bindings[lport].range = range;
    bindings[lport].changes++;
}

// Asks the scheduler for the state of the port's time range, if it has one. A range that does not exist is inactive;
// one that the scheduler cannot tell of keeps the state last heard.
sys_err_t _kel_port_binding_refresh(u32 lport)
{
    binding_t asked;
    {
        SYS_LOCK(enable_lock);
        asked = bindings[lport];
    }
    if (asked.range.name[0] == '\0')
        return SYS_ERR_OK;

    const sys_err_t err = sched_entry_stat_get(&asked.range);
    if (err == SYS_ERR_SCHED_NOT_FOUND)
        asked.range.active = false;
    else if (err)
        return err;

    SYS_LOCK(enable_lock);
    if (bindings[lport].changes == asked.changes)
        _kel_port_binding_set(lport, asked.range);
    return err;
}

// Gives the port the range's new state. False when it is not bound to that range.
bool _kel_port_binding_follow(u32 lport, const kel_port_sched_t &range)
{
    sys_mutex_guard guard(enable_lock);

    if (!guard || strcmp(bindings[lport].range.name, range.name) != 0)
        return false;
    _kel_port_binding_set(lport, range);
    return true;
}

// A range by a name that need not be terminated.
kel_port_sched_t _kel_port_range_ret(const char *name, bool active)
{
    kel_port_sched_t range{.active = active};

    memcpy(range.name, name, strnlen(name, sizeof(range.name) - 1));
    return range;
}

const char *_kel_port_rangeState_text(const kel_port_sched_t &range)
{
    return range.active ? "active" : "inactive";
}

sys_err_t _kel_port_sched_handler(u32, void *data)
{
    SYS_NULL_CHK(data);

    const auto *change = static_cast<const kel_port_sched_t *>(data);
    kel_port_sched_t range = _kel_port_range_ret(change->name, change->active);
    if (range.name[0] == '\0')
        return SYS_ERR_OK;

    for (u32 lport : logic_ports()) {
        if (!_kel_port_binding_follow(lport, range))
            continue;

        const char *port = sys_port_lPortStr_ret(lport), *state = _kel_port_rangeState_text(range);
        _kel_port_enable_update(lport);
        SYS_DBG(SYS_COMP_PORT, SYS_DBG_INFO, "Port %s Port time-range is set to %s and operational status is %s\n",
                port, range.name, state);
        SYS_LOG(SYS_LOG_PORT_SCHED_SET, port, range.name, state);
    }
    return SYS_ERR_OK;
}

// How long an error-disable keeps its port down, in recovery cycles; one without automatic recovery lasts until an
// operator ends it. The caller holds the lock.
u64 _kel_port_errDisableHold_ret(u32 lport)
{
    const u32 reason = error_reason[lport];

    if (reason == KEL_PORT_ERRDISABLE_NONE)
        return 0;
    return sys_read_once(recovery_enabled[reason]) ? u64(recovery_left[lport]) + 1 : UINT64_MAX;
}

// A port that joins a trunk is enabled through the trunk from now on, so its error-disable becomes the trunk's. Where
// both have one, the trunk keeps the one that holds longer: a join ends no fault sooner than it would have ended.
// The port holds the fault in the trunk, and takes it along when it leaves.
sys_err_t _kel_port_errDisable_handOver(const sys_logic_portmask_t &joiners, u32 trunkPort)
{
    SYS_LOCK(enable_lock);

    for (u32 lport : joiners) {
        if (error_reason[lport] != KEL_PORT_ERRDISABLE_NONE)
            _kel_port_faultHolder_set(lport, trunkPort);
        if (_kel_port_errDisableHold_ret(lport) > _kel_port_errDisableHold_ret(trunkPort)) {
            error_reason.set(trunkPort, error_reason[lport]);
            recovery_left.set(trunkPort, recovery_left[lport]);
        }
        error_reason.set(lport, KEL_PORT_ERRDISABLE_NONE);
        recovery_left.set(lport, 0);
    }
    return SYS_ERR_OK;
}

// A port that leaves a trunk in which it holds a fault takes the trunk's error-disable along as it stands: its reason
// and what the countdown has left of it. A leave ends no fault sooner than it would have ended in the trunk.
// A trunk left without members keeps no fault: that has gone with the members that held it, and a trunk made again
// under the id starts without one.
sys_err_t _kel_port_errDisable_takeBack(const sys_logic_portmask_t &leavers, u32 trunkPort)
{
    SYS_LOCK(enable_lock);

    for (u32 lport : leavers) {
        if (!fault_holders.test(lport))
            continue;
        fault_holders.reset(lport);
        if (held_in[lport] != trunkPort || error_reason[trunkPort] == KEL_PORT_ERRDISABLE_NONE)
            continue;
        error_reason.set(lport, error_reason[trunkPort]);
        recovery_left.set(lport, recovery_left[trunkPort]);
    }
    if (kel_port_members_ret(trunkPort).none())
        _kel_port_fault_end(trunkPort);
    return SYS_ERR_OK;
}

// A port that leaves a trunk goes by its own conditions again.
sys_err_t _kel_port_ownEnable_restore(u32 lport)
{
    bool up;
    {
        SYS_LOCK(enable_lock);
        up = _kel_port_ownEnable_ret(lport);
        SYS_ERR_CHK(sys_trunk_skip_ok(_kel_port_enable_set(lport, up)));
    }
    SYS_ERR_CHK(_kel_port_adminChange_raise(lport, up));
    return SYS_ERR_OK;
}

// Applies the enable that the request and the port's conditions give, and announces it. Only a request that is asked
// for decides a trunk's enable.
sys_err_t _kel_port_enable_apply(u32 lport, u32 request, bool asked)
{
    bool up;
    {
        SYS_LOCK(enable_lock);
        if (asked)
            sys_mask_set_once(decided, lport, true);
        if (sys_err_t err = _kel_port_operEnable_write(lport, request, &up))
            return err;
    }
    SYS_ERR_CHK(_kel_port_adminChange_raise(lport, up));
    return SYS_ERR_OK;
}

// A port that joins a trunk is enabled as the trunk is, once the trunk's enable has been asked for, and goes down with
// the trunk's fault; one that leaves gets its own back. Runs under g_vlan_lock. A port that fails does not keep the
// others from being written.
sys_err_t _kel_port_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);

    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    const sys_logic_portmask_t ports = front_ports(change.portmask);
    sys_err_t firstFailure = SYS_ERR_OK;

    if (event == SYS_NT_TRK_MBR_JOIN) {
        const u32 trunkPort = sys_trunk_lport_ret(change.trunkId);

        firstFailure = SYS_ERR_NORET(_kel_port_errDisable_handOver(ports, trunkPort));
        if (!_kel_port_membersOwn_ret(trunkPort))
            sys_firstErr_keep(firstFailure, SYS_ERR_NORET(kel_port_enable_resume(trunkPort)));
        return firstFailure;
    }
    firstFailure = SYS_ERR_NORET(_kel_port_errDisable_takeBack(ports, sys_trunk_lport_ret(change.trunkId)));
    for (u32 lport : ports)
        sys_firstErr_keep(firstFailure, SYS_ERR_NORET(_kel_port_ownEnable_restore(lport)));
    return firstFailure;
}

// The reasons, countdowns and recovery flags are zero at load; all that they lack is their lock.
sys_err_t kel_port_errDisable_init()
{
    return enable_lock.create();
}

// Reads what the chip holds; start writes no enable. A port whose enable the chip does not tell counts as one whose
// enable has been asked for: it goes by its own conditions when it leaves a trunk.
void _kel_port_startEnable_store()
{
    for (u32 lport : front_ports()) {
        u32 enable = SYS_DISABLED;

        if (SYS_ERR_NORET(kel_port_enable_get(lport, &enable)) == SYS_ERR_OK)
            enabled_at_start.set(lport, enable == SYS_ENABLED);
        else
            sys_mask_set_once(decided, lport, true);
    }
}

} // namespace

sys_err_t kel_port_enable_init()
{
    SYS_ERR_CHK(kel_port_errDisable_init());
    _kel_port_startEnable_store();
    SYS_ERR_CHK(sys_notifier_observer_register("port", SYS_NT_SYSTEM, SYS_NT_SYS_SCHED_CHG, _kel_port_sched_handler,
                                               SYS_NT_PRI_LOW));
    SYS_ERR_CHK(sys_notifier_observer_register("port", SYS_NT_TRUNK, SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE,
                                               _kel_port_trunkEvent_handler, SYS_NT_PRI_LOW));
    return SYS_ERR_OK;
}

sys_err_t kel_port_enable_set(u32 lport, u32 request)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(request > SYS_ENABLED, SYS_ERR_INPUT);

    return _kel_port_enable_apply(lport, request, true);
}

sys_err_t kel_port_enable_resume(u32 lport)
{
    SYS_LPORT_CHK(lport);

    return _kel_port_enable_apply(lport, SYS_ENABLED, false);
}

sys_err_t kel_port_enable_get(u32 lport, u32 *enable)
{
    return kel_port_chip_read(lport, qon_port_adminEnable_get, enable);
}

sys_err_t kel_port_enableForce_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(enable_lock);

    return _kel_port_enable_set(lport, enable);
}

sys_err_t kel_port_adminEnable_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    if (enable == SYS_ENABLED)
        kel_port_errDisable_clear(lport);
    // The operator's bit is applied whatever the scheduler tells of the port's range, so that a shutdown always takes
    // effect: a range that does not exist, as one that has been deleted, is inactive.
    SYS_ERR_NORET(_kel_port_binding_refresh(lport));
    {
        SYS_LOCK(enable_lock);
        sys_mask_set_once(admin_enabled, lport, enable);
    }
    SYS_ERR_CHK(_kel_port_enable_update(lport));
    SYS_ERR_CHK(_kel_port_adminChange_raise(lport, enable));
    return SYS_ERR_OK;
}

sys_err_t kel_port_sched_set(u32 lport, kel_port_sched_t *sched)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(sched);

    // Bound before the scheduler is asked, so that no change of the range is missed.
    kel_port_sched_t range = _kel_port_range_ret(sched->name, false);
    {
        SYS_LOCK(enable_lock);
        _kel_port_binding_set(lport, range);
    }
    if (range.name[0] == '\0')
        return _kel_port_enable_update(lport);

    _kel_port_binding_refresh(lport);
    SYS_ERR_CHK(kel_port_sched_get(lport, &range));
    sched->active = range.active;

    const char *port = sys_port_lPortStr_ret(lport), *state = _kel_port_rangeState_text(range);
    if (sys_mask_test_once(admin_enabled, lport)) {
        SYS_LOG(SYS_LOG_PORT_PORT, port, text_enable[range.active != 0]);
        SYS_ERR_CHK(_kel_port_enable_update(lport));
    }
    SYS_DBG(SYS_COMP_PORT, SYS_DBG_INFO, "Port %s Port time-range is set to %s and operational status is %s (%d)\n",
            port, range.name, state, range.active);
    SYS_LOG(SYS_LOG_PORT_SCHED_SET, port, range.name, state);
    return SYS_ERR_OK;
}

sys_err_t kel_port_sched_get(u32 lport, kel_port_sched_t *sched)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(sched);
    SYS_LOCK(enable_lock);

    *sched = bindings[lport].range;
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisable_set(u32 lport, u32 reason)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(reason >= KEL_PORT_ERRDISABLE_END, SYS_ERR_INPUT);

    {
        // Ports join and leave trunks under g_vlan_lock, and hand their faults over under it: so the fault lands on the
        // port that has it, also while the port leaves.
        SYS_LOCK(g_vlan_lock);
        SYS_LOCK(enable_lock);

        bool forwards = false;

        // A fault seen on a member takes the whole trunk down, and the member takes it along when it leaves.
        if (u32 owner = _kel_port_errDisableOwner_ret(lport); owner != lport) {
            _kel_port_faultHolder_set(lport, owner);
            lport = owner;
        }
        // A trunk without members keeps no fault: it would hold the next trunk of its id down.
        if (kel_port_members_ret(lport).none())
            return SYS_ERR_TRUNK_EMPTY;
        error_reason.set(lport, reason);
        recovery_left.set(lport, recovery_interval);
        // A trunk is down only once every member is.
        SYS_ERR_CHK(_kel_port_forwards_get(lport, &forwards));
        if (!forwards)
            return SYS_ERR_OK;
        SYS_ERR_CHK(sys_trunk_skip_ok(_kel_port_enable_set(lport, SYS_DISABLED)));
    }
    SYS_ERR_CHK(_kel_port_adminChange_raise(lport, SYS_DISABLED));

    const char *port = sys_port_lPortStr_ret(lport);
    SYS_LOG(SYS_LOG_PM_ERRDISABLE_SET, text_port_errdisable[reason], port, port);
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisable_get(u32 lport, u32 *reason)
{
    SYS_LPORT_CHK(lport);

    return error_reason.get(_kel_port_errDisableOwner_ret(lport), reason);
}

sys_err_t kel_port_errDisable_clear(u32 lport)
{
    SYS_LPORT_CHK(lport);
    SYS_LOCK(enable_lock);

    _kel_port_fault_end(lport);
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisable_recover(u32 lport)
{
    SYS_LPORT_CHK(lport);

    lport = _kel_port_errDisableOwner_ret(lport);
    SYS_ERR_CHK(kel_port_errDisable_clear(lport));
    return kel_port_enable_resume(lport);
}

kel_port_errDisableReason_t kel_port_errDisable_tick(u32 lport)
{
    if (error_reason[lport] == KEL_PORT_ERRDISABLE_NONE)
        return KEL_PORT_ERRDISABLE_NONE;

    sys_mutex_guard guard(enable_lock);
    auto reason = kel_port_errDisableReason_t(error_reason[lport]);

    if (!guard || reason == KEL_PORT_ERRDISABLE_NONE || !recovery_enabled[reason])
        return KEL_PORT_ERRDISABLE_NONE;
    if (recovery_left[lport] > 0) {
        recovery_left.set(lport, recovery_left[lport] - 1);
        return KEL_PORT_ERRDISABLE_NONE;
    }
    kel_port_errDisable_clear(lport);
    return reason;
}

sys_err_t kel_port_errDisableRecovery_set(u32 reason, u32 enable)
{
    SYS_PARAM_CHK(reason >= KEL_PORT_ERRDISABLE_END, SYS_ERR_INPUT);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(enable_lock);

    sys_write_once(recovery_enabled[reason], enable);
    for (u32 lport : logic_ports())
        if (enable == SYS_ENABLED && error_reason[lport] == reason)
            recovery_left.set(lport, recovery_interval);
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisableRecovery_get(u32 reason, u32 *enable)
{
    SYS_PARAM_CHK(reason >= KEL_PORT_ERRDISABLE_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(enable);

    *enable = sys_read_once(recovery_enabled[reason]);
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisableTime_set(u32 seconds)
{
    SYS_LOCK(enable_lock);

    sys_write_once(recovery_interval, seconds);
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisableTime_get(u32 *seconds)
{
    SYS_NULL_CHK(seconds);

    *seconds = sys_read_once(recovery_interval);
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisableCurrTime_set(u32 lport, u32 seconds)
{
    SYS_LPORT_CHK(lport);
    SYS_LOCK(enable_lock);

    recovery_left.set(_kel_port_errDisableOwner_ret(lport), seconds);
    return SYS_ERR_OK;
}

sys_err_t kel_port_errDisableCurrTime_get(u32 lport, u32 *seconds)
{
    SYS_LPORT_CHK(lport);

    return recovery_left.get(_kel_port_errDisableOwner_ret(lport), seconds);
}
