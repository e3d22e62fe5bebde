/*
 * Stores the LED settings and works out what the system LED and the port LEDs show. Port settings
 * are kept twice: the set and get calls use one copy, and qon_led_swCtrl_start copies it over the
 * other, which is what the LEDs show. On vardo that start is refused, and the LEDs show the
 * written copy directly.
 */
#include "sim/chip/led.h"

#include "siblings/qon/port.h"
#include "sim/sim_sdk.h"

namespace {

using entity_key = sim_index_key<QON_LED_ENTITIES>;
using media_key = sim_index_key<QON_PORT_MEDIA_FIBER + 1>;

constexpr sim_limits MODES{.max = QON_LED_ON};

struct port_leds_t {
    sim_setting<u32, sim_front_port_key, entity_key> software{SIM_ON_OFF};
    sim_setting<u32, sim_front_port_key, entity_key, media_key> mode{MODES};
};

constinit sim_setting<u32, sim_index_key<QON_LED_TYPE_END>> system_enable{SIM_ON_OFF};
constinit sim_setting<u32> system_mode{MODES};
constinit port_leds_t written, started;

} // namespace

qon_err_t qon_led_sysEnable_set(u32 unit, u32 type, u32 enable)
{
    return system_enable.set(unit, type, enable);
}

qon_err_t qon_led_sysMode_set(u32 unit, u32 mode)
{
    return system_mode.set(unit, mode);
}

qon_err_t qon_led_portLedEntitySwCtrlEnable_set(u32 unit, u32 port, u32 entity, u32 enable)
{
    return written.software.set(unit, port, entity, enable);
}

qon_err_t qon_led_portLedEntitySwCtrlEnable_get(u32 unit, u32 port, u32 entity, u32 *enable)
{
    return written.software.get(unit, port, entity, enable);
}

qon_err_t qon_led_portLedEntitySwCtrlMode_set(u32 unit, u32 port, u32 entity, u32 media, u32 mode)
{
    return written.mode.set(unit, port, entity, media, mode);
}

qon_err_t qon_led_portLedEntitySwCtrlMode_get(u32 unit, u32 port, u32 entity, u32 media, u32 *mode)
{
    return written.mode.get(unit, port, entity, media, mode);
}

qon_err_t qon_led_swCtrl_start(u32 unit)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(sim_board.family() == SIM_FAMILY_VARDO, QON_ERR_CHIP_NOT_SUPPORTED);

    // Takes over the settings of all ports and entities at once; later writes do not show until
    // the next start.
    started = written;
    return QON_ERR_OK;
}

u32 sim_led_system_ret()
{
    os_spin_guard guard(sim_lock);

    return system_enable.at(QON_LED_TYPE_SYSTEM) ? system_mode.at() : QON_LED_OFF;
}

u32 sim_led_port_ret(u32 port, u32 entity)
{
    os_spin_guard guard(sim_lock);
    port_leds_t &shown = sim_board.family() == SIM_FAMILY_VARDO ? written : started;

    // The checks come first because port and entity index the setting. A port or entity out of
    // range is answered like one not under software control.
    if (sim_front_port_key::check(port) || entity_key::check(entity) || !shown.software.at(port, entity))
        return SIM_LED_FOLLOWS_LINK;
    // The mode for fiber can be set and read back but does not show here.
    return shown.mode.at(port, entity, QON_PORT_MEDIA_COPPER);
}
