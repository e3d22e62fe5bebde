// The board's side of PoE: its description, the pins around the controller, and the LEDs.
// What needs an optional part of the description succeeds without it, and does nothing.
#pragma once

#include "plat/linux/board/intf/board_gpio.h"
#include "plat/linux/board/poe/common/poe_mapper.h"
#include "siblings/board_conf.h"

sys_err_t board_poe_init();

sys_err_t board_poe_adminPower_get(u32 *power);
sys_err_t board_poe_power_get(u32 *budget);
sys_err_t board_poe_guardBandPower_get(u32 *power);
// 0 where the board sets no limit.
sys_err_t board_poe_classLimit_get(u32 pdClass, u32 *limit);
// A PoE port beyond the board's table has the controller port BOARD_POE_PORT_NONE.
sys_err_t board_poe_portConf_get(u32 lport, board_poe_portConf_t *row);
// The ports of the board's table.
sys_err_t board_poe_portmask_get(sys_logic_portmask_t *ports);
sys_err_t board_poe_smiConf_get(const board_poe_smiConf_t **smi);

// The disable pin is released only while PoE is enabled, not held for a system that is not ready, and not
// error-disabled. Each is kept apart, so that what the others asked holds again once one lets go.
sys_err_t board_poe_enable_set(u32 enable);
sys_err_t board_poe_readyHold_set(u32 hold);
sys_err_t board_poe_errdisable_set(u32 errdisable);
bool board_poe_readyHold_ret();
sys_err_t board_poe_disable_get(u32 *disable);

// The callback runs in interrupt context. A later one replaces it.
sys_err_t board_poe_isr_register(gpio_isr_cb_t callback);
sys_err_t board_poe_isr_clear();
// Pulses the controller's reset pin and waits for its restart.
sys_err_t board_poe_reset_set();
// The place for a board's own periodic work; called once a second.
sys_err_t board_poe_ctrl_thread();

// ---- LEDs

inline constexpr u32 BOARD_POE_LED_MODE = 0; // the index of the one LED that is not a port's

sys_err_t board_poe_led_init(const board_poe_ledConf_t *conf);
sys_err_t board_poe_led_get(u32 index, u32 *mode);
sys_err_t board_poe_led_set(u32 index, u32 mode);

// Takes a board_poe_ledState_t. It is shown while both of the switches below are on, and remembered otherwise.
sys_err_t board_poe_portLed_set(u32 lport, u32 state);
// The system's switch, on while it is ready, and the user's.
sys_err_t board_poe_portLedCtrl_set(u32 ctrl);
sys_err_t board_poe_portLedEnable_set(u32 enable);
