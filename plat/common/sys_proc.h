// The module's /proc files. They are all removed first thing when the module stops.
#pragma once

#include <span>

#include <tov/error.h>

#include "os/proc.h"

inline constexpr u32 SYS_PROC_READ_ONLY = 0444;
inline constexpr u32 SYS_PROC_WRITABLE = 0644;

constexpr os_proc_entry sys_proc_dir(const char *path)
{
    return {path, 0555, nullptr, nullptr};
}

constexpr os_proc_entry sys_proc_file(const char *path, int (*show)(seq_file *))
{
    return {path, SYS_PROC_READ_ONLY, show, nullptr};
}

// Creates the entries of a static table in order, skipping those it has created before.
// One that cannot be created is left out, and the result is then SYS_ERR_FAILED.
sys_err_t sys_proc_create(std::span<const os_proc_entry> entries);

void sys_proc_remove_all();

// For a write operation: copies as much of the user's text as fits and terminates it.
// Returns the length copied, or -OS_EFAULT.
long sys_proc_text_get(std::span<char> buffer, unsigned long text, size_t length);
