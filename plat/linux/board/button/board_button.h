// The reset button and the factory-default button.
#pragma once

#include "siblings/board_conf.h"

sys_err_t board_button_init(const board_conf_t *conf);
