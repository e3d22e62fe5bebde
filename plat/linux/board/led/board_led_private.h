#pragma once

#include "plat/linux/board/led/board_led.h"

sys_err_t _led_asicPhysicPort_set(u32 unit, u32 port, const board_led_entities_t &entities);
sys_err_t _led_asicPort_set(u32 lport, const board_led_entities_t &entities);

// The ports' part of /proc/board/led.
sys_err_t _led_ports_dump(struct seq_file *file);
