// The table of the reserved system rules.
#pragma once

#include "plat/kel/acl/rsvd/kel_acl_rsv.h"

struct kel_acl_rsv_rule_t {
    bool enable;
    kel_acl_rsv_type_t type;
    kel_acl_rsv_key_t key;
    kel_acl_entryAction_t actionOn;
    kel_acl_entryAction_t actionOff;
    const char *name;

    constexpr const kel_acl_entryAction_t &action() const { return enable ? actionOn : actionOff; }
};

inline constexpr u32 g_rsvACLTableSize = ACL_RSV_END;

// The rules as they are at start, before the family and the switch's addresses have had their say.
extern const kel_acl_rsv_rule_t g_rsvACLDefaults[g_rsvACLTableSize];
