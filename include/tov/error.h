// System error codes: the result of every command and of most functions.
#pragma once

#include <tov/types.h>

using sys_err_t = i32;

enum : sys_err_t {
#define SYS_ERROR(name, value, text) name = value,
#define SYS_CHIP_ERROR(name, value, text, chip) name = value,
#define SYS_BARE_ERROR(name, value) name = value,
#include <tov/error.def>

    SYS_ERR_FIRST_QUIET = 649, // codes from here up are passed on without a debug line
    SYS_ERR_END = 670,
};
