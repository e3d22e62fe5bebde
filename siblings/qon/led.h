// Chip SDK: the system LED, and software control of the port LEDs.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 QON_LED_ENTITIES = 4; // of a port; chips before bruna wire up three

enum qon_led_type_t : u32 {
    QON_LED_TYPE_SYSTEM,
    QON_LED_TYPE_ALARM,
    QON_LED_TYPE_END,
};

// The system LED takes the same modes.
enum qon_led_mode_t : u32 {
    QON_LED_OFF,
    QON_LED_BLINK_32MS,
    QON_LED_BLINK_64MS,
    QON_LED_BLINK_128MS,
    QON_LED_BLINK_256MS,
    QON_LED_BLINK_512MS,
    QON_LED_BLINK_1024MS,
    QON_LED_ON,
};

extern "C" {
qon_err_t qon_led_sysEnable_set(u32 unit, u32 type, u32 enable);
qon_err_t qon_led_sysMode_set(u32 unit, u32 mode);

qon_err_t qon_led_portLedEntitySwCtrlEnable_set(u32 unit, u32 port, u32 entity, u32 enable);
qon_err_t qon_led_portLedEntitySwCtrlEnable_get(u32 unit, u32 port, u32 entity, u32 *enable);
qon_err_t qon_led_portLedEntitySwCtrlMode_set(u32 unit, u32 port, u32 entity, u32 media, u32 mode);
qon_err_t qon_led_portLedEntitySwCtrlMode_get(u32 unit, u32 port, u32 entity, u32 media, u32 *mode);
// On selko and bruna chips the settings above show only after this.
qon_err_t qon_led_swCtrl_start(u32 unit);
}
