// Snooping control: its start, and all that the chip families have in common.
#include <span>

#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/mcast/kel_mcast_private.h"
#include "plat/kel/nic/kel_nic.h"
#include "plat/kel/sys/kel_chip.h"
#include "siblings/qon/mcast_fwd.h"
#include "siblings/qon/vlan.h"

// Written at the start, before there is any caller.
static const kel_mcast_mapper_t *g_mcast_mapper;

// The mapper pointer doubles as the started flag: it is null until kel_mcast_init picks a chip
// family. A function that calls through the pointer must have this check ahead of the call.
#define MCAST_INIT_CHK() SYS_PARAM_CHK(g_mcast_mapper == nullptr, SYS_ERR_NOT_INIT)

namespace {

// The reserved rules of a snooping protocol.
struct kel_mcast_rules_t {
    std::span<const u32> snooping; // on while the protocol is
    u32 idle;                      // on while it is not
    kel_mcast_ipType_t ipType;
};

// The span in kel_mcast_rules_t points at this array and copies nothing, so the array has to keep
// static storage. A rule added here is switched along with the others without further code.
constexpr u32 IGMP_SNOOPING_RULES[] = {
    ACL_RSV_IGMP_MOSPF_04, ACL_RSV_IGMP_MOSPF_05, ACL_RSV_IGMP_MOSPF_06, ACL_RSV_IGMP_PIMV2_13, ACL_RSV_IGMP,
};

constexpr u32 MLD_SNOOPING_RULES[] = {
    ACL_RSV_MLD_DVMRP_04, ACL_RSV_MLD_MOSPF_05, ACL_RSV_MLD_MOSPF_06, ACL_RSV_MLD_PIMV2_13,
    ACL_RSV_MLD_143,      ACL_RSV_MLD_130,      ACL_RSV_MLD_131,      ACL_RSV_MLD_132,
};

constexpr kel_mcast_rules_t IGMP_RULES = {IGMP_SNOOPING_RULES, ACL_RSV_IGMP_FLOOD, KEL_MCAST_IP_V4};
constexpr kel_mcast_rules_t MLD_RULES = {MLD_SNOOPING_RULES, ACL_RSV_RMA_IPV6_16, KEL_MCAST_IP_V6};

// What the chip was last given for one protocol, kept so that getters and comparisons need not ask
// the hardware. There is no lock around it, hence the single reads and writes through
// sys_read_once and sys_write_once.
struct kel_mcast_state_t {
    u32 lookupMode;
    u32 routerPortFlood;
};

kel_mcast_state_t igmp_state;
kel_mcast_state_t mld_state;

// `enable` must be 0 or 1, which the callers check. With 1 for IGMP, the five snooping rules go on
// and then the idle rule goes off; with 0 the reverse. The first refusal ends the work, and rules
// already switched stay as they are.
sys_err_t _kel_mcast_rules_switch(const kel_mcast_rules_t &rules, u32 enable)
{
    for (u32 rule : rules.snooping)
        SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(rule, enable));
    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(rules.idle, !enable));
    return SYS_ERR_OK;
}

sys_err_t _kel_mcast_routerPortFlood_set(const kel_mcast_rules_t &rules, kel_mcast_state_t &state, u32 enable)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    // A repeated value returns success without a chip access. The state is written only after the
    // chip has accepted the value, so a failed call can be repeated with the same argument and
    // reaches the chip again.
    if (enable != sys_read_once(state.routerPortFlood)) {
        SYS_ERR_CHK(g_mcast_mapper->unKnown_routerPortFlood_set(rules.ipType, enable));
        sys_write_once(state.routerPortFlood, enable);
    }
    return SYS_ERR_OK;
}

// Whatever is not KEL_MCAST_IP_V4 takes the IPv6 miss type; this is how KEL_MCAST_IP_ANY comes to
// act on IPv6 alone.
sys_err_t _kel_mcast_ipMissAction_set(u32 ipType, u32 action)
{
    return kel_mcast_lookupMissAction_set(ipType == KEL_MCAST_IP_V4 ? QON_L2_MISS_IPV4_MCAST : QON_L2_MISS_IPV6_MCAST,
                                          action);
}

sys_err_t _kel_mcast_nothing_do()
{
    MCAST_INIT_CHK();
    return SYS_ERR_OK;
}

} // namespace

// KEL_MCAST_IP_ANY reads the MLD state, in line with the setters that treat it as IPv6.
u32 _kel_mcast_lookupMode_ret(kel_mcast_ipType_t ipType)
{
    return sys_read_once((ipType == KEL_MCAST_IP_V4 ? igmp_state : mld_state).lookupMode);
}

sys_err_t kel_mcast_init()
{
    sys_dbg_component_start(SYS_COMP_MCAST);
    sys_dbg_component_sniff(SYS_COMP_MCAST);
    // Comes before the mapper is chosen: on an unsupported chip the pointer stays null, and the
    // other functions keep answering SYS_ERR_NOT_INIT.
    SYS_PARAM_CHK(!kel_chip_is_hov() && !kel_chip_is_jut(), SYS_ERR_CHIP_NOT_SUPPORTED);

    g_mcast_mapper = kel_chip_is_hov() ? &_mcast_hov_mapper : &_mcast_jut_mapper;
    // The step is optional, and a family without one leaves the pointer null. Its failure ends the
    // start before any lookup mode is set.
    if (g_mcast_mapper->init)
        SYS_ERR_CHK(g_mcast_mapper->init());

    // By MAC address, which the chip need not have after an earlier load of the driver. A refusal is logged, and the
    // start goes on.
    SYS_ERR_NORET(g_mcast_mapper->igmp_lookupMode_set(KEL_MCAST_LOOKUP_MAC));
    SYS_ERR_NORET(g_mcast_mapper->mld_lookupMode_set(KEL_MCAST_LOOKUP_MAC));
    sys_write_once(igmp_state.lookupMode, KEL_MCAST_LOOKUP_MAC);
    sys_write_once(mld_state.lookupMode, KEL_MCAST_LOOKUP_MAC);
    return SYS_ERR_OK;
}

sys_err_t kel_igmp_enable_set(u32 enable, u32 withMissAction)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    // Only exactly 1 touches the miss actions; any other value leaves them alone. Both IP versions
    // change before the rules do, so a failure here leaves the rules as they were. For example,
    // enable 0 with withMissAction 1 sets IPv4 and IPv6 to drop, then turns the snooping rules off
    // and the idle rule on.
    if (withMissAction == SYS_ENABLED)
        for (u32 ipType : {KEL_MCAST_IP_V4, KEL_MCAST_IP_V6})
            SYS_ERR_CHK(_kel_mcast_ipMissAction_set(ipType, enable ? QON_L2_ACTION_TRAP : QON_L2_ACTION_DROP));
    return _kel_mcast_rules_switch(IGMP_RULES, enable);
}

sys_err_t kel_mld_enable_set(u32 enable)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    return _kel_mcast_rules_switch(MLD_RULES, enable);
}

sys_err_t kel_igmp_lookupMode_set(u32 mode)
{
    MCAST_INIT_CHK();

    // The mode has no range check here and goes to the chip family as given. It is recorded only
    // once accepted, so after a refusal kel_mcast_lookupMode_get still gives the previous mode.
    SYS_ERR_CHK(g_mcast_mapper->igmp_lookupMode_set(mode));
    sys_write_once(igmp_state.lookupMode, mode);
    return SYS_ERR_OK;
}

sys_err_t kel_mld_lookupMode_set(u32 mode)
{
    MCAST_INIT_CHK();

    SYS_ERR_CHK(g_mcast_mapper->mld_lookupMode_set(mode));
    sys_write_once(mld_state.lookupMode, mode);
    return SYS_ERR_OK;
}

sys_err_t kel_mcast_lookupMode_get(u32 ipType, u32 *mode)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(ipType > KEL_MCAST_IP_ANY, SYS_ERR_MCAST_IP_TYPE);
    SYS_NULL_CHK(mode);

    *mode = _kel_mcast_lookupMode_ret(kel_mcast_ipType_t(ipType));
    return SYS_ERR_OK;
}

// The other functions here that change a miss action come through this one, by way of
// _kel_mcast_ipMissAction_set.
sys_err_t kel_mcast_lookupMissAction_set(u32 type, u32 action)
{
    MCAST_INIT_CHK();

    return sys_check_err(g_mcast_mapper->lookupMissAction_set(type, action));
}

sys_err_t kel_mcast_lookupMissAction_get(u32 type, u32 *action)
{
    MCAST_INIT_CHK();
    SYS_NULL_CHK(action);

    return sys_check_err(g_mcast_mapper->lookupMissAction_get(type, action));
}

sys_err_t kel_mcast_unKnown_drop_set(u32 ipType, u32 drop)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(drop > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_PARAM_CHK(ipType > KEL_MCAST_IP_ANY, SYS_ERR_MCAST_IP_TYPE);

    return _kel_mcast_ipMissAction_set(ipType, drop ? QON_L2_ACTION_DROP : QON_L2_ACTION_TRAP);
}

sys_err_t kel_mcast_ipMcastPkt2CpuEnable_set(u32 ipType, u32 enable, u32 unknownAction)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    // `unknownAction` is translated only when `enable` is 0; with 1 it is ignored.
    return _kel_mcast_ipMissAction_set(ipType, enable ? QON_L2_ACTION_TRAP : _kel_mcast_missAction_ret(unknownAction));
}

sys_err_t kel_mcast_igmp_unKnownMcast_action_set(u32 action, u32 otherAction, u32 trapIpv4, u32 trapIpv6, u32 noTrap)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(trapIpv4 > SYS_ENABLED || trapIpv6 > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_PARAM_CHK(action > KEL_MCAST_UNKNOWN_ROUTER_PORT || otherAction > KEL_MCAST_UNKNOWN_ROUTER_PORT, SYS_ERR_INPUT);

    // Only the low byte counts: a noTrap of 0x100 gives 0 and leaves trapping allowed, while 0x101
    // gives 1 and withdraws it for both IP versions, whatever trapIpv4 and trapIpv6 say.
    bool mayTrap = u8(noTrap) == 0;
    return sys_check_err(g_mcast_mapper->unKnownMcast_action_set({action, trapIpv4 && mayTrap, trapIpv6 && mayTrap}));
}

sys_err_t kel_igmp_unKnown_routerPortFlood_set(u32 enable)
{
    return _kel_mcast_routerPortFlood_set(IGMP_RULES, igmp_state, enable);
}

sys_err_t kel_mld_unKnown_routerPortFlood_set(u32 enable)
{
    return _kel_mcast_routerPortFlood_set(MLD_RULES, mld_state, enable);
}

sys_err_t kel_mcast_routerPacket_flood(drv_nic_pkt_t *packet, u32 vid, sys_logic_portmask_t blocked, u32 priority)
{
    MCAST_INIT_CHK();
    // Has to precede the clone, which reads the packet's length.
    SYS_NULL_CHK(packet);

    drv_nic_pkt_t *copy;
    SYS_ERR_CHK(kel_nic_pkt_clone(packet->length, &copy, packet));
    SYS_ERR_CHK(kel_nic_pktBlkPM_flood(copy, vid, blocked, priority));
    return SYS_ERR_OK;
}

sys_err_t kel_mcast_mcastLeakyEnable_set(u32 enable)
{
    MCAST_INIT_CHK();
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    SYS_ERR_XLATE_CHK(qon_vlan_mcastLeakyEnable_set(SYS_UNIT, enable));
    return SYS_ERR_OK;
}

sys_err_t kel_mcast_fwdIndexFreeCount_get(u32 *count)
{
    MCAST_INIT_CHK();
    SYS_NULL_CHK(count);

    SYS_ERR_XLATE_CHK(qon_l2_mcastFwdIndexFreeCount_get(SYS_UNIT, count));
    return SYS_ERR_OK;
}

sys_err_t kel_mcast_known_group_acl_entry_set(u32 index, u32 vid, const u8 *mac, sys_ipv4_t dip)
{
    MCAST_INIT_CHK();

    // A family without this hook reports success. Where it exists, the index is cut to 16 bits, so
    // 0x10002 selects entry 2.
    if (g_mcast_mapper->known_group_acl_entry_set)
        SYS_ERR_CHK(g_mcast_mapper->known_group_acl_entry_set(u16(index), vid, mac, dip));
    return SYS_ERR_OK;
}

sys_err_t kel_mcast_known_group_acl_entry_reset(u32 index)
{
    MCAST_INIT_CHK();

    if (g_mcast_mapper->known_group_acl_entry_reset)
        SYS_ERR_CHK(g_mcast_mapper->known_group_acl_entry_reset(u16(index)));
    return SYS_ERR_OK;
}

sys_err_t kel_mcast_enable_set(u32 enable)
{
    MCAST_INIT_CHK();
    // The argument is still checked although nothing is set: a value of 2 gives SYS_ERR_INPUT.
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    return SYS_ERR_OK;
}

// Success says nothing about the state: the pointer is never used, so a caller that reads the
// variable afterwards must have set it beforehand.
sys_err_t kel_igmp_enable_get(u32 *)
{
    return _kel_mcast_nothing_do();
}

sys_err_t kel_mld_enable_get(u32 *)
{
    return _kel_mcast_nothing_do();
}

sys_err_t kel_mcast_l2_addressRsv_set()
{
    return _kel_mcast_nothing_do();
}
