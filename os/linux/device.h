// What the module's entry adds to os/device.h on Linux.
#pragma once

// Unregisters the gated devices that were left registered, and refusing, by os_device_unregister after
// os_devices_refuse. Last in a refused start and in the stop.
void os_devices_unregister_shut(void);
