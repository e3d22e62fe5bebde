// Board configuration: buttons and LEDs.
#pragma once

#include <tov/board_led.h>

#include "siblings/board_conf/bus.h"

struct board_button_hold_t {
    u32 seconds;
    u32 status;
};

struct board_button_conf_t {
    const board_gpio_t *line;
    u32 longPress; // 1: longPressStatus is reported each time the button has been held for longPressSeconds
    u32 longPressSeconds;
    u32 longPressStatus;
    u32 holdCount;
    const board_button_hold_t *holds;
};

enum board_button_type_t : u32 {
    BOARD_BUTTON_RESET = 0,
    BOARD_BUTTON_FACTORY = 1,
    BOARD_BUTTON_END = 3,
};

struct board_button_t {
    u32 type;
    const board_button_conf_t *conf;
};

// Which of a port's four LED entities are addressed.
enum board_led_selector_t : u32 {
    BOARD_LED_ENTITY_NONE,
    BOARD_LED_ENTITY_0,
    BOARD_LED_ENTITY_1,
    BOARD_LED_ENTITY_2,
    BOARD_LED_ENTITY_3,
    BOARD_LED_ENTITY_01,
    BOARD_LED_ENTITY_02,
    BOARD_LED_ENTITY_12,
    BOARD_LED_ENTITY_23,
    BOARD_LED_ENTITY_012,
    BOARD_LED_ENTITY_0123,
    BOARD_LED_SELECTOR_END,
};

enum board_led_kind_t : u32 {
    BOARD_LED_KIND_CHIP,
    BOARD_LED_KIND_ALL_PORTS,
    BOARD_LED_KIND_PORT,
    BOARD_LED_KIND_PORT_LIST,
    BOARD_LED_KIND_GPIO,
    BOARD_LED_KIND_GPIO_PAIR,
    BOARD_LED_KIND_POE_MESSAGE,
    BOARD_LED_KIND_HOOK,
};

// A selector of BOARD_LED_ENTITY_NONE ends a list that is not full.
struct board_led_entities_t {
    u32 selector;
    u32 mode;   // of the chip SDK
    u32 swCtrl; // 0 leaves the entities to the hardware
};

struct board_led_port_t {
    u32 unit;
    u32 port;
    board_led_entities_t entities;
};

inline constexpr u32 BOARD_LED_LIST_SIZE = 3;

// A list ends at the action BOARD_LED_ACT_END.
struct board_led_actConf_t {
    u32 action;
    u32 kind;
    union {
        struct {
            u32 type;
            u32 mode;
            u32 enable;
        } chip;
        board_led_entities_t allPorts[BOARD_LED_LIST_SIZE];
        board_led_port_t port;
        board_led_port_t portList[BOARD_LED_LIST_SIZE];
        struct {
            const board_gpio_t *line;
            u8 inactive;
        } gpio;
        struct {
            const board_gpio_t *lines[2];
            u8 inactive[2];
        } gpioPair;
        struct {
            u32 length;
            u8 bytes[56];
        } poeMessage;
    };
};
SYS_ASSERT_LAYOUT_32(sizeof(board_led_actConf_t) == 68);

// A list ends at a type of BOARD_LED_TYPE_END or more.
struct board_led_conf_t {
    u32 type;
    const board_led_actConf_t *actions;
    u32 initialAction;
    u32 reserved[4];
};
