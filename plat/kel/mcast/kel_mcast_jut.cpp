// Snooping control on bruna: lookup modes and lookup-miss actions lie in the VLAN profile, and two ACL rules repeat the
// IPv4 action.
//
// The ACL entries are keyed by a number and match in its order: the known groups first, then the two rules.
#include <iterator>

#include "plat/kel/acl/kel_acl.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"
#include "plat/kel/mcast/kel_mcast_private.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/defdb.h"

namespace {

constexpr u32 MISS_ACTION_MAX = 8;
constexpr sys_mac_t MAC_EXACT = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr sys_ipv4_t IP_EXACT = ~0u;
constexpr sys_ipv4_t IP_BITS_IN_MAC = 0x7FFFFF; // RFC 1112

struct kel_mcast_range_t {
    sys_ipv4_t dip;
    sys_ipv4_t mask;
};

constexpr kel_mcast_range_t UNKNOWN_RANGES[] = {
    {0xE0000100, 0xFFFFFF00}, // 224.0.1.0/24
    {0xEF000000, 0xFF000000}, // 239.0.0.0/8
};
constexpr u32 UNKNOWN_RULES = std::size(UNKNOWN_RANGES);

// By qon_l2_action_t.
constexpr u32 RULE_ACTIONS[] = {KEL_ACL_ACTION_PERMIT, KEL_ACL_ACTION_DROP, KEL_ACL_ACTION_TRAP};

// ---- The ACL entries

u16 _kel_igmp_jut_knownGroups_ret()
{
    return u16(defdb_val_ret(DEFDB_MCAST_GROUP_MAX));
}

// The rules sit right behind the places of the known groups: with room for 256 groups, those hold
// 0 to 255 and the two rules get 256 and 257. The lower number matches first, so a known group
// wins over a range that covers its address.
u16 _kel_igmp_jut_ruleIndex_ret(u32 rule)
{
    return u16(_kel_igmp_jut_knownGroups_ret() + rule);
}

sys_err_t _kel_igmp_jut_permit_write(u16 index, const kel_acl_entryField_t &fields, u32 enable)
{
    const kel_acl_entryKey_t key = kel_acl_entryKey_t::of(index);
    const kel_acl_entryAction_t action{.actionMask = KEL_ACL_ACTION_PERMIT};

    SYS_ERR_CHK(kel_acl_entry_add(KEL_ACL_PROTO_IGMP, &key, &action, &fields, enable));
    return SYS_ERR_OK;
}

sys_err_t _kel_igmp_jut_knownGroup_write(u16 index, kel_acl_entryField_t &fields, u32 enable)
{
    fields.select(KEL_ACL_FIELD_DMAC, KEL_ACL_FIELD_VID);
    if (_kel_mcast_lookupMode_ret(KEL_MCAST_IP_V4) != KEL_MCAST_LOOKUP_MAC)
        fields.select(KEL_ACL_FIELD_DIP);
    return _kel_igmp_jut_permit_write(index, fields, enable);
}

sys_err_t _kel_igmp_jut_unknwon_rule_init(u16 index, sys_ipv4_t dip, sys_ipv4_t mask)
{
    const sys_ipv4_t low = dip & IP_BITS_IN_MAC;
    kel_acl_entryField_t fields{
        .dmac = {0x01, 0x00, 0x5E, u8(low >> 16), u8(low >> 8), u8(low)},
        .dmacMask = {0xFF, 0xFF, 0xFF, u8(mask >> 16), u8(mask >> 8), u8(mask)},
        .dip = dip,
        .dipMask = mask,
    };

    fields.select(KEL_ACL_FIELD_DMAC, KEL_ACL_FIELD_DIP);
    return _kel_igmp_jut_permit_write(index, fields, SYS_ENABLED);
}

sys_err_t _kel_igmp_jut_unknwon_rule_action_update(u16 index, u32 missAction)
{
    if (missAction >= std::size(RULE_ACTIONS))
        return SYS_ERR_INPUT;

    const kel_acl_entryKey_t key = kel_acl_entryKey_t::of(index);
    kel_acl_entryAction_t action{.actionMask = RULE_ACTIONS[missAction]};

    SYS_ERR_CHK(kel_acl_entryAction_set(KEL_ACL_PROTO_IGMP, &key, &action));
    return SYS_ERR_OK;
}

// The known groups take their places now, disabled, so that setting one later needs no room and moves nothing.
sys_err_t _kel_igmp_jut_init()
{
    kel_acl_entryField_t placeholder{};

    for (u16 index = 0; index < _kel_igmp_jut_knownGroups_ret(); index++)
        SYS_ERR_CHK(_kel_igmp_jut_knownGroup_write(index, placeholder, SYS_DISABLED));
    // The rules are written enabled and as permits, and stay so until an IPv4 miss action is set.
    for (u32 rule = 0; rule < UNKNOWN_RULES; rule++) {
        const auto &[dip, mask] = UNKNOWN_RANGES[rule];
        SYS_ERR_CHK(_kel_igmp_jut_unknwon_rule_init(_kel_igmp_jut_ruleIndex_ret(rule), dip, mask));
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_mcast_jut_known_group_acl_entry_set(u16 index, u32 vid, const u8 *mac, sys_ipv4_t dip)
{
    // The numbers from here up begin with the unknown rules, which a group written there would
    // replace.
    SYS_PARAM_CHK(index >= _kel_igmp_jut_knownGroups_ret(), SYS_ERR_OUT_OF_RANGE);
    SYS_NULL_CHK(mac);

    kel_acl_entryField_t fields{.dmacMask = MAC_EXACT, .dip = dip, .dipMask = IP_EXACT, .vid = u16(vid)};
    memcpy(fields.dmac.octet, mac, SYS_MAC_LEN);
    return _kel_igmp_jut_knownGroup_write(index, fields, SYS_ENABLED);
}

// Only switches the entry off: its place stays taken, and a later set writes the whole entry again
// under the same number.
sys_err_t _kel_mcast_jut_known_group_acl_entry_reset(u16 index)
{
    // The unknown rules are refused, since switching one off would take its range out of the IPv4
    // miss action.
    for (u32 rule = 0; rule < UNKNOWN_RULES; rule++)
        SYS_PARAM_CHK(index == _kel_igmp_jut_ruleIndex_ret(rule), SYS_ERR_OUT_OF_RANGE);

    const kel_acl_entryKey_t key = kel_acl_entryKey_t::of(index);
    SYS_ERR_CHK(kel_acl_entryEnable_set(KEL_ACL_PROTO_IGMP, &key, SYS_DISABLED));
    return SYS_ERR_OK;
}

// ---- The VLAN profile

using kel_mcast_profileWord_t = u32 qon_vlan_profile_t::*;

// Writes one value to each named word of the normal profile. The profile is set as a whole, so it
// is read first and the other words go back as they were. The lock spans both calls; otherwise a
// change that another holder of g_vlan_lock makes in between would be lost.
sys_err_t _kel_mcast_jut_vlanProfile_write(std::initializer_list<kel_mcast_profileWord_t> words, u32 value)
{
    qon_vlan_profile_t profile{};
    SYS_LOCK(g_vlan_lock);

    SYS_ERR_CHK(kel_vlan_profile_get(KEL_VLAN_PROFILE_NORMAL, &profile));
    for (kel_mcast_profileWord_t word : words)
        profile.*word = value;
    SYS_ERR_CHK(kel_vlan_profile_set(KEL_VLAN_PROFILE_NORMAL, &profile));
    return SYS_ERR_OK;
}

kel_mcast_profileWord_t _kel_mcast_jut_actionWord_ret(bool ipv6)
{
    return ipv6 ? &qon_vlan_profile_t::ip6mc_bdgLuMisAct : &qon_vlan_profile_t::ipmc_bdgLuMisAct;
}

// The profile word gets one of two values: MAC mode writes 0, and each other mode up to
// KEL_MCAST_LOOKUP_GROUP writes 1, so modes with and without the source look the same here.
sys_err_t kel_mcast_jut_vlanProfile_mode_set(bool ipv6, u32 mode)
{
    SYS_PARAM_CHK(mode > KEL_MCAST_LOOKUP_GROUP, SYS_ERR_INPUT);

    kel_mcast_profileWord_t word = ipv6 ? &qon_vlan_profile_t::ip6mcBdgMode : &qon_vlan_profile_t::ipmcBdgMode;
    return _kel_mcast_jut_vlanProfile_write({word}, mode != KEL_MCAST_LOOKUP_MAC);
}

// Multicast that is not IP gets the action set last, of either IP version.
sys_err_t kel_mcast_jut_vlanProfile_action_set(bool ipv6, u32 action)
{
    SYS_PARAM_CHK(action > MISS_ACTION_MAX, SYS_ERR_INPUT);

    return _kel_mcast_jut_vlanProfile_write(
        {&qon_vlan_profile_t::l2mc_bdgLuMisAct, _kel_mcast_jut_actionWord_ret(ipv6)}, action);
}

sys_err_t kel_mcast_jut_vlanProfile_action_get(bool ipv6, u32 *action)
{
    qon_vlan_profile_t profile{};

    SYS_ERR_CHK(kel_vlan_profile_get(KEL_VLAN_PROFILE_NORMAL, &profile));
    *action = profile.*_kel_mcast_jut_actionWord_ret(ipv6);
    return SYS_ERR_OK;
}

// ---- The operations

sys_err_t _kel_igmp_jut_lookupMode_set(u32 mode)
{
    return kel_mcast_jut_vlanProfile_mode_set(false, mode);
}

sys_err_t _kel_mld_jut_lookupMode_set(u32 mode)
{
    return kel_mcast_jut_vlanProfile_mode_set(true, mode);
}

// Only the IPv6 type reaches the IPv6 word; every other accepted type goes to the IPv4 word, in
// the getter too. The ACL rules follow for the IPv4 type alone, once the profile has taken the
// action.
sys_err_t _kel_mcast_jut_lookupMissAction_set(u32 type, u32 action)
{
    if (type > QON_L2_MISS_IPV6_MCAST)
        return SYS_ERR_FAILED;

    SYS_ERR_CHK(kel_mcast_jut_vlanProfile_action_set(type == QON_L2_MISS_IPV6_MCAST, action));
    if (type == QON_L2_MISS_IPV4_MCAST)
        for (u32 rule = 0; rule < UNKNOWN_RULES; rule++)
            SYS_ERR_CHK(_kel_igmp_jut_unknwon_rule_action_update(_kel_igmp_jut_ruleIndex_ret(rule), action));
    return SYS_ERR_OK;
}

sys_err_t _kel_mcast_jut_lookupMissAction_get(u32 type, u32 *action)
{
    if (type > QON_L2_MISS_IPV6_MCAST)
        return SYS_ERR_FAILED;

    return kel_mcast_jut_vlanProfile_action_get(type == QON_L2_MISS_IPV6_MCAST, action);
}

sys_err_t _kel_mcast_jut_igmp_unKnownMcast_action_set(const kel_mcast_unknown_t &unknown)
{
    // The trap flags count only when unknown frames go to the router ports. With that action,
    // trapIpv4 set and trapIpv6 clear, IPv4 misses trap and IPv6 misses drop; with any other
    // action both versions get the same drop or forward.
    const auto action = [&](bool trap) -> u32 {
        return trap && unknown.action == KEL_MCAST_UNKNOWN_ROUTER_PORT ? QON_L2_ACTION_TRAP
                                                                       : _kel_mcast_missAction_ret(unknown.action);
    };

    SYS_ERR_CHK(kel_mcast_lookupMissAction_set(QON_L2_MISS_IPV4_MCAST, action(unknown.trapIpv4)));
    // A set through this family's mapper also writes the word for multicast that is not IP, so the
    // IPv6 call, coming second, decides that word.
    SYS_ERR_CHK(kel_mcast_lookupMissAction_set(QON_L2_MISS_IPV6_MCAST, action(unknown.trapIpv6)));
    return SYS_ERR_OK;
}

// The drop rules look only at frames whose destination the chip's lookup missed, so known groups pass them.
sys_err_t _kel_mcast_jut_unKnown_routerPortFlood_set(kel_mcast_ipType_t ipType, u32 enable)
{
    SYS_ERR_CHK(kel_acl_rsv_ruleEnable_set(
        ipType == KEL_MCAST_IP_V4 ? ACL_RSV_UNKNOWN_IPV4_DROP : ACL_RSV_UNKNOWN_IPV6_DROP, enable));
    return SYS_ERR_OK;
}

} // namespace

constinit const kel_mcast_mapper_t _mcast_jut_mapper = {
    .init = _kel_igmp_jut_init,
    .igmp_lookupMode_set = _kel_igmp_jut_lookupMode_set,
    .mld_lookupMode_set = _kel_mld_jut_lookupMode_set,
    .unKnownMcast_action_set = _kel_mcast_jut_igmp_unKnownMcast_action_set,
    .lookupMissAction_set = _kel_mcast_jut_lookupMissAction_set,
    .lookupMissAction_get = _kel_mcast_jut_lookupMissAction_get,
    .unKnown_routerPortFlood_set = _kel_mcast_jut_unKnown_routerPortFlood_set,
    .known_group_acl_entry_set = _kel_mcast_jut_known_group_acl_entry_set,
    .known_group_acl_entry_reset = _kel_mcast_jut_known_group_acl_entry_reset,
};
