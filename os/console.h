// The kernel log and text formatting. Any context. %p prints a hashed value, as in the kernel.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

void os_printk(const char *format, ...) OS_PRINTF(1, 2);

// Goes before the format, for a line at the informational level.
#define OS_KERN_INFO "\0016"

// Copies the latest lines of the kernel log that fit, without a terminator, and returns their length.
size_t os_log_read(char *buffer, size_t size);

int os_snprintf(char *buffer, size_t size, const char *format, ...) OS_PRINTF(3, 4);
int os_vsnprintf(char *buffer, size_t size, const char *format, va_list args) OS_PRINTF(3, 0);

// The value that %p shows for an address.
uint32_t os_pointer_hash(const void *pointer);

OS_END_DECLS
