#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include <tov/board.h>
#include <tov/eee.h>

#include "siblings/qon/eee.h"
#include "siblings/qon/error.h"
#include "tests/system/guest.h"

namespace {

u32 eee_in_chip(u32 port)
{
    u32 enable = ~0u;

    EXPECT_EQ(SIM_CALL(qon_eee_portEnable_get, 0, port, &enable), QON_ERR_OK);
    return enable;
}

class Module : public GuestOn {};

RUN_ON(Module, EVERY_MODEL);

TEST_P(Module, LoadsDrivesTheChipAndLoadsAgain)
{
    for (u32 port : {3, 4}) {
        ask(TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {port, SYS_ENABLED}});
        EXPECT_EQ(eee_in_chip(port), SYS_ENABLED);
        EXPECT_EQ(ask(TOV_EEE_PORTENABLE_GET, tov_eee_ioctl_t{.port = {port}}).port.value, SYS_ENABLED);
        EXPECT_THAT(read_file("/proc/switchdev"), HasSubstr("max_num_of_trunk"));

        unload();
        if (port == 3)
            load();
    }
}

TEST_F(Guest, RefusedCommandsChangeNothing)
{
    tov_eee_ioctl_t argument{.port = {0, SYS_ENABLED}};

    ask(TOV_EEE_PORTENABLE_SET, argument);
    EXPECT_EQ(command(TOV_GROUP_END * TOV_GROUP_COMMANDS, argument), SYS_ERR_FAILED);
    EXPECT_EQ(command(tov_cmd(tov_group_t(3), 1), argument), SYS_ERR_FAILED);
    EXPECT_EQ(command(tov_cmd(TOV_GROUP_EEE, 63), argument), SYS_ERR_CMD_UNKNOWN);
    EXPECT_EQ(command_at(TOV_EEE_PORTENABLE_SET, nullptr), -EFAULT);
    EXPECT_EQ(eee_in_chip(0), SYS_ENABLED);

    static const tov_eee_ioctl_t read_only{.port = {1}};
    EXPECT_EQ(command_at(TOV_EEE_PORTENABLE_GET, const_cast<tov_eee_ioctl_t *>(&read_only)), -EFAULT);
}

using ModuleStart = Guest;

// Answers by device: the failed opens by their error and, as 0, the opens that succeeded before the start's last
// step, the /proc files.
using Answers = std::map<std::string, std::map<int, u32>>;

// Opens each device and uses it, a command or a mapping, over and over until stopped.
class Opener {
public:
    Opener()
        : thread_([this] {
              while (!stop_)
                  for (const char *path : {"/dev/tov", "/dev/syslog", "/dev/l2db", "/dev/l3db"}) {
                      int device = open(path, O_RDWR);
                      int error = errno;

                      if (device >= 0) {
                          use(path, device);
                          close(device);
                          error = access("/proc/switchdev", F_OK) == 0 ? -1 : 0;
                      }
                      answers_[path][error]++;
                  }
          })
    {
    }

    Answers stop()
    {
        stop_ = true;
        thread_.join();
        for (auto &[path, answers] : answers_) {
            answers.erase(-1);
            answers.erase(ENXIO); // before the device is registered, and after it has gone
        }
        return answers_;
    }

private:
    static void use(std::string_view path, int device)
    {
        if (path == "/dev/tov") {
            tov_eee_ioctl_t argument{.port = {0}};
            ioctl(device, TOV_EEE_PORTENABLE_GET, &argument);
        } else if (void *area = mmap(nullptr, getpagesize(), PROT_READ, MAP_SHARED, device, 0); area != MAP_FAILED) {
            munmap(area, getpagesize());
        }
    }

    std::atomic<bool> stop_ = false;
    Answers answers_;
    std::thread thread_;
};

TEST_F(ModuleStart, TheDevicesOpenOnlyOnceTheStartHasKeptTheModule)
{
    const struct {
        const char *fault; // one that the start meets, or null
        int error;
        const char *line;     // in the debug log of a start that is kept
        sys_err_t afterwards; // a board command's answer once such a start has ended
    } starts[] = {
        {"drv_i2c_dev_init", EPERM},
        {"drv_nic_rx_register", 0, "Init TOV Core Driver Module....FAILED", SYS_ERR_FAILED}, // the chip side
        {nullptr, 0, "Init TOV Core Driver Module....OK", SYS_ERR_OK},
    };

    ASSERT_NO_FATAL_FAILURE(unload());
    for (auto [fault, error, line, afterwards] : starts) {
        if (fault) {
            sim_fault_t forever{.times = SIM_FOREVER};
            SIM_CALL(sim_fault_set, fault, &forever);
        }

        Opener opener;
        EXPECT_EQ(module_load("tov"), error);
        Answers answers = opener.stop();
        SIM_CALL(sim_faults_clear);

        for (auto &[path, answered] : answers) {
            EXPECT_GT(answered[EAGAIN], 0u) << path << ": the start was never seen";
            answered.erase(EAGAIN);
            EXPECT_THAT(answered, testing::IsEmpty()) << path << ": 0 counts the opens that succeeded during the start";
        }
        if (error) {
            EXPECT_EQ(SIM_CALL(sim_resources_ret), 0u);
        } else {
            EXPECT_THAT(read_file("/proc/sysdbg"), HasSubstr(line));
            EXPECT_EQ(command(TOV_EEE_PORTENABLE_GET, tov_eee_ioctl_t{}), SYS_ERR_OK);
            EXPECT_EQ(command(TOV_BOARD_MODEL_GET, tov_board_ioctl_t{}), afterwards);
            ASSERT_NO_FATAL_FAILURE(unload());
        }
    }
}

using Clock = std::chrono::steady_clock;

// The kernel frees a refused module without waiting for the opens that are still in its code. Here each refused open
// sleeps in the module for a long while, so that some are asleep in it when the start gives up.
TEST_F(ModuleStart, ARefusedStartEndsOnlyOnceTheOpensInItsCodeHaveLeft)
{
    constexpr auto HELD = 500ms;
    std::atomic<bool> stop = false;
    std::vector<std::vector<Clock::time_point>> held(4); // when each open that was held began, by opener
    std::vector<std::thread> openers;

    ASSERT_NO_FATAL_FAILURE(unload());
    sim_fault_t forever{.times = SIM_FOREVER};
    SIM_CALL(sim_fault_set, "drv_i2c_dev_init", &forever);
    for (auto &began : held)
        openers.emplace_back([&] {
            while (!stop) {
                Clock::time_point start = Clock::now();
                int device = open("/dev/tov", O_RDWR);

                if (device >= 0)
                    close(device);
                else if (errno == EAGAIN && Clock::now() - start >= HELD)
                    began.push_back(start);
            }
        });

    EXPECT_EQ(module_load("tov", "refused_open_delay_ms=" + std::to_string(HELD.count())), EPERM);
    Clock::time_point end = Clock::now();
    stop = true;
    for (std::thread &opener : openers)
        opener.join();

    std::vector<Clock::time_point> all;
    for (auto &began : held)
        all.insert(all.end(), began.begin(), began.end());
    ASSERT_FALSE(all.empty()) << "no open was held";
    EXPECT_LE(*std::ranges::max_element(all) + HELD, end) << "the start ended while an open was asleep in the module";
    EXPECT_EQ(SIM_CALL(sim_resources_ret), 0u);
}

// Lets real-time threads keep the processor for as long as they run, for a scope.
class RealTimeUnthrottled {
public:
    RealTimeUnthrottled() : saved_(read_file(PATH)) { ok_ = write_file(PATH, "-1"); }
    ~RealTimeUnthrottled() { write_file(PATH, saved_); }
    explicit operator bool() const { return ok_; }

private:
    static constexpr const char *PATH = "/proc/sys/kernel/sched_rt_runtime_us";
    std::string saved_;
    bool ok_;
};

void run_calling_thread(int policy, int priority)
{
    sched_param parameter{.sched_priority = priority};
    EXPECT_EQ(pthread_setschedparam(pthread_self(), policy, &parameter), 0);
}

// Runs the kernel threads of these names as real-time threads of a priority, for a scope.
class KernelThreadsAt {
public:
    KernelThreadsAt(std::initializer_list<std::string_view> names, int priority)
    {
        for (const std::filesystem::path &path : std::filesystem::directory_iterator("/proc")) {
            std::string name = read_file(path / "comm");
            Saved thread{.id = std::atoi(path.filename().c_str())};
            sched_param raised{.sched_priority = priority};

            std::erase(name, '\n');
            if (thread.id > 0 && std::ranges::find(names, name) != names.end() &&
                (thread.policy = sched_getscheduler(thread.id)) >= 0 &&
                sched_getparam(thread.id, &thread.parameter) == 0 &&
                sched_setscheduler(thread.id, SCHED_FIFO, &raised) == 0)
                saved_.push_back(thread);
        }
    }
    ~KernelThreadsAt()
    {
        for (const Saved &thread : saved_)
            sched_setscheduler(thread.id, thread.policy, &thread.parameter);
    }
    size_t size() const { return saved_.size(); }

private:
    struct Saved {
        pid_t id;
        int policy;
        sched_param parameter;
    };
    std::vector<Saved> saved_;
};

// The answers to opens of /dev/tov by error, 0 for an open that succeeded, and how long the longest refused one took.
struct Opens {
    std::map<int, u32> answers;
    Clock::duration longest_refused{};
};

void open_until(const std::atomic<bool> &stop, Opens &opens)
{
    while (!stop) {
        Clock::time_point start = Clock::now();
        int device = open("/dev/tov", O_RDWR);
        int error = device < 0 ? errno : 0;

        opens.answers[error]++;
        if (device >= 0)
            close(device);
        else if (error == EAGAIN)
            opens.longest_refused = std::max(opens.longest_refused, Clock::now() - start);
    }
}

// Whether there were refused opens, and no other answers while the module was there.
void expect_only_refused(Opens opens)
{
    EXPECT_GT(opens.answers[EAGAIN], 0u);
    opens.answers.erase(EAGAIN);
    opens.answers.erase(ENXIO); // once the devices have gone
    EXPECT_THAT(opens.answers, testing::IsEmpty());
}

// A refused open sleeps for a second at most, but its opener may then wait for the processor for longer, still in the
// module's code. Here, from the moment the devices have gone, a real-time thread keeps the one processor from the
// openers for longer than a refused start used to wait, while the start itself runs at a higher priority still. So do
// the kernel's threads of RCU grace periods and soft interrupts, so that the kernel frees a refused module as soon as
// its start returns, as it would with a processor to spare.
TEST_F(ModuleStart, ARefusedStartWaitsForOpenersKeptOffTheProcessor)
{
    constexpr auto KEPT = 12s;
    const std::string WAITING = "tov: a refused start still waits for opens to leave the module";
    std::atomic<bool> stop = false;
    std::vector<Opens> opens(4);
    Clock::time_point kept_until{};
    std::vector<std::thread> threads;

    ASSERT_NO_FATAL_FAILURE(unload());
    RealTimeUnthrottled unthrottled;
    ASSERT_TRUE(unthrottled);
    KernelThreadsAt grace_periods({"rcu_preempt", "ksoftirqd/0"}, 3);
    ASSERT_EQ(grace_periods.size(), 2u);
    sim_fault_t forever{.times = SIM_FOREVER};
    SIM_CALL(sim_fault_set, "drv_i2c_dev_init", &forever);
    for (Opens &opener : opens)
        threads.emplace_back([&] { open_until(stop, opener); });
    threads.emplace_back([&] {
        auto registered = [] { return read_file("/proc/devices").find(" tov\n") != std::string::npos; };

        run_calling_thread(SCHED_FIFO, 1);
        for (bool seen = false; !stop && !(seen && !registered());) {
            seen |= registered();
            std::this_thread::sleep_for(1ms);
        }
        for (Clock::time_point end = Clock::now() + KEPT; !stop && Clock::now() < end;) {
        }
        kept_until = Clock::now();
    });

    run_calling_thread(SCHED_FIFO, 2);
    EXPECT_EQ(module_load("tov", "refused_open_delay_ms=1000"), EPERM);
    Clock::time_point end = Clock::now();
    run_calling_thread(SCHED_OTHER, 0);
    stop = true;
    for (std::thread &thread : threads)
        thread.join();

    for (const Opens &opener : opens)
        expect_only_refused(opener);
    EXPECT_GE(std::ranges::max(opens, {}, &Opens::longest_refused).longest_refused, KEPT)
        << "no open was kept in the module";
    EXPECT_GE(end, kept_until) << "the start ended while the openers were kept in the module";
    EXPECT_EQ(SIM_CALL(sim_resources_ret), 0u);

    std::string log = kernel_log();
    EXPECT_THAT(log, testing::Not(HasSubstr("WARNING:")));
    size_t said = 0;
    for (size_t at = log.find(WAITING); at != std::string::npos; at = log.find(WAITING, at + 1))
        said++;
    EXPECT_EQ(said, 1u) << log;
}

// The sleep of a refused open has a bound, which the load checks, and a signal ends it. An open that is let in does
// not sleep.
TEST_F(ModuleStart, ARefusedOpenSleepsBrieflyAndASignalEndsIt)
{
    constexpr auto DELAY = 1000ms;
    const struct {
        std::string delay;
        int error;
    } loads[] = {
        {"1001", EINVAL}, {"-1", EINVAL},
        {"ten", EINVAL},  {"4294967296", ERANGE}, // rather than 0
        {"0", 0},         {std::to_string(DELAY.count()), 0},
    };

    ASSERT_NO_FATAL_FAILURE(unload());
    std::set<std::string> before = kernel_objects();
    for (const auto &[delay, error] : loads) {
        EXPECT_EQ(module_load("tov", "refused_open_delay_ms=" + delay), error) << delay;
        if (error) {
            EXPECT_EQ(kernel_objects(), before) << delay;
            EXPECT_EQ(SIM_CALL(sim_resources_ret), 0u) << delay;
            if (std::filesystem::exists("/sys/module/tov")) {
                ASSERT_NO_FATAL_FAILURE(unload());
            }
            continue;
        }
        Clock::time_point start = Clock::now();
        int device = open("/dev/tov", O_RDWR);
        EXPECT_LT(Clock::now() - start, DELAY / 2) << delay;
        EXPECT_GE(device, 0) << delay;
        close(device);
        ASSERT_NO_FATAL_FAILURE(unload());
    }

    // Now through a refused start, with an opener that a signal interrupts now and then.
    struct sigaction interrupt = {}, saved = {};
    interrupt.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &saved), 0);
    sim_fault_t forever{.times = SIM_FOREVER};
    SIM_CALL(sim_fault_set, "drv_i2c_dev_init", &forever);
    std::atomic<bool> stop = false;
    Opens opens;
    std::thread opener([&] { open_until(stop, opens); });
    std::thread signaller([&] {
        while (!stop) {
            pthread_kill(opener.native_handle(), SIGUSR1);
            std::this_thread::sleep_for(50ms);
        }
    });

    EXPECT_EQ(module_load("tov", "refused_open_delay_ms=" + std::to_string(DELAY.count())), EPERM);
    stop = true;
    signaller.join();
    opener.join();
    sigaction(SIGUSR1, &saved, nullptr);

    expect_only_refused(opens);
    EXPECT_LT(opens.longest_refused, DELAY / 2) << "a signal did not end the sleep";
    EXPECT_EQ(SIM_CALL(sim_resources_ret), 0u);
}

// The memory that the kernel's files take, open ones and those waiting for RCU to free them.
long files_kb()
{
    std::istringstream caches(read_file("/proc/slabinfo"));

    for (std::string name; caches >> name;) {
        long active = 0, all = 0, size = 0;
        if (name == "filp" && caches >> active >> all >> size)
            return active * size / 1024;
        caches.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// The memory that the guest has to spare.
long available_kb()
{
    std::istringstream info(read_file("/proc/meminfo"));

    for (std::string name; info >> name;) {
        long kb = 0;
        if (info >> kb && name == "MemAvailable:")
            return kb;
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// Programs that wait for the switch retry their open at once, each at its device. Whatever pause the load gives a
// refused open, they must not hold up a start that the board refuses, nor its undo. Held up, the undo waits for RCU
// while the files of the refused opens pile up for it to free, until the openers stop or the guest runs out of memory.
// So the test watches the files, and stops the openers at a deadline that a slow machine's start meets with room to
// spare and that leaves the test inside the runner's four minutes.
class ModuleStartRefused : public Guest, public testing::WithParamInterface<std::tuple<const char *, std::string>> {
protected:
    const char *chip() const override { return std::get<0>(GetParam()); }
};

std::string chip_and_delay(const testing::TestParamInfo<ModuleStartRefused::ParamType> &info)
{
    const std::string &delay = std::get<1>(info.param);

    return std::get<0>(info.param) + ("_delay_" + (delay.empty() ? "default" : delay));
}

// The default and both bounds. At the longest pause the openers are asleep in the module's code when its devices go,
// and a start that did not wait for them to leave would have the kernel free that code under them.
INSTANTIATE_TEST_SUITE_P(, ModuleStartRefused,
                         testing::Combine(testing::Values("X1A", "X2A"), testing::Values("", "0", "1000")),
                         chip_and_delay);

TEST_P(ModuleStartRefused, EndsWhileOpenersRetryAtOnce)
{
    constexpr auto DEADLINE = 150s;
    constexpr const char *DEVICES[] = {"/dev/tov", "/dev/syslog", "/dev/l2db", "/dev/l3db"};
    const std::string &delay = std::get<1>(GetParam());
    std::atomic<bool> stop = false;
    std::vector<std::map<int, u32>> answers(12); // by opener and error, 0 for an open that succeeded
    std::vector<std::thread> openers;

    ASSERT_NO_FATAL_FAILURE(unload());
    ASSERT_GT(files_kb(), 0) << "/proc/slabinfo shows no cache of files";
    for (size_t i = 0; i < answers.size(); i++)
        openers.emplace_back([&, i] {
            while (!stop) {
                int device = open(DEVICES[i % std::size(DEVICES)], O_RDWR);

                answers[i][device < 0 ? errno : 0]++;
                if (device >= 0)
                    close(device);
                // A device that is not there yet has the kernel look for a module to load at each open, which only
                // takes the processor from the start; it is looked for again a little later.
                if (device < 0 && errno == ENXIO)
                    std::this_thread::sleep_for(1ms);
            }
        });
    std::mutex ending;
    std::condition_variable ended;
    bool start_ended = false, held = false;
    // At its busiest a sound start leaves RCU a few MB of files to free; a held one passes an eighth of the memory
    // within half a minute, and the openers then stop before they take the rest.
    long available = available_kb(), files = files_kb(), most_files = files;
    std::thread watch([&] {
        std::unique_lock lock(ending);

        for (Clock::time_point end = Clock::now() + DEADLINE;
             !start_ended && Clock::now() < end && most_files - files < available / 8;) {
            most_files = std::max(most_files, files_kb());
            ended.wait_for(lock, 1s, [&] { return start_ended; });
        }
        held = !start_ended;
        stop = true;
    });

    sim_fault_t forever{.times = SIM_FOREVER};
    SIM_CALL(sim_fault_set, "drv_i2c_dev_init", &forever);
    EXPECT_EQ(module_load("tov", delay.empty() ? "" : "refused_open_delay_ms=" + delay), EPERM);
    {
        std::lock_guard lock(ending);
        start_ended = true;
    }
    ended.notify_one();
    watch.join();
    for (std::thread &opener : openers)
        opener.join();

    EXPECT_FALSE(held) << "the start ended only once the openers had stopped";
    EXPECT_LT(most_files - files, available / 8)
        << "the refused opens' files waited to be freed in " << most_files - files << " kB of " << available;
    EXPECT_EQ(SIM_CALL(sim_resources_ret), 0u);
    for (size_t i = 0; i < answers.size(); i++) {
        EXPECT_GT(answers[i][EAGAIN], 0u) << DEVICES[i % std::size(DEVICES)];
        answers[i].erase(EAGAIN);
        answers[i].erase(ENXIO);
        EXPECT_THAT(answers[i], testing::IsEmpty()) << DEVICES[i % std::size(DEVICES)];
    }
}

} // namespace
