#pragma once

#include "plat/kel/dos/kel_dos.h"

void _tcpSyn_dump(seq_file *file);
// The observer that keeps the port checks of trunk members.
sys_err_t _kel_dos_port_init();
