// The entry points that the operating system calls in the two modules.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

// A negative result refuses the module, and the exit function is not called.
int tov_core_init(void);
void tov_core_exit(void);

// `chip` is a model from "X1A" to "X3B", `board` a sim_board_id.
int tov_sim_init(const char *chip, unsigned int board);
void tov_sim_exit(void);

OS_END_DECLS
