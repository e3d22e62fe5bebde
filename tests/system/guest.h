// The fixture of the tests that run in the guest, on the real modules. scripts/run-target watches the kernel log.
#pragma once

#include <sys/mman.h>

#include <chrono>
#include <functional>
#include <set>

#include <gmock/gmock.h>

#include <tov/command.h>
#include <tov/error.h>
#include <tov/portmask.h>

#include "scripts/guest/modules.h"
#include "sim/client.h"
#include "sim/control.h"
#include "sim/sim_board.h"

using namespace std::chrono_literals;
using testing::HasSubstr;

// The reference board: a chip port is its logical port.
class Guest : public testing::Test {
protected:
    virtual const char *chip() const { return "X2A"; }

    void SetUp() override;
    // Fails unless both modules unload and leave nothing behind.
    void TearDown() override;

    void load();
    void unload();

private:
    std::set<std::string> before_;
};

class GuestOn : public Guest, public testing::WithParamInterface<const char *> {
protected:
    const char *chip() const override { return GetParam(); }
};

inline constexpr const char *EVERY_MODEL[] = {"X1A", "X1B", "X2A", "X2B", "X3A", "X3B"};
inline constexpr const char *EACH_FAMILY[] = {"X1A", "X2A", "X3B"};

#define RUN_ON(suite, models) \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::ValuesIn(models), [](auto &info) { return std::string(info.param); })

// The driver's own result, which the C library would turn into -1 and errno when it is negative.
sys_err_t command_at(tov_cmd_t cmd, void *address);

template <typename Argument> sys_err_t command(tov_cmd_t cmd, Argument &&argument)
{
    return command_at(cmd, &argument);
}

// A command that must succeed; returns the argument as the driver handed it back.
template <typename Argument> Argument ask(tov_cmd_t cmd, Argument argument)
{
    EXPECT_EQ(command(cmd, argument), SYS_ERR_OK) << "command 0x" << std::hex << cmd;
    return argument;
}

// Tells the driver that the system is up, as the management programs do.
void system_ready();

// Must succeed. Ids count from 0; trunk(id) is the logical port.
void static_trunk(u32 id, std::initializer_list<u32> members);

// A device's area, mapped for a scope; false when it was refused.
template <typename T> class Mapping {
public:
    Mapping(const char *path, size_t size, int protection, off_t offset = 0) : size_(size)
    {
        int device = open(path, O_RDWR);
        memory_ = mmap(nullptr, size, protection, MAP_SHARED, device, offset);
        close(device);
    }

    Mapping(const Mapping &) = delete;
    ~Mapping() { munmap(memory_, size_); }

    explicit operator bool() const { return memory_ != MAP_FAILED; }
    T &operator*() const { return *static_cast<T *>(memory_); }
    T *operator->() const { return &**this; }

private:
    size_t size_;
    void *memory_;
};

std::string read_file(const std::string &path);
bool write_file(const std::string &path, const std::string &text);
// What the kernel has logged since the fixture was set up.
std::string kernel_log();

// Waits for the module's threads, which run on the real clock.
bool eventually(const std::function<bool()> &condition, std::chrono::seconds limit = 30s);

// Runs each job in a process of its own, and waits for all. Their failures are the test's.
void run_in_processes(const std::vector<std::function<void()>> &jobs);

// The kernel threads, character devices, network devices and /proc files that exist.
std::set<std::string> kernel_objects();

constexpr u32 trunk(u32 id)
{
    return SIM_FRONT_PORTS + id;
}
