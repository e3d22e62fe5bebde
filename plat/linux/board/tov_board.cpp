#include <tov/board.h>

#include "plat/common/sys.h"
#include "plat/common/sys_features.h"
#include "plat/linux/board/board_core.h"
#include "plat/linux/board/env/board_env.h"
#include "plat/linux/board/fiber/board_fiber.h"
#include "plat/linux/board/led/board_led.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

sys_err_t _tov_board_port_get(tov_board_ioctl_t &a)
{
    sys_physic_port_t phys;

    if (sys_err_t err = sys_logic_to_physic_port(a.port.lport, &phys))
        return err;
    return board_conf_port_get(phys.unit, phys.port, &a.port.row);
}

constexpr tov_command<tov_board_ioctl_t> commands[] = {
    {TOV_BOARD_LED_ACT_SET, [](auto &a) { return board_led_act_set(a.led.type, a.led.action); }},
    {TOV_BOARD_FAN_CMD_SET, [](auto &a) { return board_fan_cmd_excute(&a.reg); }},
    {TOV_BOARD_THERMAL_CMD_SET, [](auto &a) { return board_thermal_cmd_excute(&a.reg); }},
    {TOV_BOARD_DEVINFO_GET, [](auto &a) { return kel_sys_devInfo_get(a.device.unit, &a.device.info); }},
    {TOV_BOARD_MODEL_GET, [](auto &a) { return sys_boardModel_get(&a.model); }},
    {TOV_BOARD_CONF_PORT_GET, _tov_board_port_get},
    {TOV_BOARD_FIBER_OESTATUS_GET, [](auto &a) { return board_fiber_oeStatus_get(a.fiber.lport, &a.fiber.active); }},
    {TOV_BOARD_FIBER_LOSSTATUS_GET, [](auto &a) { return board_fiber_losStatus_get(a.fiber.lport, &a.fiber.active); }},
    {TOV_BOARD_FIBER_DETECTSTATUS_GET,
     [](auto &a) { return board_fiber_detectStatus_get(a.fiber.lport, &a.fiber.active); }},
    {TOV_BOARD_LED_ACT_GET, [](auto &a) { return board_led_act_get(a.led.type, &a.led.action); }},
    {TOV_BOARD_ENV_INFO_GET, [](auto &a) { return board_env_info_get(&a.env); }},
    {TOV_BOARD_FAN_CMD_GET, [](auto &a) { return board_fan_cmd_excute(&a.reg); }},
    {TOV_BOARD_FAN_INFO_GET, [](auto &a) { return board_fan_info_get(&a.fans); }},
    {TOV_BOARD_THERMAL_CMD_GET, [](auto &a) { return board_thermal_cmd_excute(&a.reg); }},
    {TOV_BOARD_THERMAL_INFO_GET, [](auto &) { return board_thermal_info_get(); }},
};

constexpr tov_group<tov_board_ioctl_t> group = {SYS_COMP_BOARD, commands};

sys_err_t tov_board_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_board_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_BOARD, tov_board_cmd_mux));
    return SYS_ERR_OK;
}
