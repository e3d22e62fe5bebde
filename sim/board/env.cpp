/*
 * Models a temperature sensor and a fan controller as sets of registers. The bus hands a transfer
 * to one of the two transfer functions, which check its size and register first, so a refused
 * transfer changes nothing. The functions after them let a test set the temperature or stall a
 * fan, and see the drive that was written. Drive and stall together decide the tachometer count,
 * which is worked out at each read and not stored.
 */
#include "sim/board/env.h"

namespace {

constexpr u32 TMP1075_TEMPERATURE = 0x00, TMP1075_LIMITS_END = 0x04, TMP1075_DIE_ID = 0x0F;
constexpr u16 TMP1075_ID = 0x7500;
constexpr i32 TMP1075_PER_DEGREE = 256;

// The temperature, the configuration and the two limits.
u16 tmp1075[TMP1075_LIMITS_END] = {35 * TMP1075_PER_DEGREE};

constexpr u32 EMC2302_STALL_STATUS = 0x25, EMC2302_PRODUCT_ID = 0xFD;
constexpr u32 EMC2302_FIRST_FAN = 0x30, EMC2302_FAN_REGISTERS = 0x10;
constexpr u32 EMC2302_DRIVE = 0x0, EMC2302_TACH_HIGH = 0xE, EMC2302_TACH_LOW = 0xF;
constexpr u8 EMC2302_ID = 0x36;
constexpr u32 FULL_DRIVE = 255, TACH_CLOCK = 7864320, TACH_MAX = 0xFFF8;

using fan_key = sim_index_key<SIM_FANS>;

constinit sim_setting<u32, fan_key> stalled{SIM_ON_OFF};
constinit sim_setting<u32, fan_key> drive{{.max = FULL_DRIVE, .reset = FULL_DRIVE}};

// A fan at rest gives no edges to count.
u32 tach_count(u32 fan)
{
    u32 rpm = stalled.at(fan) ? 0 : drive.at(fan) * SIM_FAN_FULL_RPM / FULL_DRIVE;

    // A faster fan gives a smaller count: drive 255 is 8000 rpm and reads 7864320 / 8000 = 983, or
    // 0x03 and 0xD7. Drive 1 is 31 rpm, whose 253687 is cut to TACH_MAX to fit the two registers.
    return rpm ? std::min(TACH_CLOCK / rpm, TACH_MAX) : 0;
}

qon_err_t fan_register_read(u32 fan, u32 reg, u8 &value)
{
    SIM_SDK_CHK(reg != EMC2302_DRIVE && reg != EMC2302_TACH_HIGH && reg != EMC2302_TACH_LOW, QON_ERR_TIMEOUT);

    value = u8(reg == EMC2302_DRIVE ? drive.at(fan) : tach_count(fan) >> (reg == EMC2302_TACH_HIGH ? 8 : 0));
    return QON_ERR_OK;
}

} // namespace

qon_err_t sim_tmp1075_transfer(const sim_i2c_transfer_t &transfer)
{
    auto [reg, data, write] = transfer;

    SIM_SDK_CHK(data.size() != sizeof(u16), QON_ERR_INPUT);
    SIM_SDK_CHK(reg >= TMP1075_LIMITS_END && reg != TMP1075_DIE_ID, QON_ERR_TIMEOUT);

    if (write) {
        SIM_SDK_CHK(reg == TMP1075_TEMPERATURE || reg == TMP1075_DIE_ID, QON_ERR_TIMEOUT);
        tmp1075[reg] = u16(data[0] << 8 | data[1]);
    } else {
        u16 value = reg == TMP1075_DIE_ID ? TMP1075_ID : tmp1075[reg];
        data[0] = u8(value >> 8);
        data[1] = u8(value);
    }
    return QON_ERR_OK;
}

qon_err_t sim_emc2302_transfer(const sim_i2c_transfer_t &transfer)
{
    auto [reg, data, write] = transfer;
    // A register below 0x30 wraps to a huge fan number, so the one check against SIM_FANS refuses
    // both ends. 0x4E is register 0xE of fan 1.
    u32 fan = (reg - EMC2302_FIRST_FAN) / EMC2302_FAN_REGISTERS, fanReg = reg % EMC2302_FAN_REGISTERS;

    SIM_SDK_CHK(data.size() != sizeof(u8), QON_ERR_INPUT);

    if (write) {
        SIM_SDK_CHK(fan >= SIM_FANS || fanReg != EMC2302_DRIVE, QON_ERR_TIMEOUT);
        drive.at(fan) = data[0];
    } else if (reg == EMC2302_STALL_STATUS) {
        data[0] = u8(stalled.at(0) | stalled.at(1) << 1);
    } else if (reg == EMC2302_PRODUCT_ID) {
        data[0] = EMC2302_ID;
    } else {
        return fan < SIM_FANS ? fan_register_read(fan, fanReg, data[0]) : QON_ERR_TIMEOUT;
    }
    return QON_ERR_OK;
}

void sim_temperature_set(i32 celsius)
{
    os_spin_guard guard(sim_lock);

    // The clamp keeps the product within 16 signed bits: 127 gives 0x7F00 and -128 gives 0x8000,
    // but 128 would read back as -128.
    tmp1075[TMP1075_TEMPERATURE] = u16(std::clamp(celsius, -128, 127) * TMP1075_PER_DEGREE);
}

qon_err_t sim_fan_stall_set(u32 fan, u32 isStalled)
{
    return stalled.set(0, fan, isStalled);
}

u32 sim_fan_drive_ret(u32 fan)
{
    u32 value = 0;

    drive.get(0, fan, &value);
    return value;
}
