// The controller's messages: 15 bytes each way, a report for every command and telemetry for every request.
#pragma once

#include <array>

#include "plat/common/sys_endian.h"
#include "plat/linux/board/poe/common/poe_mapper.h"

// The comments list the arguments. Ports are logical ports.
enum pd69100_command_t : u32 {
    PD69100_SET_LIMIT_MODE = 1, // the three bytes of the mode
    PD69100_SET_RESET,
    PD69100_SET_MASK,        // mask, value
    PD69100_SET_BUDGET,      // bank, W, the bank's two parameters, bank option
    PD69100_SET_BANK_SOURCE, // bank, value
    PD69100_SET_FACTORY_DEFAULT,
    PD69100_SET_DOWNLOAD,
    PD69100_SET_CLASS_POWER, // class, 0.1 W
    PD69100_SET_PORT_MAP,    // port, controller port
    PD69100_SET_MAP_APPLY,
    PD69100_SET_PORT_ENABLE,   // port, enable, 802.3at
    PD69100_SET_PORT_PRIORITY, // port, priority code
    PD69100_SET_PORT_LIMIT,    // port, mW
    PD69100_SET_PORT_L2,       // port, type byte, requested 0.1 W, allocated 0.1 W, two options
    PD69100_SET_INTERRUPTS,    // mask
};

enum pd69100_request_t : u32 {
    PD69100_GET_LIMIT_MODE = 17,
    PD69100_GET_SYSTEM,
    PD69100_GET_SUPPLY,
    PD69100_GET_MASK, // mask
    PD69100_GET_TOTAL_POWER,
    PD69100_GET_CLASS_POWER,   // class
    PD69100_GET_PORT_PRIORITY, // port
    PD69100_GET_PORT_LIMIT,    // port
    PD69100_GET_PORT_POWER,    // port
    PD69100_GET_PORT_STATUS,   // port
    PD69100_GET_PORT_L2,       // port
    PD69100_GET_ALL_STATUS,    // part
    PD69100_GET_ALL_COUNTERS,  // counter type, part
    PD69100_GET_INTERRUPTS,
    PD69100_GET_VERSION,
    PD69100_GET_DEVICE, // device
};

// The controller's switches. Those named by their number are set as the start and the limit modes need them.
enum pd69100_mask_t : u8 {
    PD69100_MASK_00 = 0x00,
    PD69100_MASK_LEGACY = 0x01,
    PD69100_MASK_0C = 0x0C,
    PD69100_MASK_29 = 0x29,
    PD69100_MASK_L2_ALLOCATION = 0x2E,
    PD69100_MASK_2F = 0x2F,
    PD69100_MASK_LEGACY_EXTRA = 0x37,
    PD69100_MASK_38 = 0x38,
    PD69100_MASK_39 = 0x39,
};

inline constexpr u32 PD69100_DATA_SIZE = 11;
// The requests that cover all ports come in this many parts.
inline constexpr u32 PD69100_PARTS = 5;

struct pd69100_system_t {
    static constexpr u8 CONTROLLER_ERROR = 0x01, DOWNLOAD_REQUIRED = 0x02; // in `controller`
    static constexpr u8 MEMORY_ERROR = 0x01;                               // in `memory`
    static constexpr u8 FACTORY_SETTINGS = 0xFF;                           // the value of `settings`

    u8 controller;
    u8 memory;
    u8 reserved0;
    u8 internalError;
    u8 reserved1;
    u8 settings;
};

struct pd69100_supply_t {
    u8 reserved0[2];
    be16 parameter[2];
    u8 reserved1;
    u8 bank;
    be16 budget; // W
};

struct pd69100_port_t {
    static constexpr u8 AT_MODE = 0x03, ENABLED = 0x10; // in `config`

    u8 config;
    u8 reserved;
    u8 code;
    u8 pdClass;
    u8 increments[POE_COUNTERS];

    constexpr bool is_at() const { return config & AT_MODE; }
};

struct pd69100_version_t {
    static constexpr u32 PER_MAJOR = 100;

    u8 reserved[2];
    u8 product;
    be16 number;

    constexpr u16 major() const { return number / PER_MAJOR; }
    constexpr u16 minor() const { return number % PER_MAJOR; }
};

struct pd69100_device_t {
    u8 reserved0[3];
    u8 detection;
    u8 reserved1;
    be16 identity;
    u8 temperature;
    u8 reserved2[2];
    u8 error;
};

using pd69100_limitMode_t = std::array<u8, 3>;

struct pd69100_msg_t {
    u8 key;
    u8 echo;
    union {
        u8 data[PD69100_DATA_SIZE];
        struct {
            be16 code;
            be16 detail;
        } report;
        pd69100_limitMode_t limitMode;
        pd69100_system_t system;
        pd69100_supply_t supply;
        u8 maskValue;
        struct {
            be16 consumed; // W
            be16 allocated;
        } total;
        u8 priorityCode;
        struct {
            be16 configured; // mW
            be16 inForce;
        } limit;
        struct {
            u8 reserved0[2];
            be16 current;
            be16 power;
            u8 reserved1;
            be16 voltage; // 0.1 V
        } measured;
        pd69100_port_t port;
        struct {
            be16 requested; // 0.1 W
            u8 type;
            u8 reserved[3];
            u8 flagClear;
        } l2;
        pd69100_version_t version;
        pd69100_device_t device;
    };
    be16 checksum;

    u8 *bytes() { return reinterpret_cast<u8 *>(this); }
    const u8 *bytes() const { return reinterpret_cast<const u8 *>(this); }
};
static_assert(sizeof(pd69100_msg_t) == POE_RAW_MESSAGE_SIZE);

// Those that are not given are 0.
using pd69100_arguments_t = std::array<u32, 6>;

// Both try a message up to 17 times, 50 ms apart, and then give SYS_ERR_FAILED. So does a command that the controller
// refuses, at once. The reply is written only on success.
sys_err_t pd69100_cmd_set(pd69100_command_t id, const pd69100_arguments_t &arguments = {});
sys_err_t pd69100_cmd_get(pd69100_request_t id, pd69100_msg_t *reply, const pd69100_arguments_t &arguments = {});

// The sum of the bytes before the checksum.
u16 pd69100_message_checksum(const pd69100_msg_t &message);
