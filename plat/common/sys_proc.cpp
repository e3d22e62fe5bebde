#include "plat/common/sys_proc.h"

#include <algorithm>

#include "os/user.h"
#include "plat/common/sys_atomic.h"

namespace {

constexpr u32 MAX_ENTRIES = 64;

// In order of creation. Sibling modules start some features, so slots are claimed atomically.
const os_proc_entry *created[MAX_ENTRIES];

bool _sys_proc_remember(const os_proc_entry *entry)
{
    return std::ranges::any_of(created, [&](const os_proc_entry *&slot) {
        const os_proc_entry *empty = nullptr;
        return __atomic_compare_exchange_n(&slot, &empty, entry, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    });
}

} // namespace

sys_err_t sys_proc_create(std::span<const os_proc_entry> entries)
{
    sys_err_t result = SYS_ERR_OK;

    for (const os_proc_entry &entry : entries) {
        if (std::ranges::any_of(created, [&](const auto &slot) { return sys_read_once(slot) == &entry; }))
            continue;

        if (os_proc_create(&entry) != 0) {
            result = SYS_ERR_FAILED;
        } else if (!_sys_proc_remember(&entry)) {
            os_proc_remove(&entry);
            result = SYS_ERR_FAILED;
        }
    }
    return result;
}

void sys_proc_remove_all()
{
    for (u32 slot = MAX_ENTRIES; slot-- > 0;)
        if (const os_proc_entry *entry = sys_exchange(created[slot], nullptr))
            os_proc_remove(entry);
}

long sys_proc_text_get(std::span<char> buffer, unsigned long text, size_t length)
{
    length = std::min(length, buffer.size() - 1);
    if (int err = os_copy_from_user(buffer.data(), text, length))
        return err;

    buffer[length] = '\0';
    return long(length);
}
