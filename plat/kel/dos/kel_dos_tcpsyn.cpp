// Counts the TCP SYN segments that reach the IP stack, by port and second. The hooks drop nothing themselves: a port
// is blocked by making it a source port of the reserved rule ACL_RSV_DOS_TCP_SYN.
#include <algorithm>

#include "os/clock.h"
#include "os/netfilter.h"
#include "os/proc.h"
#include "plat/common/sys.h"
#include "plat/common/sys_log.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_thread.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/dos/kel_dos_private.h"
#include "plat/kel/nic/kel_nic_frame.h"
#include "plat/kel/trunk/kel_trunk.h"

#define KEL_DOS_DBG(level, ...) SYS_DBG(SYS_COMP_DOS, level, __VA_ARGS__)

namespace {

// The threshold counts SYNs per window of this length, and the recovery timers count windows.
constexpr u32 WINDOW_MS = 1000;
constexpr u32 REPORT_INTERVAL = 61; // seconds
constexpr u16 DEFAULT_THRESHOLD = 60;
constexpr u16 DEFAULT_RECOVERY_TIME = 60;
constexpr u32 THREAD_PRIORITY = 50;

struct tcp_header_t {
    be16 srcPort;
    be16 dstPort;
    be32 sequence;
    be32 acknowledgement;
    u8 dataOffset;
    u8 flags;
    be16 window;
    be16 checksum;
    be16 urgent;
};
// _tcpSyn_isSyn copies packet bytes straight into this struct, so it must match the 20 fixed bytes
// of a TCP header.
static_assert(sizeof(tcp_header_t) == 20 && offsetof(tcp_header_t, flags) == 13);

void _tcpSyn_chk_thread();

constinit sys_mutex action_lock{SYS_COMP_DOS, "dos action"};
// Keeps an older block mask from overtaking a newer one. Not action_lock, whose holder waits for the thread.
constinit sys_mutex rule_lock{SYS_COMP_DOS, "dos rule"};
// A spinlock, since the hooks take it in soft-interrupt context. Nothing that may sleep, such as
// the write of the rule, belongs under it.
constinit sys_spinlock state_lock{"dos state"};
constinit sys_thread thread{SYS_COMP_DOS, "Tcp Syn Chk Thread", THREAD_PRIORITY, _tcpSyn_chk_thread};

// Under no lock.
u16 g_tcpSynThreshold = DEFAULT_THRESHOLD;
u16 g_tcpSynRecoveryTime = DEFAULT_RECOVERY_TIME;

// Under state_lock. A change of the action holds action_lock as well.
u32 g_tcpSynAction;
kel_dos_tcpSynPortStatus_t g_tcpSynStatus[SYS_MAX_LOGIC_PORTS];
u32 g_tcpSynPktCnt[SYS_MAX_LOGIC_PORTS];
// Windows left until the port is unblocked. At 0 no timer runs, and a blocked port is not freed by
// time.
u16 g_tcpSynRecovTimer[SYS_MAX_LOGIC_PORTS];
u32 g_tcpSynLastLogTime[SYS_MAX_LOGIC_PORTS];
sys_logic_portmask_t g_tcpSynBlockPm;
bool g_tcpSynBlockChanged; // since the rule was last written

kel_acl_entryKey_t g_tcpSynAclKey;

sys_logic_portmask_t _tcpSyn_blockPm_ret()
{
    sys_spin_guard guard(state_lock);
    return g_tcpSynBlockPm;
}

sys_err_t _tcpSyn_rulePorts_write()
{
    SYS_LOCK(rule_lock);

    // Read only once rule_lock is held: a mask read earlier could go stale while another writer
    // stores a newer one, and then replace it.
    const sys_logic_portmask_t blocked = _tcpSyn_blockPm_ret();
    return kel_acl_entrySpm_set(KEL_ACL_PROTO_RSV, &g_tcpSynAclKey, &blocked);
}

// ---- The hooks, in soft-interrupt context

bool _tcpSyn_isSyn(const os_nf_packet *packet)
{
    size_t offset;
    u8 protocol;
    tcp_header_t tcp;

    if (!os_nf_transport(packet, &offset, &protocol) || protocol != KEL_IP_PROTO_TCP ||
        !os_nf_read(packet, offset, &tcp, sizeof(tcp)))
        return false;

    const bool syn = tcp.flags & KEL_TCP_FLAG_SYN;
    KEL_DOS_DBG(SYS_DBG_DETAIL, packet->family == OS_NF_IPV4 ? "v4 sp %u dp %u %x\n" : "v6 sp %u dp %u %x\n",
                u16(tcp.srcPort), u16(tcp.dstPort), syn);
    return syn;
}

// Gives the action to report, or KEL_DOS_TCPSYN_OFF when no report is due.
u32 _tcpSyn_count(u32 lport, u16 recoveryTime)
{
    sys_spin_guard guard(state_lock);

    // With a threshold of 60, the first 59 SYNs of a window end here; the 60th and each later one
    // renew the status and, under BLOCK, the recovery timer.
    if (++g_tcpSynPktCnt[lport] < sys_read_once(g_tcpSynThreshold))
        return KEL_DOS_TCPSYN_OFF;

    const u32 now = os_time_of_day(nullptr);
    g_tcpSynStatus[lport] = {now, KEL_DOS_TCPSYN_ATTACKED, g_tcpSynAction};

    if (g_tcpSynAction == KEL_DOS_TCPSYN_BLOCK) {
        g_tcpSynStatus[lport].status = KEL_DOS_TCPSYN_BLOCKED;
        g_tcpSynBlockPm.set(lport);
        // The rule cannot be written here, as rule_lock is a mutex; the thread finds the flag when
        // the window ends.
        g_tcpSynBlockChanged = true;
        g_tcpSynRecovTimer[lport] = recoveryTime;
    } else if (g_tcpSynAction != KEL_DOS_TCPSYN_LOG) {
        // Reached while the watch starts: the hooks run before _tcpSyn_action_store has set the
        // new action, which then also resets the status marked above.
        return KEL_DOS_TCPSYN_OFF;
    }

    // The clock may have been set back.
    u32 &last = g_tcpSynLastLogTime[lport];
    // The smaller of the two unsigned differences is the distance in time: 1000 after 990 gives 10
    // and 4294967286, so no report; a clock set back from 1000 to 900 gives 100, so one is due. A
    // last time of 0 is far from any real time, so the first report is due at once.
    if (std::min(now - last, last - now) < REPORT_INTERVAL)
        return KEL_DOS_TCPSYN_OFF;
    last = now;
    return g_tcpSynAction;
}

os_nf_verdict _tcpSyn_filter(const os_nf_packet *packet)
{
    KEL_DOS_DBG(SYS_DBG_DETAIL, "RX packet pointer (hidden)\n");
    if (!_tcpSyn_isSyn(packet) || packet->mark.lport < 0 || u32(packet->mark.lport) >= sys_logic_port_num_ret())
        return OS_NF_ACCEPT;

    // SYNs that arrive on different members of a trunk add up in the trunk's one counter, and a
    // block covers the trunk as a whole.
    const u32 lport = sys_trunk_portTrunkInfo_ret(packet->mark.lport, SYS_TRUNK_INFO_LPORT);
    // Read once for both uses, so that the time in the log is the one the timer got, even if the
    // setting changes in between.
    const u16 recoveryTime = sys_read_once(g_tcpSynRecoveryTime);
    const u32 report = _tcpSyn_count(lport, recoveryTime);

    if (report != KEL_DOS_TCPSYN_OFF)
        SYS_LOG(SYS_LOG_DOS_DOS_TCPSYN_REPORT, sys_port_lPortStr_ret(lport));
    if (report == KEL_DOS_TCPSYN_BLOCK)
        SYS_LOG(SYS_LOG_DOS_DOS_TCPSYN_BLOCK, recoveryTime);
    return OS_NF_ACCEPT;
}

constexpr os_nf_hook tcpSyn_v4filter_ops = {OS_NF_IPV4, _tcpSyn_filter};
constexpr os_nf_hook tcpSyn_v6filter_ops = {OS_NF_IPV6, _tcpSyn_filter};

// ---- The thread

// Gives whether the block mask has changed.
bool _tcpSyn_window_end()
{
    sys_spin_guard guard(state_lock);

    for (u32 lport : logic_ports()) {
        u16 &timer = g_tcpSynRecovTimer[lport];

        // Under LOG a port stays attacked until a window ends below the threshold. The test needs
        // the count, so it comes before the count is cleared.
        if (g_tcpSynAction == KEL_DOS_TCPSYN_LOG && g_tcpSynPktCnt[lport] < sys_read_once(g_tcpSynThreshold)) {
            g_tcpSynStatus[lport].status = KEL_DOS_TCPSYN_NORMAL;
        } else if (g_tcpSynAction == KEL_DOS_TCPSYN_BLOCK && timer > 0 && --timer == 0) {
            // A timer set to 60 gets here at the 60th window end. One at 0 is not counted down,
            // which would wrap it to 65535, so its port stays blocked.
            g_tcpSynStatus[lport].status = KEL_DOS_TCPSYN_NORMAL;
            g_tcpSynBlockPm.reset(lport);
            g_tcpSynBlockChanged = true;
        }
        g_tcpSynPktCnt[lport] = 0;
    }
    // Taken and cleared in the same hold of state_lock as the changes, so a block that a hook adds
    // afterwards is reported by the next window.
    return sys_exchange(g_tcpSynBlockChanged, false);
}

// A mask that the chip refused is offered again, or a recovered port would stay blocked.
void _tcpSyn_chk_thread()
{
    // The changed flag is already cleared when a write fails, so the failure is remembered here.
    bool unwritten = false;

    while (sys_sleep_ms(WINDOW_MS))
        if (_tcpSyn_window_end() || unwritten)
            unwritten = _tcpSyn_rulePorts_write() != SYS_ERR_OK;
}

// ---- The action

void _tcpSyn_watch_stop()
{
    // The hooks go before the thread, so that none adds a block when no thread is left to write
    // it.
    os_nf_unregister(&tcpSyn_v4filter_ops);
    os_nf_unregister(&tcpSyn_v6filter_ops);
    thread.stop();
}

sys_err_t _tcpSyn_watch_start()
{
    {
        // Counts left from the window in which an earlier watch stopped must not add to the first
        // new one.
        sys_spin_guard guard(state_lock);
        std::ranges::fill(g_tcpSynPktCnt, 0);
    }
    // The thread starts before the hooks, as counts would otherwise grow with no window end to
    // clear them.
    if (thread.start() != SYS_ERR_OK)
        return SYS_ERR_FAILED;

    sys_at_stop<_tcpSyn_watch_stop>();
    if (os_nf_register(&tcpSyn_v4filter_ops) != 0 || os_nf_register(&tcpSyn_v6filter_ops) != 0) {
        _tcpSyn_watch_stop();
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

// Under a new action every port starts afresh.
void _tcpSyn_action_store(u32 action)
{
    sys_spin_guard guard(state_lock);

    // Changed in one hold of the lock with the rest, so no hook or window end sees the new action
    // with the old one's blocks or timers.
    g_tcpSynAction = action;
    for (kel_dos_tcpSynPortStatus_t &port : g_tcpSynStatus)
        port.status = KEL_DOS_TCPSYN_NORMAL;
    std::ranges::fill(g_tcpSynLastLogTime, 0);
    std::ranges::fill(g_tcpSynRecovTimer, 0);
    g_tcpSynBlockPm = {};
}

// ---- Events

sys_err_t _tcpSyn_linkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);

    const auto [lport, link] = *static_cast<const sys_nt_port_data_t *>(data);
    sys_spin_guard guard(state_lock);

    // Under BLOCK the status is left to the recovery timer, so taking the link down does not lift
    // a block.
    if (g_tcpSynAction == KEL_DOS_TCPSYN_LOG && link == SYS_LINK_DOWN && lport < SYS_MAX_LOGIC_PORTS)
        g_tcpSynStatus[lport].status = KEL_DOS_TCPSYN_NORMAL;
    return SYS_ERR_OK;
}

// The rule holds chip ports, so it does not follow a blocked trunk's members by itself. Nobody hears the result, so
// a mask that the chip refuses is left to the thread, which offers it again in the next window.
sys_err_t _tcpSyn_trunkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);

    const auto *event = static_cast<const kel_trunk_event_t *>(data);
    const sys_logic_portmask_t blocked = _tcpSyn_blockPm_ret();

    // A member may be blocked through its trunk, or under its own number from before it joined.
    // With neither, the rule's chip ports stay right.
    if (!blocked.test(sys_trunk_lport_ret(event->trunkId)) && (blocked & event->portmask).none())
        return SYS_ERR_OK;
    if (sys_err_t err = _tcpSyn_rulePorts_write()) {
        sys_spin_guard guard(state_lock);
        // Makes _tcpSyn_window_end report a change although the mask itself is the same.
        g_tcpSynBlockChanged = true;
        return sys_check_err(err);
    }
    return SYS_ERR_OK;
}

// ---- /proc

struct tcpSyn_portView_t {
    u32 lastLogTime;
    u32 pktCnt;
    u32 recovTimer;
    u32 status;
};

tcpSyn_portView_t _tcpSyn_portView_ret(u32 lport)
{
    sys_spin_guard guard(state_lock);
    return {g_tcpSynLastLogTime[lport], g_tcpSynPktCnt[lport], g_tcpSynRecovTimer[lport], g_tcpSynStatus[lport].status};
}

} // namespace

sys_err_t kel_dos_init()
{
    // The key and the locks must be ready before the observers are registered, as their handlers
    // use them.
    g_tcpSynAclKey = kel_acl_rsv_entryKey_ret(ACL_RSV_DOS_TCP_SYN);
    SYS_ERR_CHK(state_lock.create());
    SYS_ERR_CHK(rule_lock.create());
    SYS_ERR_CHK(action_lock.create());

    SYS_ERR_CHK(sys_notifier_observer_register("dos", SYS_NT_PORT, SYS_NT_PORT_LINK_CHG, _tcpSyn_linkEvent_handler,
                                               SYS_NT_PRI_MID));
    SYS_ERR_CHK(sys_notifier_observer_register("dos", SYS_NT_TRUNK, SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE,
                                               _tcpSyn_trunkEvent_handler, SYS_NT_PRI_MID));
    // Fills the record of port checks before _kel_dos_port_init lets trunk events act on it.
    SYS_ERR_CHK(_kel_dos_chipChecks_reset());
    SYS_ERR_CHK(_kel_dos_port_init());
    return SYS_ERR_OK;
}

sys_err_t kel_dos_tcpSynAction_set(u32 action)
{
    SYS_LOCK(action_lock);

    if (action == g_tcpSynAction)
        return SYS_ERR_OK;
    KEL_DOS_DBG(SYS_DBG_INFO, "TCP Syn Protection action set to %d\n", action);

    // A change between LOG and BLOCK leaves the watch running. A failed start returns before the
    // store, so the action stays OFF.
    if (g_tcpSynAction == KEL_DOS_TCPSYN_OFF)
        SYS_ERR_CHK(_tcpSyn_watch_start());
    else if (action == KEL_DOS_TCPSYN_OFF)
        _tcpSyn_watch_stop();
    _tcpSyn_action_store(action);

    const bool blocks = action == KEL_DOS_TCPSYN_BLOCK;
    // On leaving BLOCK the rule may still hold blocked ports, so it gets the emptied mask. On
    // entering it nothing is blocked yet, and the thread writes the ports to come.
    if (!blocks)
        SYS_ERR_CHK(_tcpSyn_rulePorts_write());
    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(ACL_RSV_DOS_TCP_SYN, blocks));
    return SYS_ERR_OK;
}

sys_err_t kel_dos_tcpSynThreshold_set(u32 threshold)
{
    sys_write_once(g_tcpSynThreshold, u16(threshold));
    KEL_DOS_DBG(SYS_DBG_INFO, "TCP Syn Protection threshold set to %u\n", u16(threshold));
    return SYS_ERR_OK;
}

sys_err_t kel_dos_tcpSynRecoveryTime_set(u32 seconds)
{
    // Timers already running keep their value until a SYN at the threshold sets them anew.
    sys_write_once(g_tcpSynRecoveryTime, u16(seconds));
    KEL_DOS_DBG(SYS_DBG_INFO, "TCP Syn Protection recovery set to %u\n", u16(seconds));
    return SYS_ERR_OK;
}

sys_err_t kel_dos_tcpSynPortStatus_get(kel_dos_tcpSynPortStatus_t *status)
{
    SYS_NULL_CHK(status);

    sys_spin_guard guard(state_lock);
    std::ranges::copy(g_tcpSynStatus, status);
    return SYS_ERR_OK;
}

void _tcpSyn_dump(seq_file *file)
{
    static constexpr const char *status_lines[KEL_DOS_TCPSYN_STATUS_END] = {
        "  SynPortStatus   : Normal\n",
        "  SynPortStatus   : Attacked\n",
        "  SynPortStatus   : Blocked\n",
    };
    // Taken apart from the ports' values below, so a block that starts or ends during the dump may
    // show in only one of them.
    const sys_logic_portmask_t blocked = _tcpSyn_blockPm_ret();

    os_seq_printf(file, "\n");
    os_seq_printf(file, "------------------   TCP SYN   -------------------\n");
    os_seq_printf(file, "BlockPM %x %x\n", blocked.words[0], blocked.words[1]);
    for (u32 lport : logic_ports()) {
        const tcpSyn_portView_t port = _tcpSyn_portView_ret(lport);

        os_seq_printf(file, "Interface       : %s\n", sys_port_lPortStr_ret(lport));
        os_seq_printf(file, "  lastLogTime     : %u\n", port.lastLogTime);
        os_seq_printf(file, "  PktCnt          : %u\n", port.pktCnt);
        os_seq_printf(file, "  RecovTimer      : %u\n", port.recovTimer);
        os_seq_printf(file, "%s\n", status_lines[port.status]);
    }
}
