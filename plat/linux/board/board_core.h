// The board's start-up, and the list of monitors that the thread "BOARD" runs.
#pragma once

#include "siblings/board_conf.h"

// Called once a second with 0; it may sleep, and its result is dropped.
using board_monitor_cb_t = sys_err_t (*)(u32);

sys_err_t board_init();

// For the start-up of the board's parts. Monitors run in the order of their registration, until the module stops.
sys_err_t board_monitor_register(board_monitor_cb_t callback);

// Copies the port table's row of a chip port; without such a row, succeeds and leaves `row` alone.
sys_err_t board_conf_port_get(u32 unit, u32 port, board_conf_port_t *row);
