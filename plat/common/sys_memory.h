// Tracked allocations.
#pragma once

#include <cstring>
#include <span>
#include <type_traits>

#include "plat/common/sys_check.h"
#include "siblings/osapi.h"

// Zeroed memory for `count` records, or null. Small sizes are safe in any context (see osapi.h).
template <typename T> T *sys_alloc(sys_comp_t component, u32 count = 1, sys_site_t site = sys_site_t::here())
{
    static_assert(std::is_trivially_copyable_v<T>);
    u32 size;

    if (__builtin_mul_overflow(count, sizeof(T), &size))
        return nullptr;

    void *memory = osapi_malloc_track(component, size, site.file, site.line);
    return memory ? static_cast<T *>(memset(memory, 0, size)) : nullptr;
}

inline void sys_free(sys_comp_t component, void *memory, sys_site_t site = sys_site_t::here())
{
    if (memory)
        osapi_free_track(component, memory, site.file, site.line);
}

// A zeroed allocation that lasts for a scope. Large records live here, not on the 8 KiB stack.
template <typename T> class [[nodiscard]] sys_buffer {
public:
    explicit sys_buffer(sys_comp_t component, u32 count = 1, sys_site_t site = sys_site_t::here())
        : component_(component), data_(sys_alloc<T>(component, count, site))
    {
    }

    sys_buffer(const sys_buffer &) = delete;
    ~sys_buffer() { sys_free(component_, data_); }

    explicit operator bool() const { return data_ != nullptr; }
    T *get() const { return data_; }
    T &operator*() const { return *data_; }
    T *operator->() const { return data_; }
    T &operator[](u32 index) const { return data_[index]; }

    // Hands the memory to the caller, who frees it with sys_free.
    T *release()
    {
        T *data = data_;
        data_ = nullptr;
        return data;
    }

private:
    sys_comp_t component_;
    T *data_;
};
