// Fans and thermal sensors as user space sees them.
#pragma once

#include <tov/types.h>

inline constexpr u32 BOARD_MAX_FANS = 4;
inline constexpr u32 BOARD_MAX_SENSORS = 8;

// The larger, the worse.
enum board_env_status_t : u32 {
    BOARD_ENV_UNKNOWN,
    BOARD_ENV_OK,
    BOARD_ENV_WARNING,
    BOARD_ENV_CRITICAL,
    BOARD_ENV_FAULT,
    BOARD_ENV_NOT_PRESENT,
    BOARD_ENV_NOT_FUNCTIONING,
    BOARD_ENV_STATUS_END,
};

struct board_env_fan_t {
    u32 expectedRpm;
    u32 duty; // percent
    u32 status;
};

struct board_env_sensor_t {
    u32 celsius; // the last reading that passed the spike filter
    u32 highest;
    u32 spikes;   // readings ignored in a row
    u32 failures; // reads failed in a row
    u32 level;
    u32 status;
};

struct board_env_info_t {
    u32 fanCount;
    u32 fanStatus;
    board_env_fan_t fans[BOARD_MAX_FANS];
    u32 sensorCount;
    u32 thermalStatus;
    board_env_sensor_t sensors[BOARD_MAX_SENSORS];
    u32 status;
};
static_assert(sizeof(board_env_info_t) == 260 && offsetof(board_env_info_t, sensors) == 64);

enum board_env_kind_t : u32 {
    BOARD_ENV_KIND_THERMAL,
    BOARD_ENV_KIND_FAN,
};

// The payload of TOV_MSG_ENV_STATUS. Fans and sensors count from 1 here; the other kind's fields are 0.
struct board_env_msg_t {
    u32 status;
    u32 kind;
    u32 fan;
    u32 expectedRpm;
    u32 sensor;
    u32 celsius;
    u32 threshold;

    constexpr bool operator==(const board_env_msg_t &) const = default;
};
static_assert(sizeof(board_env_msg_t) == 28);

// Raw access to a register of the device behind a fan or a sensor.
struct board_env_regCmd_t {
    u32 reserved1;
    u32 number; // of the fan or sensor, from 0
    u32 reg;
    u32 value;
    u32 reserved2;
    u32 read; // 0 writes
};

struct board_fan_info_t {
    u32 count;
    u32 stalled[BOARD_MAX_FANS];
    struct {
        u16 rpm;
        u16 duty;
    } speed[BOARD_MAX_FANS];
};
static_assert(sizeof(board_fan_info_t) == 36);
