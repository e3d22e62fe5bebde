// The chip's attack checks.
#include <iterator>

#include "os/proc.h"
#include "plat/common/sys.h"
#include "plat/common/sys_notifier.h"
#include "plat/common/sys_undo.h"
#include "plat/kel/dos/kel_dos_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/trunk/kel_trunk.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/sec.h"
#include "siblings/qon/trap.h"

namespace {

constexpr qon_sec_attackType_t NO_CHECK = QON_SEC_ATTACK_END;

// By kel_dos_type_t.
// clang-format off
constexpr qon_sec_attackType_t chip_types[] = {
    QON_SEC_SYN_FIN,        QON_SEC_SYN_RST,        QON_SEC_XMA,
    QON_SEC_NULL_SCAN,      QON_SEC_SPORT_LESS1024, QON_SEC_TCP_FRAG_OFF_MIN,
    QON_SEC_ICMP_FRAG_PKTS, QON_SEC_POD,            QON_SEC_TCP_BLAT,
    QON_SEC_UDP_BLAT,       QON_SEC_LAND,           QON_SEC_DA_EQ_SA,
    NO_CHECK,               QON_SEC_SMURF,          QON_SEC_TCP_HDR_MIN,
    QON_SEC_IPV4_PING_MAX,  QON_SEC_IPV6_PING_MAX,  QON_SEC_IPV6_MIN_FRAG,
};

// By qon_sec_attackType_t.
constexpr const char *chip_type_text[] = {
    "da-eq-sa",       "land",             "udp-blat",
    "tcp-blat",       "pod",              "ipv6-min-frag",
    "icmp-frag-pkts", "ipv4-ping-max",    "ipv6-ping-max",
    "smurf",          "tcp-hdr-min",      "sport-less1024",
    "null-scan",      "xma",              "syn-fin",
    "syn-rst",        "tcp-frag-off-min", "ARP_INVALID",
    "GRATUITOUS_ARP", "IPV4_INVALID_LEN", "IPV4_INVALID_HDR",
};
// clang-format on
static_assert(std::size(chip_types) == KEL_DOS_CHECKS_END && std::size(chip_type_text) == QON_SEC_ATTACK_END);

constexpr struct {
    const char *format;
    qon_err_t (*get)(u32 unit, u32 *length);
} lengths[] = {
    {"smurfNetmaskLen: %u\n", qon_sec_smurfNetmaskLen_get},
    {"minTCPHdrLen   : %u\n", qon_sec_minTCPHdrLen_get},
    {"maxPingLen     : %u\n", qon_sec_maxPingLen_get},
    {"minIPv6FragLen : %u\n", qon_sec_minIPv6FragLen_get},
};

// The port checks asked of each logical port, by type from KEL_DOS_PORT_ALL on; written under g_vlan_lock. The chip
// cannot be read back, yet a port that joins or leaves a trunk is written again: a member checks as its trunk does,
// and a port that has left as it was asked to itself. A port that was never asked keeps what the chip has.
struct port_checks_t {
    sys_logic_portmask_t asked, enabled;
} port_checks[KEL_DOS_PORT_GRATUITOUS_ARP - KEL_DOS_PORT_ALL + 1];

qon_err_t _kel_dos_chipPort_set(u32 port, u32 type, u32 enable)
{
    if (type == KEL_DOS_PORT_ALL)
        return qon_sec_portAttackPreventEnable_set(SYS_UNIT, port, enable);
    if (kel_chip_is_hov())
        return qon_sec_portAttackPrevent_set(SYS_UNIT, port, QON_SEC_GRATUITOUS_ARP, enable);
    return qon_trap_portMgmtFrameAction_set(SYS_UNIT, port, QON_TRAP_MGMT_GRATUITOUS_ARP,
                                            enable ? QON_TRAP_MGMT_ACTION_DROP : QON_TRAP_MGMT_ACTION_FORWARD);
}

bool _kel_dos_hasPortChecks_ret()
{
    return kel_chip_is_hov() || kel_chip_is_jut();
}

sys_err_t _kel_dos_memberCheck_write(u32 lport, u32 type, u32 enable)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(_kel_dos_chipPort_set(phys.port, type, enable));
    return SYS_ERR_OK;
}

// Called under g_vlan_lock. Nobody hears its result, so a port or a check that the chip refuses keeps the others from
// nothing: each is written, and the first failure is the result.
sys_err_t _kel_dos_trunkEvent_handler(u32 event, void *data)
{
    SYS_NULL_CHK(data);
    const auto &change = *static_cast<const kel_trunk_event_t *>(data);
    const u32 trunk = sys_trunk_lport_ret(change.trunkId);
    sys_err_t first = SYS_ERR_OK;

    if (!_kel_dos_hasPortChecks_ret())
        return SYS_ERR_OK;
    for (u32 type = KEL_DOS_PORT_ALL; type <= KEL_DOS_PORT_GRATUITOUS_ARP; type++) {
        const port_checks_t &checks = port_checks[type - KEL_DOS_PORT_ALL];

        for (u32 lport : front_ports(change.portmask)) {
            const u32 owner = event == SYS_NT_TRK_MBR_JOIN ? trunk : lport;

            if (!checks.asked.test(owner))
                continue;
            if (sys_err_t err = _kel_dos_memberCheck_write(lport, type, checks.enabled.test(owner)); !first)
                first = err;
        }
    }
    return first;
}

// What the chip's lengths are from its reset.
constexpr struct {
    qon_err_t (*set)(u32 unit, u32 length);
    u32 length;
} reset_lengths[] = {
    {qon_sec_maxPingLen_set, 512},
    {qon_sec_minIPv6FragLen_set, 1280},
    {qon_sec_smurfNetmaskLen_set, 0},
    {qon_sec_minTCPHdrLen_set, 20},
};

} // namespace

// The chip forwards every frame from its reset, and checks no port. A front port whose checks the chip takes is
// asked to be unchecked, so that it gets that back when it leaves a trunk.
sys_err_t _kel_dos_chipChecks_reset()
{
    for (qon_sec_attackType_t type : chip_types)
        if (type != NO_CHECK)
            SYS_ERR_XLATE(qon_sec_attackPreventAction_set(SYS_UNIT, type, QON_SEC_ACTION_FORWARD));
    for (auto [set, length] : reset_lengths)
        SYS_ERR_XLATE(set(SYS_UNIT, length));

    if (!_kel_dos_hasPortChecks_ret())
        return SYS_ERR_OK;
    SYS_LOCK(g_vlan_lock);
    for (u32 type = KEL_DOS_PORT_ALL; type <= KEL_DOS_PORT_GRATUITOUS_ARP; type++) {
        port_checks_t &checks = port_checks[type - KEL_DOS_PORT_ALL];

        checks = {};
        for (u32 lport : front_ports())
            if (_kel_dos_memberCheck_write(lport, type, SYS_DISABLED) == SYS_ERR_OK)
                checks.asked.set(lport);
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_dos_port_init()
{
    SYS_ERR_CHK((sys_notifier_observer_keep<SYS_NT_TRUNK, _kel_dos_trunkEvent_handler>(
        "dos", SYS_NT_TRK_MBR_JOIN | SYS_NT_TRK_MBR_LEAVE, SYS_NT_PRI_MID)));
    return SYS_ERR_OK;
}

sys_err_t kel_dos_typeEnable_set(u32 type, u32 enable)
{
    if (type >= KEL_DOS_CHECKS_END)
        return SYS_ERR_INPUT;
    if (chip_types[type] == NO_CHECK)
        return SYS_ERR_OK;

    const u32 action = enable == SYS_ENABLED ? QON_SEC_ACTION_DROP : QON_SEC_ACTION_FORWARD;
    return sys_check_xlate(qon_sec_attackPreventAction_set(SYS_UNIT, chip_types[type], action));
}

sys_err_t kel_dos_maxPingLen_set(u32 length)
{
    return sys_check_xlate(qon_sec_maxPingLen_set(SYS_UNIT, length));
}

sys_err_t kel_dos_minIPv6FragLen_set(u32 length)
{
    SYS_PARAM_CHK(length > KEL_DOS_IPV6_FRAG_LEN_MAX, SYS_ERR_INPUT);
    return sys_check_xlate(qon_sec_minIPv6FragLen_set(SYS_UNIT, length));
}

sys_err_t kel_dos_smurfNetmaskLen_set(u32 length)
{
    SYS_PARAM_CHK(length > KEL_DOS_SMURF_NETMASK_LEN_MAX, SYS_ERR_INPUT);
    return sys_check_xlate(qon_sec_smurfNetmaskLen_set(SYS_UNIT, length));
}

sys_err_t kel_dos_minTCPHdrLen_set(u32 length)
{
    SYS_PARAM_CHK(length > KEL_DOS_TCP_HDR_LEN_MAX, SYS_ERR_INPUT);
    return sys_check_xlate(qon_sec_minTCPHdrLen_set(SYS_UNIT, length));
}

sys_err_t kel_dos_portEnable_set(u32 lport, u32 type, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    if (type != KEL_DOS_PORT_ALL && type != KEL_DOS_PORT_GRATUITOUS_ARP)
        return SYS_ERR_OK;
    if (!_kel_dos_hasPortChecks_ret())
        return SYS_ERR_OK;
    SYS_LOCK(g_vlan_lock);

    // A trunk member is checked through its trunk alone: a check given to it is refused with SYS_ERR_TRUNK_MEMBER_SKIP
    // and kept nowhere, so that it gets back what it was given before it joined when it leaves.
    if (sys_err_t err = sys_port_chip_apply(lport, [&](u32 port) { return _kel_dos_chipPort_set(port, type, enable); }))
        return err;
    port_checks_t &checks = port_checks[type - KEL_DOS_PORT_ALL];
    checks.asked.set(lport);
    checks.enabled.set(lport, enable == SYS_ENABLED);
    return SYS_ERR_OK;
}

int kel_dos_proc_dump(seq_file *file)
{
    os_seq_printf(file, "Chip Value:\n");
    for (u32 type = 0; type < QON_SEC_ATTACK_END; type++) {
        u32 action;

        if (SYS_ERR_XLATE(qon_sec_attackPreventAction_get(SYS_UNIT, type, &action)) == SYS_ERR_OK)
            os_seq_printf(file, "\t %16s: %s\n", chip_type_text[type], action ? "Drop" : "Forward");
    }

    for (auto [format, get] : lengths) {
        u32 length;

        os_seq_printf(file, format, get(SYS_UNIT, &length) == QON_ERR_OK ? length : 0);
    }

    _tcpSyn_dump(file);
    return SYS_ERR_OK;
}
