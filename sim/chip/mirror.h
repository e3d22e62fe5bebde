// The chip's mirror groups.
#pragma once

#include "siblings/qon/mirror.h"
#include "sim/sim_sdk.h"

struct sim_mirror_t {
    using group_key = sim_index_key<KEL_MIRROR_SESSIONS>;

    // Has no limits of its own here; `qon_mirror_group_set` checks the fields before it stores
    // them.
    sim_setting<qon_mirror_entry_t, group_key> entry;
    sim_setting<u32, group_key> rspanIgrMode{{.max = KEL_MIRROR_RSPAN_IGR_ACCEPT}};
    // Starts at its highest mode, unlike `rspanIgrMode`, which names no reset value.
    sim_setting<u32, group_key> rspanEgrMode{{.max = KEL_MIRROR_RSPAN_EGR_KEEP, .reset = KEL_MIRROR_RSPAN_EGR_KEEP}};
    // Checked field by field in `qon_mirror_rspanTag_set`.
    sim_setting<kel_mirror_rspanTag_t, group_key> rspanTag;
};

extern sim_mirror_t sim_mirror;

extern "C" qon_err_t sim_mirror_entry_get(u32 group, qon_mirror_entry_t *entry);
