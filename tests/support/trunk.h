// Trunks for the tests of every feature. Ids count from 0; trunk(id) is the logical port.
#pragma once

#include <tov/trunk.h>

#include "tests/support/switch.h"

// A trunk command that takes a member mask.
sys_err_t trunk_command(tov_cmd_t cmd, u32 id, const sys_logic_portmask_t &members);

// These must succeed. Setting a trunk again replaces its members, and an empty list leaves it unused.
void static_trunk(u32 id, std::initializer_list<u32> members);
void lacp_trunk(u32 id, std::initializer_list<u32> candidates);
// As the LACP module does, once it has agreed on a port with the partner.
void lacp_join(u32 id, u32 lport);
void lacp_leave(u32 id, u32 lport);

// The four ways in which a port leaves a trunk: `form` makes trunk `id` of the members (an LACP trunk has them all
// joined), and `leave` takes the first of them out again, by setting the trunk without it or by deleting the trunk.
struct TrunkLeave {
    const char *name;
    void (*form)(u32 id, std::initializer_list<u32> members);
    void (*leave)(u32 id, std::initializer_list<u32> members);
};
extern const TrunkLeave TRUNK_LEAVES[4];
