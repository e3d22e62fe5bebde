// Chip core driver: the chip's registers.
#pragma once

#include "siblings/qon/error.h"

extern "C" {
qon_err_t ioal_mem32_read(u32 unit, u32 address, u32 *value);
qon_err_t ioal_mem32_write(u32 unit, u32 address, u32 value);
// The bits under `mask`, shifted down by `lowBit`.
qon_err_t ioal_mem32_field_read(u32 unit, u32 address, u32 lowBit, u32 mask, u32 *value);
}
