// Shares the chip's learning controls, and the frames that they trap, between authentication and port security.
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_proc.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/auth/kel_auth.h"
#include "plat/kel/l2/kel_l2_private.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"

namespace {

constexpr u32 NO_OWNER = KEL_L2_LIMIT_MODULES;

struct kel_l2_limit_portCfg_t {
    u32 enable;
    u32 limitNum;
    u32 exceedAction;
    u32 moveAction;
    u32 staticMoveAction;
};

u32 g_portCtrl[KEL_L2_LIMIT_MODULES][SYS_MAX_LOGIC_PORTS];
kel_l2_limit_portCfg_t g_portCfg[KEL_L2_LIMIT_MODULES][SYS_MAX_LOGIC_PORTS];
const kel_nic_handler_t *g_pktHandler[KEL_L2_LIMIT_MODULES];

bool _kel_l2_limit_controls(u32 module, u32 lport)
{
    return sys_read_once(g_portCtrl[module][lport]) == SYS_ENABLED;
}

u32 _kel_l2_limit_owner_ret(u32 lport)
{
    u32 module = 0;

    while (module != NO_OWNER && !_kel_l2_limit_controls(module, lport))
        module++;
    return module;
}

// ---- Settings

// The learning controls that the chip holds for each of its ports.
enum kel_l2_limit_control_t : u32 { CONTROL_LIMIT, CONTROL_EXCEED, CONTROL_MOVE, CONTROL_STATIC_MOVE, CONTROLS };

using kel_l2_limit_chipWrite_t = qon_err_t (*)(u32 port, u32 value);

template <auto Set, u32 Kind> qon_err_t _kel_l2_limit_value_write(u32 port, u32 value)
{
    const qon_l2_value_t record{.ofPort = {port, value}};

    return Set(SYS_UNIT, Kind, &record);
}

// Jut chips have a single static move action, for every port.
qon_err_t _kel_l2_limit_staticMove_write(u32 port, u32 value)
{
    return kel_chip_is_hov() ? qon_l2_staticPortMoveAction_set(SYS_UNIT, port, value) : QON_ERR_OK;
}

constexpr kel_l2_limit_chipWrite_t chipWrites[CONTROLS] = {
    _kel_l2_limit_value_write<qon_l2_limitLearningNum_set, QON_L2_SCOPE_PORT>,
    _kel_l2_limit_value_write<qon_l2_limitLearningAction_set, QON_L2_SCOPE_PORT>,
    _kel_l2_limit_value_write<qon_l2_portMoveAction_set, QON_L2_MOVE_DYNAMIC>,
    _kel_l2_limit_staticMove_write,
};

// A setter's chip write: the control and its value from the owner's wish.
struct kel_l2_limit_write_t {
    kel_l2_limit_control_t control;
    u32 (*value)(const kel_l2_limit_portCfg_t &cfg);
};

constexpr kel_l2_limit_write_t ENABLE_WRITE{CONTROL_LIMIT, [](const kel_l2_limit_portCfg_t &cfg) {
                                                return cfg.enable == SYS_ENABLED ? cfg.limitNum : QON_L2_NO_LIMIT;
                                            }};
constexpr kel_l2_limit_write_t NUMBER_WRITE{CONTROL_LIMIT,
                                            [](const kel_l2_limit_portCfg_t &cfg) { return cfg.limitNum; }};
constexpr kel_l2_limit_write_t EXCEED_WRITE{CONTROL_EXCEED,
                                            [](const kel_l2_limit_portCfg_t &cfg) { return cfg.exceedAction; }};
constexpr kel_l2_limit_write_t MOVE_WRITE{CONTROL_MOVE,
                                          [](const kel_l2_limit_portCfg_t &cfg) { return cfg.moveAction; }};
constexpr kel_l2_limit_write_t STATIC_MOVE_WRITE{
    CONTROL_STATIC_MOVE, [](const kel_l2_limit_portCfg_t &cfg) { return cfg.staticMoveAction; }};

// The controls each logical port has in the chip, as last written through it; they change under g_l2_limitSem. A
// trunk's members are written through the trunk, so a port that joins takes the trunk's controls and one that leaves
// gets its own back. A trunk has what the chip starts its ports with until something is written through it.
constinit sys_mutex g_l2_limitSem{SYS_COMP_L2, "g_l2_limitSem"};
u32 g_chipValue[SYS_MAX_LOGIC_PORTS][CONTROLS];
sys_logic_portmask_t g_chipHeld[CONTROLS];

void _kel_l2_limit_chipValue_store(u32 lport, u32 control, u32 value)
{
    g_chipValue[lport][control] = value;
    g_chipHeld[control].set(lport);
}

// Called under g_l2_limitSem.
sys_err_t _kel_l2_limit_control_write(u32 lport, u32 control, u32 value)
{
    if (sys_err_t err =
            sys_trunk_skip_ok(sys_port_chip_apply(lport, [&](u32 port) { return chipWrites[control](port, value); })))
        return err;
    _kel_l2_limit_chipValue_store(lport, control, value);
    return SYS_ERR_OK;
}

sys_err_t _kel_l2_limit_port_write(u32 module, u32 lport, kel_l2_limit_write_t write)
{
    kel_l2_limit_portCfg_t cfg;

    sys_copy_once(cfg, g_portCfg[module][lport]);
    return _kel_l2_limit_control_write(lport, write.control, write.value(cfg));
}

sys_err_t _kel_l2_limit_port_refresh(u32 module, u32 lport)
{
    SYS_LOCK(g_l2_limitSem);

    for (kel_l2_limit_write_t write : {ENABLE_WRITE, EXCEED_WRITE, MOVE_WRITE})
        SYS_ERR_CHK(_kel_l2_limit_port_write(module, lport, write));
    return SYS_ERR_OK;
}

sys_err_t _kel_l2_limit_args_check(u32 module, u32 lport)
{
    SYS_PARAM_CHK(module >= KEL_L2_LIMIT_MODULES, SYS_ERR_INPUT);
    SYS_PARAM_CHK(lport >= SYS_MAX_LOGIC_PORTS, SYS_ERR_PORT_ID);
    return SYS_ERR_OK;
}

sys_err_t _kel_l2_limit_wish_set(u32 module, u32 lport, u32 value, u32 kel_l2_limit_portCfg_t::*field,
                                 kel_l2_limit_write_t write)
{
    if (sys_err_t err = _kel_l2_limit_args_check(module, lport))
        return err;

    sys_write_once(g_portCfg[module][lport].*field, value);

    SYS_LOCK(g_l2_limitSem);
    const u32 owner = _kel_l2_limit_owner_ret(lport);
    if (module > owner)
        return SYS_ERR_OK;
    return _kel_l2_limit_port_write(owner == NO_OWNER ? module : owner, lport, write);
}

// Called under g_vlan_lock. The notifier does not act on the result, so a failure stops no other write: the result is
// the first.
sys_err_t _kel_l2_limit_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    const u32 trunk = sys_trunk_lport_ret(change.trunkId);
    sys_err_t first = SYS_ERR_OK;
    const auto keep = [&first](sys_err_t err) {
        if (first == SYS_ERR_OK)
            first = err;
        return err;
    };
    SYS_LOCK(g_l2_limitSem);

    for (u32 lport : front_ports(change.portmask)) {
        const u32 source = event == SYS_NT_TRK_MBR_JOIN ? trunk : lport;
        sys_physic_port_t phys;

        if (keep(sys_check_err(sys_logic_to_physic_port(lport, &phys))) != SYS_ERR_OK)
            continue;
        for (u32 control = 0; control < CONTROLS; control++)
            if (g_chipHeld[control].test(source))
                keep(sys_check_xlate(chipWrites[control](phys.port, g_chipValue[source][control])));
    }
    return first;
}

sys_err_t _kel_l2_limit_staticMove_init()
{
    if (kel_chip_is_hov()) {
        for (u32 lport : front_ports())
            SYS_ERR_CHK(sys_trunk_skip_ok(sys_port_chip_apply(
                lport, [](u32 port) { return qon_l2_staticPortMoveAction_set(SYS_UNIT, port, QON_L2_ACTION_TRAP); })));
    } else if (kel_chip_is_jut()) {
        qon_l2_value_t action{};

        action.ofSystem = QON_L2_ACTION_TRAP;
        SYS_ERR_XLATE_CHK(qon_l2_portMoveAction_set(SYS_UNIT, QON_L2_MOVE_JUT_STATIC, &action));
    }
    return SYS_ERR_OK;
}

sys_err_t _l2_limit_staticMove_get(u32 port, u32 *action)
{
    if (kel_chip_is_hov()) {
        SYS_ERR_XLATE_CHK(qon_l2_staticPortMoveAction_get(SYS_UNIT, port, action));
    } else if (kel_chip_is_jut()) {
        qon_l2_value_t record{};

        SYS_ERR_XLATE_CHK(qon_l2_portMoveAction_get(SYS_UNIT, QON_L2_MOVE_JUT_STATIC, &record));
        *action = record.ofSystem;
    }
    return SYS_ERR_OK;
}

// What the chip port of a front port holds; the static move action of jut chips is the one of every port.
sys_err_t _kel_l2_limit_chipControls_get(u32 lport, u32 (&controls)[CONTROLS])
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    qon_l2_value_t limit{.ofPort = {phys.port}}, exceed = limit, move = limit;

    SYS_ERR_XLATE_CHK(qon_l2_limitLearningNum_get(phys.unit, QON_L2_SCOPE_PORT, &limit));
    SYS_ERR_XLATE_CHK(qon_l2_limitLearningAction_get(phys.unit, QON_L2_SCOPE_PORT, &exceed));
    SYS_ERR_XLATE_CHK(qon_l2_portMoveAction_get(phys.unit, QON_L2_MOVE_DYNAMIC, &move));
    controls[CONTROL_LIMIT] = limit.ofPort.value;
    controls[CONTROL_EXCEED] = exceed.ofPort.value;
    controls[CONTROL_MOVE] = move.ofPort.value;
    controls[CONTROL_STATIC_MOVE] = QON_L2_ACTION_FORWARD;
    return _l2_limit_staticMove_get(phys.port, &controls[CONTROL_STATIC_MOVE]);
}

// No module controls a port at start, and the wishes of load limit nothing and forward every frame, which is what the
// chip has from its reset. An earlier load of the driver may have left a secure port's controls. A refusal is logged,
// and the start goes on.
void _kel_l2_limit_chipControls_reset()
{
    const kel_l2_limit_portCfg_t none{};

    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;

        if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)) != SYS_ERR_OK)
            continue;
        for (kel_l2_limit_write_t write : {ENABLE_WRITE, EXCEED_WRITE, MOVE_WRITE})
            SYS_ERR_XLATE(chipWrites[write.control](phys.port, write.value(none)));
    }
}

// A front port that leaves a trunk before anything was set for it goes back to what its chip port had at start. The
// chip starts its ports alike, and a trunk, which has no chip port, as its first port: a port that joins a trunk whose
// controls no one has set, with a learning limit of its own, learns as the others do.
sys_err_t _kel_l2_limit_startControls_store()
{
    for (u32 lport : front_ports()) {
        u32 controls[CONTROLS];

        SYS_ERR_CHK(_kel_l2_limit_chipControls_get(lport, controls));
        for (u32 control = 0; control < CONTROLS; control++)
            _kel_l2_limit_chipValue_store(lport, control, controls[control]);
    }
    for (u32 trunk : logic_ports() - front_ports())
        for (u32 control = 0; control < CONTROLS; control++)
            _kel_l2_limit_chipValue_store(trunk, control, g_chipValue[front_ports().lowest()][control]);
    return SYS_ERR_OK;
}

// ---- Trapped frames

bool _limit_pkt_isMove(const drv_nic_pkt_t *packet)
{
    return packet->reason & DRV_NIC_REASON_PORT_MOVE;
}

bool _limit_port_isAuthenticating(u32 lport)
{
    u32 status = 0, macBased = SYS_DISABLED;

    kel_auth_portBasedAuthStatus_get(lport, &status);
    kel_auth_macBasedState_get(lport, &macBased);
    return status != 0 || macBased == SYS_ENABLED;
}

// A frame goes to the module of the port where its source is known. Authentication also wants to hear of every move
// from or to a port on which it is at work.
const kel_nic_handler_t *_limit_pkt_handler_ret(const drv_nic_pkt_t *packet, bool trace)
{
    const u32 rx = packet->rx.port;
    const u32 old = _limit_pkt_isMove(packet) ? packet->rx.movePort : rx;

    if (rx >= sys_logic_port_num_ret() || old >= sys_logic_port_num_ret())
        return nullptr;

    for (u32 module = 0; module < KEL_L2_LIMIT_MODULES; module++) {
        bool takes = _kel_l2_limit_controls(module, old);

        if (module == KEL_L2_LIMIT_AUTH && !takes && old != rx) {
            takes = _limit_port_isAuthenticating(old) || _limit_port_isAuthenticating(rx);
            if (trace)
                KEL_L2_DBG(SYS_DBG_DETAIL, "Port move from %s to %s portCtrl %d\n", sys_port_lPortStr_ret(old),
                           sys_port_lPortStr_ret(rx), takes);
        }
        if (const kel_nic_handler_t *handler = sys_read_published(g_pktHandler[module]); takes && handler)
            return handler;
    }
    return nullptr;
}

// Hov chips do not tell where a moved address is known.
bool _limit_pkt_movePort_find(drv_nic_pkt_t *packet)
{
    kel_l2_macEntry_t entry{.mac = kel_nic_pktHeader_ret(packet).smac};

    if (kel_nic_pktVid_get(packet, &entry.vid) != SYS_ERR_OK || kel_l2_mac_search(&entry) != SYS_ERR_OK ||
        entry.lport >= sys_logic_port_num_ret())
        return false;

    packet->rx.movePort = u8(entry.lport);
    return true;
}

kel_nic_action_t _limit_pkt_chk(drv_nic_pkt_t *packet, void *cookie)
{
    if (!packet || (_limit_pkt_isMove(packet) && kel_chip_is_hov() && !_limit_pkt_movePort_find(packet)))
        return KEL_NIC_ACTION_PASS;

    const kel_nic_handler_t *handler = _limit_pkt_handler_ret(packet, false);
    if (!handler)
        return KEL_NIC_ACTION_PASS;
    return handler->classify ? handler->classify(packet, cookie) : handler->action;
}

sys_err_t _limit_pkt_rx(drv_nic_pkt_t *packet, void *cookie)
{
    if (!packet)
        return SYS_ERR_OK;

    if (const kel_nic_handler_t *handler = _limit_pkt_handler_ret(packet, true); handler && handler->receive)
        return handler->receive(packet, cookie);

    if (kel_nic_pkt_free(packet) != SYS_ERR_OK)
        KEL_L2_DBG(SYS_DBG_CRITICAL, "LIMIT LEARN pkt free falied!\n");
    return SYS_ERR_OK;
}

constexpr kel_nic_handler_t g_limitLearnPktHandler = {
    .priority = 4,
    .matchAny = true,
    .action = KEL_NIC_ACTION_TAKE,
    .receive = _limit_pkt_rx,
    .classify = _limit_pkt_chk,
    .name = "Limit Learn Handler",
};

// ---- /proc

sys_err_t _l2_limit_port_dump(seq_file *file, u32 lport)
{
    constexpr const char *owners[] = {"authmgr", "psecure", "N/A"};
    u32 controls[CONTROLS];

    SYS_ERR_CHK(_kel_l2_limit_chipControls_get(lport, controls));

    os_seq_printf(file, "%-3u %-7s ", lport, owners[_kel_l2_limit_owner_ret(lport)]);
    if (controls[CONTROL_LIMIT] == QON_L2_NO_LIMIT)
        os_seq_printf(file, "%-6s ", "-");
    else
        os_seq_printf(file, "%-6u ", controls[CONTROL_LIMIT]);
    for (u32 action : {controls[CONTROL_EXCEED], controls[CONTROL_MOVE], controls[CONTROL_STATIC_MOVE]})
        os_seq_printf(file, "%-8s ", _l2_actStr_get(action).text);
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}

int _l2_limit_dump(seq_file *file)
{
    os_seq_printf(file, "LP  Module  LimNum Exceed   Move     StaMove\n");
    os_seq_printf(file, "--- ------- ------ -------- -------- --------\n");
    for (u32 lport : front_ports())
        if (sys_err_t err = _l2_limit_port_dump(file, lport))
            return err;
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}

constexpr os_proc_entry proc_entries[] = {sys_proc_file("l2/limit", _l2_limit_dump)};

} // namespace

sys_err_t kel_l2_limit_init()
{
    SYS_ERR_CHK(g_l2_limitSem.create());
    SYS_ERR_CHK(kel_nic_handler_register(&g_limitLearnPktHandler));
    SYS_ERR_CHK(_kel_l2_limit_staticMove_init());
    _kel_l2_limit_chipControls_reset();
    SYS_ERR_CHK(_kel_l2_limit_startControls_store());
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_l2_limit_trunkEvent_handler>(
        "L2", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    sys_proc_create(proc_entries);
    return SYS_ERR_OK;
}

sys_err_t kel_l2_limit_handler_register(u32 module, const kel_nic_handler_t *handler)
{
    SYS_PARAM_CHK(module >= KEL_L2_LIMIT_MODULES, SYS_ERR_INPUT);

    sys_publish(g_pktHandler[module], handler);
    return SYS_ERR_OK;
}

sys_err_t kel_l2_limit_portCtrl_set(u32 module, u32 lport, u32 ctrl)
{
    if (sys_err_t err = _kel_l2_limit_args_check(module, lport))
        return err;

    const bool handsOver = _kel_l2_limit_owner_ret(lport) == module && ctrl == SYS_DISABLED;

    sys_write_once(g_portCtrl[module][lport], ctrl);
    if (u32 heir = _kel_l2_limit_owner_ret(lport); handsOver && heir != NO_OWNER)
        _kel_l2_limit_port_refresh(heir, lport);
    return SYS_ERR_OK;
}

sys_err_t kel_l2_limit_portEnable_set(u32 module, u32 lport, u32 enable)
{
    return _kel_l2_limit_wish_set(module, lport, enable, &kel_l2_limit_portCfg_t::enable, ENABLE_WRITE);
}

sys_err_t kel_l2_limit_portLimitNum_set(u32 module, u32 lport, u32 number)
{
    return _kel_l2_limit_wish_set(module, lport, number, &kel_l2_limit_portCfg_t::limitNum, NUMBER_WRITE);
}

sys_err_t kel_l2_limit_portExceedAction_set(u32 module, u32 lport, u32 action)
{
    return _kel_l2_limit_wish_set(module, lport, action, &kel_l2_limit_portCfg_t::exceedAction, EXCEED_WRITE);
}

sys_err_t kel_l2_limit_portMoveAction_set(u32 module, u32 lport, u32 action)
{
    return _kel_l2_limit_wish_set(module, lport, action, &kel_l2_limit_portCfg_t::moveAction, MOVE_WRITE);
}

sys_err_t kel_l2_limit_staticPortMoveAction_set(u32 module, u32 lport, u32 action)
{
    return _kel_l2_limit_wish_set(module, lport, action, &kel_l2_limit_portCfg_t::staticMoveAction, STATIC_MOVE_WRITE);
}
