// Declarations for the start sequence that have not moved to their features' headers yet.
#pragma once

#include <tov/error.h>

struct seq_file;

// counters
sys_err_t kel_mapper_init();
