// A memory area that user space maps through a character device. A static object that ends with the module.
#pragma once

#include "os/device.h"
#include "plat/common/sys_check.h"
#include "plat/common/sys_undo.h"

class sys_area {
public:
    enum access_t { READ_ONLY, WRITABLE };

    // `mmap` is the device's operation, and only calls map() on this object.
    constexpr sys_area(sys_comp_t component, const char *name, u32 major, access_t access, int (*mmap)(os_mapping *))
        : component_(component), access_(access), device_{.name = name, .major = major, .mmap = mmap}
    {
    }

    // Takes zeroed pages, has `fill` lay them out and only then offers the device.
    // `forget` drops the owner's pointers before the pages go. Gives SYS_ERR_FAILED and keeps nothing on failure.
    sys_err_t create(u32 size, void (*fill)(u8 *memory, u32 size), void (*forget)());
    int map(os_mapping *mapping) const;

private:
    void withdraw();
    void destroy();

    sys_comp_t component_;
    access_t access_;
    os_device device_;
    void (*forget_)() = nullptr;
    u8 *memory_ = nullptr;
    u32 size_ = 0;
    sys_undo_t stop_{};
    sys_undo_t release_{};
};
