// The watchdog: the chip's own, which the SDK kicks, or one on GPIO lines, which the thread "WATCHDOG" kicks.
#pragma once

#include "siblings/board_conf.h"

// Fails on a board without a watchdog record. The watchdog is turned off when the module stops.
sys_err_t board_watchdog_init(const board_conf_t *conf);
