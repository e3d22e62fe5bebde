// What differs between the chip families. The fronts have checked the arguments that are wrong on every chip.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/mcast/kel_mcast.h"
#include "siblings/qon/l2.h"

struct kel_mcast_unknown_t {
    u32 action; // a kel_mcast_unknownAction_t
    bool trapIpv4;
    bool trapIpv6;
};

// Those marked optional are null where a family has nothing to do.
struct kel_mcast_mapper_t {
    sys_err_t (*init)(); // optional
    sys_err_t (*igmp_lookupMode_set)(u32 mode);
    sys_err_t (*mld_lookupMode_set)(u32 mode);
    sys_err_t (*unKnownMcast_action_set)(const kel_mcast_unknown_t &unknown);
    sys_err_t (*lookupMissAction_set)(u32 type, u32 action);
    sys_err_t (*lookupMissAction_get)(u32 type, u32 *action);
    // Unknown multicast of the IP version goes to the router ports: the chip drops what its lookup misses, and only
    // that. Called on a change only.
    sys_err_t (*unKnown_routerPortFlood_set)(kel_mcast_ipType_t ipType, u32 enable);
    sys_err_t (*known_group_acl_entry_set)(u16 index, u32 vid, const u8 *mac, sys_ipv4_t dip); // optional
    sys_err_t (*known_group_acl_entry_reset)(u16 index);                                       // optional
};

extern const kel_mcast_mapper_t _mcast_hov_mapper;
extern const kel_mcast_mapper_t _mcast_jut_mapper;

u32 _kel_mcast_lookupMode_ret(kel_mcast_ipType_t ipType);

// What the chip does by itself under a kel_mcast_unknownAction_t.
constexpr u32 _kel_mcast_missAction_ret(u32 unknownAction)
{
    return unknownAction == KEL_MCAST_UNKNOWN_DROP || unknownAction == KEL_MCAST_UNKNOWN_ROUTER_PORT
               ? QON_L2_ACTION_DROP
               : QON_L2_ACTION_FORWARD;
}
