// What user space reaches: its own memory, the character devices and /proc.
#include "os/user.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "os/device.h"
#include "os/host/private.h"
#include "os/proc.h"

using namespace os_host;

struct seq_file {
    std::string text;
};

namespace {

struct Region {
    unsigned long start;
    size_t size;

    bool holds(unsigned long address, size_t length) const
    {
        return address >= start && length <= size && address - start <= size - length;
    }
};

struct MapRequest {
    bool writable;
    void *memory;
};

struct ProcFile {
    const os_proc_entry *entry;
    InUse use;
};

constexpr Region LOW_MEMORY{0x30000000, 1 << 20};
std::atomic<size_t> low_memory_used;
thread_local Region call_memory;

std::mutex registry;
std::map<std::string, const os_device *, std::less<>> devices;
std::map<std::string, ProcFile> proc_files;
bool admitted; // under the registry's lock
InUse device_use;

bool is_user_memory(unsigned long address, size_t size)
{
    might_sleep("a user copy");
    return size == 0 || call_memory.holds(address, size) ||
           Region{LOW_MEMORY.start, low_memory_used.load(std::memory_order_relaxed)}.holds(address, size);
}

// Opens the device for the length of one operation.
template <typename Operation> long with_device(const std::string &name, Operation operation)
{
    std::unique_lock lock(registry);
    auto found = devices.find(name);
    if (found == devices.end())
        return -OS_ENODEV;

    const os_device &device = *found->second;
    if (device.gated && !admitted)
        return -OS_EAGAIN;

    device_use.enter();
    lock.unlock();
    long result = device.open ? device.open() : 0;
    if (result == 0) {
        result = operation(device);
        if (device.release)
            device.release();
    }
    device_use.leave();
    return result;
}

template <typename Operation> void with_proc_file(const std::string &path, Operation operation)
{
    std::unique_lock lock(registry);
    auto found = proc_files.find(path);
    if (found == proc_files.end())
        return;

    found->second.use.enter();
    lock.unlock();
    operation(*found->second.entry);
    found->second.use.leave();
}

} // namespace

int os_copy_from_user(void *to, unsigned long from, size_t size)
{
    if (!is_user_memory(from, size))
        return -OS_EFAULT;

    std::memcpy(to, reinterpret_cast<const void *>(from), size);
    return 0;
}

int os_copy_to_user(unsigned long to, const void *from, size_t size)
{
    if (!is_user_memory(to, size))
        return -OS_EFAULT;

    std::memcpy(reinterpret_cast<void *>(to), from, size);
    return 0;
}

// Taken when the process starts: a thread's stack mapped first could take the address, and the first copy is
// often made from a test's thread.
void *const low_memory_base = ::mmap(reinterpret_cast<void *>(LOW_MEMORY.start), LOW_MEMORY.size,
                                     PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

void *os_host::user_alloc(size_t size)
{
    void *const base = low_memory_base;
    size_t offset = low_memory_used.fetch_add((size + 7) & ~size_t{7});

    if (reinterpret_cast<unsigned long>(base) != LOW_MEMORY.start || offset + size > LOW_MEMORY.size)
        panic("no user memory with a 32-bit address");
    return static_cast<char *>(base) + offset;
}

int os_device_register(const os_device *device)
{
    std::lock_guard lock(registry);

    for (const auto &[name, other] : devices)
        if (other->major == device->major)
            return -OS_EBUSY;
    devices[device->name] = device;
    return 0;
}

void os_device_unregister(const os_device *device)
{
    std::lock_guard lock(registry);
    devices.erase(device->name);
}

void os_devices_admit()
{
    std::lock_guard lock(registry);
    admitted = true;
}

void os_devices_refuse()
{
    std::unique_lock lock(registry);
    admitted = false;
    lock.unlock();
    device_use.wait_until_idle();
}

std::vector<std::string> os_host::device_names()
{
    std::lock_guard lock(registry);
    return keys_of(devices);
}

long os_host::ioctl(const std::string &device, uint32_t command, void *argument, size_t size)
{
    call_memory = {reinterpret_cast<unsigned long>(argument), size};
    return with_device(device, [&](const os_device &opened) -> long {
        return opened.ioctl ? opened.ioctl(command, call_memory.start) : -OS_EINVAL;
    });
}

void *os_area_alloc(size_t size)
{
    might_sleep("allocating an area");
    return std::calloc((size + OS_PAGE_SIZE - 1) / OS_PAGE_SIZE, OS_PAGE_SIZE);
}

void os_area_free(void *area)
{
    std::free(area);
}

int os_area_map(os_mapping *mapping, void *area, bool writable)
{
    auto *request = static_cast<MapRequest *>(mapping->target);

    if (request->writable && !writable)
        return -OS_EPERM;
    request->memory = area;
    return 0;
}

Mapping os_host::mmap(const std::string &device, size_t length, bool writable, unsigned long page_offset)
{
    MapRequest request{writable, nullptr};
    os_mapping mapping{(length + OS_PAGE_SIZE - 1) / OS_PAGE_SIZE * OS_PAGE_SIZE, page_offset, &request};

    long error =
        with_device(device, [&](const os_device &opened) { return opened.mmap ? opened.mmap(&mapping) : -OS_ENODEV; });
    return {int(error), request.memory};
}

int os_proc_create(const os_proc_entry *entry)
{
    might_sleep("creating a /proc entry");
    std::lock_guard lock(registry);
    std::string path = entry->path;

    if (size_t slash = path.rfind('/'); slash != std::string::npos && !proc_files.contains(path.substr(0, slash)))
        panic("/proc/" + path + " has no directory");
    if (!proc_files.emplace(path, ProcFile{entry}).second)
        panic("/proc/" + path + " already exists");
    return 0;
}

void os_proc_remove(const os_proc_entry *entry)
{
    std::unique_lock lock(registry);
    auto file = proc_files.extract(entry->path);
    lock.unlock();

    if (file.empty())
        panic(std::string("/proc/") + entry->path + " does not exist");
    file.mapped().use.wait_until_idle();
}

void os_seq_printf(seq_file *file, const char *format, ...)
{
    va_list args;

    va_start(args, format);
    file->text += vformat(format, args);
    va_end(args);
}

std::optional<std::string> os_host::proc_read(const std::string &path)
{
    std::optional<std::string> text;

    with_proc_file(path, [&](const os_proc_entry &entry) {
        seq_file file;
        if (entry.show) {
            entry.show(&file);
            text = std::move(file.text);
        }
    });
    return text;
}

long os_host::proc_write(const std::string &path, std::string text)
{
    long result = -OS_ENOENT;

    call_memory = {reinterpret_cast<unsigned long>(text.data()), text.size()};
    with_proc_file(path, [&](const os_proc_entry &entry) {
        result = entry.write ? entry.write(call_memory.start, text.size()) : -OS_EIO;
    });
    return result;
}

std::vector<std::string> os_host::proc_names()
{
    std::lock_guard lock(registry);
    return keys_of(proc_files);
}
