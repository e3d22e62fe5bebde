// The libFuzzer program. TARGET in the environment names the target, CHIP the model.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "os/host/host.h"
#include "os/module.h"
#include "sim/control.h"
#include "sim/sim_board.h"
#include "tests/fuzz/targets.h"

namespace {

const FuzzTarget *target;

const char *setting(const char *name, const char *fallback)
{
    return std::getenv(name) ? std::getenv(name) : fallback;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    target = std::ranges::find(FUZZ_TARGETS, setting("TARGET", "commands"), &FuzzTarget::name);
    if (target == std::end(FUZZ_TARGETS) || tov_sim_init(setting("CHIP", "X2A"), SIM_BOARD_REFERENCE) != 0 ||
        tov_core_init() != 0) {
        std::fputs("no such TARGET or CHIP\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }

    target->prepare();
    // The driver's threads are still there, so nothing may be destroyed. The corpus tests check the unloading.
    std::atexit([] { std::_Exit(EXIT_SUCCESS); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    target->run({data, size});
    if (sim_complaints_ret() > 0) {
        std::fputs(os_host::kernel_log().c_str(), stderr);
        std::abort();
    }
    os_host::kernel_log_clear();
    return 0;
}
