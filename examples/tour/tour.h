// What the stops of the tour share.
#pragma once

#include <cstdio>

#include <tov/command.h>
#include <tov/error.h>

#include "sim/client.h"

// Issues a command on /dev/tov, prints it with its result, and ends the tour unless that is the one expected.
void ask_at(const char *what, tov_cmd_t cmd, void *argument, sys_err_t expected);

// Returns the argument as the switch handed it back.
template <typename Argument>
Argument ask(const char *what, tov_cmd_t cmd, Argument argument, sys_err_t expected = SYS_ERR_OK)
{
    ask_at(what, cmd, &argument, expected);
    return argument;
}

void heading(const char *text);

// Prints the first lines of a file.
void show(const char *path, unsigned lines);
