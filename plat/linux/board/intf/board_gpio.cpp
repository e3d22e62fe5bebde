/*
 * Carries out operations on board GPIO lines through the chip driver and shares one GPIO interrupt
 * among many callbacks. The data calls use raw levels, while the active calls translate through
 * the line's active level. The first registration hooks the interrupt; later ones only extend the
 * list that the dispatcher runs.
 */
#include "plat/linux/board/intf/board_gpio.h"

#include "os/console.h"
#include "plat/linux/board/board_callbacks.h"

namespace {

constinit board_callbacks<void *> isr_callbacks;
bool isr_registered;

i32 _gpio_isr_dispatch(void *argument)
{
    isr_callbacks.run(argument);
    return SYS_ERR_OK;
}

void _gpio_isr_stop()
{
    // Unhooked before the flag is cleared, so a new registration cannot find the old handler still
    // in place.
    osal_isr_unregister(DRV_GPIO_IRQ);
    sys_write_once(isr_registered, false);
}

sys_err_t _gpio_isr_register_init()
{
    SYS_ERR_HDL(osal_isr_register(DRV_GPIO_IRQ, _gpio_isr_dispatch, nullptr));
    sys_at_stop<_gpio_isr_stop>();
    return SYS_ERR_OK;
}

qon_err_t _gpio_isr_line_check(const board_gpio_t *line)
{
    if (!line)
        return QON_ERR_FAILED;
    // An id beyond the known devices is out of range; a known device other than the chip is merely
    // unsupported.
    if (line->device >= DRV_GPIO_DEVICES)
        return QON_ERR_OUT_OF_RANGE;
    if (line->device != DRV_GPIO_DEV_CHIP)
        return QON_ERR_DRIVER_NOT_SUPPORTED;
    return line->pin < DRV_GPIO_PINS ? QON_ERR_OK : QON_ERR_OUT_OF_RANGE;
}

} // namespace

qon_err_t gpio_init(const board_gpio_t *line)
{
    return line ? drv_generalCtrlGPIO_pin_init(line->unit, line->device, line->pin, &line->conf) : QON_ERR_FAILED;
}

qon_err_t gpio_data_get(const board_gpio_t *line, u32 *level)
{
    return line ? drv_generalCtrlGPIO_dataBit_get(line->unit, line->device, line->pin, level) : QON_ERR_FAILED;
}

qon_err_t gpio_data_set(const board_gpio_t *line, u32 level)
{
    return line ? drv_generalCtrlGPIO_dataBit_set(line->unit, line->device, line->pin, level) : QON_ERR_FAILED;
}

u32 gpio_active_ret(const board_gpio_t *line)
{
    // Stays 0 if the read fails, so an active-low line that cannot be read is reported as active,
    // and an active-high one as inactive. A null line gives 0.
    u32 level = 0;

    gpio_data_get(line, &level);
    return line && (level != 0) == line->level(true);
}

qon_err_t gpio_active_set(const board_gpio_t *line, bool active)
{
    return line ? gpio_data_set(line, line->level(active)) : QON_ERR_FAILED;
}

void gpio_known_active_set(const board_gpio_t *line, bool active)
{
    if (line && line->activeLevel <= 1)
        gpio_active_set(line, active);
}

sys_err_t gpio_isr_register(const board_gpio_t *, gpio_isr_cb_t callback)
{
    SYS_NULL_CHK(callback);

    // The exchange lets only one of several concurrent first callers hook the interrupt. On
    // failure the flag is reset, so a later call tries again.
    if (!sys_exchange(isr_registered, true) && _gpio_isr_register_init() != SYS_ERR_OK) {
        sys_write_once(isr_registered, false);
        os_printk("Error - Register GPIO IRQ and Interrupt Handler Failed!\n");
        return SYS_ERR_FAILED;
    }
    return isr_callbacks.append(callback);
}

qon_err_t gpio_isr_get(const board_gpio_t *line, u32 *pending)
{
    if (qon_err_t err = pending ? _gpio_isr_line_check(line) : QON_ERR_FAILED)
        return err;
    return drv_gpio_isr_get(line->unit, drv_gpio_id(line->pin), pending);
}

qon_err_t gpio_isr_clear(const board_gpio_t *line)
{
    if (qon_err_t err = _gpio_isr_line_check(line))
        return err;
    return drv_gpio_isr_clear(line->unit, drv_gpio_id(line->pin));
}
