// The restart hook: records an abnormal reboot, then pulls the board's reset line.
#pragma once

#include "siblings/board_conf.h"

sys_err_t board_reset_init(const board_conf_t *conf);
