/*
 * Describes the simulated board to the board drivers: its lines, buttons, LEDs, SFP cages, fans,
 * sensor, PoE and watchdog. Fixed tables are constexpr, while records that depend on port or cage
 * numbers are filled into the global sim_conf when sim_conf_start runs. The two halves refer to
 * each other by address, so the tables can point at lines that are not filled in yet.
 * sim_conf_start then publishes everything through sim_board.conf and creates the proc directory,
 * which sim_conf_stop removes.
 */
#include "sim/board/conf.h"

#include <iterator>

#include "os/proc.h"
#include "siblings/qon/led.h"
#include "sim/board/gpio.h"

// Has static storage, so the constexpr tables below can hold addresses inside it before it has
// been filled.
sim_conf_t sim_conf;

namespace {

constexpr u32 LOW = 0, HIGH = 1;
constexpr u32 FIRST_CHIP_PIN = 2;
constexpr u32 SFP_EXPANDER = 1; // the GPIO device of the cages' lines

// Forms only an address and reads nothing, which is what lets a constexpr table use it on a
// runtime object.
constexpr const board_gpio_t *line(u32 index)
{
    return &sim_conf.lines[index];
}

// ---- Buttons and LEDs

constexpr board_button_hold_t reset_holds[] = {{3, 1}, {16, 2}, {21, 4}};
// The hold tables carry a count taken with std::size, unlike the button and LED tables, which must
// keep their END entry last.
constexpr board_button_hold_t factory_holds[] = {{5, 2}};
constexpr board_button_conf_t reset_button = {
    .line = line(SIM_LINE_RESET_BUTTON), .holdCount = std::size(reset_holds), .holds = reset_holds};
constexpr board_button_conf_t factory_button = {.line = line(SIM_LINE_FACTORY_BUTTON),
                                                .longPress = SYS_ENABLED,
                                                .longPressSeconds = 10,
                                                .longPressStatus = 3,
                                                .holdCount = std::size(factory_holds),
                                                .holds = factory_holds};
constexpr board_button_t buttons[] = {
    {BOARD_BUTTON_RESET, &reset_button}, {BOARD_BUTTON_FACTORY, &factory_button}, {BOARD_BUTTON_END}};

constexpr board_led_actConf_t on_chip(u32 action, u32 mode)
{
    return {.action = action, .kind = BOARD_LED_KIND_CHIP, .chip = {QON_LED_TYPE_SYSTEM, mode, SYS_ENABLED}};
}

// The second gpio value is 1 for OFF and 0 for ON, in line with describe_lines, which wires the
// locator LED as active low.
constexpr board_led_actConf_t on_locator(u32 action)
{
    return {.action = action,
            .kind = BOARD_LED_KIND_GPIO,
            .gpio = {line(SIM_LINE_LOCATOR_LED), action == BOARD_LED_ACT_OFF}};
}

constexpr board_led_actConf_t base_actions[] = {
    on_chip(BOARD_LED_ACT_OFF, QON_LED_OFF), on_chip(BOARD_LED_ACT_ON, QON_LED_ON), {BOARD_LED_ACT_END}};
// ON is a slow blink here, not a steady light; BLINK is the same LED at a faster rate.
constexpr board_led_actConf_t system_actions[] = {on_chip(BOARD_LED_ACT_ON, QON_LED_BLINK_1024MS),
                                                  on_chip(BOARD_LED_ACT_BLINK, QON_LED_BLINK_64MS),
                                                  {BOARD_LED_ACT_END}};
constexpr board_led_actConf_t alarm_actions[] = {on_chip(BOARD_LED_ACT_BLINK, QON_LED_BLINK_256MS),
                                                 {BOARD_LED_ACT_END}};
// The hook kind takes no chip or gpio settings, so these rows only name the actions. The PoE LED
// states below use the same four.
constexpr board_led_actConf_t port_actions[] = {{BOARD_LED_PORT_OFF, BOARD_LED_KIND_HOOK},
                                                {BOARD_LED_PORT_AUTO, BOARD_LED_KIND_HOOK},
                                                {BOARD_LED_PORT_ON, BOARD_LED_KIND_HOOK},
                                                {BOARD_LED_PORT_BLINK, BOARD_LED_KIND_HOOK},
                                                {BOARD_LED_ACT_END}};
constexpr board_led_actConf_t locator_actions[] = {
    on_locator(BOARD_LED_ACT_OFF), on_locator(BOARD_LED_ACT_ON), {BOARD_LED_ACT_END}};

// Each row ties an LED to its action table and one action value; the ports use AUTO, the base LED
// ON and the others OFF.
constexpr board_led_conf_t leds[] = {
    {BOARD_LED_BASE, base_actions, BOARD_LED_ACT_ON},      {BOARD_LED_SYSTEM, system_actions, BOARD_LED_ACT_OFF},
    {BOARD_LED_ALARM, alarm_actions, BOARD_LED_ACT_OFF},   {BOARD_LED_PORTS, port_actions, BOARD_LED_PORT_AUTO},
    {SIM_LED_LOCATOR, locator_actions, BOARD_LED_ACT_OFF}, {BOARD_LED_TYPE_END},
};

// ---- The fixed parts of the other records

constexpr board_reset_gpio_t reset_gpio = {line(SIM_LINE_RESET)};

// Indexed by PoE class, starting with class 0. Read as milliwatts, these are the 802.3at limits:
// 15.4 W, 4 W, 7 W, 15.4 W and 30 W.
constexpr u32 poe_class_limits[BOARD_POE_CLASSES] = {15400, 4000, 7000, 15400, 30000};
constexpr board_poe_uartConf_t poe_uart = {&sim_conf.poeUart};
constexpr board_poe_gpioConf_t poe_disable = {line(SIM_LINE_POE_DISABLE)};
constexpr board_poe_gpioConf_t poe_interrupt = {line(SIM_LINE_POE_INTERRUPT)};
constexpr board_poe_gpioConf_t poe_button = {line(SIM_LINE_POE_BUTTON)};
constexpr board_poe_btn_t poe_buttons[] = {{BOARD_POE_BTN_POE, &poe_button}, {BOARD_POE_BTN_END}};
constexpr board_poe_resetConf_t poe_reset = {.line = line(SIM_LINE_POE_RESET), .pulseMs = 10, .restartMs = 300};
// All states drive entity 1 of the port's LED. UNSET and OFF look the same, both dark.
constexpr board_poe_ledActCfg_t poe_led_actions[] = {
    {BOARD_POE_LED_UNSET, {{BOARD_LED_ENTITY_1, BOARD_LED_PORT_OFF}}},
    {BOARD_POE_LED_NORMAL, {{BOARD_LED_ENTITY_1, BOARD_LED_PORT_AUTO}}},
    {BOARD_POE_LED_ON, {{BOARD_LED_ENTITY_1, BOARD_LED_PORT_ON}}},
    {BOARD_POE_LED_OFF, {{BOARD_LED_ENTITY_1, BOARD_LED_PORT_OFF}}},
    {BOARD_POE_LED_FAULT, {{BOARD_LED_ENTITY_1, BOARD_LED_PORT_BLINK}}},
    {BOARD_POE_LED_STATE_END},
};

// Mode 0555 lets everybody list and enter the directory but not write to it.
constexpr os_proc_entry proc_directory = {"board", 0555};
// Remembers whether the directory was made, so that sim_conf_stop does not remove one that start
// failed to create.
bool proc_created;

void wire(u32 index, drv_gpio_direction_t direction, u32 activeLevel)
{
    bool cage = index >= SIM_LINE_SFP_PRESENT;

    // The starting level is the inactive one: an active-low output starts at 1, an active-high one
    // at 0.
    sim_conf.lines[index] = {.device = cage ? SFP_EXPANDER : DRV_GPIO_DEV_CHIP,
                             .pin = cage ? index - SIM_LINE_SFP_PRESENT : FIRST_CHIP_PIN + index,
                             .conf = {.direction = direction, .level = !activeLevel},
                             .activeLevel = activeLevel};
    sim_line_set(index, false);
}

// The id is both the device number and the index in sim_conf.i2c, so using an id twice would
// overwrite the first device. One width serves for transfer and value, so a transfer moves exactly
// one register. The returned pointer stays valid because the array is part of the global.
const board_i2c_t *attach(u32 id, u32 bus, u32 address, u32 width)
{
    sim_conf.i2c[id].conf = {.id = id, .bus = bus, .address = address, .transferWidth = width, .valueWidth = width};
    return &sim_conf.i2c[id];
}

void describe_lines()
{
    for (u32 input : {SIM_LINE_RESET_BUTTON, SIM_LINE_FACTORY_BUTTON, SIM_LINE_FAN_FAULT, SIM_LINE_POE_INTERRUPT,
                      SIM_LINE_POE_BUTTON})
        wire(input, DRV_GPIO_INPUT, LOW);
    for (u32 output : {SIM_LINE_RESET, SIM_LINE_WATCHDOG_ENABLE, SIM_LINE_LOCATOR_LED, SIM_LINE_POE_DISABLE,
                       SIM_LINE_POE_RESET, SIM_LINE_POE_LED})
        wire(output, DRV_GPIO_OUTPUT, LOW);
    // Active high, unlike the other lines wired here, so it starts at 0.
    wire(SIM_LINE_WATCHDOG_KICK, DRV_GPIO_OUTPUT, HIGH);
}

void describe_cages()
{
    // The 7-bit forms of the SFP addresses A0h and A2h, for example 0xA0 >> 1 = 0x50.
    constexpr u32 A0_ADDRESS = 0x50, A2_ADDRESS = 0x51;

    for (u32 cage = 0; cage < SIM_CAGES; cage++) {
        // Cage ports follow the copper ports. Each cage has its own bus because all modules answer
        // at the same two addresses; bus 0 is left to the sensor and the fan controller.
        u32 lport = SIM_COPPER_PORTS + cage, bus = 1 + cage;

        wire(SIM_LINE_SFP_PRESENT + cage, DRV_GPIO_INPUT, LOW);
        wire(SIM_LINE_SFP_SIGNAL + cage, DRV_GPIO_INPUT, LOW);
        // Active high, so it starts at 0 and the transmitter is not disabled.
        wire(SIM_LINE_SFP_TX_DISABLE + cage, DRV_GPIO_OUTPUT, HIGH);
        sim_conf.detect[cage] = {.lport = lport,
                                 .presenceSource = BOARD_FIBER_LINE_OE,
                                 .mediaSource = BOARD_FIBER_LINE_LOS,
                                 .hasOe = true,
                                 .hasLos = true,
                                 .oe = line(SIM_LINE_SFP_PRESENT + cage),
                                 .los = line(SIM_LINE_SFP_SIGNAL + cage)};
        sim_conf.optical[cage] = {lport, attach(SIM_I2C_SFP_A0 + cage, bus, A0_ADDRESS, 2),
                                  attach(SIM_I2C_SFP_A2 + cage, bus, A2_ADDRESS, 2)};
        // The combo cages come first and switch their transmitter by GPIO, the rest through the
        // chip. The line is recorded in both cases.
        sim_conf.txDis[cage] = {lport, cage < SIM_COMBO_PORTS ? BOARD_FIBER_TXDIS_GPIO : BOARD_FIBER_TXDIS_CHIP,
                                line(SIM_LINE_SFP_TX_DISABLE + cage)};
    }
    sim_conf.fiber = {SIM_CAGES, sim_conf.detect, sim_conf.optical, sim_conf.txDis};
}

void describe_environment()
{
    // These are indexes into envDevices. The fans and the thermal record refer to devices by them,
    // so the order must match the two assignments below.
    enum : u32 { SENSOR, FAN_CONTROLLER };
    constexpr u32 SENSOR_ADDRESS = 0x48, FAN_CONTROLLER_ADDRESS = 0x2E;
    board_env_level_t *levels = sim_conf.envCtrl.levels;

    sim_conf.envDevices[SENSOR] = {BOARD_ENV_TMP1075, attach(SIM_I2C_TMP1075, 0, SENSOR_ADDRESS, 2)};
    sim_conf.envDevices[FAN_CONTROLLER] = {BOARD_ENV_EMC2302, attach(SIM_I2C_EMC2302, 0, FAN_CONTROLLER_ADDRESS, 1)};
    for (u32 fan = 0; fan < SIM_FANS; fan++)
        sim_conf.fans[fan] = {FAN_CONTROLLER, fan};
    sim_conf.fan = {
        .fans = sim_conf.fans, .count = SIM_FANS, .fullRpm = SIM_FAN_FULL_RPM, .faultLine = line(SIM_LINE_FAN_FAULT)};
    sim_conf.thermal = {1, {{.device = SENSOR}}};

    // Both pairs of numbers rise with the level. The second pair of one level can end where the
    // next begins: 40 to 45, then 45 to 50.
    levels[0] = {{20, 20}, {{40, 45}}};
    levels[1] = {{40, 60}, {{45, 50}}};
    levels[BOARD_ENV_LEVEL_WARNING] = {{80, 80}, {{60, 70}}};
    levels[BOARD_ENV_LEVEL_CRITICAL] = {{100, 100}, {{70, 80}}};

    sim_conf.env = {std::size(sim_conf.envDevices), sim_conf.envDevices, &sim_conf.envCtrl, &sim_conf.fan,
                    &sim_conf.thermal};
}

void describe_poe()
{
    constexpr u32 STANDARD_AT = 1;

    for (u32 lport = 0; lport < SIM_COPPER_PORTS; lport++) {
        // The XOR swaps neighbours: port 0 is on controller port 1, port 1 on 0, port 2 on 3. The
        // results stay within the copper ports only while their number is even.
        sim_conf.poePorts[lport] = {.id = lport, .controllerPort = lport ^ 1, .standard = STANDARD_AT};
        sim_conf.poePortLeds[lport] = {.kind = BOARD_POE_LED_KIND_ENTITY, .actions = poe_led_actions};
    }
    // Both per-port arrays end with a marker entry, so they need one element more than there are
    // copper ports.
    sim_conf.poePorts[SIM_COPPER_PORTS] = {BOARD_POE_PORT_NONE, BOARD_POE_PORT_NONE};
    sim_conf.poePortLeds[SIM_COPPER_PORTS] = {BOARD_POE_LED_KIND_END};
    sim_conf.poeModeLed = {.kind = BOARD_POE_LED_KIND_GPIO, .line = line(SIM_LINE_POE_LED)};
    sim_conf.poeLeds = {&sim_conf.poeModeLed, sim_conf.poePortLeds};
    sim_conf.poeUart = {.id = SIM_POE_UART, .interface = BOARD_UART_CHIP, .baudRate = 19200, .timeout = 100};
    sim_conf.poeSmi = {BOARD_POE_SMI_UART, &poe_uart};
    sim_conf.poe = {.chipId = BOARD_POE_CHIP_PD69100,
                    .adminPower = 195000,
                    .power = 195000,
                    .guardBandPower = 7000,
                    .classLimits = poe_class_limits,
                    .ports = sim_conf.poePorts,
                    .smi = &sim_conf.poeSmi,
                    .leds = &sim_conf.poeLeds,
                    .buttons = poe_buttons,
                    .reset = &poe_reset,
                    .disable = &poe_disable,
                    .interrupt = &poe_interrupt};
}

} // namespace

// Fills sim_conf first and publishes it afterwards. Creating the proc directory comes last, as the
// only step whose failure is reported; the result is then false, with the configuration already in
// place.
bool sim_conf_start()
{
    describe_lines();
    describe_cages();
    describe_environment();
    describe_poe();
    sim_conf.watchdogGpio = {line(SIM_LINE_WATCHDOG_ENABLE), line(SIM_LINE_WATCHDOG_KICK), 3};
    sim_conf.watchdog = {BOARD_WATCHDOG_CHIP, BOARD_WATCHDOG_TOGGLE, &sim_conf.watchdogGpio};
    sim_conf.reset = {BOARD_RESET_GPIO, &reset_gpio};

    // Replaces the whole record, so members not named here fall back to their defaults. It holds
    // pointers into sim_conf and the constexpr tables, not copies, and later changes to sim_conf
    // are visible through it.
    sim_board.conf = {.ports = sim_board.ports,
                      .watchdog = &sim_conf.watchdog,
                      .fiber = &sim_conf.fiber,
                      .buttons = buttons,
                      .leds = leds,
                      .reset = &sim_conf.reset,
                      .env = &sim_conf.env,
                      .poe = &sim_conf.poe};

    proc_created = os_proc_create(&proc_directory) == 0;
    return proc_created;
}

void sim_conf_stop()
{
    if (proc_created)
        os_proc_remove(&proc_directory);
}

sys_err_t sys_boardModel_get(board_model_t *model)
{
    // A nonzero result from sim_enter is passed straight to the caller, and *model is left
    // untouched.
    if (sys_err_t fault = sim_enter())
        return fault;

    *model = {sim_board.modelId, "SIM-28P"};
    return SYS_ERR_OK;
}
