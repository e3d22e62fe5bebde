#include "plat/kel/gpio/kel_gpio.h"

#include "plat/common/sys.h"
#include "siblings/qoncore/gpio.h"

// The board sets up the pins that it uses; the others stay as the boot loader left them.
sys_err_t kel_gpio_init()
{
    return SYS_ERR_OK;
}

sys_err_t kel_gpio_dataBit_set(u32 pin, u32 value)
{
    SYS_ERR_XLATE_CHK(drv_gpio_dataBit_set(SYS_UNIT, pin, value));
    return SYS_ERR_OK;
}

sys_err_t kel_gpio_dataBit_get(u32 pin, u32 *value)
{
    SYS_NULL_CHK(value);

    SYS_ERR_XLATE_CHK(drv_gpio_dataBit_get(SYS_UNIT, pin, value));
    return SYS_ERR_OK;
}
