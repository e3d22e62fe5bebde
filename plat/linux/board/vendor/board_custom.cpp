#include "plat/linux/board/vendor/board_custom.h"

#include <algorithm>

#include "plat/kel/sys/kel_chip.h"
#include "plat/linux/board/board_private.h"
#include "plat/linux/board/led/board_led.h"
#include "siblings/qoncore/ioal.h"

namespace {

constexpr u32 X3B_BOARD_REG = 0x1440, X3B_BOARD_VALUE = 0x12B512B5;

constexpr u32 ODD_LPORT = 1; // on several models, the one port whose LEDs are wired unlike its neighbours'

// The LED entities of a model's ports: `uplinks` ports from `firstUplink` on differ from the others.
struct led_wiring_t {
    u32 modelId;
    board_led_selector_t usual;
    board_led_selector_t odd;
    u32 firstUplink = 0;
    u32 uplinks = 0;
    board_led_selector_t uplink = BOARD_LED_ENTITY_NONE;
};

constexpr u32 REST = SYS_MAX_CHIP_PORTS;

constexpr led_wiring_t wirings[] = {
    {0, BOARD_LED_ENTITY_01, BOARD_LED_ENTITY_01, 8, 2, BOARD_LED_ENTITY_0},
    {3, BOARD_LED_ENTITY_01, BOARD_LED_ENTITY_01, 16, 2, BOARD_LED_ENTITY_0},
    {5, BOARD_LED_ENTITY_01, BOARD_LED_ENTITY_23},
    {6, BOARD_LED_ENTITY_0, BOARD_LED_ENTITY_2, 24, REST, BOARD_LED_ENTITY_01},
    {7, BOARD_LED_ENTITY_0, BOARD_LED_ENTITY_2, 24, REST, BOARD_LED_ENTITY_01},
    {8, BOARD_LED_ENTITY_01, BOARD_LED_ENTITY_23},
    {9, BOARD_LED_ENTITY_1, BOARD_LED_ENTITY_3, 48, REST, BOARD_LED_ENTITY_01},
    {10, BOARD_LED_ENTITY_1, BOARD_LED_ENTITY_3, 48, REST, BOARD_LED_ENTITY_01},
    {11, BOARD_LED_ENTITY_01, BOARD_LED_ENTITY_01, 26, 2, BOARD_LED_ENTITY_0},
    {14, BOARD_LED_ENTITY_01, BOARD_LED_ENTITY_01, 50, 2, BOARD_LED_ENTITY_0},
};

board_led_selector_t _led_selector_ret(u32 lport)
{
    const led_wiring_t *wiring = std::ranges::find(wirings, sys_boardModelId_ret(), &led_wiring_t::modelId);

    if (wiring == std::end(wirings))
        return BOARD_LED_ENTITY_0;
    if (lport >= wiring->firstUplink && lport < wiring->firstUplink + wiring->uplinks)
        return wiring->uplink;
    return lport == ODD_LPORT ? wiring->odd : wiring->usual;
}

sys_err_t _led_custom_act_set(u32 type, u32 action)
{
    if (type == BOARD_LED_PORTS && action != BOARD_LED_ACT_END)
        for (u32 lport : front_ports())
            SYS_ERR_NORET(board_led_asicPort_set(lport, _led_selector_ret(lport), action));
    return SYS_ERR_OK;
}

constexpr board_led_mapper_t _led_mapper = {_led_custom_act_set};

// No model has work to do when the system becomes ready.
sys_err_t _sys_ready_handler(u32, void *data)
{
    SYS_NULL_CHK(data);
    return SYS_ERR_OK;
}

} // namespace

sys_err_t board_custom_init(const board_conf_t *conf)
{
    SYS_NULL_CHK(conf);

    if (kel_chipId_ret() == KEL_CHIP_ID_X3B)
        ioal_mem32_write(SYS_UNIT, X3B_BOARD_REG, X3B_BOARD_VALUE);
    SYS_ERR_CHK(board_status_observe("board_custom", _sys_ready_handler));
    return SYS_ERR_OK;
}

sys_err_t led_custom_init(const board_led_mapper_t **mapper)
{
    SYS_NULL_CHK(mapper);

    *mapper = &_led_mapper;
    return SYS_ERR_OK;
}
