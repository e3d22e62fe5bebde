// Which action each LED shows, and the ways of showing one.
#include "plat/common/sys.h"
#include "plat/common/sys_proc.h"
#include "plat/linux/board/intf/board_gpio.h"
#include "plat/linux/board/led/board_led_private.h"
#include "plat/linux/board/poe/poe.h"
#include "plat/linux/board/vendor/board_custom.h"
#include "siblings/qon/led.h"

namespace {

const board_led_conf_t *leds;
const board_led_mapper_t *gp_led_mapper;

// By type: the last action set.
u32 actions[BOARD_LED_TYPE_END];

// Held across each request, from the decision what to show to the storing of the action, so that the LEDs show the
// last request: the shared LED decides from the other types' actions.
constinit sys_mutex led_lock(SYS_COMP_BOARD, "board led");

u32 _led_action_ret(u32 type)
{
    return sys_read_once(actions[type]);
}

const board_led_actConf_t *_led_actConf_find(u32 type, u32 action)
{
    const board_led_conf_t *led = sys_read_published(leds);

    while (led && led->type < BOARD_LED_TYPE_END && led->type != type)
        led++;
    if (!led || led->type != type)
        return nullptr;

    for (const board_led_actConf_t *row = led->actions; row && row->action != BOARD_LED_ACT_END; row++)
        if (row->action == action)
            return row;
    return nullptr;
}

sys_err_t _led_chip_show(const board_led_actConf_t &row)
{
    SYS_ERR_XLATE_CHK(qon_led_sysEnable_set(SYS_UNIT, row.chip.type, row.chip.enable));
    SYS_ERR_XLATE_CHK(qon_led_sysMode_set(SYS_UNIT, row.chip.mode));
    return SYS_ERR_OK;
}

sys_err_t _led_allPorts_show(std::span<const board_led_entities_t> list)
{
    for (u32 lport : front_ports()) {
        for (const board_led_entities_t &entities : list) {
            if (entities.selector == BOARD_LED_ENTITY_NONE)
                break;
            SYS_ERR_CHK(_led_asicPort_set(lport, entities));
        }
    }
    return SYS_ERR_OK;
}

sys_err_t _led_ports_show(std::span<const board_led_port_t> list)
{
    for (const board_led_port_t &entry : list) {
        if (entry.entities.selector == BOARD_LED_ENTITY_NONE)
            break;
        SYS_ERR_CHK(_led_asicPhysicPort_set(entry.unit, entry.port, entry.entities));
    }
    return SYS_ERR_OK;
}

// The controller's driver writes into the request, so it gets a copy.
void _led_poeMessage_show(const board_led_actConf_t &row)
{
    u8 request[POE_RAW_MESSAGE_SIZE], reply[POE_RAW_MESSAGE_SIZE] = {};
    u32 requestLength = row.poeMessage.length, replyLength = 0;

    memcpy(request, row.poeMessage.bytes, sizeof(request));
    poe_dbg_raw_set(request, &requestLength, reply, &replyLength);
}

sys_err_t _board_led_act_set(u32 type, u32 action)
{
    const board_conf_t *conf = nullptr;

    SYS_ERR_CHK(board_conf_get(&conf));

    const board_led_actConf_t *row = _led_actConf_find(type, action);
    if (!row)
        return SYS_ERR_OK;

    switch (row->kind) {
    case BOARD_LED_KIND_CHIP:
        return _led_chip_show(*row);
    case BOARD_LED_KIND_ALL_PORTS:
        return _led_allPorts_show(row->allPorts);
    case BOARD_LED_KIND_PORT:
        return _led_ports_show({&row->port, 1});
    case BOARD_LED_KIND_PORT_LIST:
        return _led_ports_show(row->portList);
    case BOARD_LED_KIND_GPIO:
        gpio_active_set(row->gpio.line, !row->gpio.inactive);
        break;
    case BOARD_LED_KIND_GPIO_PAIR:
        for (u32 i = 0; i < std::size(row->gpioPair.lines); i++)
            gpio_active_set(row->gpioPair.lines[i], !row->gpioPair.inactive[i]);
        break;
    case BOARD_LED_KIND_POE_MESSAGE:
        if (conf && conf->poe)
            _led_poeMessage_show(*row);
        break;
    case BOARD_LED_KIND_HOOK:
        return gp_led_mapper && gp_led_mapper->act_set ? gp_led_mapper->act_set(type, action) : SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

// The first of system and alarm that is not off has the LED, else base. A change below the owner shows nothing.
sys_err_t _led_shared_show(u32 type, u32 action)
{
    bool reached = false;

    for (u32 owner : {BOARD_LED_SYSTEM, BOARD_LED_ALARM}) {
        u32 shown = owner == type ? action : _led_action_ret(owner);

        reached |= owner == type;
        if (shown != BOARD_LED_ACT_OFF)
            return reached ? _board_led_act_set(owner, shown) : SYS_ERR_OK;
    }
    return _board_led_act_set(BOARD_LED_BASE, type == BOARD_LED_BASE ? action : _led_action_ret(BOARD_LED_BASE));
}

int _led_dump(seq_file *file)
{
    for (u32 type = 0; type < BOARD_LED_TYPE_END; type++)
        os_seq_printf(file, "LED Type %u: %u\n", type, _led_action_ret(type));
    os_seq_printf(file, "\n");
    return _led_ports_dump(file);
}

constexpr os_proc_entry proc_files[] = {sys_proc_file("board/led", _led_dump)};

} // namespace

sys_err_t board_led_init(const board_conf_t *conf)
{
    SYS_NULL_CHK(conf);
    SYS_ERR_CHK(led_lock.create());
    if (!conf->leds)
        return SYS_ERR_OK;

    SYS_ERR_CHK(led_custom_init(&gp_led_mapper));
    for (u32 &action : actions)
        sys_write_once(action, BOARD_LED_ACT_OFF);
    for (const board_led_conf_t *led = conf->leds; led->type < BOARD_LED_TYPE_END; led++)
        sys_write_once(actions[led->type], led->initialAction);

    sys_publish(leds, conf->leds);
    sys_proc_create(proc_files);
    return SYS_ERR_OK;
}

sys_err_t board_led_act_set(u32 type, u32 action)
{
    SYS_PARAM_CHK(type >= BOARD_LED_TYPE_END, SYS_ERR_INPUT);

    SYS_LOCK(led_lock);
    if (type <= BOARD_LED_ALARM)
        SYS_ERR_CHK(_led_shared_show(type, action));
    else if (type == BOARD_LED_POE_DISPLAY)
        SYS_ERR_CHK(board_poe_ledMode_switch(action != BOARD_LED_ACT_OFF));
    else
        SYS_ERR_CHK(_board_led_act_set(type, action));

    sys_write_once(actions[type], action);
    return SYS_ERR_OK;
}

sys_err_t board_led_act_get(u32 type, u32 *action)
{
    SYS_PARAM_CHK(type >= BOARD_LED_TYPE_END, SYS_ERR_INPUT);
    SYS_NULL_CHK(action);

    *action = _led_action_ret(type);
    return SYS_ERR_OK;
}
