#pragma once

#include "plat/common/sys.h"
#include "plat/linux/board/fiber/board_fiber.h"

sys_err_t board_fiber_detect_init(const board_fiber_conf_t *conf);
sys_err_t board_fiber_optical_init(const board_fiber_conf_t *conf);
sys_err_t board_fiber_prefer_init(const board_fiber_conf_t *conf);
sys_err_t board_fiber_txDis_init(const board_fiber_conf_t *conf);

// Null when the row does not have that board_fiber_line_t.
const board_gpio_t *fiber_line_ret(const board_fiber_detectConf_t &row, u32 line);
void fiber_lines_init(const board_fiber_detectConf_t &row);

// The first row of a port in one of the record's tables, or null.
template <typename Row>
const Row *fiber_row_find(const board_fiber_conf_t *conf, const Row *board_fiber_conf_t::*table, u32 lport)
{
    for (u32 i = 0; conf && i < conf->count; i++)
        if ((conf->*table)[i].lport == lport)
            return &(conf->*table)[i];
    return nullptr;
}

// Follows a line that is sampled once a second, starting from inactive. A change counts when the next sample agrees.
// A sample taken as a change settles at the next that agrees, also where a change was settling: it cancels none. Until
// it has settled, a line that goes back cancels nothing either, since what was applied last is not known to be it.
struct fiber_debounce_t {
    bool active;
    bool unsettled;
    bool asked; // a sample taken as a change has not settled yet

    enum step_t { CHANGED, SETTLED, STEADY };

    step_t sample(bool now, bool asChange = false)
    {
        if (now != active || asChange) {
            active = now;
            asked = asked || asChange;
            unsettled = asked || !unsettled;
            return CHANGED;
        }

        step_t step = unsettled ? SETTLED : STEADY;
        unsettled = asked = false;
        return step;
    }
};
