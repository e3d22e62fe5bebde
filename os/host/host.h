// The other side of os/ in a process: what user space, the IP stack and the passing of time would do.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/inet.h"
#include "os/netfilter.h"

namespace os_host {

using Bytes = std::vector<uint8_t>;

// ---- Time and threads
//
// The clock is virtual: it jumps to the next deadline whenever every thread is blocked. Threads take
// turns, each running until it blocks, so a test sees the same order every time.

// Lets the time pass and every thread run until all are blocked again.
void advance(std::chrono::microseconds time);
// Lets woken threads run, without any time passing.
void settle();
std::chrono::microseconds uptime();
void set_time_of_day(uint32_t seconds);
std::vector<std::string> thread_names();

// Runs the bodies as threads that really are parallel, with each other and with the module's, and waits for them.
void run_in_parallel(std::vector<std::function<void()>> bodies);
// For such a body: moves the clock on at once, so that the module's threads and timers join in.
void tick(std::chrono::microseconds time);

// Sleeping within its scope ends the process, as does taking two locks in both orders anywhere.
class AtomicContext {
public:
    AtomicContext();
    AtomicContext(const AtomicContext &) = delete;
    ~AtomicContext();
};

// ---- User space

// During the call, the `size` bytes at `argument` are user memory. -OS_ENODEV without the device.
long ioctl(const std::string &device, uint32_t command, void *argument, size_t size);
// Lasting user memory with a 32-bit address, for the addresses inside argument structures.
void *user_alloc(size_t size);

struct Mapping {
    int error;
    void *memory;
};
Mapping mmap(const std::string &device, size_t length, bool writable, unsigned long page_offset = 0);
std::vector<std::string> device_names();

std::optional<std::string> proc_read(const std::string &path);
long proc_write(const std::string &path, std::string text);
std::vector<std::string> proc_names();

// ---- The kernel

std::string kernel_log();
void kernel_log_clear();
unsigned unkillable_marks();

// Files exist in memory, in the folders /tmp and /mntlog.
std::optional<std::string> file_read(const std::string &path);
void file_write(const std::string &path, std::string content);
// Writes are cut short once all files together reach this size.
void set_disk_size(size_t bytes);
void fail_file_size_queries(bool fail);
size_t open_file_count();

// ---- The IP stack

// Runs the hooks of local delivery on a packet that starts with its IP header.
os_nf_verdict deliver(os_nf_family family, const Bytes &packet, os_packet_mark mark, std::span<const uint8_t> mac = {});
size_t hook_count();
// Makes the registration of that family's hooks fail from now on.
void refuse_hooks(std::optional<os_nf_family> family);

struct ReceivedFrame {
    Bytes frame;
    os_packet_mark mark;
};
// The stack sends a frame on a device. False without the device.
bool net_send(const std::string &device, const Bytes &frame);
// The frames that the stack got from a device since the last call.
std::vector<ReceivedFrame> net_received(const std::string &device);
void net_add_address(const std::string &device, const os_ipv6_address &address);
std::vector<std::string> net_names();

} // namespace os_host
