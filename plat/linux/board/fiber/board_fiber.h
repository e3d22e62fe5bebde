// The SFP cages: presence, 10G media, the modules' EEPROMs, combo media and the transmitters.
#pragma once

#include <tov/board_fiber.h>

#include "siblings/board_conf.h"

// The fields of the EEPROM (SFF-8472).
enum board_fiber_field_t : u32 {
    BOARD_FIBER_BR_NOMINAL = 1,
    BOARD_FIBER_VENDOR_NAME,
    BOARD_FIBER_VENDOR_PN,
    BOARD_FIBER_CABLE_LENGTH,
    BOARD_FIBER_IDENTIFIER,
    BOARD_FIBER_CONNECTOR,
    BOARD_FIBER_COMPLIANCE,
    BOARD_FIBER_FIBER_TYPE,
    BOARD_FIBER_ETH_COMPLIANCE,
    BOARD_FIBER_DISTANCE,
    BOARD_FIBER_WAVELENGTH,
    BOARD_FIBER_VENDOR_OUI,
    BOARD_FIBER_VENDOR_REV,
    BOARD_FIBER_VENDOR_SN,
    BOARD_FIBER_DATE_YEAR,
    BOARD_FIBER_DATE_MONTH,
    BOARD_FIBER_DATE_DAY,
    BOARD_FIBER_TEMPERATURE,
    BOARD_FIBER_TEMPERATURE_SLOPE,
    BOARD_FIBER_TEMPERATURE_ALARM,
    BOARD_FIBER_TEMPERATURE_WARN,
    BOARD_FIBER_DDM_TYPE,
    BOARD_FIBER_VOLTAGE,
    BOARD_FIBER_VOLTAGE_SLOPE,
    BOARD_FIBER_VOLTAGE_ALARM,
    BOARD_FIBER_VOLTAGE_WARN,
    BOARD_FIBER_TX_BIAS,
    BOARD_FIBER_TX_BIAS_SLOPE,
    BOARD_FIBER_TX_BIAS_ALARM,
    BOARD_FIBER_TX_BIAS_WARN,
    BOARD_FIBER_TX_POWER,
    BOARD_FIBER_TX_POWER_SLOPE,
    BOARD_FIBER_TX_POWER_ALARM,
    BOARD_FIBER_TX_POWER_WARN,
    BOARD_FIBER_RX_POWER,
    BOARD_FIBER_RX_POWER_4,
    BOARD_FIBER_RX_POWER_3,
    BOARD_FIBER_RX_POWER_2,
    BOARD_FIBER_RX_POWER_1,
    BOARD_FIBER_RX_POWER_0,
    BOARD_FIBER_RX_POWER_ALARM,
    BOARD_FIBER_RX_POWER_WARN,
    BOARD_FIBER_ALARM_FLAGS,
    BOARD_FIBER_WARN_FLAGS,
    BOARD_FIBER_STATUS,
    BOARD_FIBER_ENHANCED_OPTIONS,
    BOARD_FIBER_FIELD_END,
};

enum board_fiber_page_t : u32 {
    BOARD_FIBER_PAGE_A0, // identification
    BOARD_FIBER_PAGE_A2, // diagnostics
};

sys_err_t board_fiber_init(const board_conf_t *conf);

// The lines as they are now, and the debounced presence. A port without the line or the cage gives 0.
sys_err_t board_fiber_oeStatus_get(u32 lport, u32 *active);
sys_err_t board_fiber_losStatus_get(u32 lport, u32 *active);
sys_err_t board_fiber_detectStatus_get(u32 lport, u32 *present);

// The thread "BOARD" applies the request when a module is or becomes present. Does not sleep.
sys_err_t board_fiber_detect_10gMedia_set(u32 lport, const board_fiber_10gMediaCfg_t *request);

// 1 turns the transmitter off. Takes no lock.
sys_err_t board_fiber_txDis_enable_set(u32 lport, u32 disable);

// A field is up to four words. An empty cage reads as zeros.
sys_err_t board_fiber_opticalStatus_get(u32 lport, u32 field, u32 *words);
sys_err_t board_fiber_opticalRaw_get(u32 lport, u32 offset, u32 page, u8 *byte);

// The register number of a field's first byte, with its page's I2C address in the upper half.
u32 board_fiber_fieldReg_ret(board_fiber_field_t field);
// Null for a port without such a page.
const board_i2c_t *board_fiber_pageDevice_ret(u32 lport, u32 page);
