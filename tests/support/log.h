// The system log, as the log daemon reads it. No line is written before system_ready().
#pragma once

#include <string>
#include <vector>

// Takes the lines written since the last call, without the daemon's tags: "%PORT-5-LINK_UP: gi1 link up".
// Drops those that do not contain `part`.
std::vector<std::string> system_log(const std::string &part = "");
