// What is particular to single board models and chips.
#pragma once

#include "siblings/board_conf.h"

// Shows the LED actions of the kind BOARD_LED_KIND_HOOK.
struct board_led_mapper_t {
    sys_err_t (*act_set)(u32 type, u32 action);
};

sys_err_t board_custom_init(const board_conf_t *conf);
sys_err_t led_custom_init(const board_led_mapper_t **mapper);
