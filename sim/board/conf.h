// The reference board's peripherals, which sim_board.conf points into. Host tests may change them before the load.
#pragma once

#include "sim/sim_board.h"

// The cages belong to the ports after the copper ones: two combo ports, then two 10G ports.
inline constexpr u32 SIM_CAGES = SIM_FRONT_PORTS - SIM_COPPER_PORTS;

// The board's GPIO lines. Pins 0 and 1 of the chip are free.
enum sim_line_t : u32 {
    SIM_LINE_RESET_BUTTON,
    SIM_LINE_FACTORY_BUTTON,
    SIM_LINE_RESET,
    SIM_LINE_WATCHDOG_ENABLE, // these two for a board whose watchdog is changed to BOARD_WATCHDOG_GPIO
    SIM_LINE_WATCHDOG_KICK,
    SIM_LINE_FAN_FAULT, // for a board whose fault source is changed to BOARD_FAN_FAULT_GPIO
    SIM_LINE_LOCATOR_LED,
    SIM_LINE_POE_DISABLE,
    SIM_LINE_POE_INTERRUPT,
    SIM_LINE_POE_RESET,
    SIM_LINE_POE_BUTTON,
    SIM_LINE_POE_LED,
    SIM_LINE_SFP_PRESENT, // one for each cage, as are the next two
    SIM_LINE_SFP_SIGNAL = SIM_LINE_SFP_PRESENT + SIM_CAGES,
    SIM_LINE_SFP_TX_DISABLE = SIM_LINE_SFP_SIGNAL + SIM_CAGES,
    SIM_LINE_END = SIM_LINE_SFP_TX_DISABLE + SIM_CAGES,
};

// The I2C devices, by their ids.
enum sim_i2c_id_t : u32 {
    SIM_I2C_SFP_A0, // one for each cage, as is the next
    SIM_I2C_SFP_A2 = SIM_I2C_SFP_A0 + SIM_CAGES,
    SIM_I2C_TMP1075 = SIM_I2C_SFP_A2 + SIM_CAGES,
    SIM_I2C_EMC2302,
    SIM_I2C_END,
};

inline constexpr u32 SIM_LED_LOCATOR = 4; // the LED type of SIM_LINE_LOCATOR_LED
inline constexpr u32 SIM_FANS = 2;
inline constexpr u32 SIM_FAN_FULL_RPM = 8000;
inline constexpr u32 SIM_POE_UART = 1;

struct sim_conf_t {
    board_gpio_t lines[SIM_LINE_END];
    board_i2c_t i2c[SIM_I2C_END];

    board_watchdog_conf_t watchdog;
    board_watchdog_gpio_t watchdogGpio;
    board_reset_conf_t reset;

    board_fiber_conf_t fiber;
    board_fiber_detectConf_t detect[SIM_CAGES];
    board_fiber_opticalConf_t optical[SIM_CAGES];
    board_fiber_txDisConf_t txDis[SIM_CAGES];

    board_env_conf_t env;
    board_env_dev_t envDevices[2];
    board_env_ctrl_conf_t envCtrl;
    board_fan_conf_t fan;
    board_fan_t fans[BOARD_MAX_FANS];
    board_thermal_conf_t thermal;

    board_poe_conf_t poe;
    board_poe_portConf_t poePorts[SIM_COPPER_PORTS + 1]; // neighbours are crossed: controller port = lport ^ 1
    board_poe_smiConf_t poeSmi;
    board_uart_t poeUart;
    board_poe_ledConf_t poeLeds;
    board_poe_sysLed_t poeModeLed;
    board_poe_portLed_t poePortLeds[SIM_COPPER_PORTS + 1]; // on entity 1
};

extern sim_conf_t sim_conf;

// Describes the peripherals, leaves every line inactive and creates /proc/board.
bool sim_conf_start();
void sim_conf_stop();
