/*
 * Carries register transfers from the driver to the device models. A device must first be set up
 * with its transfer width, which then fixes how many bytes each read or write moves. Both
 * directions share one path, which checks the request, serves any delay, takes sim_lock and picks
 * the model by id.
 */
#include "sim/board/i2c.h"

#include <cstring>

#include "siblings/osapi.h"

namespace {

using id_key = sim_index_key<DRV_I2C_DEVICES, QON_ERR_OUT_OF_RANGE>;

constexpr u32 LAST_REGISTER = 0xFF;

constinit sim_setting<u32, id_key> widths{{.min = 1, .max = DRV_I2C_MAX_WIDTH}}; // 0 until the device is set up
constinit sim_setting<u32, id_key> dead{SIM_ON_OFF};
u32 delay;

// The comparisons rely on the order of sim_i2c_id_t: with four cages, id 5 is the diagnostics side
// of cage 1.
qon_err_t route(u32 id, const sim_i2c_transfer_t &transfer)
{
    if (id < SIM_I2C_SFP_A2)
        return sim_sfp_transfer(id - SIM_I2C_SFP_A0, false, transfer);
    if (id < SIM_I2C_TMP1075)
        return sim_sfp_transfer(id - SIM_I2C_SFP_A2, true, transfer);
    if (id == SIM_I2C_TMP1075)
        return sim_tmp1075_transfer(transfer);
    return id == SIM_I2C_EMC2302 ? sim_emc2302_transfer(transfer) : QON_ERR_TIMEOUT;
}

// Reads into `in`, or writes from `out`.
qon_err_t run(sim_caller caller, u32 id, u32 reg, u8 *in, const u8 *out)
{
    u8 data[DRV_I2C_MAX_WIDTH];
    u32 width;

    SIM_SDK_TRY(widths.get(caller, id, &width));
    SIM_SDK_CHK(!in && !out, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(width == 0 || reg > LAST_REGISTER, QON_ERR_INPUT);
    // The exchange makes the delay serve one transfer only, and the sleep comes before the lock so
    // that it holds up nobody else. A dead device uses up the delay too.
    if (u32 milliseconds = __atomic_exchange_n(&delay, 0, __ATOMIC_RELAXED))
        osapi_time_usleep(milliseconds * 1000);

    os_spin_guard guard(sim_lock);
    SIM_SDK_CHK(dead.at(id), QON_ERR_TIMEOUT);
    if (out)
        memcpy(data, out, width);
    // A write goes through the local copy because the span is not const; a read lands straight in
    // the caller's buffer.
    return route(id, {u8(reg), {out ? data : in, width}, out != nullptr});
}

} // namespace

qon_err_t drv_i2c_dev_init(u32 unit, const drv_i2c_dev_t *device)
{
    return device ? widths.set(unit, device->id, device->transferWidth) : QON_ERR_NULL_POINTER;
}

qon_err_t drv_i2c_read(u32 unit, u32 id, u32 reg, u8 *data)
{
    return run(unit, id, reg, data, nullptr);
}

qon_err_t drv_i2c_write(u32 unit, u32 id, u32 reg, const u8 *data)
{
    return run(unit, id, reg, nullptr, data);
}

qon_err_t sim_i2c_dead_set(u32 id, u32 isDead)
{
    return dead.set(0, id, isDead);
}

void sim_i2c_delay_set(u32 milliseconds)
{
    __atomic_store_n(&delay, milliseconds, __ATOMIC_RELAXED);
}
