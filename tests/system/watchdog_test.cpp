/*
 * Loads the module twice with a GPIO watchdog on the board; after each load the enable line must
 * be up and the kick line must go low, high and low.
 */
#include "sim/board/gpio.h"
#include "sim/board/reset.h"
#include "tests/system/guest.h"

namespace {

using Watchdog = Guest;

TEST_F(Watchdog, OneOnGpioLinesIsKickedAfterEachLoad)
{
    for (u32 round = 0; round < 2; round++) {
        ASSERT_NO_FATAL_FAILURE(unload());
        SIM_CALL(sim_watchdog_type_set, BOARD_WATCHDOG_GPIO);
        ASSERT_NO_FATAL_FAILURE(load());

        EXPECT_TRUE(SIM_CALL(sim_line_ret, SIM_LINE_WATCHDOG_ENABLE));
        for (bool level : {false, true, false})
            ASSERT_TRUE(eventually([&] { return SIM_CALL(sim_line_ret, SIM_LINE_WATCHDOG_KICK) == level; }));
    }
}

} // namespace
