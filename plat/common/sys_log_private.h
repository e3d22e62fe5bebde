// The filling of the system log area. It happens during start; afterwards the area is only read.
#pragma once

#include <tov/error.h>

// Registers the whole catalogue, up to the first failure.
sys_err_t sys_log_register();

// The category becomes the one that sys_log_msg_register fills.
sys_err_t sys_log_cat_register(u32 category, const char *name);
// A message that does not fit, or whose slot is taken, is logged and left out, with success.
sys_err_t sys_log_msg_register(u32 index, u32 severity, const char *mnemonic, const char *format);
