// The setters hold g_vlan_lock rather than a lock of their own: they change a VLAN profile, and the sibling module
// calls them from events that are raised under it. All state is read without the lock.
#include "plat/kel/auth/kel_auth.h"

#include <algorithm>
#include <span>
#include <utility>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_l2.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_proc.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/l2/kel_l2.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/mcast_fwd.h"
#include "siblings/qon/trap.h"

namespace {

constexpr u32 MODULE = KEL_L2_LIMIT_AUTH;

u32 portAuthEbl[SYS_MAX_LOGIC_PORTS]; // a kel_auth_status_t
u32 macAuthEbl[SYS_MAX_LOGIC_PORTS];
u32 macAuthedCnt[SYS_MAX_LOGIC_PORTS];

sys_logic_portmask_t g_unauthPm;
sys_logic_portmask_t g_unauthOpenPm;
sys_logic_portmask_t g_guestVlanPm;

sys_logic_portmask_t g_eapolPm;
u32 g_eapolEnable;
u32 g_eapolDisableAct;

// The unknown-unicast action that each port in directionKnown has of its own, under g_vlan_lock: the one it was given,
// else what its chip port had before a trunk's first reached it. A port never given one and never a member of a trunk
// given one keeps what its chip port has.
u32 directionAction[SYS_MAX_LOGIC_PORTS];
sys_logic_portmask_t directionKnown;

// ---- Trunks. A member goes by its trunk's settings while it is one, and by its own once it has left.

u32 _kel_auth_ruling_ret(u32 lport)
{
    return sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT);
}

// The front ports whose own chip ports a mask of logical ports stands for: its ports that are in no trunk, and the
// members of its trunks. Called under g_vlan_lock, under which members change.
sys_logic_portmask_t _kel_auth_chipLports_ret(const sys_logic_portmask_t &lports)
{
    sys_logic_portmask_t ports{};

    for (u32 lport : front_ports())
        ports.set(lport, lports.test(_kel_auth_ruling_ret(lport)));
    return ports;
}

// ---- Flooding

sys_err_t _kel_auth_jutFlood_set(const sys_physic_portmask_t &chipPorts)
{
    qon_vlan_profile_t profile{};

    SYS_ERR_CHK(kel_vlan_profile_get(KEL_VLAN_PROFILE_NORMAL, &profile));
    profile.l2mc_unknFloodPm = profile.ipmc_unknFloodPm = profile.ip6mc_unknFloodPm = chipPorts;
    SYS_ERR_CHK(kel_vlan_profile_set(KEL_VLAN_PROFILE_NORMAL, &profile));

    for (u32 type : {QON_L2_MISS_BCAST, QON_L2_MISS_UCAST})
        SYS_ERR_XLATE(qon_l2_lookupMissFloodPortMask_set(SYS_UNIT, type, &chipPorts));
    return SYS_ERR_OK;
}

// Writes the whole mask each time, so the next update makes good a failure. The callers go on after one.
sys_err_t _kel_auth_portLookupMiss_update()
{
    sys_logic_portmask_t unauthorized = g_unauthPm;
    const sys_logic_portmask_t flooded =
        _kel_auth_chipLports_ret((logic_ports() - unauthorized) | g_unauthOpenPm | g_guestVlanPm);
    sys_physic_portmask_t chipPorts{};

    SYS_ERR_NORET(kel_acl_floodPortMask_set(flooded));
    SYS_ERR_NORET(sys_logic_to_physic_portmask(&flooded, &chipPorts));
    SYS_ERR_XLATE(qon_l2_mcastFwdPortmaskEntry_set(SYS_UNIT, QON_MCAST_FWD_LOOKUP_MISS, &chipPorts));
    if (kel_chip_is_jut())
        SYS_ERR_CHK(_kel_auth_jutFlood_set(chipPorts));

    sys_notifier_event_dispatcher(SYS_NT_AUTH, SYS_NT_AUTH_UNAUTHLPM_CHG, &unauthorized);
    return SYS_ERR_OK;
}

// For the three masks that decide where frames are flooded.
sys_err_t _kel_auth_floodClass_set(sys_logic_portmask_t &ports, u32 lport, bool member)
{
    SYS_LPORT_CHK(lport);
    SYS_LOCK(g_vlan_lock);

    sys_mask_set_once(ports, lport, member);
    _kel_auth_portLookupMiss_update();
    return SYS_ERR_OK;
}

// ---- The learning limit

// While a port authenticates, the sibling module hears of every address that moves away from it.
sys_err_t _kel_auth_moveActions_set(u32 lport, bool authenticating)
{
    SYS_ERR_CHK(
        kel_l2_limit_portMoveAction_set(MODULE, lport, authenticating ? QON_L2_ACTION_TRAP : QON_L2_ACTION_COPY));
    SYS_ERR_CHK(
        kel_l2_limit_staticPortMoveAction_set(MODULE, lport, authenticating ? QON_L2_ACTION_TRAP : QON_L2_ACTION_DROP));
    return SYS_ERR_OK;
}

u32 _kel_auth_limitAction_ret(u32 action)
{
    return action <= QON_L2_ACTION_COPY ? action : QON_L2_ACTION_FORWARD;
}

// ---- Which method holds a port closed: it learns nothing and is not flooded to while either does

// Port-based authentication, while the port is unauthorized or authorizing.
bool _kel_auth_portBasedHolds_ret(u32 status)
{
    return status != KEL_AUTH_STATUS_OFF && status != KEL_AUTH_STATUS_AUTHORIZED;
}

// MAC-based authentication, until the port has admitted an address.
bool _kel_auth_macBasedHolds_ret(u32 lport)
{
    return macAuthEbl[lport] == SYS_ENABLED && macAuthedCnt[lport] == 0;
}

bool _kel_auth_isClosed_ret(u32 lport)
{
    return _kel_auth_portBasedHolds_ret(portAuthEbl[lport]) || _kel_auth_macBasedHolds_ret(lport);
}

// Authentication starts on no trunk member: its trunk's settings hold its chip port. Its own, which it had before it
// joined, are back when it leaves. Called under g_vlan_lock, under which members change.
sys_err_t _kel_auth_member_chk(u32 lport)
{
    SYS_PARAM_CHK(sys_port_isTrunkMember_ret(lport), SYS_ERR_AUTH_TRUNK_MEMBER);
    return SYS_ERR_OK;
}

// ---- Admitted addresses

sys_err_t _kel_auth_macArgs_check(u32 vid, u32 lport, const sys_mac_t *mac)
{
    SYS_PARAM_CHK(!sys_vlan_is_valid(vid), SYS_ERR_VLAN_VID);
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(mac);
    return SYS_ERR_OK;
}

// Which port admitted each address. The MAC table cannot tell: a user's entry may have taken an admitted one's place
// there, or a user may have deleted it, and the port has admitted the address until it is withdrawn. The table holds
// an address once, on one port, so room for the table's capacity is room for what all ports can admit. The records in
// use are the first admittedNum, under g_vlan_lock; they are made when the first address is admitted, and live as long
// as the module.
struct kel_auth_admitted_t {
    u32 vid;
    sys_mac_t mac;
    u16 lport;
};

kel_auth_admitted_t *admitted;
u32 admittedNum;
u32 admittedRoom;

void _kel_auth_admitted_release()
{
    sys_free(SYS_COMP_AUTHM, admitted);
    admitted = nullptr;
    admittedNum = admittedRoom = 0;
}

kel_auth_admitted_t *_kel_auth_admitted_find(u32 vid, const sys_mac_t &mac)
{
    for (kel_auth_admitted_t &record : std::span(admitted, admittedNum))
        if (record.vid == vid && record.mac == mac)
            return &record;
    return nullptr;
}

// Whether there is room for one more.
sys_err_t _kel_auth_admitted_room_chk()
{
    if (!admitted) {
        admittedRoom = sys_l2_maxEntryNum_ret();
        admitted = sys_alloc<kel_auth_admitted_t>(SYS_COMP_AUTHM, admittedRoom);
        if (!admitted) {
            admittedRoom = 0;
            return sys_check_err(SYS_ERR_NO_MEMORY);
        }
        sys_at_release<_kel_auth_admitted_release>();
    }
    return admittedNum < admittedRoom ? SYS_ERR_OK : sys_check_err(SYS_ERR_L2_FULL);
}

void _kel_auth_mac_count(u32 lport)
{
    sys_write_once(macAuthedCnt[lport], macAuthedCnt[lport] + 1);
}

void _kel_auth_mac_uncount(u32 lport)
{
    if (macAuthedCnt[lport] > 0)
        sys_write_once(macAuthedCnt[lport], macAuthedCnt[lport] - 1);
    if (macAuthedCnt[lport] == 0 && macAuthEbl[lport])
        _kel_auth_floodClass_set(g_unauthPm, lport, true);
}

// ---- EAPoL on jut chips, which have an action for each port

bool _kel_auth_eapol_isTrapped(u32 lport)
{
    return g_eapolEnable == SYS_ENABLED && g_eapolPm.test(lport);
}

qon_trap_mgmtAction_t _kel_auth_jutEapolAction_ret(u32 lport)
{
    if (_kel_auth_eapol_isTrapped(lport) || g_eapolDisableAct == KEL_AUTH_EAPOL_TRAP)
        return QON_TRAP_MGMT_ACTION_TRAP;
    return g_eapolDisableAct == KEL_AUTH_EAPOL_FLOOD ? QON_TRAP_MGMT_ACTION_FORWARD : QON_TRAP_MGMT_ACTION_DROP;
}

// The action of a front port's own chip port, which a member has from its trunk.
sys_err_t _kel_auth_jutEapolPort_write(u32 lport)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_trap_portMgmtFrameAction_set(phys.unit, phys.port, QON_TRAP_MGMT_EAPOL,
                                                       _kel_auth_jutEapolAction_ret(_kel_auth_ruling_ret(lport))));
    return SYS_ERR_OK;
}

// For the front ports that the logical ports stand for, up to the first failure. Does nothing on other chips.
sys_err_t _kel_auth_jutEapol_write(const sys_logic_portmask_t &lports)
{
    if (!kel_chip_is_jut())
        return SYS_ERR_OK;

    for (u32 lport : _kel_auth_chipLports_ret(lports))
        SYS_ERR_CHK(_kel_auth_jutEapolPort_write(lport));
    return SYS_ERR_OK;
}

// ---- The direction

// The action of a front port's own chip port, which a member has from its trunk. A member that has none of its own
// keeps what its chip port has, to get it back when it leaves.
sys_err_t _kel_auth_directionPort_write(u32 lport)
{
    const u32 ruling = _kel_auth_ruling_ret(lport);
    sys_physic_port_t phys;

    if (!directionKnown.test(ruling))
        return SYS_ERR_OK;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    if (!directionKnown.test(lport)) {
        SYS_ERR_XLATE_CHK(
            qon_l2_portLookupMissAction_get(phys.unit, phys.port, QON_L2_MISS_UCAST, &directionAction[lport]));
        directionKnown.set(lport);
    }
    SYS_ERR_XLATE_CHK(
        qon_l2_portLookupMissAction_set(phys.unit, phys.port, QON_L2_MISS_UCAST, directionAction[ruling]));
    return SYS_ERR_OK;
}

// ---- EAPoL on hov chips, whose reserved rule matches chip ports

sys_err_t _kel_auth_hovEapolPorts_write()
{
    const kel_acl_rsv_key_t key{.flags = KEL_ACL_RSV_PORTMASK, .portmask = _kel_auth_chipLports_ret(g_eapolPm)};

    SYS_ERR_CHK(kel_acl_rsv_rule_update(ACL_RSV_EAPOL, &key, nullptr, nullptr));
    return SYS_ERR_OK;
}

// ---- Trunk changes

// Called under g_vlan_lock, once the members and the ports' roles have changed. The notifier does not act on the
// result, so a failure stops no other write: the result is the first.
sys_err_t _kel_auth_trunkEvent_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    SYS_PARAM_CHK(change.trunkId >= sys_trunk_num_ret(), SYS_ERR_TRUNK_ID);
    const sys_logic_portmask_t changed = front_ports(change.portmask);
    const sys_logic_portmask_t touched = changed | sys_logic_portmask_t::of(sys_trunk_lport_ret(change.trunkId));
    SYS_LOCK(g_vlan_lock);
    const sys_logic_portmask_t closed = g_unauthPm - g_unauthOpenPm - g_guestVlanPm;
    sys_err_t first = SYS_ERR_OK;

    if ((closed & touched).any())
        sys_firstErr_keep(first, _kel_auth_portLookupMiss_update());
    if (kel_chip_is_hov() && (g_eapolPm & touched).any())
        sys_firstErr_keep(first, _kel_auth_hovEapolPorts_write());
    for (u32 lport : changed) {
        sys_firstErr_keep(first, _kel_auth_directionPort_write(lport));
        if (kel_chip_is_jut())
            sys_firstErr_keep(first, _kel_auth_jutEapolPort_write(lport));
    }
    return first;
}

bool trunksObserved;

void _kel_auth_observing_end()
{
    trunksObserved = false;
}

sys_err_t _kel_auth_trunk_observe()
{
    if (trunksObserved)
        return SYS_ERR_OK;

    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_auth_trunkEvent_handler>(
        "auth", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_LOW)));
    trunksObserved = true;
    sys_at_stop<_kel_auth_observing_end>();
    return SYS_ERR_OK;
}

// ---- /proc

const char *_auth_statusStr_ret(u32 status)
{
    static constexpr const char *texts[] = {"-", "unauth", "auth", "authing"};

    return texts[status < std::size(texts) ? status : KEL_AUTH_STATUS_OFF];
}

void _auth_port_dump(seq_file *file, u32 lport, const sys_logic_portmask_t &flooded)
{
    const auto mark = [lport](const sys_logic_portmask_t &ports) {
        return sys_mask_test_once(ports, lport) ? "*" : "-";
    };
    const u32 macBased = sys_read_once(macAuthEbl[lport]);
    char macText[16];

    const int length = os_snprintf(macText, sizeof(macText), "%-7s", _auth_statusStr_ret(macBased));
    if (macBased)
        os_snprintf(macText + length, sizeof(macText) - length, " (%u)", sys_read_once(macAuthedCnt[lport]));

    os_seq_printf(file, "%-3d %-6s %-7s %-5s %-6s %-7s %-13s %-7s \n", lport, mark(g_eapolPm), mark(g_unauthPm),
                  mark(g_unauthOpenPm), mark(g_guestVlanPm), _auth_statusStr_ret(sys_read_once(portAuthEbl[lport])),
                  macText, mark(flooded));
}

int _auth_info_dump(seq_file *file)
{
    static constexpr const char *actions[] = {"drop", "trap", "flood"};
    const u32 action = sys_read_once(g_eapolDisableAct);
    sys_physic_portmask_t chipPorts{};
    sys_logic_portmask_t flooded{};

    SYS_ERR_XLATE(qon_l2_mcastFwdPortmaskEntry_get(SYS_UNIT, QON_MCAST_FWD_LOOKUP_MISS, &chipPorts));
    SYS_ERR_NORET(sys_physic_to_logic_portmask(&chipPorts, &flooded));

    os_seq_printf(file, "EAPoL State: %s\n", sys_read_once(g_eapolEnable) ? "enabled" : "disabled");
    os_seq_printf(file, "EAPoL Disable Act: %s\n\n", action < std::size(actions) ? actions[action] : "");
    os_seq_printf(file, "LP  EAPoL  Unauth  Open  Guest  PortB   MacB          Flood \n");
    os_seq_printf(file, "--- ------ ------- ----- ------ ------- ------------- ------\n");
    for (u32 lport : front_ports())
        _auth_port_dump(file, lport, flooded);
    return SYS_ERR_OK;
}

constexpr os_proc_entry proc_entries[] = {sys_proc_dir("auth"), sys_proc_file("auth/info", _auth_info_dump)};

} // namespace

// The sibling module calls it at each of its own starts, so there may be state to forget.
sys_err_t kel_auth_init()
{
    {
        SYS_LOCK(g_vlan_lock);

        for (sys_logic_portmask_t *ports : {&g_unauthPm, &g_unauthOpenPm, &g_eapolPm})
            sys_write_once(*ports, {});
        for (u32 *perPort : {portAuthEbl, macAuthEbl, macAuthedCnt})
            for (u32 lport = 0; lport < SYS_MAX_LOGIC_PORTS; lport++)
                sys_write_once(perPort[lport], 0);
        // The table keeps the entries: a withdraw still deletes them, and counts nothing.
        admittedNum = 0;
        kel_auth_eapolEnable_set(SYS_DISABLED);
    }
    sys_proc_create(proc_entries);
    SYS_ERR_CHK(_kel_auth_trunk_observe());
    return SYS_ERR_OK;
}

sys_err_t kel_auth_portBasedState_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);

    SYS_ERR_CHK(kel_auth_portBasedAuthStatus_set(lport, enable ? KEL_AUTH_STATUS_UNAUTHORIZED : KEL_AUTH_STATUS_OFF));
    // Once more, for observers that ask for the port's new state.
    return _kel_auth_floodClass_set(g_unauthPm, lport, _kel_auth_isClosed_ret(lport));
}

sys_err_t kel_auth_portBasedState_get(u32 lport, u32 *state)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(state);

    *state = sys_read_once(portAuthEbl[lport]) != KEL_AUTH_STATUS_OFF;
    return SYS_ERR_OK;
}

// MAC-based authentication, while it is on, keeps the learning limit of 0 that it set.
sys_err_t kel_auth_portBasedAuthStatus_set(u32 lport, u32 status)
{
    SYS_LPORT_CHK(lport);
    SYS_LOCK(g_vlan_lock);
    if (status != KEL_AUTH_STATUS_OFF)
        SYS_ERR_CHK(_kel_auth_member_chk(lport));

    const bool closes = _kel_auth_portBasedHolds_ret(status);
    const bool macBased = macAuthEbl[lport] == SYS_ENABLED;

    SYS_ERR_CHK(kel_l2_limit_portEnable_set(MODULE, lport, closes || macBased));
    if (closes)
        SYS_ERR_CHK(kel_l2_limit_portLimitNum_set(MODULE, lport, 0));
    SYS_ERR_CHK(_kel_auth_moveActions_set(lport, status != KEL_AUTH_STATUS_OFF || macBased));
    if (closes)
        SYS_ERR_CHK(kel_l2_mac_clearByPort(lport));

    SYS_ERR_CHK(_kel_auth_floodClass_set(g_unauthPm, lport, closes || _kel_auth_macBasedHolds_ret(lport)));
    sys_write_once(portAuthEbl[lport], status);
    return SYS_ERR_OK;
}

sys_err_t kel_auth_portBasedAuthStatus_get(u32 lport, u32 *status)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(status);

    *status = sys_read_once(portAuthEbl[lport]);
    return SYS_ERR_OK;
}

sys_err_t kel_auth_macBasedState_set(u32 lport, u32 enable)
{
    sys_physic_port_t phys;

    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_LOCK(g_vlan_lock);
    if (enable)
        SYS_ERR_CHK(_kel_auth_member_chk(lport));

    // Port-based authentication, while it is on, keeps what it set.
    const u32 status = portAuthEbl[lport];

    if (enable)
        SYS_ERR_CHK(kel_l2_limit_portLimitNum_set(MODULE, lport, 0));
    SYS_ERR_CHK(_kel_auth_moveActions_set(lport, enable || status != KEL_AUTH_STATUS_OFF));
    SYS_ERR_CHK(kel_l2_limit_portEnable_set(MODULE, lport, enable || _kel_auth_portBasedHolds_ret(status)));
    if (enable)
        SYS_ERR_CHK(kel_l2_mac_clearByPort(lport));

    // Enabled again, it leaves the addresses that the port has admitted, and the port, open.
    sys_write_once(macAuthEbl[lport], enable);
    return _kel_auth_floodClass_set(g_unauthPm, lport, _kel_auth_isClosed_ret(lport));
}

sys_err_t kel_auth_macBasedState_get(u32 lport, u32 *state)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(state);

    *state = sys_read_once(macAuthEbl[lport]);
    return SYS_ERR_OK;
}

sys_err_t kel_auth_macBasedAuthMac_add(u32 vid, u32 lport, const sys_mac_t *mac)
{
    if (sys_err_t err = _kel_auth_macArgs_check(vid, lport, mac))
        return err;
    SYS_LOCK(g_vlan_lock);
    SYS_ERR_CHK(_kel_auth_member_chk(lport));

    kel_l2_macEntry_t entry{.vid = vid, .mac = *mac, .lport = lport, .type = KEL_L2_TYPE_AUTHENTICATED};
    kel_auth_admitted_t *record = _kel_auth_admitted_find(vid, *mac);

    if (!record)
        SYS_ERR_CHK(_kel_auth_admitted_room_chk());

    // A refused add leaves the table as it was, with any other owner's entry for the address in place.
    SYS_ERR_CHK(kel_l2_mac_add(&entry));

    // The table has taken the address from any port that admitted it before.
    if (!record) {
        admitted[admittedNum++] = {.vid = vid, .mac = *mac, .lport = u16(lport)};
        _kel_auth_mac_count(lport);
    } else if (record->lport != lport) {
        const u32 before = std::exchange(record->lport, u16(lport));

        _kel_auth_mac_count(lport);
        _kel_auth_mac_uncount(before);
    }
    return _kel_auth_floodClass_set(g_unauthPm, lport, _kel_auth_isClosed_ret(lport));
}

sys_err_t kel_auth_macBasedAuthMac_del(u32 vid, u32 lport, const sys_mac_t *mac)
{
    if (sys_err_t err = _kel_auth_macArgs_check(vid, lport, mac))
        return err;
    SYS_LOCK(g_vlan_lock);

    const kel_l2_macEntry_t entry{.vid = vid, .mac = *mac, .lport = lport, .type = KEL_L2_TYPE_AUTHENTICATED};
    kel_auth_admitted_t *record = _kel_auth_admitted_find(vid, *mac);
    const bool counted = record && record->lport == lport;

    // Whatever else the table has for the address stays: a user's entry may have taken the admitted one's place.
    const sys_err_t err = kel_l2_portMacOfType_del(&entry);
    if (counted && (err == SYS_ERR_OK || err == SYS_ERR_L2_NOT_FOUND)) {
        *record = admitted[--admittedNum];
        _kel_auth_mac_uncount(lport);
        return SYS_ERR_OK;
    }
    SYS_ERR_CHK(err);
    return SYS_ERR_OK;
}

// A trunk's goes to each member's chip port, and a member's own waits until it leaves. A refused write is made good
// when the direction is asked again.
sys_err_t kel_auth_direction_set(u32 lport, u32 direction)
{
    SYS_LPORT_CHK(lport);
    SYS_LOCK(g_vlan_lock);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    directionAction[lport] = direction == KEL_AUTH_DIRECTION_BOTH ? QON_L2_ACTION_DROP : QON_L2_ACTION_FLOOD_IN_VLAN;
    directionKnown.set(lport);
    for (u32 port : _kel_auth_chipLports_ret(sys_logic_portmask_t::of(lport)))
        SYS_ERR_CHK(_kel_auth_directionPort_write(port));
    return SYS_ERR_OK;
}

sys_err_t kel_auth_direction_get(u32 lport, u32 *direction)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(direction);

    u32 action = QON_L2_ACTION_FORWARD;
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_l2_portLookupMissAction_get(phys.unit, phys.port, QON_L2_MISS_UCAST, &action));
    *direction = action == QON_L2_ACTION_DROP ? KEL_AUTH_DIRECTION_BOTH : KEL_AUTH_DIRECTION_IN;
    return SYS_ERR_OK;
}

sys_err_t kel_auth_unauthPktAction_set(u32 lport, u32 action)
{
    SYS_LPORT_CHK(lport);

    SYS_ERR_CHK(kel_l2_limit_portExceedAction_set(MODULE, lport, _kel_auth_limitAction_ret(action)));
    return SYS_ERR_OK;
}

sys_err_t kel_auth_unauthPktAction_get(u32 lport, u32 *action)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(action);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));

    qon_l2_value_t exceed{.ofPort = {phys.port}};
    SYS_ERR_XLATE_CHK(qon_l2_limitLearningAction_get(phys.unit, QON_L2_SCOPE_PORT, &exceed));
    *action = _kel_auth_limitAction_ret(exceed.ofPort.value);
    return SYS_ERR_OK;
}

sys_err_t kel_auth_unauthPortmask_get(sys_logic_portmask_t *ports)
{
    SYS_NULL_CHK(ports);

    *ports = sys_read_once(g_unauthPm);
    return SYS_ERR_OK;
}

sys_err_t kel_auth_portGuestVlan_add(u32 lport)
{
    return _kel_auth_floodClass_set(g_guestVlanPm, lport, true);
}

sys_err_t kel_auth_portGuestVlan_del(u32 lport)
{
    return _kel_auth_floodClass_set(g_guestVlanPm, lport, false);
}

sys_err_t kel_auth_unauthOpenPort_add(u32 lport)
{
    return _kel_auth_floodClass_set(g_unauthOpenPm, lport, true);
}

sys_err_t kel_auth_unauthOpenPort_del(u32 lport)
{
    return _kel_auth_floodClass_set(g_unauthOpenPm, lport, false);
}

sys_err_t kel_auth_eapolEnable_set(u32 enable)
{
    SYS_LOCK(g_vlan_lock);

    sys_write_once(g_eapolEnable, enable);
    if (kel_chip_is_hov())
        SYS_ERR_NORET(kel_acl_rsv_ruleEnable_set(ACL_RSV_EAPOL, enable));
    return _kel_auth_jutEapol_write(logic_ports());
}

sys_err_t kel_auth_eapolDisableAction_set(u32 action)
{
    SYS_LOCK(g_vlan_lock);

    sys_write_once(g_eapolDisableAct, action);
    if (kel_chip_is_hov()) {
        const kel_acl_entryAction_t whileOff{.actionMask = action == KEL_AUTH_EAPOL_FLOOD ? KEL_ACL_ACTION_FLOOD
                                                                                          : KEL_ACL_ACTION_DROP};

        SYS_ERR_CHK(kel_acl_rsv_rule_update(ACL_RSV_EAPOL, nullptr, nullptr, &whileOff));
    }
    return _kel_auth_jutEapol_write(logic_ports());
}

sys_err_t kel_auth_portEapolEnable_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_LOCK(g_vlan_lock);

    sys_mask_set_once(g_eapolPm, lport, enable == SYS_ENABLED);
    if (kel_chip_is_hov())
        SYS_ERR_CHK(_kel_auth_hovEapolPorts_write());
    return _kel_auth_jutEapol_write(sys_logic_portmask_t::of(lport));
}
