/*
 * Starts the board's parts in table order, then the thread that serves the monitors which those
 * parts registered during their start. The first part that fails ends the start-up, so later
 * parts, the thread and the /proc file are left out. The configuration is looked up on each use
 * and may be null, which the code checks before reading it.
 */
#include "plat/linux/board/board_core.h"

#include "plat/common/sys_features.h"
#include "plat/common/sys_proc.h"
#include "plat/linux/board/board_callbacks.h"
#include "plat/linux/board/board_private.h"
#include "plat/linux/board/button/board_button.h"
#include "plat/linux/board/env/board_env.h"
#include "plat/linux/board/fiber/board_fiber.h"
#include "plat/linux/board/led/board_led.h"
#include "plat/linux/board/poe/poe.h"
#include "plat/linux/board/reset/board_reset.h"
#include "plat/linux/board/vendor/board_custom.h"
#include "plat/linux/board/watchdog/board_watchdog.h"

namespace {

constexpr u32 THREAD_PRIORITY = 100;

struct board_part_t {
    const char *name;
    sys_err_t (*init)(const board_conf_t *);
    bool (*fitted)(const board_conf_t &) = nullptr; // null for a part that is always started
};

// The order here is the order of start-up. poe_init takes no configuration, so a lambda drops the
// argument.
constexpr board_part_t parts[] = {
    {"PoE", [](auto *) { return poe_init(); }, [](auto &conf) { return conf.poe != nullptr; }},
    {"WATCHDOG", board_watchdog_init},
    {"LED", board_led_init},
    {"BUTTON", board_button_init},
    {"FIBER", board_fiber_init},
    {"RESET", board_reset_init},
    {"ENV", board_env_init, [](auto &conf) { return conf.env != nullptr; }},
    {"Custom", board_custom_init},
};

constexpr os_proc_entry proc_files[] = {sys_proc_file("board/i2c_probe", _board_i2c_probe)};

constinit board_callbacks<u32> monitors;

// Gives the monitor list the shape that board_thread wants, a routine without arguments.
void _board_cb_run()
{
    monitors.run(0);
}

constinit board_thread<_board_cb_run> thread{"BOARD", THREAD_PRIORITY};

} // namespace

sys_err_t board_init()
{
    const board_conf_t *conf = nullptr;

    SYS_ERR_CHK(board_conf_get(&conf));

    for (const board_part_t &part : parts) {
        // Without a configuration the optional parts are skipped, but a part with no fitted test
        // is still called, with null, and has to deal with that itself.
        if (part.fitted && !(conf && part.fitted(*conf)))
            continue;

        if (sys_err_t err = part.init(conf)) {
            SYS_DBG(SYS_COMP_BOARD, SYS_DBG_ERROR, "Init %s....FAILED\n", part.name);
            return err;
        }
        SYS_DBG(SYS_COMP_BOARD, SYS_DBG_DETAIL, "Init %s....OK\n", part.name);
    }

    // Started after the parts because the routine runs at once, and its first round should find
    // their monitors in the list.
    if (sys_err_t err = thread.start())
        return err;

    sys_proc_create(proc_files);
    return SYS_ERR_OK;
}

sys_err_t board_monitor_register(board_monitor_cb_t callback)
{
    return monitors.append(callback);
}

sys_err_t board_ready_note(const void *data, bool &ready)
{
    SYS_NULL_CHK(data);

    if (*static_cast<const u32 *>(data) == KEL_SYS_STATUS_READY)
        sys_write_once(ready, true);
    return SYS_ERR_OK;
}

sys_err_t board_conf_port_get(u32 unit, u32 port, board_conf_port_t *row)
{
    const board_conf_t *conf = nullptr;

    board_conf_get(&conf);
    SYS_PARAM_CHK(!conf || !conf->ports, SYS_ERR_NULL_POINTER);

    // The table has no count, so it must end with a row whose unit is BOARD_PORT_END. Of several
    // rows for the same port, the first wins.
    for (const board_conf_port_t *candidate = conf->ports; candidate->unit != BOARD_PORT_END; candidate++) {
        if (candidate->unit == unit && candidate->chipPort == port) {
            *row = *candidate;
            break;
        }
    }
    return SYS_ERR_OK;
}
