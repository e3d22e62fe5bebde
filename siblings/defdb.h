// The default-value database: the product's limits. They do not change while the module is loaded.
#pragma once

#include <tov/types.h>

enum defdb_key_t : u32 {
    DEFDB_VLAN_MAX = 1,
    DEFDB_MCAST_GROUP_MAX = 10,
    DEFDB_BURST_MIN = 16,
    DEFDB_BURST_MAX = 17,
    DEFDB_TRUNK_MAX = 20,
    DEFDB_KEY_END = 32,
};

// Any context.
extern "C" u32 defdb_val_ret(u32 key);
