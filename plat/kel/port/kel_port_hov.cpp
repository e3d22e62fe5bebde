// The Port Monitor Thread, which acts on storms and recovers error-disabled ports, and the congestion set-up.
// Both serve every chip family.
#include "os/console.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_thread.h"
#include "plat/kel/port/kel_port_private.h"
#include "plat/kel/rate/kel_rate.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/rate.h"

namespace {

constexpr u32 MONITOR_PRIORITY = 200;
constexpr u32 MONITOR_CYCLE_MS = 1000; // the recovery countdowns count cycles
constexpr u32 CONGEST_SECONDS = 2;
constexpr qon_flowctrl_thresh_t CONGEST_THRESHOLD = {.high = 80, .low = 80};

struct storm_t {
    kel_rate_stormType_t type;
    const char *name;
    kel_port_errDisableReason_t reason;
};

// In polling order.
constexpr storm_t storms[] = {
    {KEL_RATE_STORM_UNKNOWN_MCAST, "unkown multicast", KEL_PORT_ERRDISABLE_MCAST_FLOOD},
    {KEL_RATE_STORM_BCAST, "broadcast", KEL_PORT_ERRDISABLE_BCAST_FLOOD},
    {KEL_RATE_STORM_UNKNOWN_UCAST, "unknown unicast", KEL_PORT_ERRDISABLE_UCAST_FLOOD},
};

const storm_t *_kel_port_storm_find(const sys_physic_port_t &phys)
{
    for (const storm_t &storm : storms) {
        u32 exceeded = false;

        qon_rate_portStormCtrlExceed_get(phys.unit, phys.port, storm.type, &exceeded);
        if (exceeded)
            return &storm;
    }
    return nullptr;
}

// The lines name the port that was polled; the storm is reported on the front port whose chip port it was seen on.
void _kel_port_storm_shutdown(u32 lport, u32 seenOn, const storm_t &storm)
{
    const char *port = sys_port_lPortStr_ret(lport);

    SYS_LOG(SYS_LOG_RATE_STCTL_SHUTDOWN, storm.name, port);
    // The second request does no more than restart the countdown, unless the first has failed.
    kel_port_errDisable_set(seenOn, storm.reason);
    if (kel_port_errDisable_set(seenOn, storm.reason) != SYS_ERR_OK)
        SYS_DBG(SYS_COMP_PORT, SYS_DBG_ERROR, "A %s storm errdisabled port %s failed", storm.name, port);
}

// The front port whose chip port was polled: for a trunk, the member that stands for it.
u32 _kel_port_polled_ret(u32 lport, const sys_physic_port_t &phys)
{
    u32 front = lport;

    if (sys_port_isTrunk_ret(lport) &&
        SYS_ERR_NORET(sys_physic_to_logic_port(phys.unit, phys.port, &front)) == SYS_ERR_OK &&
        front < sys_front_port_num_ret())
        return front;
    return lport;
}

void _kel_port_storm_check(u32 lport)
{
    // A member is configured through its trunk, so the trunk's action counts for a storm on it. The storm is reported
    // on the member, whose error-disable is resolved to its trunk's as membership stands then: so the member takes it
    // along when it leaves.
    u32 action = KEL_RATE_STORM_ACTION_DROP;
    sys_physic_port_t phys;

    kel_rate_stormControlAction_get(sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT), &action);
    if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) != SYS_ERR_OK)
        return;

    if (const storm_t *storm = _kel_port_storm_find(phys)) {
        if (action == KEL_RATE_STORM_ACTION_SHUTDOWN)
            _kel_port_storm_shutdown(lport, _kel_port_polled_ret(lport, phys), *storm);
        qon_rate_portStormCtrlExceed_reset(phys.unit, phys.port, storm->type);
    }
}

void _kel_port_errRecovery_monitor()
{
    for (u32 lport : logic_ports()) {
        if (u32 reason = kel_port_errDisable_tick(lport)) {
            kel_port_enable_resume(lport);
            SYS_LOG(SYS_LOG_PM_ERRDISABLE_RECOVERY, text_port_errdisable[reason], sys_port_lPortStr_ret(lport));
        }
    }
}

void _kel_port_stormCtrl_monitor()
{
    do {
        for (u32 lport : logic_ports())
            _kel_port_storm_check(lport);
        _kel_port_errRecovery_monitor();
    } while (sys_sleep_ms(MONITOR_CYCLE_MS));
}

constinit sys_thread monitor{SYS_COMP_PORT, "Port Monitor Thread", MONITOR_PRIORITY, _kel_port_stormCtrl_monitor};

} // namespace

sys_err_t kel_port_monitor_init()
{
    sys_err_t err = monitor.start();

    if (err != SYS_ERR_OK)
        os_printk("Port Monitor thread create failed\n");
    return err;
}

sys_err_t kel_port_specialCongest_init()
{
    for (u32 port : chip_front_ports())
        SYS_ERR_XLATE_CHK(qon_port_specialCongest_set(SYS_UNIT, port, CONGEST_SECONDS));
    if (kel_chip_is_hov())
        SYS_ERR_XLATE_CHK(qon_flowctrl_specialCongestThreshold_set(SYS_UNIT, &CONGEST_THRESHOLD));
    return SYS_ERR_OK;
}
