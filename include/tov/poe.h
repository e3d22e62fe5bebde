// Commands, records and the message of Power over Ethernet. Power is in mW throughout.
#pragma once

#include <tov/command.h>
#include <tov/portmask.h>

// Per-port arrays are indexed by logical port and have this many elements. Later ports are skipped.
inline constexpr u32 POE_MAX_PORTS = 64;

enum : tov_cmd_t {
    TOV_POE_CONFIG_SET = tov_cmd(TOV_GROUP_POE, 1),               // config
    TOV_POE_ENABLE_SET = tov_cmd(TOV_GROUP_POE, 2),               // value
    TOV_POE_ADMINPOWER_SET = tov_cmd(TOV_GROUP_POE, 3),           // value
    TOV_POE_LEGACYENABLE_SET = tov_cmd(TOV_GROUP_POE, 4),         // value
    TOV_POE_THRESHOLD_SET = tov_cmd(TOV_GROUP_POE, 5),            // value
    TOV_POE_LIMITMODE_SET = tov_cmd(TOV_GROUP_POE, 6),            // value
    TOV_POE_EXTPARAMENABLE_SET = tov_cmd(TOV_GROUP_POE, 7),       // keyed by parameter
    TOV_POE_DBG_RAW_SET = tov_cmd(TOV_GROUP_POE, 8),              // raw; copied back
    TOV_POE_PORTRESET_SET = tov_cmd(TOV_GROUP_POE, 9),            // ports, mask only
    TOV_POE_PORTADMINENABLE_SET = tov_cmd(TOV_GROUP_POE, 10),     // ports
    TOV_POE_PORTDETECTMODE_SET = tov_cmd(TOV_GROUP_POE, 11),      // ports
    TOV_POE_PORTPRIORITY_SET = tov_cmd(TOV_GROUP_POE, 12),        // ports
    TOV_POE_PORTLIMITMODE_SET = tov_cmd(TOV_GROUP_POE, 13),       // ports
    TOV_POE_PORTPOWERLIMIT_SET = tov_cmd(TOV_GROUP_POE, 14),      // ports
    TOV_POE_PORTADMINSTATSCLEAR_SET = tov_cmd(TOV_GROUP_POE, 15), // ports, mask only
    TOV_POE_PORTPOWERMODE_SET = tov_cmd(TOV_GROUP_POE, 16),       // ports
    TOV_POE_POWER_GET = tov_cmd(TOV_GROUP_POE, 65),               // power
    TOV_POE_STATUS_GET = tov_cmd(TOV_GROUP_POE, 66),              // status
    TOV_POE_EXTPARAMENABLE_GET = tov_cmd(TOV_GROUP_POE, 67),      // keyed by parameter
    TOV_POE_PORTDETECTMODE_GET = tov_cmd(TOV_GROUP_POE, 68),      // ports
    TOV_POE_PORTPOWER_GET = tov_cmd(TOV_GROUP_POE, 69),           // portPower
    TOV_POE_PORTPOWERSTATUS_GET = tov_cmd(TOV_GROUP_POE, 70),     // ports
    TOV_POE_PORTPRIORITY_GET = tov_cmd(TOV_GROUP_POE, 71),        // ports
    TOV_POE_PORTLIMITMODE_GET = tov_cmd(TOV_GROUP_POE, 72),       // ports
    TOV_POE_PORTPOWERLIMIT_GET = tov_cmd(TOV_GROUP_POE, 73),      // ports
    TOV_POE_PORTSTATUS_GET = tov_cmd(TOV_GROUP_POE, 74),          // portStatus
    TOV_POE_PORTADMINSTATS_GET = tov_cmd(TOV_GROUP_POE, 75),      // portStats
    TOV_POE_PORTL2DATA_GET = tov_cmd(TOV_GROUP_POE, 76),          // portL2Data
    TOV_POE_PORTPOWERMODE_GET = tov_cmd(TOV_GROUP_POE, 77),       // ports
    TOV_POE_BOARDPORTCONF_GET = tov_cmd(TOV_GROUP_POE, 78),       // portConf
    TOV_POE_BOARDCLASSLIMIT_GET = tov_cmd(TOV_GROUP_POE, 79),     // keyed by class
    TOV_POE_BOARDLEDENABLE_GET = tov_cmd(TOV_GROUP_POE, 80),      // keyed by LED
    TOV_POE_DBG_BOARDSTATUS_GET = tov_cmd(TOV_GROUP_POE, 81),     // statusText
    TOV_POE_MAXLEDSTATUS_GET = tov_cmd(TOV_GROUP_POE, 82),        // value
    TOV_POE_DBG_MEMORY_ACCESS = tov_cmd(TOV_GROUP_POE, 83),       // memory
};

enum poe_limitMode_t : u32 {
    POE_LIMIT_NONE,
    POE_LIMIT_CLASS,
    POE_LIMIT_PORT,
    POE_LIMIT_END,
};

enum poe_priority_t : u32 {
    POE_PRIORITY_LOW,
    POE_PRIORITY_MEDIUM,
    POE_PRIORITY_HIGH,
    POE_PRIORITY_CRITICAL,
};

enum poe_class_t : u32 {
    POE_CLASS_0,
    POE_CLASS_1,
    POE_CLASS_2,
    POE_CLASS_3,
    POE_CLASS_4,
    POE_CLASSES,
    POE_CLASS_UNKNOWN = POE_CLASSES,
};

enum poe_portState_t : u32 {
    POE_PORT_OFF = 0,
    POE_PORT_DETECTING = 1,
    POE_PORT_POWERED = 3,
    POE_PORT_FAULT = 5,
    POE_PORT_OTHER = 6,
};

enum poe_powerStatus_t : u32 {
    POE_POWER_ON,
    POE_POWER_OFF,
};

enum poe_ctrlState_t : u32 {
    POE_CTRL_NORMAL = 0,
    POE_CTRL_INTERNAL_ERROR = 2,
    POE_CTRL_HARDWARE_ERROR = 3,
    POE_CTRL_DOWNLOAD_REQUIRED = 4,
    POE_CTRL_DEVICE_FAULT = 5,
};

// The kinds of the controller's own status codes, for which TOV_POE_DBG_BOARDSTATUS_GET gives texts.
enum poe_statusType_t : u32 {
    POE_STATUS_CONTROLLER,
    POE_STATUS_DEVICE,
    POE_STATUS_PORT,
    POE_STATUS_TYPE_END,
};

inline constexpr u32 POE_EXT_PARAMS = 2;
inline constexpr u32 POE_MAX_DEVICES = 12;
inline constexpr u32 POE_COUNTERS = 5;
inline constexpr u32 POE_DBG_OPERATIONS = 2;
inline constexpr u32 POE_DBG_WIDTHS = 4;

struct poe_power_t {
    u32 nominal; // what a controller with a threshold of its own takes the percentage of
    u32 budget;
    u32 allocated;
    u32 consumed;
};

struct poe_status_t {
    u32 valid;
    u32 state; // poe_ctrlState_t
    u16 major;
    u16 minor;
    u8 patch;
    u8 build;
    u8 reserved[2];
    u32 deviceCount;
    u32 controllerCode;
    u32 deviceCode[POE_MAX_DEVICES];
    u32 temperature[POE_MAX_DEVICES]; // degrees Celsius
};
static_assert(sizeof(poe_status_t) == 120 && offsetof(poe_status_t, temperature) == 72);

struct poe_portPower_t {
    u32 power;
    u32 voltage; // mV
    u32 current; // mA
};

struct poe_portStatus_t {
    u32 at; // 1 for 802.3at, 0 for 802.3af
    u32 pdClass;
    u32 state; // poe_portState_t
    u32 code;
    u32 classPower;
    u32 maxPower;
    u32 reserved[3];
};

// What each counter counts is the controller's business.
struct poe_portStats_t {
    u32 counter[POE_COUNTERS];
};

// A power request that a device has made over LLDP.
struct poe_l2Data_t {
    u32 power;
    u32 source;
    u32 type;
    u32 flag;
    u32 priority; // poe_priority_t
};

struct poe_dbgBoardStatus_t {
    u32 type; // poe_statusType_t
    u32 code;
    char text[128];
};

inline constexpr u32 BOARD_POE_PORT_NONE = 0xFFFF;

// A row of the board's PoE port table. The row's index is the logical port.
struct board_poe_portConf_t {
    u32 id;
    u32 controllerPort;
    u32 standard; // 0 for 802.3af, else 802.3at
};

enum poe_event_kind_t : u32 {
    POE_EVENT_THRESHOLD,
    POE_EVENT_PORT_STATE,
};

// The payload of TOV_MSG_POE_STATUS. The fields of the other kind are 0.
struct poe_event_msg_t {
    u32 kind;
    u32 exceeded;
    u32 allocated;
    u32 lport;
    u32 state; // poe_portState_t
};
static_assert(sizeof(poe_event_msg_t) == 20);

template <typename Element> struct tov_poe_ports_t {
    sys_logic_portmask_t mask;
    Element port[POE_MAX_PORTS];
};

// A whole configuration, for every port of the board's PoE port table.
struct tov_poe_config_t {
    u32 reserved0;
    u32 limitMode;
    u32 extParam[POE_EXT_PARAMS];
    u32 threshold; // percent of the budget
    u32 reserved1;
    u32 adminEnable[POE_MAX_PORTS];
    u32 detectMode[POE_MAX_PORTS];
    u32 priority[POE_MAX_PORTS];
    u32 limitType[POE_MAX_PORTS];
    u32 powerLimit[POE_MAX_PORTS];
    u32 powerMode[POE_MAX_PORTS];
};
static_assert(offsetof(tov_poe_config_t, adminEnable) == 0x18 && sizeof(tov_poe_config_t) == 0x618);

union tov_poe_ioctl_t {
    tov_poe_ports_t<poe_portStatus_t> portStatus; // the largest view, so that {} clears them all
    tov_poe_ports_t<u32> ports;
    tov_poe_ports_t<poe_portPower_t> portPower;
    tov_poe_ports_t<poe_portStats_t> portStats;
    tov_poe_ports_t<poe_l2Data_t> portL2Data;
    u32 value;
    struct {
        u32 key;
        u32 value;
    } keyed;
    struct {
        u32 lport;
        board_poe_portConf_t row;
    } portConf;
    poe_power_t power;
    poe_status_t status;
    tov_poe_config_t config;
    struct {
        u32 requestLength;
        u32 replyLength;
        u8 request[256];
        u8 reply[2052];
    } raw;
    struct {
        u32 type;
        u32 code;
        poe_dbgBoardStatus_t result;
    } statusText;
    struct {
        u32 operation;
        u32 width;
        u32 address;
        u32 data;
    } memory;
};
static_assert(sizeof(tov_poe_ioctl_t) == 2316 && sizeof(tov_poe_ioctl_t::portStatus) == 2316);
static_assert(offsetof(tov_poe_ioctl_t, raw.reply) == 0x108 && sizeof(poe_dbgBoardStatus_t) == 136);
