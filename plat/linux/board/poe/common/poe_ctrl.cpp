// Runs PoE once the controller is up: follows the system, the links and the environment, and watches the ports.
#include "os/console.h"
#include "plat/common/sys_features.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_message.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_thread.h"
#include "plat/linux/board/env/board_env.h"
#include "plat/linux/board/poe/common/poe_core.h"
#include "plat/linux/board/poe/drv/board_poe.h"

namespace {

constexpr u32 PERCENT = 100;
constexpr u32 POWER_UNSPECIFIED = ~0u;

// Both threads work once a cycle; the periods are in cycles.
constexpr u32 CYCLE_MS = 1000;
constexpr u32 THRESHOLD_PERIOD = 5;
constexpr u32 STATS_PERIOD = 10;
constexpr u32 SCAN_PERIOD = 3;

constexpr char OBSERVER_NAME[] = "poe";
constexpr board_lldp_poe_ops_t lldp_ops = {poe_portAdminL2Data_get, poe_portAdminL2Data_set};

u32 g_poe_threshold;
bool g_poe_thresholdExceed; // the misc thread's own
sys_logic_portmask_t g_poe_adminPortmask;
poe_portStatusState_t g_poe_portState[POE_MAX_PORTS];
poe_counter_table g_poe_portStats;
poe_fwResult_t g_poe_fwResult = POE_FW_UNCHANGED;

// ---- Port states

constexpr bool _poe_state_isFault(u32 state)
{
    return state == POE_PORT_FAULT || state == POE_PORT_OTHER;
}

constexpr board_poe_ledState_t _poe_state_led(u32 state)
{
    if (state == POE_PORT_POWERED)
        return BOARD_POE_LED_ON;
    return _poe_state_isFault(state) ? BOARD_POE_LED_FAULT : BOARD_POE_LED_OFF;
}

sys_err_t _poe_portStatusStateEvent_handler(u32 lport, const poe_portStatusState_t *status)
{
    POE_LPORT_CHK(lport);

    bool changed = status->state != sys_read_once(g_poe_portState[lport].state);
    if (changed) {
        SYS_ERR_CHK(board_poe_portLed_set(lport, _poe_state_led(status->state)));
        sys_write_once(g_poe_portState[lport].state, status->state);
    }
    if (changed || _poe_state_isFault(status->state))
        sys_message_send(TOV_MSG_POE_STATUS,
                         poe_event_msg_t{.kind = POE_EVENT_PORT_STATE, .lport = lport, .state = status->state});
    return SYS_ERR_OK;
}

sys_err_t _poe_portStatusState_thread(const sys_logic_portmask_t &ports)
{
    sys_buffer<poe_portStatusState_t> table(SYS_COMP_POE, POE_MAX_PORTS);

    SYS_ERR_CHK(table ? poe_portStatusState_get(ports, table.get()) : SYS_ERR_NO_MEMORY);
    for (u32 lport : poe_ports(ports)) {
        const poe_portStatusState_t before = g_poe_portState[lport], &now = table[lport];
        const char *name = sys_port_lPortStr_ret(lport);

        if (now.code == before.code)
            continue;

        SYS_ERR_CHK(_poe_portStatusStateEvent_handler(lport, &now));
        if (before.state == POE_PORT_POWERED)
            SYS_LOG(SYS_LOG_POE_PORT_POWER_DOWN, name);
        if (now.state == POE_PORT_POWERED)
            SYS_LOG(SYS_LOG_POE_PORT_POWER_UP, name);
        POE_DBG(SYS_DBG_INFO, "Port %s is %s: (0x%02x -> 0x%02x)", name, poe_onOff_ret(now.state == POE_PORT_POWERED),
                before.code, now.code);
        g_poe_portState[lport].code = now.code;
    }
    return SYS_ERR_OK;
}

// ---- Periodic work

sys_err_t _poe_portStats_thread(const sys_logic_portmask_t &ports)
{
    sys_buffer<poe_portStats_t> increments(SYS_COMP_POE, POE_MAX_PORTS);

    SYS_ERR_CHK(increments ? poe_portStats_get(ports, increments.get()) : SYS_ERR_NO_MEMORY);
    for (u32 lport : poe_ports(ports))
        g_poe_portStats.add(lport, increments[lport]);
    return SYS_ERR_OK;
}

sys_err_t _poe_threshold_thread()
{
    u32 percent = sys_read_once(g_poe_threshold);
    poe_power_t power;

    if (percent == 0)
        return SYS_ERR_OK;
    SYS_ERR_CHK(poe_power_get(&power));

    u32 limit = percent * power.budget / PERCENT;
    bool exceeded = power.allocated > limit;
    if (!exceeded && !g_poe_thresholdExceed)
        return SYS_ERR_OK;

    sys_message_send(TOV_MSG_POE_STATUS,
                     poe_event_msg_t{.kind = POE_EVENT_THRESHOLD, .exceeded = exceeded, .allocated = power.allocated});
    if (exceeded) {
        if (!g_poe_thresholdExceed)
            SYS_LOG(SYS_LOG_POE_THRESHOLD_EXCEED, percent);
        POE_DBG(SYS_DBG_DETAIL, "Power threshold exceed. Threshold %u, allocated %u\n", limit, power.allocated);
    } else {
        SYS_LOG(SYS_LOG_POE_THRESHOLD_BELOW, percent);
        POE_DBG(SYS_DBG_DETAIL, "Power threshold become normal. Threshold %u, allocated %u\n", limit, power.allocated);
    }
    g_poe_thresholdExceed = exceeded;
    return SYS_ERR_OK;
}

void _poe_misc_thread()
{
    u32 cycle = 0;

    do {
        board_poe_ctrl_thread();
        if (cycle % THRESHOLD_PERIOD == 0)
            _poe_threshold_thread();
        if (cycle % STATS_PERIOD == 0)
            _poe_portStats_thread(poe_ports());
        cycle++;
    } while (sys_sleep_ms(CYCLE_MS));
}

// Polls a controller that reports no port events. The odd and the even ports take turns, to spread the load.
void _poe_port_thread()
{
    sys_logic_portmask_t ports{}, halves[2]{};
    u32 cycle = 0;

    SYS_ERR_NORET(board_poe_portmask_get(&ports));
    for (u32 lport : poe_ports(ports))
        halves[lport % 2 == 0].set(lport);
    for (u32 lport : poe_ports())
        SYS_ERR_NORET(board_poe_portLed_set(lport, BOARD_POE_LED_OFF));

    do {
        if (cycle % SCAN_PERIOD == 0)
            _poe_portStatusState_thread(halves[cycle / SCAN_PERIOD % 2]);
        if (cycle % STATS_PERIOD == 0)
            _poe_portStats_thread(halves[cycle / STATS_PERIOD % 2]);
        cycle++;
    } while (sys_sleep_ms(CYCLE_MS));
}

constinit sys_thread misc_thread(SYS_COMP_POE, "PoE Misc Thread", POE_THREAD_PRIORITY, _poe_misc_thread);
constinit sys_thread port_thread(SYS_COMP_POE, "PoE Port Thread", POE_THREAD_PRIORITY, _poe_port_thread);

// ---- Observers

// The start itself is too early for this: the system log shows nothing before the system is ready.
sys_err_t _poe_fwResult_log()
{
    poe_status_t status{};
    char version[sizeof("v65535.65535.255.255")];

    if (g_poe_fwResult == POE_FW_UNCHANGED)
        return SYS_ERR_OK;
    SYS_ERR_CHK(poe_status_get(&status));

    if (g_poe_fwResult == POE_FW_UPDATED && status.state == POE_CTRL_NORMAL) {
        os_snprintf(version, sizeof(version), "v%u.%u.%u.%u", status.major, status.minor, status.patch, status.build);
        SYS_LOG(SYS_LOG_POE_UPGRADE_SUCCESS, version);
    } else {
        SYS_LOG(SYS_LOG_POE_UPGRADE_FAIL);
    }
    return SYS_ERR_OK;
}

// Readiness holds PoE off without touching the operator's wish, which it has again at ready.
sys_err_t _poe_sysStatus_follow(u32 status)
{
    bool ready = status == KEL_SYS_STATUS_READY;

    SYS_ERR_CHK(board_poe_readyHold_set(!ready));
    SYS_ERR_CHK(board_poe_portLedCtrl_set(ready));
    return _poe_fwResult_log();
}

sys_err_t _poe_sysEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    return _poe_sysStatus_follow(static_cast<const sys_nt_sys_data_t *>(data)->status);
}

sys_err_t _poe_linkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &link = *static_cast<const sys_nt_port_data_t *>(data);

    if (link.value == SYS_LINK_DOWN && poe_ports().test(link.lport))
        SYS_ERR_CHK(poe_portL2Request_set(link.lport, {}));
    return SYS_ERR_OK;
}

sys_err_t _poe_envEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &env = *static_cast<const board_env_event_t *>(data);

    POE_DBG(SYS_DBG_INFO, "Environment event %u\n", env.status);
    SYS_ERR_CHK(board_poe_errdisable_set(env.overheated));
    return SYS_ERR_OK;
}

struct poe_observer_t {
    sys_nt_subject_t subject;
    u32 event;
    sys_nt_cb_t callback;
    bool registered;

    sys_err_t add()
    {
        sys_err_t err = sys_notifier_observer_register(OBSERVER_NAME, subject, event, callback, SYS_NT_PRI_MID);

        registered = err == SYS_ERR_OK;
        return err;
    }

    void remove()
    {
        if (registered)
            SYS_ERR_NORET(sys_notifier_observer_unregister(OBSERVER_NAME, subject, callback));
        registered = false;
    }
};

constinit poe_observer_t sys_observer = {SYS_NT_SYSTEM, SYS_NT_SYS_STATUS_CHG, _poe_sysEvent_handler};
constinit poe_observer_t link_observer = {SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, _poe_linkEvent_handler};
constinit poe_observer_t env_observer = {SYS_NT_ENV, SYS_NT_ENV_STATUS_CHG, _poe_envEvent_handler};

} // namespace

sys_err_t poe_ctrl_init(poe_fwResult_t fwResult)
{
    u32 status = KEL_SYS_STATUS_INIT;

    SYS_ERR_CHK(board_lldp_poe_register(&lldp_ops));
    g_poe_fwResult = fwResult;

    bool polled = poe_portEventMon_register(_poe_portStatusStateEvent_handler) == SYS_ERR_CHIP_NOT_SUPPORTED;
    if (polled && port_thread.start() != SYS_ERR_OK)
        os_printk("PoE Port Thread create failed\n");
    SYS_ERR_NORET(misc_thread.start());

    SYS_ERR_CHK(kel_sys_status_get(&status));
    if (status == KEL_SYS_STATUS_READY) {
        SYS_ERR_CHK(_poe_sysStatus_follow(status));
    } else {
        // Nothing would let go of the hold without the observer.
        SYS_ERR_CHK(board_poe_readyHold_set(SYS_ENABLED));
        if (sys_err_t err = sys_observer.add()) {
            SYS_ERR_NORET(board_poe_readyHold_set(SYS_DISABLED));
            return sys_check_err(err);
        }
    }
    SYS_ERR_CHK(link_observer.add());
    SYS_ERR_CHK(env_observer.add());
    return SYS_ERR_OK;
}

sys_err_t poe_ctrl_exit()
{
    misc_thread.stop();
    port_thread.stop();
    return SYS_ERR_OK;
}

void poe_ctrl_unregister()
{
    env_observer.remove();
    link_observer.remove();
    sys_observer.remove();
    board_lldp_poe_unregister(&lldp_ops);
}

sys_err_t poe_threshold_set(u32 percent)
{
    poe_power_t power;

    SYS_ERR_CHK(poe_power_get(&power));
    SYS_ERR_CHK(poe_power_set(percent * power.nominal / PERCENT, POWER_UNSPECIFIED));
    sys_write_once(g_poe_threshold, percent);
    POE_DBG(SYS_DBG_INFO, "PoE usage threshold set to %u", percent);
    return SYS_ERR_OK;
}

sys_err_t poe_threshold_get(u32 *percent)
{
    *percent = sys_read_once(g_poe_threshold);
    return SYS_ERR_OK;
}

sys_err_t poe_portAdminEnable_set(sys_logic_portmask_t ports, const u32 *enables)
{
    SYS_NULL_CHK(enables);

    for (u32 lport : poe_table_ports(ports)) {
        POE_DBG(SYS_DBG_INFO, "Port %s PoE admin status %u", sys_port_lPortStr_ret(lport), enables[lport]);
        sys_mask_set_once(g_poe_adminPortmask, lport, enables[lport] == SYS_ENABLED);
    }
    SYS_ERR_CHK(poe_portEnable_set(ports, enables));
    return SYS_ERR_OK;
}

sys_err_t poe_portAdminEnable_get(sys_logic_portmask_t ports, u32 *enables)
{
    SYS_NULL_CHK(enables);

    for (u32 lport : ports &sys_read_once(g_poe_adminPortmask))
        enables[lport] = SYS_ENABLED;
    return SYS_ERR_OK;
}

sys_err_t poe_portAdminStats_get(sys_logic_portmask_t ports, poe_portStats_t *stats)
{
    SYS_NULL_CHK(stats);

    for (u32 lport : poe_table_ports(ports))
        stats[lport] = g_poe_portStats.read(lport);
    return SYS_ERR_OK;
}

sys_err_t poe_portAdminStatsClear_set(sys_logic_portmask_t ports)
{
    g_poe_portStats.clear(ports);
    return SYS_ERR_OK;
}

sys_err_t poe_portPowerStatus_get(sys_logic_portmask_t ports, u32 *status)
{
    SYS_NULL_CHK(status);

    for (u32 lport : poe_table_ports(ports))
        status[lport] = sys_read_once(g_poe_portState[lport].state) == POE_PORT_POWERED ? POE_POWER_ON : POE_POWER_OFF;
    return SYS_ERR_OK;
}

sys_err_t poe_maxLedStatus_get(u32 *value)
{
    *value = SYS_ENABLED;
    return SYS_ERR_OK;
}
