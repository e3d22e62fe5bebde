/*
 * Sets up the cages' parts in turn and looks up the optional GPIO lines of a cage.
 */
#include "plat/linux/board/fiber/board_fiber_private.h"
#include "plat/linux/board/intf/board_gpio.h"

sys_err_t board_fiber_init(const board_conf_t *conf)
{
    SYS_NULL_CHK(conf);
    // A board without cages succeeds, and none of the parts is set up.
    if (!conf->fiber)
        return SYS_ERR_OK;
    SYS_PARAM_CHK(conf->fiber->count > BOARD_MAX_CAGES, SYS_ERR_FAILED);

    SYS_ERR_CHK(board_fiber_detect_init(conf->fiber));
    SYS_ERR_CHK(board_fiber_optical_init(conf->fiber));
    SYS_ERR_CHK(board_fiber_prefer_init(conf->fiber));
    SYS_ERR_CHK(board_fiber_txDis_init(conf->fiber));
    return SYS_ERR_OK;
}

// Null for a line that the cage does not have, so callers must check before use.
const board_gpio_t *fiber_line_ret(const board_fiber_detectConf_t &row, u32 line)
{
    if (line == BOARD_FIBER_LINE_OE && row.hasOe == SYS_ENABLED)
        return row.oe;
    if (line == BOARD_FIBER_LINE_LOS && row.hasLos == SYS_ENABLED)
        return row.los;
    return nullptr;
}

void fiber_lines_init(const board_fiber_detectConf_t &row)
{
    // Lines that are not enabled in the configuration are left untouched.
    for (u32 which : {BOARD_FIBER_LINE_OE, BOARD_FIBER_LINE_LOS})
        if (const board_gpio_t *line = fiber_line_ret(row, which))
            gpio_init(line);
}
