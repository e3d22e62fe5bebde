// Character devices, and memory areas that user space maps through them.
#pragma once

#include "os/base.h"

OS_BEGIN_DECLS

enum { OS_PAGE_SIZE = 4096 };

// A request to map a device.
struct os_mapping {
    size_t length;
    unsigned long page_offset;
    void *target; // private to os/
};

// A device has 256 minors. An open file or a mapping keeps the module loaded. Operations may be null.
struct os_device {
    const char *name;
    unsigned int major;
    int (*open)(void);
    int (*release)(void);
    long (*ioctl)(uint32_t command, unsigned long argument);
    int (*mmap)(struct os_mapping *mapping);
    bool gated; // refuses opens and commands with -OS_EAGAIN until os_devices_admit
};

// The record must stay in place until the module ends. Returns 0 or a negative error number.
int os_device_register(const struct os_device *device);
// Once the devices are refused, a gated device may stay registered, refusing, until the start or the stop is over.
void os_device_unregister(const struct os_device *device);

// The kernel frees a module whose start it refuses, open files or not. So a module's gated devices stay shut until
// its start admits them, last, once it keeps the module; and a refused start ends only once the opens that it
// refused have left the module's code.
void os_devices_admit(void);
// Shuts them again, and waits for the commands in flight. Before a refused start's undo, and at stop.
void os_devices_refuse(void);

// Zeroed whole pages, or null.
void *os_area_alloc(size_t size);
void os_area_free(void *area);

// Maps the start of an area. Without `writable`, neither the mapping nor a later mprotect can ask for writing.
int os_area_map(struct os_mapping *mapping, void *area, bool writable);

OS_END_DECLS
