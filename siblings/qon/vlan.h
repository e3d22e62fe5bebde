// Chip SDK: the VLAN table, the VLAN profiles, the TPID tables and the ports' tag handling.
#pragma once

#include <tov/portmask.h>

#include "siblings/qon/error.h"

enum qon_vlan_tag_t : u32 {
    QON_VLAN_TAG_INNER,
    QON_VLAN_TAG_OUTER,
    QON_VLAN_TAG_EXTRA, // has one TPID entry and no port settings
};

enum qon_vlan_tagSts_t : u32 {
    QON_VLAN_TAG_STS_UNTAGGED,
    QON_VLAN_TAG_STS_BY_VLAN, // tagged unless the port is an untagged member
};

// Which frames a forwarding-VLAN choice is for.
enum qon_vlan_frames_t : u32 {
    QON_VLAN_FRAMES_UNTAGGED,
    QON_VLAN_FRAMES_INNER_TAGGED,
    QON_VLAN_FRAMES_OUTER_TAGGED,
    QON_VLAN_FRAMES_DOUBLE_TAGGED,
    QON_VLAN_FRAMES_ALL,
};

enum qon_vlan_pvidMode_t : u32 {
    QON_VLAN_PVID_UNTAGGED_AND_PRIORITY,
    QON_VLAN_PVID_UNTAGGED_ONLY,
    QON_VLAN_PVID_ALL_FRAMES,
};

enum qon_vlan_learnMode_t : u32 {
    QON_VLAN_LEARN_HARDWARE,
    QON_VLAN_LEARN_SOFTWARE,
    QON_VLAN_LEARN_NONE,
};

inline constexpr u32 QON_VLAN_TPID_ENTRIES = 4; // for the inner and for the outer tag
inline constexpr u32 QON_VLAN_PROFILES = 2;
inline constexpr u32 QON_VLAN_INSTANCES = 16; // of the spanning tree
inline constexpr u32 QON_VLAN_GROUP_MAX = 15;

// Hov chips use saLearn and the three indexes, jut chips the rest.
struct qon_vlan_profile_t {
    u32 saLearn;
    u32 saLearnMode;
    u32 l2_mcast_dlf_pm_idx;
    u32 ip4_mcast_dlf_pm_idx;
    u32 ip6_mcast_dlf_pm_idx;
    u32 l2_newMacAct;
    u32 ipmcBdgMode; // 0 looks groups up by IP address, else by MAC address
    u32 ip6mcBdgMode;
    u32 l2mc_bdgLuMisAct;
    sys_physic_portmask_t l2mc_unknFloodPm;
    u32 ipmc_bdgLuMisAct;
    sys_physic_portmask_t ipmc_unknFloodPm;
    u32 ip6mc_bdgLuMisAct;
    sys_physic_portmask_t ip6mc_unknFloodPm;
    u32 reserved[19];
};
static_assert(sizeof(qon_vlan_profile_t) == 144);
static_assert(offsetof(qon_vlan_profile_t, ipmcBdgMode) == 24);
static_assert(offsetof(qon_vlan_profile_t, ip6mc_bdgLuMisAct) == 56);

extern "C" {
// VLAN 1 exists from reset.
qon_err_t qon_vlan_create(u32 unit, u32 vid);
qon_err_t qon_vlan_destroy(u32 unit, u32 vid);
qon_err_t qon_vlan_port_set(u32 unit, u32 vid, const sys_physic_portmask_t *member, const sys_physic_portmask_t *untag);
qon_err_t qon_vlan_port_get(u32 unit, u32 vid, sys_physic_portmask_t *member, sys_physic_portmask_t *untag);
qon_err_t qon_vlan_stg_set(u32 unit, u32 vid, u32 msti);
qon_err_t qon_vlan_profileIdx_set(u32 unit, u32 vid, u32 index);
qon_err_t qon_vlan_profileIdx_get(u32 unit, u32 vid, u32 *index);
// Jut chips only.
qon_err_t qon_vlan_groupMask_set(u32 unit, u32 vid, u32 group);
qon_err_t qon_vlan_groupMask_get(u32 unit, u32 vid, u32 *group);

qon_err_t qon_vlan_profile_set(u32 unit, u32 index, const qon_vlan_profile_t *profile);
qon_err_t qon_vlan_profile_get(u32 unit, u32 index, qon_vlan_profile_t *profile);
qon_err_t qon_vlan_tpidEntry_set(u32 unit, u32 tag, u32 index, u32 tpid);
qon_err_t qon_vlan_tpidEntry_get(u32 unit, u32 tag, u32 index, u32 *tpid);
qon_err_t qon_vlan_mcastLeakyEnable_set(u32 unit, u32 enable);

qon_err_t qon_vlan_portPvid_set(u32 unit, u32 port, u32 tag, u32 pvid);
qon_err_t qon_vlan_portPvid_get(u32 unit, u32 port, u32 tag, u32 *pvid);
qon_err_t qon_vlan_portPvidMode_set(u32 unit, u32 port, u32 tag, u32 mode);
qon_err_t qon_vlan_portAcceptFrameType_set(u32 unit, u32 port, u32 tag, u32 type);
qon_err_t qon_vlan_portIgrFilter_set(u32 unit, u32 port, u32 enable);
qon_err_t qon_vlan_portEgrFilterEnable_set(u32 unit, u32 port, u32 enable);
// The tag whose VLAN id these frames are forwarded by.
qon_err_t qon_vlan_portFwdVlan_set(u32 unit, u32 port, u32 frames, u32 tag);
qon_err_t qon_vlan_portIgrVlanTransparentEnable_set(u32 unit, u32 port, u32 tag, u32 enable);
qon_err_t qon_vlan_portEgrVlanTransparentEnable_set(u32 unit, u32 port, u32 tag, u32 enable);
qon_err_t qon_vlan_portEgrTagSts_set(u32 unit, u32 port, u32 tag, u32 status);
// A port recognises a mask of TPID entries and sends with one.
qon_err_t qon_vlan_portIgrTpid_set(u32 unit, u32 port, u32 tag, u32 entryMask);
qon_err_t qon_vlan_portEgrTpid_set(u32 unit, u32 port, u32 tag, u32 index);
qon_err_t qon_vlan_portEgrTpid_get(u32 unit, u32 port, u32 tag, u32 *index);
}
