// For tests that fail the calls of an operation one by one, each on a switch of its own.
#pragma once

#include <functional>
#include <map>

#include "tests/support/switch.h"

// How often each function of the sibling modules has been called.
using CallCounts = std::map<std::string, u32>;

CallCounts call_counts();

// Runs the body in a copy of the process, which must have no threads, and returns its text.
// The test fails if the body does, or if it crashes.
std::string in_own_process(const std::string &what, const std::function<std::string()> &body);

struct Fault {
    std::string function;
    u32 on_call;

    void arm(u32 times = 1) const;
    std::string text() const { return function + ", call " + std::to_string(on_call); }
};

// Each allocation between the two counts, and the first call of every other function but a lock's, as lines of text.
std::string faults_between(const CallCounts &before, const CallCounts &after);
std::vector<Fault> parse_faults(const std::string &lines);
