// Snooping control on vardo and selko: the lookup modes are the chip's, the lookup-miss actions each port's. Their ACL
// cannot tell a frame that the lookup found from one that it missed, so unknown multicast is dropped by the ports.
#include <algorithm>
#include <iterator>

#include "plat/kel/mcast/kel_mcast_private.h"
#include "siblings/qon/mcast.h"

namespace {

constexpr u32 SOURCE_CARE_BYTES = 0x3210;
constexpr u32 GROUP_CARE_BYTES = 0x5210;

// A mode that has no name counts as one with the source.
bool _kel_mcast_hov_modeHasSource_ret(u32 mode)
{
    return mode != KEL_MCAST_LOOKUP_MAC && mode != KEL_MCAST_LOOKUP_GROUP;
}

sys_err_t _kel_igmp_hov_lookupMode_set(u32 mode)
{
    SYS_ERR_XLATE_CHK(qon_l2_ipmcMode_set(SYS_UNIT, std::min<u32>(mode, QON_L2_MCAST_BY_GROUP)));
    return SYS_ERR_OK;
}

sys_err_t _kel_mld_hov_lookupMode_set(u32 mode)
{
    bool hasSource = _kel_mcast_hov_modeHasSource_ret(mode);

    SYS_ERR_XLATE_CHK(qon_l2_ip6mcMode_set(SYS_UNIT, hasSource ? QON_L2_MCAST_BY_GROUP_AND_SOURCE : mode));
    if (hasSource)
        SYS_ERR_CHK(kel_ip6_careByte_set(SOURCE_CARE_BYTES, GROUP_CARE_BYTES));
    return SYS_ERR_OK;
}

// While unknown multicast of an IP version goes to the router ports, each port drops the frames of that version that
// its lookup misses, which leaves the groups that it finds alone, and the reserved rules that flood or trap well-known
// groups stand above a miss action as ever. A frame to a group address that is not IP goes by the action of every
// multicast miss. The action asked for the IP miss waits, and is what the getter reports.
struct kel_mcast_hov_miss_t {
    bool held;
    bool asked; // `wanted` is known: asked for, or read from the chip when the hold began
    u32 wanted;
};

// By miss type, IPv4 and IPv6. Under g_mcast_hov_missLock.
kel_mcast_hov_miss_t misses[QON_L2_MISS_IPV6_MCAST + 1];
constinit sys_mutex g_mcast_hov_missLock{SYS_COMP_MCAST, "g_mcast_hov_missLock"};

kel_mcast_hov_miss_t *_kel_mcast_hov_miss_ret(u32 type)
{
    return type < std::size(misses) ? &misses[type] : nullptr;
}

sys_err_t _kel_mcast_hov_init()
{
    SYS_ERR_CHK(g_mcast_hov_missLock.create());
    return SYS_ERR_OK;
}

sys_err_t _kel_mcast_hov_portsMissAction_write(std::initializer_list<u32> types, u32 action)
{
    for (u32 port : chip_front_ports()) {
        for (u32 type : types) {
            const kel_mcast_hov_miss_t *miss = _kel_mcast_hov_miss_ret(type);
            const u32 written = miss && miss->held ? QON_L2_ACTION_DROP : action;

            SYS_ERR_XLATE_CHK(qon_l2_portLookupMissAction_set(SYS_UNIT, port, type, written));
        }
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_mcast_hov_portsMissAction_set(std::initializer_list<u32> types, u32 action)
{
    SYS_LOCK(g_mcast_hov_missLock);

    for (u32 type : types)
        if (kel_mcast_hov_miss_t *miss = _kel_mcast_hov_miss_ret(type))
            *miss = {miss->held, true, action};
    return _kel_mcast_hov_portsMissAction_write(types, action);
}

sys_err_t _kel_mcast_hov_lookupMissAction_set(u32 type, u32 action)
{
    switch (type) {
    case QON_L2_MISS_MCAST:
        return _kel_mcast_hov_portsMissAction_set({type, QON_L2_MISS_IPV4_MCAST, QON_L2_MISS_IPV6_MCAST}, action);
    case QON_L2_MISS_IPV4_MCAST:
    case QON_L2_MISS_IPV6_MCAST:
        return _kel_mcast_hov_portsMissAction_set({type}, action);
    default:
        return SYS_ERR_OK;
    }
}

// The first port that the chip has speaks for all; it need not be port 0.
sys_err_t _kel_mcast_hov_chipMissAction_get(u32 type, u32 *action)
{
    for (u32 port : chip_front_ports()) {
        qon_err_t err = qon_l2_portLookupMissAction_get(SYS_UNIT, port, type, action);
        if (err != QON_ERR_PORT_ID)
            return sys_check_xlate(err);
    }
    return SYS_ERR_PORT_ID;
}

sys_err_t _kel_mcast_hov_lookupMissAction_get(u32 type, u32 *action)
{
    SYS_LOCK(g_mcast_hov_missLock);
    const kel_mcast_hov_miss_t *miss = _kel_mcast_hov_miss_ret(type);

    if (miss && miss->held) {
        *action = miss->wanted;
        return SYS_ERR_OK;
    }
    return _kel_mcast_hov_chipMissAction_get(type, action);
}

// A refused write leaves the hold as it was, so that the same request finishes the work.
sys_err_t _kel_mcast_hov_unKnown_routerPortFlood_set(kel_mcast_ipType_t ipType, u32 enable)
{
    const u32 type = ipType == KEL_MCAST_IP_V4 ? QON_L2_MISS_IPV4_MCAST : QON_L2_MISS_IPV6_MCAST;
    kel_mcast_hov_miss_t &miss = misses[type];
    SYS_LOCK(g_mcast_hov_missLock);

    if (!miss.asked)
        SYS_ERR_CHK(_kel_mcast_hov_chipMissAction_get(type, &miss.wanted));
    miss.asked = true;
    miss.held = enable == SYS_ENABLED;
    if (sys_err_t err = _kel_mcast_hov_portsMissAction_write({type}, miss.wanted)) {
        miss.held = !miss.held;
        return err;
    }
    return SYS_ERR_OK;
}

// The CPU needs unknown frames to pass them to the router ports, and to learn the sources of a group.
bool _kel_mcast_hov_cpuNeeded_ret(kel_mcast_ipType_t ipType, u32 unknownAction)
{
    return unknownAction == KEL_MCAST_UNKNOWN_ROUTER_PORT ||
           _kel_mcast_hov_modeHasSource_ret(_kel_mcast_lookupMode_ret(ipType));
}

sys_err_t _kel_mcast_hov_igmp_unKnownMcast_action_set(const kel_mcast_unknown_t &unknown)
{
    SYS_ERR_CHK(kel_mcast_lookupMissAction_set(QON_L2_MISS_MCAST, _kel_mcast_missAction_ret(unknown.action)));
    if (unknown.trapIpv4 && _kel_mcast_hov_cpuNeeded_ret(KEL_MCAST_IP_V4, unknown.action))
        SYS_ERR_CHK(kel_mcast_lookupMissAction_set(QON_L2_MISS_IPV4_MCAST, QON_L2_ACTION_TRAP));
    if (unknown.trapIpv6 && _kel_mcast_hov_cpuNeeded_ret(KEL_MCAST_IP_V6, unknown.action))
        SYS_ERR_CHK(kel_mcast_lookupMissAction_set(QON_L2_MISS_IPV6_MCAST, QON_L2_ACTION_TRAP));
    return SYS_ERR_OK;
}

} // namespace

constinit const kel_mcast_mapper_t _mcast_hov_mapper = {
    .init = _kel_mcast_hov_init,
    .igmp_lookupMode_set = _kel_igmp_hov_lookupMode_set,
    .mld_lookupMode_set = _kel_mld_hov_lookupMode_set,
    .unKnownMcast_action_set = _kel_mcast_hov_igmp_unKnownMcast_action_set,
    .lookupMissAction_set = _kel_mcast_hov_lookupMissAction_set,
    .lookupMissAction_get = _kel_mcast_hov_lookupMissAction_get,
    .unKnown_routerPortFlood_set = _kel_mcast_hov_unKnown_routerPortFlood_set,
};
