// The device "tov": each command is routed to the handler of its group.
#pragma once

#include <tov/command.h>
#include <tov/error.h>

// `argument` is the user address of the group's argument structure.
using tov_handler_t = sys_err_t (*)(u32 cmd, unsigned long argument);

// A later call for the same group replaces the handler.
extern "C" sys_err_t tov_handler_register(i32 id, tov_handler_t handler);
