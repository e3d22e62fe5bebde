// The frames that the chip traps on secure ports, the trap wait, and the start of port security.
#include "os/console.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_message.h"
#include "plat/common/sys_thread.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/port/kel_port.h"
#include "plat/kel/psecure/kel_psecure_private.h"

namespace {

// One tick is one second, so trapLeft and the configured trapWait can be counted down in ticks.
constexpr u32 TICK_MS = 1000;
constexpr u32 THREAD_PRIORITY = 50;
constexpr char THREAD_NAME[] = "PSECURE";

constexpr u32 MOVE_REASONS = DRV_NIC_REASON_PORT_MOVE | DRV_NIC_REASON_STATIC_MOVE;
constexpr u32 MOVE_TX_PRIORITY = 0;
constexpr kel_nic_txFilter_t MOVE_TX_FILTERS = KEL_NIC_TX_FILTER_STP | KEL_NIC_TX_FILTER_TRUNK | KEL_NIC_TX_FILTER_VLAN;

// ---- The trap wait
//
// It runs without a lock. A start writes the chip and then the flag, an end the flag and then the chip: however they
// meet, the chip is never left dropping with no wait running.

void _psecure_trapWait_start(u32 lport, u32 seconds)
{
    _psecure_exceedAction_set(lport, QON_L2_ACTION_DROP);
    // The seconds are written before the flag is published, so that a timer that sees the wait
    // running does not count down a value left by an earlier one.
    sys_write_once(g_psecurePortInfo[lport].trapLeft, seconds);
    sys_publish(g_psecurePortInfo[lport].trapActive, true);
}

bool _psecure_trapWait_runs(u32 lport)
{
    return sys_read_published(g_psecurePortInfo[lport].trapActive);
}

bool _psecure_action_traps(u32 action)
{
    return g_psecureViolationRules[action].exceed == QON_L2_ACTION_TRAP;
}

// Runs once a tick. A wait of 3 goes 3, 2, 1 and ends on the third tick; as the first tick can
// come at any moment after the start, it lasts between two and three seconds.
void _psecure_violateTrap_chk()
{
    if (!sys_read_once(g_psecureCfg.enable))
        return;

    for (u32 lport : _psecure_ports_ret()) {
        const kel_psecure_portCfg_t cfg = _psecure_portCfg_ret(lport);
        kel_psecure_portInfo_t &info = g_psecurePortInfo[lport];

        // Only an action that traps is given its trap back here: on a port with another action,
        // the end of a wait would open the trap against its settings.
        if (!cfg.enable || !cfg.trapWait || !_psecure_action_traps(cfg.action) || !_psecure_trapWait_runs(lport))
            continue;

        if (const u32 left = sys_read_once(info.trapLeft); left > 1) {
            sys_write_once(info.trapLeft, left - 1);
        } else {
            KEL_PSECURE_DBG(SYS_DBG_DETAIL, "Trap wait time up. Start to trap violation packet\n");
            sys_write_once(info.trapActive, false);
            _psecure_exceedAction_set(lport, QON_L2_ACTION_TRAP);
        }
    }
}

constinit sys_ticker ticker{SYS_COMP_PSEC, TICK_MS};

void _psecure_timer_routine()
{
    while (ticker.wait())
        _psecure_violateTrap_chk();
}

constinit sys_thread thread{SYS_COMP_PSEC, THREAD_NAME, THREAD_PRIORITY, _psecure_timer_routine};

// ---- Trapped frames

bool _psecure_cpuLearns(u32 lport)
{
    // Read without g_psecureSem, so the answer may be out of date by the time the frame is
    // handled; kel_psecure_dynamicMac_learn checks the room again under the lock.
    return _psecure_isClassic(lport) && !kel_psecure_portAddrExceed_ret(lport);
}

// Sorts a frame before _psecure_pkt_rx gets it: taken frames go there, and those that are not port
// security's business pass on.
kel_nic_action_t _psecure_pkt_chk(drv_nic_pkt_t *packet, void *)
{
    if (!packet)
        return KEL_NIC_ACTION_PASS;
    // Tested before the port's activity, so a moved source is taken on an inactive port too.
    if (packet->reason & MOVE_REASONS)
        return KEL_NIC_ACTION_TAKE;

    const u32 lport = packet->rx.port;
    if (!_psecure_isActive(lport) || !(packet->reason & DRV_NIC_REASON_LEARN_LIMIT))
        return KEL_NIC_ACTION_PASS;
    // Catches the frames that the chip had trapped before it was set to drop, so that they are not
    // counted or logged one by one.
    if (_psecure_trapWait_runs(lport))
        return KEL_NIC_ACTION_DROP;

    // A classic port with room needs the trap to learn its hosts, so no wait starts there. With a
    // maximum of 2 and both places taken, the third host's frame starts the wait, yet is itself
    // still taken, so that the violation is recorded.
    if (const u32 seconds = sys_read_once(g_psecureCfg.port[lport].trapWait); seconds && !_psecure_cpuLearns(lport))
        _psecure_trapWait_start(lport, seconds);
    return KEL_NIC_ACTION_TAKE;
}

void _psecure_violate_log(u32 lport, const sys_mac_t &mac)
{
    sys_message_send(TOV_MSG_PSECURE_VIOLATION, kel_psecure_violation_t{.lport = lport, .mac = mac});
    SYS_LOG(SYS_LOG_PSECURE_PSECURE_VIOLATION, SYS_MAC_OCTETS(mac), sys_port_lPortStr_ret(lport));
}

void _psecure_violate(u32 lport, const sys_mac_t &mac)
{
    // The index is in range because kel_psecure_port_set refuses an action from
    // KEL_PSECURE_ACTION_END on.
    const kel_psecure_violationRule_t &rule = g_psecureViolationRules[_psecure_portCfg_ret(lport).action];

    if (rule.logs)
        _psecure_violate_log(lport, mac);
    if (rule.shutsDown)
        SYS_ERR_NORET(kel_port_errDisable_set(lport, KEL_PORT_ERRDISABLE_PSECURE));
    // No lock is held here, and a plain increment could lose a count to another one running at the
    // same time.
    __atomic_fetch_add(&g_psecurePortInfo[lport].violations, 1, __ATOMIC_RELAXED);
}

enum kel_psecure_admission_t { SOURCE_ADMITTED, SOURCE_VIOLATES, SOURCE_DEFERRED };

// What becomes of a source on its port, which is in classic mode. One that the MAC table has no room for now is no
// violation of the port's maximum: its frame is dropped, and its next frame tries again.
kel_psecure_admission_t _psecure_source_admit(kel_l2_macEntry_t source)
{
    const u32 lport = source.lport;
    const kel_psecure_portCfg_t cfg = _psecure_portCfg_ret(lport);

    if (kel_psecure_portAddrExceed_ret(lport)) {
        // While a wait runs for a trapping action the chip is dropping, and writing the action's
        // trap now would end the wait early.
        if (!_psecure_action_traps(cfg.action) || !_psecure_trapWait_runs(lport))
            _psecure_exceedAction_set(lport, g_psecureViolationRules[cfg.action].exceed);

        // The host that took the last place may have had more frames on their way to the CPU.
        const std::optional<kel_l2_macEntry_t> known = _psecure_store_find(source);
        return known && known->type == KEL_L2_TYPE_SECURE_STICKY ? SOURCE_ADMITTED : SOURCE_VIOLATES;
    }

    // The learning sets the type by the port's mode at that time. Should the port have just turned
    // dynamic, a type other than KEL_L2_TYPE_DYNAMIC still makes it write the address to the MAC
    // table, which the chip has not done for a trapped source.
    source.type = KEL_L2_TYPE_SECURE_STICKY;
    // Another source may have taken the last place since the check above; the learning then gives
    // SYS_ERR_PSECURE_FULL, which is a violation like an address that is secure on another port.
    if (const sys_err_t err = kel_psecure_dynamicMac_learn(&source))
        return err == SYS_ERR_L2_FULL ? SOURCE_DEFERRED : SOURCE_VIOLATES;

    KEL_PSECURE_DBG(SYS_DBG_INFO, "Add sticky secure mac %02X:%02X:%02X:%02X:%02X:%02X vid %d port %s (%d/%d)\n",
                    SYS_MAC_OCTETS(source.mac), source.vid, sys_port_lPortStr_ret(lport),
                    _psecure_portAddrNum_get(lport), cfg.max);
    return SOURCE_ADMITTED;
}

// The port that gets the frame of a moved source, which is the one where the source is known.
std::optional<u32> _psecure_movePort_find(const kel_l2_macEntry_t &source)
{
    kel_l2_macEntry_t known{.vid = source.vid, .mac = source.mac};

    KEL_PSECURE_DBG(SYS_DBG_INFO, "Receive port move packet on port %s smac %02x:%02x:%02x:%02x:%02x:%02x vid %d\n",
                    sys_port_lPortStr_ret(source.lport), SYS_MAC_OCTETS(source.mac), source.vid);
    // A classic port on either side gives no port, and the caller then frees the frame instead of
    // forwarding it.
    if (kel_l2_mac_search(&known) != SYS_ERR_OK || !logic_ports().test(known.lport) ||
        !logic_ports().test(source.lport) || _psecure_isClassic(source.lport) || _psecure_isClassic(known.lport))
        return {};
    return known.lport;
}

// The caller returns straight after this and does not free the packet, whatever the result.
sys_err_t _psecure_pkt_forward(drv_nic_pkt_t *packet, u32 lport, u32 vid)
{
    const auto ports = sys_logic_portmask_t::of(lport);

    KEL_PSECURE_DBG(SYS_DBG_DETAIL, "Forward packet to port %s\n", sys_port_lPortStr_ret(lport));
    SYS_ERR_CHK(kel_nic_pkt_tx(packet, &ports, MOVE_TX_PRIORITY, vid, MOVE_TX_FILTERS));
    return SYS_ERR_OK;
}

sys_err_t _psecure_pkt_rx(drv_nic_pkt_t *packet, void *)
{
    kel_l2_macEntry_t source{.mac = kel_nic_pktHeader_ret(packet).smac, .lport = packet->rx.port};

    SYS_ERR_NORET(kel_nic_pktVid_get(packet, &source.vid));
    // A move reason goes first: a frame that also hit the learning limit is not counted as a
    // violation.
    if (packet->reason & MOVE_REASONS) {
        if (const std::optional<u32> lport = _psecure_movePort_find(source))
            return _psecure_pkt_forward(packet, *lport, source.vid);
    } else if (_psecure_isActive(source.lport)) {
        // In dynamic mode the chip learns by itself up to its limit, so a frame trapped for that
        // limit is already a violation; only a classic port has to try to admit the source.
        if (!_psecure_isClassic(source.lport) || _psecure_source_admit(source) == SOURCE_VIOLATES)
            _psecure_violate(source.lport, source.mac);
    }

    // The frame of an admitted source ends here as well: it has served to learn the address and is
    // not sent on.
    if (kel_nic_pkt_free(packet) != SYS_ERR_OK)
        KEL_PSECURE_DBG(SYS_DBG_CRITICAL, "PSECURE pkt free falied!");
    return SYS_ERR_OK;
}

constexpr kel_nic_handler_t g_psecurePktHandler = {
    .priority = 3,
    .matchAny = true,
    .action = KEL_NIC_ACTION_TAKE,
    .receive = _psecure_pkt_rx,
    .classify = _psecure_pkt_chk,
    .name = "PSECURE Handler",
};

} // namespace

sys_err_t kel_psecure_init()
{
    SYS_ERR_CHK(_psecure_store_init());
    SYS_ERR_CHK(g_psecureSem.create());
    // From here on frames can arrive, and learning from them takes g_psecureSem and searches the
    // store, so both are set up before.
    SYS_ERR_CHK(kel_l2_limit_handler_register(KEL_L2_LIMIT_PSECURE, &g_psecurePktHandler));
    // The thread's first act is to wait on the ticker, which therefore has to be started before
    // it.
    SYS_ERR_CHK(ticker.start());

    if (thread.start() != SYS_ERR_OK) {
        os_printk("%s: %s routine create failed. (%d)\n", __func__, THREAD_NAME, __LINE__);
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}
