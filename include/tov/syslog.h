// The catalogue of the system log, as user space maps it, read-only, from the device "syslog".
#pragma once

#include <tov/types.h>

inline constexpr u32 SYS_LOG_MAJOR = 120;
inline constexpr u32 SYS_LOG_AREA_SIZE = 180224;

enum sys_log_severity_t : u32 {
    SYS_LOG_SEV_EMERG,
    SYS_LOG_SEV_ALERT,
    SYS_LOG_SEV_CRIT,
    SYS_LOG_SEV_ERR,
    SYS_LOG_SEV_WARNING,
    SYS_LOG_SEV_NOTICE,
    SYS_LOG_SEV_INFO,
    SYS_LOG_SEV_DEBUG,
    SYS_LOG_SEV_END,
};

enum sys_log_category_t : u32 {
#define SYS_LOG_CATEGORY(category, id, name, slots) SYS_LOG_CAT_##category = id,
#define SYS_LOG_MESSAGE_AS(...)
#include <tov/syslog.def>
    SYS_LOG_CAT_END,
};

// The categories' message slots lie back to back, in the order of their ids.
struct sys_log_slots_t {
    u32 first[SYS_LOG_CAT_END];
    u32 count[SYS_LOG_CAT_END];
    u32 total;
};

inline constexpr sys_log_slots_t SYS_LOG_SLOTS = [] {
    sys_log_slots_t layout{};
    auto append = [&](u32 category, u32 count) {
        layout.first[category] = layout.total;
        layout.count[category] = count;
        layout.total += count;
    };
#define SYS_LOG_CATEGORY(category, id, name, slots) append(id, slots);
#define SYS_LOG_MESSAGE_AS(...)
#include <tov/syslog.def>
    return layout;
}();

struct sys_log_cat_t {
    char name[16]; // upper case; empty while the category is not registered
};

struct sys_log_msg_t {
    u32 severity;
    char mnemonic[64];
    char format[256]; // empty in a free slot
};

struct sys_log_db_t {
    u32 dbSize; // of the whole area
    u32 catNum;
    u32 logNum;
    sys_log_cat_t categories[SYS_LOG_CAT_END];
    sys_log_msg_t messages[SYS_LOG_SLOTS.total];
};
static_assert(sizeof(sys_log_msg_t) == 324 && offsetof(sys_log_db_t, messages) == 476);
static_assert(sizeof(sys_log_db_t) == 178352 && sizeof(sys_log_db_t) <= SYS_LOG_AREA_SIZE);
