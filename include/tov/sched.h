// Time ranges and their commands.
//
// A range is active while the local time lies in its absolute window and matches one of its periodic
// records; a range without records always matches. Weekdays count from 0, Sunday.
#pragma once

#include <tov/command.h>

enum : tov_cmd_t {
    TOV_SCHED_ENTRY_CREATE = tov_cmd(TOV_GROUP_SCHED, 1),       // name
    TOV_SCHED_ENTRY_SET = tov_cmd(TOV_GROUP_SCHED, 2),          // entry
    TOV_SCHED_ENTRY_DEL = tov_cmd(TOV_GROUP_SCHED, 3),          // name
    TOV_SCHED_ENTRY_REGISTER = tov_cmd(TOV_GROUP_SCHED, 4),     // name
    TOV_SCHED_ENTRY_UNREGISTER = tov_cmd(TOV_GROUP_SCHED, 5),   // name
    TOV_SCHED_ENTRY_REC_SET = tov_cmd(TOV_GROUP_SCHED, 6),      // records, the first slot
    TOV_SCHED_ENTRY_REC_DEL = tov_cmd(TOV_GROUP_SCHED, 7),      // records, the first slot
    TOV_SCHED_TIME_TZ_SET = tov_cmd(TOV_GROUP_SCHED, 8),        // zone
    TOV_SCHED_TIME_DLS_SET = tov_cmd(TOV_GROUP_SCHED, 9),       // daylight
    TOV_SCHED_ENTRY_GET = tov_cmd(TOV_GROUP_SCHED, 65),         // entry
    TOV_SCHED_ENTRY_STAT_GET = tov_cmd(TOV_GROUP_SCHED, 66),    // state
    TOV_SCHED_ENTRY_REC_GET = tov_cmd(TOV_GROUP_SCHED, 67),     // records; further slots stay as they were
    TOV_SCHED_ENTRYNAMELIST_GET = tov_cmd(TOV_GROUP_SCHED, 68), // names, ascending; further slots stay as they were
};

inline constexpr u32 SCHED_NAME_SIZE = 33;
inline constexpr u32 SCHED_MAX_ENTRIES = 20;
inline constexpr u32 SCHED_MAX_RECORDS = 50; // over all ranges
inline constexpr u32 SCHED_WEEKDAYS = 7;

struct sched_name_t {
    char text[SCHED_NAME_SIZE];
};

// A range's name and state: what a port is bound to, and the payload of TOV_MSG_SCHED_CHANGE.
struct kel_port_sched_t {
    char name[SCHED_NAME_SIZE];
    u8 active;
};
static_assert(sizeof(kel_port_sched_t) == 34);

struct sched_entry_view_t {
    sched_name_t name;
    u8 abs;    // the absolute window holds the current time
    u8 rec;    // a record matches it
    u8 on;     // the state last announced
    u8 usecnt; // registered users; a range that has any cannot be deleted
    u8 reserved[3];
    u32 start; // the first and the last second of the window, in local seconds since 1970; 0 for no bound
    u32 end;
    u8 userData[12];
};
static_assert(sizeof(sched_entry_view_t) == 60 && offsetof(sched_entry_view_t, start) == 40);

// The scheduler computes the minutes of the week in both kinds of record. An end is not part of its window.
struct sched_single_t {
    u8 startDay;
    u8 startHour;
    u8 startMin;
    u8 endDay;
    u8 endHour;
    u8 endMin;
    i16 startMow;
    i16 endMow;
};

// A window such as 22:00 to 06:00 covers the beginning and the end of each enabled day.
// That day's dayWrap is then set (and cleared for a day that does not wrap), and dayStart and dayEnd bound the
// gap between them.
struct sched_list_t {
    u8 dayEnable[SCHED_WEEKDAYS];
    u8 startHour;
    u8 startMin;
    u8 endHour;
    u8 endMin;
    u8 dayWrap[SCHED_WEEKDAYS]; // derived for each enabled day
    i16 dayStart[SCHED_WEEKDAYS];
    i16 dayEnd[SCHED_WEEKDAYS];
    u16 reserved;
};

enum sched_rec_type_t : u32 {
    SCHED_REC_UNTYPED, // a list that is never found equal to another record
    SCHED_REC_SINGLE,  // one span of the week
    SCHED_REC_LIST,    // one window on chosen weekdays; so is every higher value
};

struct sched_rec_view_t {
    union {
        sched_list_t list;
        sched_single_t single;
    };
    u32 type;
};
static_assert(sizeof(sched_rec_view_t) == 52 && offsetof(sched_list_t, dayStart) == 18);

struct sched_rec_slot_t {
    sched_rec_view_t record;
    u32 reserved[3];
};

union tov_sched_ioctl_t {
    struct {
        sched_name_t name;
        sched_rec_slot_t slots[SCHED_MAX_RECORDS];
    } records;
    sched_name_t name;
    sched_entry_view_t entry;
    kel_port_sched_t state;
    sched_name_t names[SCHED_MAX_ENTRIES];
    struct {
        u32 reserved[2];
        i32 minutes; // ahead of UTC
    } zone;
    struct {
        u32 start; // the first and the last second, in local standard time
        u32 end;
        u32 minutes;
    } daylight;
};
static_assert(sizeof(tov_sched_ioctl_t) == 3236 && offsetof(tov_sched_ioctl_t, records.slots) == 36);
