/*
 * Keeps the level of each pin by device, and one latched interrupt for each pin of the chip.
 * Writes through the driver's calls change a level and are also logged, with their time, for a
 * test to read back. Changes by the board's devices or by a test go to the same levels but skip
 * the log, so the log shows only what the driver did. An interrupt is latched before the
 * registered handler runs, and stays so until the driver clears it.
 */
#include "sim/board/gpio.h"

#include "os/clock.h"
#include "siblings/osapi.h"
#include "sim/system/ring.h"

namespace {

using device_key = sim_index_key<DRV_GPIO_DEVICES, QON_ERR_OUT_OF_RANGE>;
using pin_key = sim_index_key<DRV_GPIO_PINS, QON_ERR_OUT_OF_RANGE>;

constinit sim_setting<u32, device_key, pin_key> levels{SIM_ON_OFF};
constinit sim_setting<u32, pin_key> pending{SIM_ON_OFF};

sim_ring<sim_gpio_write_t, 256> history;

osal_isr_t handler;
void *handler_argument;

qon_err_t drive(sim_caller caller, u32 device, u32 pin, u32 level)
{
    // A refused write returns here and leaves no entry in the history. One that repeats the
    // present level is logged like any other.
    SIM_SDK_TRY(levels.set(caller, device, pin, level));

    u32 now = os_uptime_ms();
    os_spin_guard guard(sim_lock);
    history.push() = {device, pin, level, now};
    return QON_ERR_OK;
}

// Turns an interrupt id, a bank number above a bit number, into a flat pin: bit 2 of bank 1 is
// DRV_GPIO_BANK_PINS + 2. A bit that its bank lacks gives DRV_GPIO_PINS, one past the last pin,
// and not a pin of the next bank.
u32 pin_of(u32 id)
{
    u32 bank = id >> DRV_GPIO_BANK_SHIFT, bit = id - (bank << DRV_GPIO_BANK_SHIFT);

    return bit < DRV_GPIO_BANK_PINS ? bank * DRV_GPIO_BANK_PINS + bit : DRV_GPIO_PINS;
}

} // namespace

qon_err_t drv_generalCtrlGPIO_pin_init(u32 unit, u32 device, u32 pin, const drv_gpio_pinConf_t *conf)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(device_key::check(device));
    SIM_SDK_TRY(pin_key::check(pin));
    SIM_SDK_CHK(conf == nullptr, QON_ERR_NULL_POINTER);

    // An input keeps its level, since that comes from the board and not from the driver.
    if (conf->direction == DRV_GPIO_OUTPUT)
        levels.at(device, pin) = conf->level;
    return QON_ERR_OK;
}

qon_err_t drv_generalCtrlGPIO_dataBit_get(u32 unit, u32 device, u32 pin, u32 *level)
{
    return levels.get(unit, device, pin, level);
}

qon_err_t drv_generalCtrlGPIO_dataBit_set(u32 unit, u32 device, u32 pin, u32 level)
{
    return drive(unit, device, pin, level);
}

qon_err_t drv_gpio_dataBit_get(u32 unit, u32 pin, u32 *level)
{
    return levels.get(unit, DRV_GPIO_DEV_CHIP, pin, level);
}

qon_err_t drv_gpio_dataBit_set(u32 unit, u32 pin, u32 level)
{
    return drive(unit, DRV_GPIO_DEV_CHIP, pin, level);
}

qon_err_t drv_gpio_isr_get(u32 unit, u32 id, u32 *state)
{
    return pending.get(unit, pin_of(id), state);
}

qon_err_t drv_gpio_isr_clear(u32 unit, u32 id)
{
    return pending.set(unit, pin_of(id), false);
}

i32 osal_isr_register(u32 irq, osal_isr_t isr, void *argument)
{
    SIM_SDK_ENTER(0);
    // There is room for one handler, so a second is refused until the first is unregistered.
    SIM_SDK_CHK(irq != DRV_GPIO_IRQ || !isr || handler, QON_ERR_FAILED);

    handler = isr;
    handler_argument = argument;
    sim_resource_add("interrupt handler", 1);
    return QON_ERR_OK;
}

void osal_isr_unregister(u32 irq)
{
    os_spin_guard guard(sim_lock);

    if (irq == DRV_GPIO_IRQ)
        handler = nullptr;
    sim_resource_add("interrupt handler", -1);
}

bool sim_line_active(u32 line)
{
    const board_gpio_t &gpio = sim_conf.lines[line];

    return levels.at(gpio.device, gpio.pin) == gpio.level(true);
}

void sim_line_drive(u32 line, bool active)
{
    const board_gpio_t &gpio = sim_conf.lines[line];

    levels.at(gpio.device, gpio.pin) = gpio.level(active);
}

qon_err_t sim_line_set(u32 line, bool active)
{
    SIM_SDK_ENTER(0);
    SIM_SDK_CHK(line >= SIM_LINE_END, QON_ERR_INPUT);

    sim_line_drive(line, active);
    return QON_ERR_OK;
}

bool sim_line_ret(u32 line)
{
    os_spin_guard guard(sim_lock);

    // The range check must come first, as sim_line_active indexes the board's lines without one.
    return line < SIM_LINE_END && sim_line_active(line);
}

qon_err_t sim_gpio_level_set(u32 device, u32 pin, u32 level)
{
    return levels.set(0, device, pin, level);
}

u32 sim_gpio_level_ret(u32 device, u32 pin)
{
    u32 level = 0;

    levels.get(0, device, pin, &level);
    return level;
}

bool sim_gpio_write_read(sim_gpio_write_t *write)
{
    os_spin_guard guard(sim_lock);

    return history.pop(write);
}

qon_err_t sim_gpio_interrupt(u32 pin)
{
    osal_isr_t isr;
    void *argument;

    SIM_SDK_TRY(pending.set(0, pin, true));
    {
        // Handler and argument are copied together so that they match, and the lock is released
        // before the call because the handler may use functions here that take it.
        os_spin_guard guard(sim_lock);
        isr = handler;
        argument = handler_argument;
    }
    return isr ? isr(argument) : QON_ERR_OK;
}
