/*
 * Finds the new lines of the host's kernel log by comparing it with the text kept from the
 * previous call.
 */
#include "tests/support/log.h"

#include <sstream>

#include "os/host/host.h"

std::vector<std::string> system_log(const std::string &part)
{
    static std::string seen;
    const std::string log = os_host::kernel_log(), last_tag = "<QONLOG>";
    // The kernel log may have been cleared since.
    std::istringstream fresh(log.substr(log.starts_with(seen) ? seen.size() : 0));
    std::vector<std::string> lines;

    // Covers the lines that `part` drops as well, so no later call returns them.
    seen = log;
    for (std::string line; std::getline(fresh, line);)
        if (line.starts_with("<TULKA>") && line.find(part) != std::string::npos)
            lines.push_back(line.substr(line.find(last_tag) + last_tag.size()));
    return lines;
}
