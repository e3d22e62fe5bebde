#include "plat/common/sys_timer.h"

#include <atomic>

#include "sim/sim.h"
#include "tests/support/library.h"

namespace {

constexpr u32 OWNER = SYS_COMP_STP;
constexpr auto TICK = std::chrono::milliseconds(SYS_TIMER_TICK_MS);

// A timer that counts its expiries, and may do more at each.
struct Probe {
    enum Kind { ONE_SHOT, PERIODIC };

    explicit Probe(Kind kind, u32 milliseconds)
        : timer(sys_timer_create(OWNER, nullptr, expire, reinterpret_cast<unsigned long>(this), kind))
    {
        EXPECT_EQ(sys_timer_start(OWNER, timer, milliseconds), SYS_ERR_OK);
    }

    static void expire(unsigned long argument)
    {
        auto *probe = reinterpret_cast<Probe *>(argument);

        probe->expiries++;
        if (probe->action)
            probe->action();
    }

    std::atomic<u32> expiries = 0;
    std::function<void()> action;
    sys_timer_t *timer;
};

// Timers that a test leaves behind must not leak at the module's end either.
class Timers : public Library {};

TEST_F(Timers, PeriodsAreRoundedUpToTicks)
{
    Probe everyTick(Probe::PERIODIC, 20), everyOther(Probe::PERIODIC, 21), once(Probe::ONE_SHOT, 1000),
        never(Probe::PERIODIC, ~0u);

    EXPECT_EQ(sys_timer_start(OWNER, everyOther.timer, 19), SYS_ERR_INPUT);
    advance(49 * TICK);
    EXPECT_EQ(once.expiries, 0u);
    advance(TICK);
    EXPECT_EQ(once.expiries, 1u);

    advance(100 * TICK);
    EXPECT_EQ(everyTick.expiries, 150u);
    EXPECT_EQ(everyOther.expiries, 75u);
    EXPECT_EQ(once.expiries, 1u);
    EXPECT_EQ(never.expiries, 0u);
}

TEST_F(Timers, StopHoldsAndStartCountsAnew)
{
    Probe probe(Probe::ONE_SHOT, 100);

    advance(4 * TICK);
    EXPECT_EQ(sys_timer_stop(OWNER, probe.timer), SYS_ERR_OK);
    advance(1s);
    EXPECT_EQ(probe.expiries, 0u);

    for (int restart = 0; restart < 3; restart++) {
        sys_timer_start(OWNER, probe.timer, 60);
        advance(2 * TICK);
    }
    EXPECT_EQ(probe.expiries, 0u);
    advance(TICK);
    EXPECT_EQ(probe.expiries, 1u);
}

TEST_F(Timers, ACallbackMayRestartStopAndDestroyTimers)
{
    Probe killer(Probe::PERIODIC, 40), victim(Probe::PERIODIC, 20), restarting(Probe::ONE_SHOT, 20),
        stopping(Probe::PERIODIC, 20);

    killer.action = [&] {
        EXPECT_EQ(sys_timer_destroy(OWNER, killer.timer), SYS_ERR_OK);
        EXPECT_EQ(sys_timer_destroy(OWNER, victim.timer), SYS_ERR_OK);
    };
    restarting.action = [&] { sys_timer_start(OWNER, restarting.timer, 20); };
    stopping.action = [&] { sys_timer_stop(OWNER, stopping.timer); };
    advance(10 * TICK);

    EXPECT_EQ(killer.expiries, 1u);
    EXPECT_EQ(victim.expiries, 1u);
    EXPECT_EQ(restarting.expiries, 10u);
    EXPECT_EQ(stopping.expiries, 1u);
}

TEST_F(Timers, BadArgumentsAreRefused)
{
    void *zeros[8] = {};
    auto *stranger = reinterpret_cast<sys_timer_t *>(zeros);

    EXPECT_EQ(sys_timer_create(OWNER, "t", nullptr, 0, false), nullptr);
    EXPECT_EQ(sys_timer_create(SYS_COMP_COUNT, "t", Probe::expire, 0, false), nullptr);
    EXPECT_THAT(os_host::thread_names(), Not(testing::Contains("System Timer Thread")));

    EXPECT_NE(sys_timer_create(OWNER, "nineteen characters", Probe::expire, 0, false), nullptr);
    EXPECT_THAT(debug_log(), HasSubstr("Sys timer created: STP-nineteen charac-0x"));

    EXPECT_EQ(sys_timer_start(OWNER, stranger, 20), SYS_ERR_FAILED);
    EXPECT_EQ(sys_timer_stop(OWNER, stranger), SYS_ERR_FAILED);
    EXPECT_EQ(sys_timer_destroy(OWNER, stranger), SYS_ERR_FAILED);
    EXPECT_EQ(sys_timer_destroy(OWNER, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(occurrences(debug_log(), "Invalid timer entry.\n"), 3u);
}

TEST_F(Timers, AFailedCreateKeepsNothingAndTheNextOneWorks)
{
    auto refused = [](const char *function, u32 call, const char *lines) {
        u32 held = sim_osapi_resources_ret();

        debug_log();
        fail(function, {.on_call = call});
        EXPECT_EQ(sys_timer_create(OWNER, "t", Probe::expire, 0, false), nullptr);
        EXPECT_EQ(debug_log(), lines);
        EXPECT_EQ(sim_osapi_resources_ret(), held) << lines;
    };

    refused("osapi_mutex_create_track", 1, "Create mutex failed.\nInitalize failed.\n");
    refused("osapi_wait_module_create_track", 1, "Create wait event failed.\nInitalize failed.\n");
    refused("osapi_thread_create_track", 1, "Create timer thread failed.\nInitalize failed.\n");
    refused("osapi_malloc_track", 1, "Create timer list failed.\nInitalize failed.\n");
    refused("osapi_malloc_track", 2, "Allocate memory failed.\nInitalize failed.\n");
    refused("osapi_timer_init_track", 1, "Create timer failed.\nInitalize failed.\n");
    refused("osapi_timer_start_track", 1, "Start timer failed.\nInitalize failed.\n");

    Probe probe(Probe::PERIODIC, 20);
    refused("osapi_malloc_track", 1, "Allocate memory failed.\n");
    refused("osapi_malloc_track", 2, "Create singly-linked-list node failed.\n");
    advance(3 * TICK);
    EXPECT_EQ(probe.expiries, 3u);
}

TEST_F(Timers, RacingFirstCallersShareOneService)
{
    auto user = [] {
        for (int round = 0; round < 200; round++) {
            sys_timer_t *timer = sys_timer_create(
                OWNER, "t", [](unsigned long) {}, 0, true);

            EXPECT_EQ(sys_timer_start(OWNER, timer, 20), SYS_ERR_OK);
            os_host::tick(TICK);
            EXPECT_EQ(sys_timer_destroy(OWNER, timer), SYS_ERR_OK);
        }
    };

    os_host::run_in_parallel({user, user, user, user});
    EXPECT_EQ(calls("osapi_thread_create_track"), 1u);
    EXPECT_EQ(calls("osapi_timer_init_track"), 1u);
}

} // namespace
