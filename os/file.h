// Files, read and written from kernel memory. Every call may sleep.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

struct file;

// The platform's own values of the open flags.
extern const int OS_O_RDONLY, OS_O_WRONLY, OS_O_RDWR, OS_O_CREAT, OS_O_TRUNC, OS_O_APPEND, OS_O_SYNC;

// Null on any failure.
struct file *os_file_open(const char *path, int flags, unsigned short mode);
void os_file_close(struct file *file);

// The number of bytes moved, or a negative error number.
int os_file_read(struct file *file, int64_t position, void *buffer, size_t count);
int os_file_write(struct file *file, int64_t position, const void *buffer, size_t count);

// The size, or a negative error number.
int64_t os_file_size(struct file *file);

OS_END_DECLS
