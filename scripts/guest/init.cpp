// The guest's first process: sets the system up, runs the program that /command names, and ends the machine.
// The program's status goes to the kernel log, where scripts/run-target finds it.
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "os/sim_device.h"
#include "scripts/guest/modules.h"

namespace {

constexpr int STATUS_CANNOT_RUN = 127;
constexpr int STATUS_SIGNAL_BASE = 128;

constexpr struct {
    const char *path;
    unsigned major;
} devices[] = {
    {"/dev/tov", 201}, {"/dev/syslog", 120}, {"/dev/l3db", 125}, {"/dev/l2db", 127}, {"/dev/tov_sim", SIM_DEVICE_MAJOR},
};

void set_up_files()
{
    mount("proc", "/proc", "proc", 0, nullptr);
    mount("sysfs", "/sys", "sysfs", 0, nullptr);
    mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
    mount("tmpfs", "/tmp", "tmpfs", 0, nullptr);
    mount("tmpfs", "/mntlog", "tmpfs", 0, nullptr);
    for (auto [path, major] : devices)
        mknod(path, S_IFCHR | 0600, makedev(major, 0));
    // There is no modprobe: without this, each open of a device that has no driver starts a helper that fails.
    std::ofstream("/proc/sys/kernel/modprobe") << '\n';
}

void set_up_output()
{
    int output = open("/dev/ttyS1", O_RDWR | O_NOCTTY);
    termios settings;

    tcgetattr(output, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B115200);
    tcsetattr(output, TCSANOW, &settings);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
}

void log(const std::string &line)
{
    std::ofstream("/dev/kmsg") << "<3>init: " << line << std::endl;
}

bool succeeded(int error, const char *what)
{
    if (error)
        log(std::string("cannot ") + what + ": " + std::strerror(error));
    return !error;
}

bool load_modules()
{
    return succeeded(module_load("tov_sim", std::string("chip=") + getenv("CHIP")), "load tov_sim") &&
           succeeded(module_load("tov"), "load tov");
}

// Also after --no-load, so that what the program's own loads have leaked is reported.
bool unload_modules()
{
    for (const char *name : {"tov", "tov_sim"})
        if (int error = module_unload(name); error != ENOENT && !succeeded(error, "unload the modules"))
            return false;
    return true;
}

[[noreturn]] void exec_command()
{
    std::ifstream file("/command");
    std::vector<char *> arguments;

    for (std::string word; std::getline(file, word, '\0');)
        arguments.push_back(strdup(word.c_str()));
    arguments.push_back(nullptr);

    execv(arguments[0], arguments.data());
    std::perror(arguments[0]);
    _exit(STATUS_CANNOT_RUN);
}

int run_command()
{
    int status = 0;
    pid_t program = fork();

    if (program == 0)
        exec_command();
    while (wait(&status) != program) {
    }

    // What it left running could hold the modules.
    kill(-1, SIGKILL);
    while (wait(nullptr) > 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : STATUS_SIGNAL_BASE + WTERMSIG(status);
}

} // namespace

int main()
{
    set_up_files();
    set_up_output();

    if (getenv("LOAD") == std::string("0") || load_modules()) {
        int status = run_command();
        if (unload_modules())
            log("exit status " + std::to_string(status));
    }

    tcdrain(STDOUT_FILENO);
    reboot(RB_AUTOBOOT);
}
