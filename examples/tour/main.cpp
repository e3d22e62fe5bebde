// A walk through the switch as a management program sees it, with the simulator playing the outside world.
#include <cerrno>
#include <fstream>
#include <string>

#include <tov/eee.h>

#include "examples/tour/tour.h"

void ask_at(const char *what, tov_cmd_t cmd, void *argument, sys_err_t expected)
{
    static const int device = open("/dev/tov", O_RDWR);
    int result = ioctl(device, cmd, argument);

    if (result == -1)
        result = -errno;
    std::printf("  0x%04X %-56s -> %d\n", cmd, what, result);
    if (result != expected)
        std::exit(EXIT_FAILURE);
}

void heading(const char *text)
{
    std::printf("\n== %s\n", text);
}

void show(const char *path, unsigned lines)
{
    std::ifstream file(path);

    std::printf("  %s:\n", path);
    for (std::string line; lines-- > 0 && std::getline(file, line);)
        std::printf("    | %s\n", line.c_str());
}

int main()
{
    heading("The chip");
    show("/proc/switchdev", 8);

    heading("Energy Efficient Ethernet");
    ask("turn EEE on for gi4", TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {3, SYS_ENABLED}});
    ask("and for a port that is not there", TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {99}}, SYS_ERR_PORT_ID);
}
