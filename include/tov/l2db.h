// The software copy of the MAC address table, which user space maps through the device "l2db".
//
// Nothing locks the area against its readers: they may see an entry or a counter in the middle of an update.
#pragma once

#include <tov/portmask.h>

inline constexpr u32 SYS_L2_DB_MAJOR = 127;

inline constexpr u32 SYS_L2_HASH_BUCKETS = 256;
inline constexpr u32 SYS_L2_INDEX_TABLE_SLOTS = 256; // of the static table, and of the blacklist
inline constexpr u32 SYS_L2_PSECURE_PORT_SLOTS = 256;
inline constexpr u32 SYS_L2_INDEX_NONE = ~0u; // a free slot, or the end of a chain

enum kel_l2_type_t : u32 {
    KEL_L2_TYPE_DYNAMIC,
    KEL_L2_TYPE_HASH_FULL, // seen, but the chip had no room in its hash bucket
    KEL_L2_TYPE_SYSTEM,    // the switch's own address, forwarded to the CPU port
    KEL_L2_TYPE_STATIC,
    KEL_L2_TYPE_STATIC_ALT,     // treated like KEL_L2_TYPE_STATIC
    KEL_L2_TYPE_STATIC_TIMEOUT, // deleted once the ageing time has passed
    KEL_L2_TYPE_BLACKLIST,      // frames from it and to it are dropped
    KEL_L2_TYPE_AUTHENTICATED,
    KEL_L2_TYPE_SECURE_DYNAMIC,
    KEL_L2_TYPE_SECURE_STICKY, // no add replaces this type or the next
    KEL_L2_TYPE_SECURE_STATIC,
    KEL_L2_TYPE_END,
};

// Of the two mode words; any other value is off.
inline constexpr u32 SYS_L2_MODE_ON = 1;

struct kel_l2_macEntry_t {
    u32 vid;
    sys_mac_t mac;
    u8 reserved[2];
    u32 lport;
    u32 type;
    u32 age; // the seconds left to a KEL_L2_TYPE_STATIC_TIMEOUT entry

    constexpr bool operator==(const kel_l2_macEntry_t &) const = default;
};
static_assert(sizeof(kel_l2_macEntry_t) == 24);

struct kel_l2_dbEntry_t {
    kel_l2_macEntry_t entry;
    u8 used; // a chain also ends at an entry that is not in use
    u8 reserved[3];
    u32 next;
};
static_assert(sizeof(kel_l2_dbEntry_t) == 32);

struct sys_l2_bucket_t {
    u16 count;
    u16 reserved;
    u32 first; // meaningful only while count is not 0
};
static_assert(sizeof(sys_l2_bucket_t) == 8);

constexpr u32 sys_l2_bucket_of(u32 vid, const sys_mac_t &mac)
{
    return (vid ^ vid >> 4 ^ mac.octet[SYS_MAC_LEN - 1]) % SYS_L2_HASH_BUCKETS;
}

struct sys_l2_dbNum_t {
    u32 capacity;
    u32 disableLearning; // the learning limit that stands for "no limit"
    u32 dynamic;
    u32 port[SYS_MAX_CHIP_PORTS];
    u32 mcast;
    u32 statics;
    u32 blacklist;
};
static_assert(sizeof(sys_l2_dbNum_t) == 280);

// The start of the area. The regions follow in the order of their offsets, which count from here.
struct sys_l2_db_t {
    u32 size;
    u32 dbMode;     // set by user space: the learned addresses follow the chip, rather than TOV_L2_DB_GEN
    u32 notifyMode; // the same: they do so by the chip's notifications
    sys_l2_dbNum_t num;
    struct {
        u32 hash;      // sys_l2_bucket_t[SYS_L2_HASH_BUCKETS]
        u32 entries;   // kel_l2_dbEntry_t[capacity]
        u32 statics;   // u32[SYS_L2_INDEX_TABLE_SLOTS], entry indexes
        u32 blacklist; // the same
        u32 psecure;   // kel_l2_macEntry_t[front ports][SYS_L2_PSECURE_PORT_SLOTS]
        u32 sort;      // the rest of the area: scratch space for user space
    } offset;
};
static_assert(sizeof(sys_l2_db_t) == 316 && offsetof(sys_l2_db_t, offset) == 292);
