// Runs every test in a process of its own, as each load is a fresh module.
//
//   [--jobs=N] [--shard=I/N] [--verbose] [--gtest_filter=PATTERNS]
#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

// Weak, so its address is null in a build without the leak checker; run() tests that before the
// call.
extern "C" [[gnu::weak]] int __lsan_do_recoverable_leak_check();

namespace {

constexpr unsigned TIME_LIMIT_SECONDS = 240;

// jobs and shards must be at least 1. shard counts from 0, so 0/3, 1/3 and 2/3 together run each
// selected test once.
struct Options {
    unsigned jobs = 1;
    unsigned shard = 0;
    unsigned shards = 1;
    bool verbose = false;
};

// The parent opens the file before the fork, the child writes to it, and report() reads and closes
// it.
struct Child {
    std::string test;
    FILE *output;
};

Options parse(int argc, char **argv)
{
    Options options;

    for (int i = 1; i < argc; i++) {
        // sscanf leaves the options alone where the text does not match, so each argument can be
        // tried against each format.
        std::sscanf(argv[i], "--jobs=%u", &options.jobs);
        std::sscanf(argv[i], "--shard=%u/%u", &options.shard, &options.shards);
        options.verbose |= argv[i] == std::string("--verbose");
    }
    return options;
}

// Patterns are separated by colons, and an empty list matches nothing.
bool matches_any(const std::string &patterns, const std::string &test)
{
    std::istringstream list(patterns);

    for (std::string pattern; std::getline(list, pattern, ':');)
        if (fnmatch(pattern.c_str(), test.c_str(), 0) == 0)
            return true;
    return false;
}

std::vector<std::string> selected_tests(const Options &options)
{
    const testing::UnitTest &all = *testing::UnitTest::GetInstance();
    std::string filter = GTEST_FLAG_GET(filter);
    // Splits at the first dash: "Poe.*:L2.*-L2.Slow" wants the first two patterns without the
    // third. With nothing before the dash, everything is wanted.
    size_t minus = filter.find('-');
    std::string wanted = minus == 0 ? "*" : filter.substr(0, minus);
    std::string unwanted = minus == std::string::npos ? "" : filter.substr(minus + 1);
    std::vector<std::string> tests;
    unsigned position = 0;

    for (int i = 0; i < all.total_test_suite_count(); i++) {
        const testing::TestSuite &suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); j++) {
            std::string test = std::string(suite.name()) + '.' + suite.GetTestInfo(j)->name();
            // The position moves on only for tests that pass the filter, so the shards come out
            // even: shard 1 of 3 takes the second, fifth and eighth of them.
            if (matches_any(wanted, test) && !matches_any(unwanted, test) &&
                position++ % options.shards == options.shard)
                tests.push_back(test);
        }
    }
    return tests;
}

// Must not return, or the child would carry on with the parent's loop in main().
[[noreturn]] void run(const Child &child)
{
    dup2(fileno(child.output), STDOUT_FILENO);
    dup2(fileno(child.output), STDERR_FILENO);
    // SIGALRM ends a test that hangs, and report() then prints the signal's name.
    alarm(TIME_LIMIT_SECONDS);
    GTEST_FLAG_SET(filter, child.test);
    // Leaks are looked for only after a pass. The call is explicit because _exit() skips the
    // handlers that run at a normal exit.
    bool failed = RUN_ALL_TESTS() != 0 || (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check());

    // Destroying the records of all the other tests would take longer than most tests do.
    std::fflush(nullptr);
    _exit(failed);
}

// `status` is the raw value from wait(): it is 0 only for an exit with code 0, so a death by
// signal counts as a failure too.
bool report(const Child &child, int status, bool verbose)
{
    bool passed = status == 0;

    if (!passed || verbose) {
        // Parent and child share the file position, which the child has left at the end.
        std::rewind(child.output);
        for (int c; (c = std::fgetc(child.output)) != EOF;)
            std::putchar(c);
        std::printf("%s %s%s%s\n\n", passed ? "PASSED" : "FAILED", child.test.c_str(), WIFSIGNALED(status) ? ": " : "",
                    WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "");
    }
    std::fclose(child.output);
    return passed;
}

} // namespace

// A panic of the host's kernel services then comes with a stack trace.
extern "C" const char *__asan_default_options()
{
    return "handle_abort=1";
}

int main(int argc, char **argv)
{
    // Set before the command line is parsed, so that an argument can still override it.
    GTEST_FLAG_SET(brief, true);
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    Options options = parse(argc, argv);
    std::vector<std::string> tests = selected_tests(options);
    std::map<pid_t, Child> children;
    size_t started = 0, passed = 0;

    // Fills the free job slots first, and waits for a child only when no more can be started.
    while (started < tests.size() || !children.empty()) {
        if (started < tests.size() && children.size() < options.jobs) {
            Child child{tests[started++], std::tmpfile()};
            // Otherwise the child would inherit buffered text and print it a second time.
            std::fflush(nullptr);
            pid_t pid = child.output ? fork() : -1;
            if (pid < 0) {
                std::perror("starting a test");
                return EXIT_FAILURE;
            }
            if (pid == 0)
                run(child);
            children.emplace(pid, child);
        } else {
            int status;
            if (auto ended = children.extract(wait(&status)))
                passed += report(ended.mapped(), status, options.verbose);
        }
    }

    std::printf("%zu passed, %zu failed\n", passed, tests.size() - passed);
    return passed == tests.size() ? EXIT_SUCCESS : EXIT_FAILURE;
}
