// The board configuration module. Its description stays valid and unchanged while tov is loaded.
#pragma once

#include <tov/board_port.h>
#include <tov/error.h>

// A null member means that the board has no such part.
struct board_conf_t {
    u32 reserved;
    const board_conf_port_t *ports;
    const struct board_watchdog_conf_t *watchdog;
    const struct board_fiber_conf_t *fiber;
    const struct board_button_conf_t *buttons;
    const struct board_led_conf_t *leds;
    const struct board_reset_conf_t *reset;
    const struct board_env_conf_t *env;
    const struct board_poe_conf_t *poe;
};

enum board_port_kind_t : u32 {
    BOARD_PORTS_ALL, // the CPU port included
    BOARD_PORTS_COPPER,
    BOARD_PORTS_FIBER,
    BOARD_PORTS_COMBO,
    BOARD_PORTS_KIND_END,
};

extern "C" {
sys_err_t board_conf_get(const board_conf_t **conf);
u32 sys_boardModelId_ret();
sys_err_t sys_board_portNum_set(u32 unit, u32 kind, u32 count);
u32 sys_board_portNum_ret(u32 unit, u32 kind);
}
