// Board configuration: the SFP cages.
#pragma once

#include "siblings/board_conf/bus.h"

inline constexpr u32 BOARD_MAX_CAGES = 64;

enum board_fiber_line_t : u32 {
    BOARD_FIBER_LINE_OE = 1, // active while a module is in the cage
    BOARD_FIBER_LINE_LOS,    // active while there is a signal
};

struct board_fiber_detectConf_t {
    u32 lport;
    u32 presenceSource; // board_fiber_line_t
    u32 mediaSource;    // of a combo port: the line that is active while the fiber side is in use
    u32 hasOe;
    u32 hasLos;
    const board_gpio_t *oe;
    const board_gpio_t *los;
};
SYS_ASSERT_LAYOUT_32(sizeof(board_fiber_detectConf_t) == 28);

struct board_fiber_opticalConf_t {
    u32 lport;
    const board_i2c_t *a0;
    const board_i2c_t *a2; // may be null
};

enum board_fiber_txDisKind_t : u32 {
    BOARD_FIBER_TXDIS_GPIO = 1,
    BOARD_FIBER_TXDIS_CHIP,
};

struct board_fiber_txDisConf_t {
    u32 lport;
    u32 kind;
    const board_gpio_t *line;
};

struct board_fiber_conf_t {
    u32 count; // of the rows of each table
    const board_fiber_detectConf_t *detect;
    const board_fiber_opticalConf_t *optical;
    const board_fiber_txDisConf_t *txDis; // may be null
};
