// Board configuration: fans, thermal sensors and how the one answers the other.
#pragma once

#include <tov/board_env.h>

#include "siblings/board_conf/bus.h"
#include "siblings/osapi.h"

enum board_env_devType_t : u32 {
    BOARD_ENV_TMP1075,
    BOARD_ENV_EMC2302,
};

struct board_env_dev_t {
    u32 type;
    const board_i2c_t *i2c;
    osapi_mutex_t mutex; // the driver's; the one word of the configuration that it writes
    u32 reserved[2];
};

// Types 0 and 1 are sensors on an environment device. The type selects the thresholds.
inline constexpr u32 BOARD_SENSOR_POE = 2;
inline constexpr u32 BOARD_SENSOR_TYPES = 3;

inline constexpr u32 BOARD_ENV_LEVEL_WARNING = 8;
inline constexpr u32 BOARD_ENV_LEVEL_CRITICAL = 9;
inline constexpr u32 BOARD_ENV_LEVELS = 10;

// In degrees Celsius.
struct board_env_range_t {
    u32 low;
    u32 high;

    constexpr bool is_used() const { return low || high; }
};

struct board_env_level_t {
    u32 duty[BOARD_MAX_FANS];
    board_env_range_t range[BOARD_SENSOR_TYPES];
};

struct board_env_ctrl_conf_t {
    board_env_level_t levels[BOARD_ENV_LEVELS];
};

struct board_fan_t {
    u32 device;
    u32 index; // within the device
};

inline constexpr u32 BOARD_FAN_FAULT_GPIO = 1; // any other source is the device's stall bit

struct board_fan_conf_t {
    const board_fan_t *fans;
    u32 count;
    u32 reserved;
    u32 fullRpm;
    u32 faultSource;
    const board_gpio_t *faultLine; // low for a fault
};

struct board_sensor_t {
    u32 type;
    u32 device; // for BOARD_SENSOR_POE, the PoE device
    u32 index;  // within the device
};

struct board_thermal_conf_t {
    u32 count;
    board_sensor_t sensors[BOARD_MAX_SENSORS];
};

// A null member means that the board has no such part.
struct board_env_conf_t {
    u32 deviceCount;
    board_env_dev_t *devices;
    const board_env_ctrl_conf_t *ctrl;
    const board_fan_conf_t *fan;
    const board_thermal_conf_t *thermal;
};
