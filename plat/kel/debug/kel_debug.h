// Has the chip SDK print the chip's registers and tables to the kernel log.
#pragma once

#include <tov/error.h>

sys_err_t kel_debug_socRegister_dump();
sys_err_t kel_debug_macRegister_dump();
sys_err_t kel_debug_phyRegister_dump();
sys_err_t kel_debug_macTable_dump();
