// Shares the chip's learning controls, and the frames that they trap, between authentication and port security.
#include "plat/common/sys_proc.h"
#include "plat/kel/auth/kel_auth.h"
#include "plat/kel/l2/kel_l2_private.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/sys/kel_chip.h"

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

using kel_l2_limit_write_t = qon_err_t (*)(u32 port, const kel_l2_limit_portCfg_t &cfg);

template <auto Set, u32 Kind> qon_err_t _kel_l2_limit_value_write(u32 port, u32 value)
{
    const qon_l2_value_t record{.ofPort = {port, value}};

    return Set(SYS_UNIT, Kind, &record);
}

constexpr auto _kel_l2_limit_chipLimit_write =
    _kel_l2_limit_value_write<qon_l2_limitLearningNum_set, QON_L2_SCOPE_PORT>;

qon_err_t _kel_l2_limit_enable_write(u32 port, const kel_l2_limit_portCfg_t &cfg)
{
    return _kel_l2_limit_chipLimit_write(port, cfg.enable == SYS_ENABLED ? cfg.limitNum : QON_L2_NO_LIMIT);
}

qon_err_t _kel_l2_limit_number_write(u32 port, const kel_l2_limit_portCfg_t &cfg)
{
    return _kel_l2_limit_chipLimit_write(port, cfg.limitNum);
}

qon_err_t _kel_l2_limit_exceed_write(u32 port, const kel_l2_limit_portCfg_t &cfg)
{
    return _kel_l2_limit_value_write<qon_l2_limitLearningAction_set, QON_L2_SCOPE_PORT>(port, cfg.exceedAction);
}

qon_err_t _kel_l2_limit_move_write(u32 port, const kel_l2_limit_portCfg_t &cfg)
{
    return _kel_l2_limit_value_write<qon_l2_portMoveAction_set, QON_L2_MOVE_DYNAMIC>(port, cfg.moveAction);
}

qon_err_t _kel_l2_limit_staticMove_write(u32 port, const kel_l2_limit_portCfg_t &cfg)
{
    return kel_chip_is_hov() ? qon_l2_staticPortMoveAction_set(SYS_UNIT, port, cfg.staticMoveAction) : QON_ERR_OK;
}

sys_err_t _kel_l2_limit_port_write(u32 module, u32 lport, kel_l2_limit_write_t write)
{
    kel_l2_limit_portCfg_t cfg;

    sys_copy_once(cfg, g_portCfg[module][lport]);
    return sys_trunk_skip_ok(sys_port_chip_apply(lport, [&](u32 port) { return write(port, cfg); }));
}

sys_err_t _kel_l2_limit_port_refresh(u32 module, u32 lport)
{
    for (auto write : {_kel_l2_limit_enable_write, _kel_l2_limit_exceed_write, _kel_l2_limit_move_write})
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

    const u32 owner = _kel_l2_limit_owner_ret(lport);
    if (module > owner)
        return SYS_ERR_OK;
    return _kel_l2_limit_port_write(owner == NO_OWNER ? module : owner, lport, write);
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

sys_err_t _l2_limit_port_dump(seq_file *file, u32 lport)
{
    constexpr const char *owners[] = {"authmgr", "psecure", "N/A"};
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    qon_l2_value_t limit{.ofPort = {phys.port}}, exceed = limit, move = limit;
    u32 staticMove = QON_L2_ACTION_FORWARD;

    SYS_ERR_XLATE_CHK(qon_l2_limitLearningNum_get(phys.unit, QON_L2_SCOPE_PORT, &limit));
    SYS_ERR_XLATE_CHK(qon_l2_limitLearningAction_get(phys.unit, QON_L2_SCOPE_PORT, &exceed));
    SYS_ERR_XLATE_CHK(qon_l2_portMoveAction_get(phys.unit, QON_L2_MOVE_DYNAMIC, &move));
    SYS_ERR_CHK(_l2_limit_staticMove_get(phys.port, &staticMove));

    os_seq_printf(file, "%-3u %-7s ", lport, owners[_kel_l2_limit_owner_ret(lport)]);
    if (limit.ofPort.value == QON_L2_NO_LIMIT)
        os_seq_printf(file, "%-6s ", "-");
    else
        os_seq_printf(file, "%-6u ", limit.ofPort.value);
    for (u32 action : {exceed.ofPort.value, move.ofPort.value, staticMove})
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
    SYS_ERR_CHK(kel_nic_handler_register(&g_limitLearnPktHandler));
    SYS_ERR_CHK(_kel_l2_limit_staticMove_init());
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
    return _kel_l2_limit_wish_set(module, lport, enable, &kel_l2_limit_portCfg_t::enable, _kel_l2_limit_enable_write);
}

sys_err_t kel_l2_limit_portLimitNum_set(u32 module, u32 lport, u32 number)
{
    return _kel_l2_limit_wish_set(module, lport, number, &kel_l2_limit_portCfg_t::limitNum, _kel_l2_limit_number_write);
}

sys_err_t kel_l2_limit_portExceedAction_set(u32 module, u32 lport, u32 action)
{
    return _kel_l2_limit_wish_set(module, lport, action, &kel_l2_limit_portCfg_t::exceedAction,
                                  _kel_l2_limit_exceed_write);
}

sys_err_t kel_l2_limit_portMoveAction_set(u32 module, u32 lport, u32 action)
{
    return _kel_l2_limit_wish_set(module, lport, action, &kel_l2_limit_portCfg_t::moveAction, _kel_l2_limit_move_write);
}

sys_err_t kel_l2_limit_staticPortMoveAction_set(u32 module, u32 lport, u32 action)
{
    return _kel_l2_limit_wish_set(module, lport, action, &kel_l2_limit_portCfg_t::staticMoveAction,
                                  _kel_l2_limit_staticMove_write);
}
