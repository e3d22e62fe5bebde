// A memory area that user space maps through a character device. A static object that ends with the module.
// Its device opens only once the start has kept the module, so no mapping outlives the pages of a refused start.
#pragma once

#include "os/device.h"
#include "plat/common/sys_check.h"
#include "plat/common/sys_undo.h"

class sys_area {
public:
    struct config_t {
        sys_comp_t component;
        const char *name;
        u32 major;
        bool writable;
        int (*mmap)(os_mapping *mapping);        // sys_area_mmap of this area
        sys_err_t (*fill)(u8 *memory, u32 size); // lays the zeroed pages out, before user space can see them
        void (*forget)();                        // drops the owner's pointers, before the pages go
        const char *majorError = "unable to get major device %d";
    };

    constexpr explicit sys_area(const config_t &config)
        : config_(config), device_{.name = config.name, .major = config.major, .mmap = config.mmap, .gated = true}
    {
    }

    // Gives SYS_ERR_FAILED without the pages or the device, and then keeps nothing. A second call does nothing.
    sys_err_t create(u32 size);
    int map(os_mapping *mapping) const;

private:
    void withdraw();
    void destroy();

    config_t config_;
    os_device device_;
    u8 *memory_ = nullptr;
    u32 size_ = 0;
    sys_undo_t stop_{};
    sys_undo_t release_{};
};

template <const sys_area &Area> int sys_area_mmap(os_mapping *mapping)
{
    return Area.map(mapping);
}
