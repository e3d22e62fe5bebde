/*
 * Turns the calls that an operation makes into a list of faults to try one by one. Counts taken
 * before and after the operation go through faults_between into lines of a function name and a
 * call number, which parse_faults reads back and Fault::arm sets. The list is plain text so that
 * it can cross the pipe from in_own_process, whose child shares no memory with the test.
 */
#include "tests/support/sweep.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

CallCounts call_counts()
{
    CallCounts counts;
    sim_call_count_t count;

    for (u32 index = 0; sim_calls_get(index, &count); index++)
        counts[count.function] += count.calls;
    return counts;
}

std::string in_own_process(const std::string &what, const std::function<std::string()> &body)
{
    constexpr unsigned TIME_LIMIT_SECONDS = 60;
    const testing::TestResult &result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    // The child inherits the failures recorded so far; only those above this number are its own.
    const int failures = result.total_part_count();
    int ends[2], status = -1;
    std::string text;
    char block[4096];

    // Text still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    EXPECT_EQ(pipe(ends), 0);
    pid_t child = fork();
    if (child == 0) {
        // A body that hangs is ended by the signal, which leaves a status other than 0.
        alarm(TIME_LIMIT_SECONDS);
        text = body();
        std::fflush(nullptr);
        _exit(write(ends[1], text.data(), text.size()) < 0 || result.total_part_count() > failures);
    }

    // With this end open in the parent, read would wait forever instead of reporting the end.
    // Reading comes before waitpid, since a child with more text than the pipe holds cannot exit
    // until it is read.
    close(ends[1]);
    for (ssize_t length; (length = read(ends[0], block, sizeof(block))) > 0;)
        text.append(block, length);
    close(ends[0]);
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0) << what;
    return text;
}

void Fault::arm(u32 times) const
{
    bool sdk = function.starts_with("qon_") || function.starts_with("drv_") || function.starts_with("ioal_");

    fail(function.c_str(), {.on_call = on_call, .code = sdk ? i32(QON_ERR_TIMEOUT) : -1, .times = times});
}

std::string faults_between(const CallCounts &before, const CallCounts &after)
{
    std::string lines;

    for (auto [function, calls] : after) {
        bool allocates = function == "osapi_malloc_track" || function.ends_with("_create_track") ||
                         function == "osapi_timer_init_track";

        if (function.ends_with("_take_track") || function.ends_with("_give_track"))
            continue;
        calls -= before.contains(function) ? before.at(function) : 0;
        // Numbers count from the first snapshot: an allocator at 3 before and 5 after gives calls
        // 1 and 2, another function only call 1.
        for (u32 call = 1; call <= (allocates ? calls : std::min(calls, 1u)); call++)
            lines += function + ' ' + std::to_string(call) + '\n';
    }
    return lines;
}

std::vector<Fault> parse_faults(const std::string &lines)
{
    std::istringstream text(lines);
    std::vector<Fault> faults;

    for (Fault fault; text >> fault.function >> fault.on_call;)
        faults.push_back(fault);
    return faults;
}
