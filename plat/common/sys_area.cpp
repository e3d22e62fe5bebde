#include "plat/common/sys_area.h"

sys_err_t sys_area::create(u32 size)
{
    if (memory_)
        return SYS_ERR_OK;

    memory_ = static_cast<u8 *>(os_area_alloc(size));
    if (!memory_) {
        SYS_DBG(config_.component, SYS_DBG_CRITICAL, "Allocate memory failed");
        return SYS_ERR_FAILED;
    }
    size_ = size;

    sys_scope_exit rollback([this] { destroy(); });
    if (sys_err_t err = config_.fill(memory_, size))
        return err;
    if (os_device_register(&device_) != 0) {
        SYS_DBG(config_.component, SYS_DBG_CRITICAL, config_.majorError, int(device_.major));
        return SYS_ERR_FAILED;
    }
    rollback.dismiss();

    sys_undo_method<&sys_area::withdraw>(SYS_UNDO_STOP, stop_, this);
    sys_undo_method<&sys_area::destroy>(SYS_UNDO_RELEASE, release_, this);
    return SYS_ERR_OK;
}

int sys_area::map(os_mapping *mapping) const
{
    if (mapping->page_offset != 0 || mapping->length > size_)
        return -OS_EIO;
    return os_area_map(mapping, memory_, config_.writable);
}

void sys_area::withdraw()
{
    os_device_unregister(&device_);
}

void sys_area::destroy()
{
    config_.forget();
    os_area_free(memory_);
    memory_ = nullptr;
}
