/*
 * Runs tests against the modules loaded in a real kernel. SetUp loads the simulator, notes which
 * kernel objects exist and then loads the driver; unload compares a fresh list with that one to
 * find what the driver left. The helpers reach the driver through its device, /proc and the kernel
 * log, and eventually polls for effects that come with a delay.
 */
#include "tests/system/guest.h"

#include <sys/klog.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <tov/system.h>
#include <tov/trunk.h>

namespace fs = std::filesystem;

namespace {

enum { KLOG_READ_ALL = 3, KLOG_CLEAR = 5, KLOG_SIZE = 10 };

} // namespace

void Guest::SetUp()
{
    // A test that crashed has left its modules loaded.
    module_unload("tov");
    module_unload("tov_sim");
    // Later reads of the log then show nothing from earlier tests.
    klogctl(KLOG_CLEAR, nullptr, 0);

    ASSERT_EQ(module_load("tov_sim", std::string("chip=") + chip()), 0);
    // Taken between the two loads, so the simulator's own objects do not count as left behind.
    before_ = kernel_objects();
    load();
}

void Guest::TearDown()
{
    // A test may have unloaded the driver itself.
    if (fs::exists("/sys/module/tov"))
        unload();
    EXPECT_EQ(module_unload("tov_sim"), 0);
}

void Guest::load()
{
    ASSERT_EQ(module_load("tov"), 0);
    EXPECT_THAT(read_file("/proc/sysdbg"), Not(HasSubstr("QON_INIT_FAILURE")));
}

void Guest::unload()
{
    SIM_CALL(sim_faults_clear);
    ASSERT_EQ(module_unload("tov"), 0);
    EXPECT_EQ(SIM_CALL(sim_resources_ret), 0u);
    EXPECT_EQ(SIM_CALL(sim_complaints_ret), 0u);

    auto left_behind = [&] {
        std::set<std::string> now = kernel_objects();
        std::erase_if(now, [&](const std::string &object) { return before_.contains(object); });
        return now;
    };
    // A joined thread stays in the process list for a moment.
    eventually([&] { return left_behind().empty(); }, 2s);
    // Worked out again after the wait, so a failure lists the names that remain.
    EXPECT_THAT(left_behind(), testing::IsEmpty());
}

sys_err_t command_at(tov_cmd_t cmd, void *address)
{
    int device = open("/dev/tov", O_RDWR);
    int result = ioctl(device, cmd, address);

    // Brings a failed call into the same negative form as the driver's error codes. errno is read
    // before close, which may overwrite it.
    if (result == -1)
        result = -errno;
    close(device);
    return sys_err_t(result);
}

void system_ready()
{
    ask(TOV_SYS_STATUS_SET, tov_sys_ioctl_t{.value = KEL_SYS_STATUS_READY});
}

void static_trunk(u32 id, std::initializer_list<u32> members)
{
    sys_logic_portmask_t mask{};

    for (u32 lport : members)
        mask.set(lport);
    // The address goes into a 32-bit field, and the mask lives until the command has returned.
    ask(TOV_TRUNK_STATICGROUP_SET, tov_trunk_ioctl_t{.group = {id, u32(&mask)}});
}

std::string read_file(const std::string &path)
{
    std::ostringstream text;

    // A file that is missing and one that is empty both give an empty string.
    text << std::ifstream(path).rdbuf();
    return text.str();
}

bool write_file(const std::string &path, const std::string &text)
{
    // Without the flush, a write that the kernel refuses would go unseen, as the stream's state is
    // read before it closes.
    return bool(std::ofstream(path) << text << std::flush);
}

std::string kernel_log()
{
    std::string text(klogctl(KLOG_SIZE, nullptr, 0), '\0');

    // Cut to what was really read, which can differ from the size asked for beforehand.
    text.resize(klogctl(KLOG_READ_ALL, text.data(), text.size()));
    return text;
}

bool eventually(const std::function<bool()> &condition, std::chrono::seconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;

    while (!condition()) {
        // The clock is looked at only after the condition has failed, so it is tried at least
        // once, whatever the limit.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void run_in_processes(const std::vector<std::function<void()>> &jobs)
{
    std::fflush(nullptr);
    for (auto &job : jobs) {
        // All jobs are started before the first wait, so they run side by side.
        pid_t child = fork();

        EXPECT_GE(child, 0);
        if (child == 0) {
            job();
            std::fflush(nullptr);
            _exit(testing::Test::HasFailure());
        }
    }
    // Ends when no child remains and wait returns -1. A failed job exits with 1 and a crashed one
    // carries its signal, so neither gives 0.
    for (int status; wait(&status) > 0;)
        EXPECT_EQ(status, 0);
}

std::set<std::string> kernel_objects()
{
    std::set<std::string> objects;
    std::istringstream devices(read_file("/proc/devices"));

    for (std::string line; std::getline(devices, line);)
        objects.insert("device " + line);
    for (fs::path path : fs::directory_iterator("/sys/class/net"))
        if (!path.filename().string().starts_with("swp")) // the simulator's cables
            objects.insert(path);
    for (fs::path path : fs::directory_iterator("/proc")) {
        // Names that start with a digit are processes, entered by their command name, since
        // numbers would differ between two lists. One that ends before it is read has an empty
        // name and is skipped, as are the kworker threads, which the kernel starts and stops by
        // itself.
        if (!std::isdigit(path.filename().string()[0]))
            objects.insert(path);
        else if (std::string name = read_file(path / "comm"); !name.empty() && !name.starts_with("kworker"))
            objects.insert("thread " + name);
    }
    return objects;
}
