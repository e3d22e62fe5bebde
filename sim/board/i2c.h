// The I2C bus, and the models of the devices on it.
#pragma once

#include <span>

#include "sim/board/conf.h"
#include "sim/sim_sdk.h"

// One transfer, under sim_lock. A device that does not answer gives QON_ERR_TIMEOUT.
struct sim_i2c_transfer_t {
    u8 reg;
    std::span<u8> data;
    bool write;
};

qon_err_t sim_sfp_transfer(u32 cage, bool diagnostics, const sim_i2c_transfer_t &transfer);
qon_err_t sim_tmp1075_transfer(const sim_i2c_transfer_t &transfer);
qon_err_t sim_emc2302_transfer(const sim_i2c_transfer_t &transfer);

extern "C" {
// A dead device, a sim_i2c_id_t, answers no transfer.
qon_err_t sim_i2c_dead_set(u32 id, u32 dead);
// Makes the next transfer take this long.
void sim_i2c_delay_set(u32 milliseconds);
}
