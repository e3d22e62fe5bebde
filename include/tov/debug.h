// Records of the debug message cache, as the log commands exchange them with user space.
#pragma once

#include <tov/component.h>

enum sys_dbg_level_t : u32 {
    SYS_DBG_CRITICAL = 0,
    SYS_DBG_ERROR = 1,
    SYS_DBG_WARNING = 2,
    SYS_DBG_INFO = 3,
    SYS_DBG_DETAIL = 4,
    SYS_DBG_LEVEL_END = 8,
};

inline constexpr i32 SYS_DBG_NO_UNIT = -1;
inline constexpr u32 SYS_DBG_NAME_SIZE = 33;
inline constexpr u32 SYS_DBG_LINE_SIZE = 609;

struct sys_dbg_config_t {
    u32 enable;
    u32 snifferEnable;
};

// A component that is not registered has all its lines kept.
struct sys_dbg_comp_config_t {
    u32 enable;
    u32 level;   // lines above this level are dropped
    u32 sniffer; // the component's packets are recorded
};

struct sys_dbg_clear_t {
    u32 component; // SYS_COMP_FIRST for all
};

struct sys_dbg_info_t {
    u32 capacity;
    u32 cached;
    u32 written;
};

template <u32 TextSize> struct sys_dbg_record_t {
    u32 sequence;
    u32 component;
    u32 level;
    i32 unit;
    u32 line;
    char time[21];
    char file[SYS_DBG_NAME_SIZE];
    char function[SYS_DBG_NAME_SIZE];
    char text[TextSize];
};

using sys_dbg_line_t = sys_dbg_record_t<SYS_DBG_LINE_SIZE>; // a line as it is written
using sys_dbg_entry_t = sys_dbg_record_t<257>;              // and as it is read back
static_assert(sizeof(sys_dbg_line_t) == 716 && sizeof(sys_dbg_entry_t) == 364);
static_assert(offsetof(sys_dbg_entry_t, file) == 41 && offsetof(sys_dbg_entry_t, text) == 107);

enum sys_dbg_direction_t : u32 {
    SYS_DBG_RX,
    SYS_DBG_TX,
};

struct sys_dbg_packet_t {
    u32 component;
    u32 direction;
    u32 vid;
    u32 length;
    char kind[16];
    u8 head[48];
};

// The latest packets, oldest first.
struct sys_dbg_sniffer_t {
    u32 count;
    sys_dbg_packet_t packets[8];
};
