// The command that reads an SFP module's EEPROM (SFF-8472).
#pragma once

#include <tov/command.h>

enum : tov_cmd_t {
    TOV_OPTICAL_DATA_GET = tov_cmd(TOV_GROUP_OPTICAL, 65),
};

// Values are raw: each word is a number made of up to four EEPROM bytes, the first the most significant.
// An item is one word unless noted; alarms and warnings are two, the high threshold and the low.
enum kel_optical_item_t : u32 {
    KEL_OPTICAL_BR_NOMINAL = 1, // in 100 MBd
    KEL_OPTICAL_VENDOR_NAME,    // four words
    KEL_OPTICAL_VENDOR_PN,      // four words
    KEL_OPTICAL_CABLE_LENGTH,   // in metres
    KEL_OPTICAL_IDENTIFIER,
    KEL_OPTICAL_CONNECTOR,
    KEL_OPTICAL_COMPLIANCE, // two words
    KEL_OPTICAL_FIBER_TYPE,
    KEL_OPTICAL_ETH_COMPLIANCE,
    KEL_OPTICAL_DISTANCE,
    KEL_OPTICAL_VENDOR_OUI, // in the upper three bytes
    KEL_OPTICAL_VENDOR_REV,
    KEL_OPTICAL_VENDOR_SN, // four words
    KEL_OPTICAL_WAVELENGTH,
    KEL_OPTICAL_DATE_CODE, // year, month and day, two digits each
    KEL_OPTICAL_DDM_TYPE,
    KEL_OPTICAL_ENHANCED_OPTIONS,
    KEL_OPTICAL_TEMPERATURE,
    KEL_OPTICAL_TEMPERATURE_SLOPE,
    KEL_OPTICAL_TEMPERATURE_ALARM,
    KEL_OPTICAL_TEMPERATURE_WARN,
    KEL_OPTICAL_VOLTAGE,
    KEL_OPTICAL_VOLTAGE_SLOPE,
    KEL_OPTICAL_VOLTAGE_ALARM,
    KEL_OPTICAL_VOLTAGE_WARN,
    KEL_OPTICAL_TX_BIAS,
    KEL_OPTICAL_TX_BIAS_SLOPE,
    KEL_OPTICAL_TX_BIAS_ALARM,
    KEL_OPTICAL_TX_BIAS_WARN,
    KEL_OPTICAL_TX_POWER,
    KEL_OPTICAL_TX_POWER_SLOPE,
    KEL_OPTICAL_TX_POWER_ALARM,
    KEL_OPTICAL_TX_POWER_WARN,
    KEL_OPTICAL_RX_POWER,
    KEL_OPTICAL_RX_POWER_CALIBRATION, // coefficients 0 to 4
    KEL_OPTICAL_RX_POWER_ALARM,
    KEL_OPTICAL_RX_POWER_WARN,
    KEL_OPTICAL_STATUS,
    KEL_OPTICAL_ALARM_FLAGS,
    KEL_OPTICAL_WARN_FLAGS,
    KEL_OPTICAL_ITEM_END,
};
static_assert(KEL_OPTICAL_ITEM_END == 41);

inline constexpr u32 KEL_OPTICAL_WORDS = 8;

struct tov_optical_ioctl_t {
    u32 lport;
    u32 item;
    u32 data[KEL_OPTICAL_WORDS]; // stays as sent when the cage is empty
};
static_assert(sizeof(tov_optical_ioctl_t) == 40);
