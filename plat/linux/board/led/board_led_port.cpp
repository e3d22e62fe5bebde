// Software control of the port LEDs.
#include "os/proc.h"
#include "plat/common/sys.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/linux/board/led/board_led_private.h"
#include "siblings/qon/led.h"
#include "siblings/qon/port.h"

namespace {

using entity_mask_t = sys_bitset<QON_LED_ENTITIES>;

// By selector; bit n is entity n.
constexpr u8 selected[BOARD_LED_SELECTOR_END] = {0b0000, 0b0001, 0b0010, 0b0100, 0b1000, 0b0011,
                                                 0b0101, 0b0110, 0b1100, 0b0111, 0b1111};

// By port mode.
constexpr u8 chip_modes[BOARD_LED_PORT_MODE_END] = {
    QON_LED_OFF,         QON_LED_OFF,         QON_LED_ON,           QON_LED_ON,
    QON_LED_BLINK_128MS, QON_LED_BLINK_32MS,  QON_LED_BLINK_64MS,   QON_LED_BLINK_128MS,
    QON_LED_BLINK_256MS, QON_LED_BLINK_512MS, QON_LED_BLINK_1024MS,
};

sys_err_t _led_port_dump(seq_file *file, u32 lport, u32 entities)
{
    sys_physic_port_t phys;

    if (SYS_ERR_NORET(sys_logic_to_physic_port(lport, &phys)))
        phys = {};
    os_seq_printf(file, "%-3u %-3u ", lport, phys.port);

    for (u32 entity = 0; entity < entities; entity++) {
        u32 swCtrl = 0, mode = 0;

        SYS_ERR_XLATE_CHK(qon_led_portLedEntitySwCtrlEnable_get(phys.unit, phys.port, entity, &swCtrl));
        SYS_ERR_XLATE_CHK(
            qon_led_portLedEntitySwCtrlMode_get(phys.unit, phys.port, entity, QON_PORT_MEDIA_COPPER, &mode));
        os_seq_printf(file, "%u (%u)    ", swCtrl, mode);
    }
    os_seq_printf(file, "\n");
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _led_asicPhysicPort_set(u32 unit, u32 port, const board_led_entities_t &entities)
{
    auto [selector, mode, swCtrl] = entities;
    entity_mask_t mask = {{selector < BOARD_LED_SELECTOR_END ? selected[selector] : 0u}};

    SYS_DBG(SYS_COMP_PORT, SYS_DBG_INFO, "phy-port %u entity %u mode %u swctrl %u\n", port, selector, mode, swCtrl);

    for (u32 entity : mask)
        SYS_ERR_XLATE_CHK(qon_led_portLedEntitySwCtrlEnable_set(unit, port, entity, swCtrl));
    if (swCtrl == SYS_ENABLED)
        for (u32 entity : mask)
            SYS_ERR_XLATE_CHK(qon_led_portLedEntitySwCtrlMode_set(unit, port, entity, QON_PORT_MEDIA_COPPER, mode));
    if (kel_chip_is_selko() || kel_chip_is_jut())
        SYS_ERR_XLATE_CHK(qon_led_swCtrl_start(unit));
    return SYS_ERR_OK;
}

sys_err_t _led_asicPort_set(u32 lport, const board_led_entities_t &entities)
{
    sys_physic_port_t phys;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    return _led_asicPhysicPort_set(phys.unit, phys.port, entities);
}

sys_err_t board_led_asicPort_set(u32 lport, u32 selector, u32 portMode)
{
    u32 mode = chip_modes[portMode < BOARD_LED_PORT_MODE_END ? portMode : BOARD_LED_PORT_ON];

    SYS_ERR_CHK(_led_asicPort_set(lport, {selector, mode, portMode != BOARD_LED_PORT_AUTO}));
    return SYS_ERR_OK;
}

sys_err_t _led_ports_dump(seq_file *file)
{
    u32 entities = kel_chip_is_jut() ? QON_LED_ENTITIES : QON_LED_ENTITIES - 1;

    os_seq_printf(file, "LP  PP  ");
    for (u32 entity = 0; entity < entities; entity++)
        os_seq_printf(file, "Entity%u  ", entity);
    os_seq_printf(file, "\n--- --- ");
    for (u32 entity = 0; entity < entities; entity++)
        os_seq_printf(file, "-------- ");
    os_seq_printf(file, "\n");

    for (u32 lport : front_ports())
        if (sys_err_t err = _led_port_dump(file, lport, entities))
            return err;
    return SYS_ERR_OK;
}
