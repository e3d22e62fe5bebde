// Board configuration: the PoE controller, its pins and its LEDs.
#pragma once

#include <tov/poe.h>

#include "siblings/board_conf/bus.h"

enum board_poe_chip_t : u32 {
    BOARD_POE_CHIP_NONE,
    BOARD_POE_CHIP_PD69100, // and PD69200
};

inline constexpr u32 BOARD_POE_CLASSES = 5;
inline constexpr u32 BOARD_POE_SMI_UART = 0;

struct board_poe_uartConf_t {
    const board_uart_t *uart;
};

struct board_poe_smiConf_t {
    u32 type;
    const void *conf; // a board_poe_uartConf_t for BOARD_POE_SMI_UART
};

struct board_poe_gpioConf_t {
    const board_gpio_t *line;
};

struct board_poe_resetConf_t {
    const board_gpio_t *line;
    u32 pulseMs;
    u32 restartMs;
};

enum board_poe_btnType_t : u32 {
    BOARD_POE_BTN_POE,
    BOARD_POE_BTN_END,
};

struct board_poe_btn_t {
    u32 type;
    const board_poe_gpioConf_t *conf;
};

enum board_poe_ledState_t : u32 {
    BOARD_POE_LED_UNSET,
    BOARD_POE_LED_NORMAL, // the port's usual display
    BOARD_POE_LED_ON,
    BOARD_POE_LED_OFF,
    BOARD_POE_LED_FAULT,
    BOARD_POE_LED_STATE_END,
};

// How a state is shown. A table ends at BOARD_POE_LED_STATE_END.
struct board_poe_ledActCfg_t {
    u32 state;
    struct {
        u32 selector; // board_led_selector_t
        u32 mode;     // board_led_portMode_t
    } entities[3];
};

enum board_poe_ledKind_t : u32 {
    BOARD_POE_LED_KIND_NONE,
    BOARD_POE_LED_KIND_ENTITY,
    BOARD_POE_LED_KIND_GPIO,
    BOARD_POE_LED_KIND_END,
};

struct board_poe_sysLed_t {
    u32 kind;
    u32 lport;
    union {
        const board_poe_ledActCfg_t *actions;
        const board_gpio_t *line;
    };
};

// One row for each logical port, up to a row of BOARD_POE_LED_KIND_END.
struct board_poe_portLed_t {
    u32 kind;
    union {
        const board_poe_ledActCfg_t *actions;
        const board_gpio_t *line;
    };
};

struct board_poe_ledConf_t {
    const board_poe_sysLed_t *modeLed;
    const board_poe_portLed_t *portLeds;
};

// Powers are in mW. Of the pointers, only `ports` and `smi` are required.
struct board_poe_conf_t {
    u32 chipId;
    u32 adminPower;
    u32 power;
    u32 guardBandPower;
    const u32 *classLimits; // BOARD_POE_CLASSES of them
    const board_poe_portConf_t *ports;
    const board_poe_smiConf_t *smi;
    const board_poe_ledConf_t *leds;
    const board_poe_btn_t *buttons;
    const board_poe_resetConf_t *reset;
    const board_poe_gpioConf_t *disable;
    const board_poe_gpioConf_t *interrupt;
};
SYS_ASSERT_LAYOUT_32(sizeof(board_poe_conf_t) == 12 * 4);
