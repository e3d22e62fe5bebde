#include <tov/gpio.h>

#include "plat/kel/gpio/kel_gpio.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_gpio_ioctl_t> commands[] = {
    {TOV_GPIO_DATABIT_SET, [](auto &a) { return kel_gpio_dataBit_set(a.pin, a.level); }},
    {TOV_GPIO_DATABIT_GET, [](auto &a) { return kel_gpio_dataBit_get(a.pin, &a.level); }},
};

constexpr tov_group<tov_gpio_ioctl_t> group = {SYS_COMP_BOARD, commands};

sys_err_t tov_gpio_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_gpio_init()
{
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_GPIO, tov_gpio_cmd_mux));
    SYS_ERR_CHK(kel_gpio_init());
    return SYS_ERR_OK;
}
