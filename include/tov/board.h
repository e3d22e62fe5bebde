// Commands of the board: LEDs, fans, sensors, SFP lines, and what the board and its chip are.
#pragma once

#include <tov/board_env.h>
#include <tov/board_led.h>
#include <tov/board_port.h>
#include <tov/command.h>
#include <tov/device.h>

enum : tov_cmd_t {
    TOV_BOARD_LED_ACT_SET = tov_cmd(TOV_GROUP_BOARD, 1),             // led
    TOV_BOARD_FAN_CMD_SET = tov_cmd(TOV_GROUP_BOARD, 2),             // reg
    TOV_BOARD_THERMAL_CMD_SET = tov_cmd(TOV_GROUP_BOARD, 3),         // reg
    TOV_BOARD_DEVINFO_GET = tov_cmd(TOV_GROUP_BOARD, 65),            // device
    TOV_BOARD_MODEL_GET = tov_cmd(TOV_GROUP_BOARD, 66),              // model
    TOV_BOARD_CONF_PORT_GET = tov_cmd(TOV_GROUP_BOARD, 67),          // port
    TOV_BOARD_FIBER_OESTATUS_GET = tov_cmd(TOV_GROUP_BOARD, 68),     // fiber
    TOV_BOARD_FIBER_LOSSTATUS_GET = tov_cmd(TOV_GROUP_BOARD, 69),    // fiber
    TOV_BOARD_FIBER_DETECTSTATUS_GET = tov_cmd(TOV_GROUP_BOARD, 70), // fiber
    TOV_BOARD_LED_ACT_GET = tov_cmd(TOV_GROUP_BOARD, 71),            // led
    TOV_BOARD_ENV_INFO_GET = tov_cmd(TOV_GROUP_BOARD, 72),           // env
    TOV_BOARD_FAN_CMD_GET = tov_cmd(TOV_GROUP_BOARD, 73),            // reg
    TOV_BOARD_FAN_INFO_GET = tov_cmd(TOV_GROUP_BOARD, 74),           // fans
    TOV_BOARD_THERMAL_CMD_GET = tov_cmd(TOV_GROUP_BOARD, 75),        // reg
    TOV_BOARD_THERMAL_INFO_GET = tov_cmd(TOV_GROUP_BOARD, 76),       // comes back as it was sent
};

struct board_model_t {
    u32 id;
    char name[32];
};

union tov_board_ioctl_t {
    struct {
        u32 unit;
        u32 reserved;
        sys_dev_info_t info;
    } device;
    struct {
        u32 type;
        u32 action;
    } led;
    struct {
        u32 lport;
        board_conf_port_t row;
    } port;
    struct {
        u32 lport;
        u32 active;
    } fiber;
    board_env_regCmd_t reg;
    board_model_t model;
    board_env_info_t env;
    board_fan_info_t fans;
};
static_assert(sizeof(tov_board_ioctl_t) == 1120);
