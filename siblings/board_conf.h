// The board configuration module. Its description stays valid and unchanged while tov is loaded.
#pragma once

#include <tov/board.h>
#include <tov/error.h>

#include "siblings/board_conf/env.h"
#include "siblings/board_conf/fiber.h"
#include "siblings/board_conf/panel.h"
#include "siblings/board_conf/poe.h"
#include "siblings/board_conf/reset.h"

// A null member means that the board has no such part.
struct board_conf_t {
    u32 reserved;
    const board_conf_port_t *ports;
    const board_watchdog_conf_t *watchdog;
    const board_fiber_conf_t *fiber;
    const board_button_t *buttons;
    const board_led_conf_t *leds;
    const board_reset_conf_t *reset;
    const board_env_conf_t *env;
    const board_poe_conf_t *poe;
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
sys_err_t sys_boardModel_get(board_model_t *model);
u32 sys_boardModelId_ret();
sys_err_t sys_board_portNum_set(u32 unit, u32 kind, u32 count);
u32 sys_board_portNum_ret(u32 unit, u32 kind);
}
