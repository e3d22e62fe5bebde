// The board's LEDs, and software control of the port LEDs. Every call may sleep.
#pragma once

#include "siblings/board_conf.h"

sys_err_t board_led_init(const board_conf_t *conf);

// An action that the board does not configure shows nothing, and is remembered all the same.
sys_err_t board_led_act_set(u32 type, u32 action);
// The last action set, also while another type has the shared LED.
sys_err_t board_led_act_get(u32 type, u32 *action);

// Takes a board_led_selector_t and a board_led_portMode_t.
extern "C" sys_err_t board_led_asicPort_set(u32 lport, u32 selector, u32 portMode);
