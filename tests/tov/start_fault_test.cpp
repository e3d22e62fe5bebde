/*
 * Runs a clean start in its own process to list the faults it can meet, then repeats the start
 * once per listed fault, each in a fresh process with that fault armed.
 */
#include "tests/support/groups.h"
#include "tests/support/sweep.h"

namespace {

// The faults of a board are shared out over several tests, which can run side by side.
constexpr u32 SHARES = 8;

class StartFault : public Switch, public testing::WithParamInterface<std::tuple<Board, u32>> {
protected:
    Board board() const override { return std::get<Board>(GetParam()); }
    // Empty because power-on and teardown happen inside the child process, through the methods
    // below.
    void SetUp() override {}
    void TearDown() override {}

    std::string faults_of_a_start()
    {
        power_on();
        EXPECT_EQ(load(), 0);
        return faults_between({}, call_counts());
    }

    std::string start_with(const Fault &fault)
    {
        power_on();
        fault.arm();
        // A failed load is an accepted outcome; teardown follows either way.
        if (load() >= 0)
            use_what_has_started();
        Switch::TearDown();
        return {};
    }

    static void use_what_has_started()
    {
        // The extra element covers the division's rounding down: 20 bytes would give 2 + 1 words.
        std::vector<u64> zeros(LARGEST_ARGUMENT / sizeof(u64) + 1);

        for (const std::string &path : os_host::proc_names())
            os_host::proc_read(path);
        for (const Group &group : GROUPS)
            os_host::ioctl("tov", group.commands().back(), zeros.data(), group.size);
        advance(1s);
    }
};

INSTANTIATE_TEST_SUITE_P(, StartFault, testing::Combine(testing::ValuesIn(EACH_FAMILY), testing::Range(0u, SHARES)));

TEST_P(StartFault, NoFailedAllocationOrChipCallCrashesOrLeaks)
{
    const auto faults = parse_faults(in_own_process("a clean start", [&] { return faults_of_a_start(); }));

    ASSERT_GT(faults.size(), 100u);
    // Share 3 takes faults 3, 11, 19 and so on, so shares never overlap.
    for (size_t i = std::get<u32>(GetParam()); i < faults.size(); i += SHARES)
        in_own_process(faults[i].text(), [&] { return start_with(faults[i]); });
}

} // namespace
