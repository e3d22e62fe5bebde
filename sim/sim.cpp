// Start and stop of the simulator.
#include "sim/sim.h"

#include <iterator>

#include "os/module.h"
#include "sim/board/conf.h"
#include "sim/board/poe.h"
#include "sim/chip/l2.h"
#include "sim/chip/link.h"
#include "sim/chip/vlan.h"
#include "sim/net/nic.h"
#include "sim/sim_board.h"
#include "sim/system/debug.h"

os_spinlock *sim_lock;
os_spinlock *sim_leaf_lock;

namespace {

// A stand-in that has reset values to set, or threads and devices of its own.
struct sim_part_t {
    bool (*start)();
    void (*stop)();
};

bool sim_locks_start()
{
    sim_lock = os_spinlock_create("sim_lock");
    sim_leaf_lock = os_spinlock_create("sim_leaf_lock");
    return sim_lock && sim_leaf_lock;
}

void sim_locks_stop()
{
    for (os_spinlock *lock : {sim_lock, sim_leaf_lock})
        if (lock)
            os_spinlock_destroy(lock);
}

// A part's stop is also called when its own start has failed.
// clang-format off
constexpr sim_part_t parts[] = {
    {sim_locks_start, sim_locks_stop},
    {sim_calls_start, sim_calls_stop},
    {sim_debug_start, sim_debug_stop},
    {sim_conf_start, sim_conf_stop},
    {sim_poe_start, nullptr},
    {sim_vlan_start, nullptr},
    {sim_l2_start, nullptr},
    {sim_link_start, sim_link_stop},
    {sim_nic_start, sim_nic_stop},
};
// clang-format on

void sim_parts_stop(size_t count)
{
    while (count-- > 0)
        if (parts[count].stop)
            parts[count].stop();
}

} // namespace

int tov_sim_init(const char *chip, unsigned int board)
{
    if (!sim_board_select(chip, board)) {
        os_printk("tov_sim: there is no chip %s on board %u\n", chip, board);
        return -OS_EINVAL;
    }

    for (size_t index = 0; index < std::size(parts); index++) {
        if (!parts[index].start()) {
            sim_parts_stop(index + 1);
            return -OS_ENOMEM;
        }
    }
    return 0;
}

void tov_sim_exit()
{
    sim_leaks_report();
    sim_parts_stop(std::size(parts));
}
