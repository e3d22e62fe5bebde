// Text files in /proc.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

struct seq_file;

// A file, or a directory when it has no operation.
struct os_proc_entry {
    const char *path; // below /proc, such as "l2/info"
    unsigned int mode;
    // Writes the whole text; may be called more than once for one read. The result is not used.
    int (*show)(struct seq_file *file);
    // Gets the user address of the text. Returns the bytes consumed or a negative error number.
    long (*write)(unsigned long text, size_t length);
};

// The record must stay in place until it is removed. Removal waits for readers and writers to leave.
int os_proc_create(const struct os_proc_entry *entry);
void os_proc_remove(const struct os_proc_entry *entry);

void os_seq_printf(struct seq_file *file, const char *format, ...) OS_PRINTF(2, 3);

OS_END_DECLS
