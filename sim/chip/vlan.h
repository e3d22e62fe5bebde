// The chip's VLAN table, VLAN profiles, TPID tables and per-port tag handling.
#pragma once

#include <tov/vlan.h>

#include "siblings/qon/vlan.h"
#include "sim/sim_sdk.h"

// Describes VLAN state in two shapes: a table with one entry per VLAN id, whose masks are in chip
// ports, and settings keyed by port, tag or TPID index that are declared together with their
// limits and reset values. The cables read an entry's member and untag masks to decide which
// devices get a frame and whether it keeps its tag.
struct sim_vlan_entry_t {
    u32 exists;
    sys_physic_portmask_t member;
    sys_physic_portmask_t untag;
    u32 msti;
    u32 profile;
    u32 group;
};

struct sim_vlan_t {
    using tag_key = sim_index_key<QON_VLAN_TAG_EXTRA>;
    using port_tag_setting = sim_setting<u32, sim_port_key, tag_key>;

    port_tag_setting pvid{{.min = 1, .max = KEL_VLAN_VID_NONE, .reset = 1, .code = QON_ERR_VLAN_VID}};
    port_tag_setting pvidMode{{.max = QON_VLAN_PVID_ALL_FRAMES, .reset = QON_VLAN_PVID_UNTAGGED_ONLY}};
    port_tag_setting acceptFrameType{{.max = KEL_VLAN_ACCEPT_UNTAGGED}};
    port_tag_setting igrTransparent{SIM_ON_OFF};
    port_tag_setting egrTransparent{SIM_ON_OFF};
    port_tag_setting egrTagSts{{.max = QON_VLAN_TAG_STS_BY_VLAN}};
    // A mask with one bit per TPID entry, unlike egrTpidIndex, which names a single entry. With
    // four entries the limit would be 0xF.
    port_tag_setting igrTpidMask{{.max = (1u << QON_VLAN_TPID_ENTRIES) - 1}};
    port_tag_setting egrTpidIndex{{.max = QON_VLAN_TPID_ENTRIES - 1}};
    sim_setting<u32, sim_port_key> igrFilter{SIM_ON_OFF};
    sim_setting<u32, sim_port_key> egrFilter{{.max = 1, .reset = 1}};
    sim_setting<u32, sim_port_key, sim_index_key<QON_VLAN_FRAMES_ALL + 1>> fwdTag{{.max = QON_VLAN_TAG_OUTER}};

    sim_setting<u32, sim_index_key<QON_VLAN_TAG_EXTRA + 1>, sim_index_key<QON_VLAN_TPID_ENTRIES>> tpid{{.max = 0xFFFF}};
    sim_setting<qon_vlan_profile_t, sim_index_key<QON_VLAN_PROFILES>> profile;
    sim_setting<u32> mcastLeaky{SIM_ON_OFF};
};

extern sim_vlan_t sim_vlan;
extern sim_vlan_entry_t sim_vlan_table[SYS_VLAN_IDS];

bool sim_vlan_start();

// False, and an empty entry, for a VLAN that the chip does not have.
extern "C" bool sim_vlan_entry_get(u32 vid, sim_vlan_entry_t *entry);
