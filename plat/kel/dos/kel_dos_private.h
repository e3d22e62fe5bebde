#pragma once

#include "plat/kel/dos/kel_dos.h"

void _tcpSyn_dump(seq_file *file);
// Gives the chip's checks, and each front port's, what they have from the chip's reset, as an earlier load of the
// driver may have changed them. A refusal is logged, and the rest goes on; only the lock fails it.
sys_err_t _kel_dos_chipChecks_reset();
// The observer that keeps the port checks of trunk members.
sys_err_t _kel_dos_port_init();
