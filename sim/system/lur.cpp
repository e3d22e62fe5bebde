// The stand-in for the module that carries messages to user space: a queue that tests read.
#include "siblings/lur.h"

#include <cstring>

#include "sim/sim.h"
#include "sim/system/ring.h"

namespace {

sim_ring<sim_message_t, 512> queue;

} // namespace

i32 lur_msg_notify(const lur_msg_t *message)
{
    if (i32 fault = sim_enter())
        return fault;
    if (message->type != LUR_MSG_NOTIFICATION || message->length > sizeof(sim_message_t::payload) ||
        (message->length > 0) != (message->payload != nullptr)) {
        sim_complain("malformed message 0x%x", message->id);
        return -1;
    }

    os_spin_guard guard(sim_leaf_lock);
    sim_message_t &copy = queue.push() = {message->id, message->length};
    if (message->payload)
        memcpy(copy.payload, message->payload, message->length);
    return 0;
}

bool sim_message_read(sim_message_t *message)
{
    os_spin_guard guard(sim_leaf_lock);
    return queue.pop(message);
}
