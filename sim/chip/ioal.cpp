// The chip's registers, as plain storage.
#include "siblings/qoncore/ioal.h"

#include "sim/sim_sdk.h"

namespace {

constexpr u32 ADDRESS_END = 0x10000;
constexpr u32 REGISTER_BITS = 32;

u32 registers[ADDRESS_END / sizeof(u32)];

bool is_register(u32 address)
{
    // Addresses count bytes and must be multiples of 4: 0xFFFC is the last register, 0x10000 is
    // past the end and 0x0002 falls inside one.
    return address < ADDRESS_END && address % sizeof(u32) == 0;
}

} // namespace

qon_err_t ioal_mem32_read(u32 unit, u32 address, u32 *value)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(!is_register(address), QON_ERR_OUT_OF_RANGE);
    SIM_SDK_CHK(value == nullptr, QON_ERR_NULL_POINTER);

    *value = registers[address / sizeof(u32)];
    return QON_ERR_OK;
}

qon_err_t ioal_mem32_write(u32 unit, u32 address, u32 value)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(!is_register(address), QON_ERR_OUT_OF_RANGE);

    registers[address / sizeof(u32)] = value;
    return QON_ERR_OK;
}

qon_err_t ioal_mem32_field_read(u32 unit, u32 address, u32 lowBit, u32 mask, u32 *value)
{
    SIM_SDK_ENTER(unit);
    // Shifting a u32 by 32 or more is undefined, so lowBit stops at 31. The mask is in register
    // position and applied before the shift: 0xAB with mask 0xF0 and lowBit 4 gives 0xA.
    SIM_SDK_CHK(!is_register(address) || lowBit >= REGISTER_BITS, QON_ERR_OUT_OF_RANGE);
    SIM_SDK_CHK(value == nullptr, QON_ERR_NULL_POINTER);

    *value = (registers[address / sizeof(u32)] & mask) >> lowBit;
    return QON_ERR_OK;
}
