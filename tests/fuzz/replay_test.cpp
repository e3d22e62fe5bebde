/*
 * Replays the stored fuzz inputs through their targets on each switch family, as ordinary tests.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/fuzz/targets.h"
#include "tests/support/switch.h"

namespace fs = std::filesystem;

namespace {

class Corpus : public SwitchOn {
protected:
    // The tests run from the top of the source tree.
    static void replay(std::string_view name)
    {
        // The name must be in FUZZ_TARGETS, as the result is dereferenced at once.
        const FuzzTarget &target = *std::ranges::find(FUZZ_TARGETS, name, &FuzzTarget::name);
        // A directory is listed in no fixed order. The set sorts the paths, which matters because
        // the driver's state carries over from one input to the next.
        const std::set<fs::path> inputs(fs::directory_iterator(fs::path("tests/fuzz/corpus") / name), {});

        ASSERT_FALSE(inputs.empty());
        target.prepare();
        for (const fs::path &path : inputs) {
            std::ifstream file(path, std::ios::binary);
            target.run(Bytes(std::istreambuf_iterator<char>(file), {}));
        }
    }
};

RUN_ON(Corpus, EACH_FAMILY);

TEST_P(Corpus, Commands)
{
    replay("commands");
}

TEST_P(Corpus, Frames)
{
    replay("frames");
}

TEST_P(Corpus, Devices)
{
    replay("devices");
}

} // namespace
