// The TMP1075 temperature sensor.
#include "os/clock.h"
#include "plat/linux/board/env/board_env_private.h"
#include "plat/linux/board/intf/board_i2c.h"

namespace {

constexpr u32 REG_TEMPERATURE = 0x00;
// The reading is twelve bits in sixteenths of a degree. From 2049 up it is negative in two's
// complement; 2048 itself divides to 128 and fails the plausibility limit.
constexpr u32 READING_SHIFT = 4, READING_MASK = 0xFFF, READING_NEGATIVE = 2049, STEPS_PER_DEGREE = 16;
constexpr u32 IMPLAUSIBLE_CELSIUS = 127;
constexpr u32 ATTEMPTS = 4;
constexpr u32 SLOW_READ_US = 31000; // a read that was held up so long may be garbled

} // namespace

sys_err_t env_ti_tmp1075_init(const board_env_dev_t *device)
{
    SYS_NULL_CHK(device);
    SYS_ERR_CHK(i2c_dev_init(device->i2c));
    return SYS_ERR_OK;
}

sys_err_t env_ti_tmp1075_temper_get(const board_env_dev_t *device, u32, u32 *celsius)
{
    SYS_NULL_CHK(device);
    SYS_NULL_CHK(celsius);

    for (u32 attempt = 1; attempt <= ATTEMPTS; attempt++) {
        u32 raw = 0, start = os_uptime_us();

        if (env_dev_data_get(device, REG_TEMPERATURE, &raw) != SYS_ERR_OK)
            continue;
        // The last attempt is used even if it was slow, so a busy system still gets a temperature.
        if (os_uptime_us() - start >= SLOW_READ_US && attempt < ATTEMPTS)
            continue;

        // A raw 0x1900 shifts to 400, and 400 / 16 gives 25 degrees; fractions are dropped.
        u32 reading = raw >> READING_SHIFT & READING_MASK;
        *celsius = reading < READING_NEGATIVE ? reading / STEPS_PER_DEGREE : 0;
        if (reading < READING_NEGATIVE && *celsius < IMPLAUSIBLE_CELSIUS)
            return SYS_ERR_OK;
    }
    return SYS_ERR_FAILED;
}
