#include <tov/optical.h>

#include "tests/support/board.h"
#include "tests/support/port.h"

namespace {

using BoardUnderChange = Switch;

constexpr u32 ROUNDS = 100;

TEST_F(BoardUnderChange, UserSpaceMeetsTheMonitorsAndTheLastRequestWins)
{
    auto request = [](u32 mode) {
        ask(TOV_PORT_10GMEDIA_SET, tov_port_ioctl_t{.media10g = {TE1, {mode, BOARD_FIBER_MEDIA_1G}}});
    };

    system_ready();
    os_host::run_in_parallel({
        [] {
            for (u32 i = 0; i < ROUNDS; i++) {
                sim_temperature_set(30 + i / 2);
                sim_fan_stall_set(0, i / 10 % 2);
                sim_line_set(SIM_LINE_RESET_BUTTON, i % 4);
                i / 5 % 2 ? sim_sfp_insert(TE1, SIM_SFP_COPPER_3M) : sim_sfp_remove(TE1);
                os_host::tick(1s);
            }
        },
        [&] {
            for (u32 i = 0; i < ROUNDS; i++) {
                request(i % 2);
                led_set(BOARD_LED_BASE, i % 3);
                ask(TOV_OPTICAL_DATA_GET, tov_optical_ioctl_t{TE1, KEL_OPTICAL_VENDOR_NAME});
                os_host::proc_write("board/env/monitor", "1");
            }
        },
        [] {
            for (u32 i = 0; i < ROUNDS; i++) {
                board_env_sensor_t sensor = ask(TOV_BOARD_ENV_INFO_GET, tov_board_ioctl_t{}).env.sensors[0];

                EXPECT_LE(sensor.celsius, sensor.highest);
                proc("board/env/info");
                proc("board/i2c_probe");
            }
        },
    });

    advance(2s);
    request(BOARD_FIBER_MODE_DETECT);
    advance(1s);
    EXPECT_EQ(port_get(TOV_PORT_10GMEDIA_STATE_GET, TE1), BOARD_FIBER_MEDIA_DAC_300CM);
}

} // namespace
