#include <linux/kernel.h>
#include <linux/kmsg_dump.h>
#include <linux/printk.h>

#include "os/console.h"

void os_printk(const char *format, ...)
{
    va_list args;

    va_start(args, format);
    vprintk(format, args);
    va_end(args);
}

size_t os_log_read(char *buffer, size_t size)
{
    struct kmsg_dump_iter position;
    size_t length = 0;

    kmsg_dump_rewind(&position);
    kmsg_dump_get_buffer(&position, true, buffer, size, &length);
    return length;
}

int os_snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    int length;

    va_start(args, format);
    length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

int os_vsnprintf(char *buffer, size_t size, const char *format, va_list args)
{
    return vsnprintf(buffer, size, format, args);
}

uint32_t os_pointer_hash(const void *pointer)
{
    char text[2 * sizeof(pointer) + 1];
    u32 hash;

    // The kernel offers modules the hash only as text, and only once it has its random key.
    snprintf(text, sizeof(text), "%p", pointer);
    return kstrtou32(text, 16, &hash) ? 0 : hash;
}
