#pragma once

#include "plat/kel/dos/kel_dos.h"

void _tcpSyn_dump(seq_file *file);
