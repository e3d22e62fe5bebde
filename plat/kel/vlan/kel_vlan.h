// VLANs. The administrative view is what has been configured. The operational view, which the chip holds,
// is that view merged with the voice, GVRP, guest and 802.1X memberships.
//
// Setters sleep, raise their events with g_vlan_lock held, and undo nothing after a failure. Getters of the two
// views take no lock and serve any context; one that meets a change sees each word either old or new.
#pragma once

#include <tov/error.h>
#include <tov/vlan.h>

#include "plat/common/sys_lock.h"
#include "siblings/qon/vlan.h"

struct seq_file;

// Serialises the setters of VLANs and trunks, and the switches of spanning tree and GVRP. kel_vlan_init creates it.
extern sys_mutex g_vlan_lock;

// The data of the VLAN events. An event fills the fields that name it.
struct kel_vlan_event_t {
    u32 port;                // ADMINENTRY_CHG, OPERPVID_CHG, QINQ_TPID_CHG, VOICE_PORTACT_CHG
    u32 vid;                 // all but ADMINENTRY_CHG, QINQ_TPID_CHG and VOICE_PORTACT_CHG
    sys_vlanmask_t vlanmask; // ADMINVLAN_DESTROY; ADMINENTRY_CHG, where KEL_VLAN_VID_NONE marks a change of mode
    // OPERENTRY_CHG and RSPANVLAN_MEMBER_CHG
    sys_logic_portmask_t chgPortmask;
    sys_logic_portmask_t memberPortmask;
    sys_logic_portmask_t untagPortmask;
    u32 value; // QINQ_TPID_CHG: the TPID; VOICE_PORTACT_CHG: whether the port is active
};
static_assert(sizeof(kel_vlan_event_t) == 560);

enum kel_vlan_profileIdx_t : u32 {
    KEL_VLAN_PROFILE_NORMAL,
    KEL_VLAN_PROFILE_RSPAN,
};

sys_err_t kel_vlan_init();
int kel_vlan_proc_dump(seq_file *file);

// ---- Configured VLANs. Names are cut to KEL_VLAN_NAME_SIZE - 1 characters.

sys_err_t kel_vlan_adminEntry_create(u32 vid, const char *name);
sys_err_t kel_vlan_adminEntry_destroy(u32 vid);
// Replaces the entry alone: the ports' own masks stay as they are, and no ADMINENTRY_CHG is raised.
sys_err_t kel_vlan_adminEntry_set(u32 vid, const kel_vlan_adminEntry_t *entry);
sys_err_t kel_vlan_adminEntry_get(u32 vid, kel_vlan_adminEntry_t *entry);
sys_err_t kel_vlan_adminEntryExist_get(sys_vlanmask_t *vlans);
sys_err_t kel_vlan_name_set(u32 vid, const char *name);
sys_err_t kel_vlan_name_get(u32 vid, char name[KEL_VLAN_NAME_SIZE]);
sys_err_t kel_vlan_defaultVid_set(u32 vid);
sys_err_t kel_vlan_defaultVid_get(u32 *vid);
// Only GVRP is held to it.
sys_err_t kel_vlan_adminVlanMaxEntryNum_get(u32 *count);
sys_err_t kel_vlan_mibDot1qVlanNumDeletes_get(u32 *count);
sys_err_t kel_vlan_mibDot1qVlanCreationTime_get(u32 vid, u32 *time);

// ---- Port settings. Those of a trunk member are kept, and reach the chip when it leaves the trunk.

// A new mode resets the port's memberships, PVID, frame type and ingress filter.
sys_err_t kel_vlan_portAdminMode_set(u32 port, u32 mode);
sys_err_t kel_vlan_portAdminMode_get(u32 port, u32 *mode);
sys_err_t kel_vlan_portAdminRoleUplinkEnable_set(u32 port, u32 enable);
sys_err_t kel_vlan_portAdminRoleUplinkEnable_get(u32 port, u32 *enable);
sys_err_t kel_vlan_portAdminAcceptFrameType_set(u32 port, u32 type);
sys_err_t kel_vlan_portAdminAcceptFrameType_get(u32 port, u32 *type);
sys_err_t kel_vlan_portAdminIgrFilterEnable_set(u32 port, u32 enable);
sys_err_t kel_vlan_portAdminIgrFilterEnable_get(u32 port, u32 *enable);
// Except in general mode, the untagged membership moves with the PVID.
sys_err_t kel_vlan_portAdminPvid_set(u32 port, u32 vid);
sys_err_t kel_vlan_portAdminPvid_get(u32 port, u32 *vid);
// VLANs that are not configured are ignored.
sys_err_t kel_vlan_portAdminVlanmask_add(u32 port, u32 membership, const sys_vlanmask_t *vlans);
sys_err_t kel_vlan_portAdminVlanmask_del(u32 port, u32 membership, const sys_vlanmask_t *vlans);
sys_err_t kel_vlan_portAdminVlanmask_get(u32 port, u32 membership, sys_vlanmask_t *vlans);
sys_err_t kel_vlan_portAdminVlanMember_get(u32 port, kel_vlan_portVlans_t *vlans);
sys_err_t kel_vlan_portAdminVlanMembership_get(u32 port, u32 vid, u32 *membership);
sys_err_t kel_vlan_portTrunkAllowedVlan_set(u32 port, const sys_vlanmask_t *vlans);
sys_err_t kel_vlan_portTrunkAllowedVlan_get(u32 port, sys_vlanmask_t *vlans);

// The chip's table of outer TPIDs. A port's TPID must be in it; one that is refused is stored all the same.
sys_err_t kel_vlan_dot1qTunnelTpid_set(u32 index, u32 tpid);
sys_err_t kel_vlan_dot1qTunnelTpid_get(u32 index, u16 *tpid);
sys_err_t kel_vlan_portDot1qTunnelTpid_set(u32 port, u32 tpid);
sys_err_t kel_vlan_portDot1qTunnelTpid_get(u32 port, u16 *tpid);

// ---- The operational view

sys_err_t kel_vlan_operEntryNum_get(u32 *count);
sys_err_t kel_vlan_operEntryExist_get(sys_vlanmask_t *vlans);
// A VLAN that does not exist gives an empty entry.
sys_err_t kel_vlan_operEntry_get(u32 vid, kel_vlan_operEntry_t *entry);
sys_err_t kel_vlan_operEntrySort_get(u32 position, u32 *vid, kel_vlan_operEntry_t *entry);
sys_err_t kel_vlan_portOperPvid_get(u32 port, u32 *vid);
sys_err_t kel_vlan_portOperVlanMember_get(u32 port, kel_vlan_portVlans_t *vlans);
sys_err_t kel_vlan_portOperVlanMembership_get(u32 port, u32 vid, u32 *membership);

// ---- Profiles, groups and spanning-tree instances

sys_err_t kel_vlan_vidRefProfileIdx_set(u32 vid, u32 index);
// These two take no lock. Features share the profiles, so hold g_vlan_lock from reading one to writing it back.
sys_err_t kel_vlan_profile_set(u32 index, const qon_vlan_profile_t *profile);
sys_err_t kel_vlan_profile_get(u32 index, qon_vlan_profile_t *profile);
// Jut chips only.
sys_err_t kel_vlan_group_set(u32 vid, u32 group);
sys_err_t kel_vlan_group_get(u32 vid, u8 *group);
// The binding is kept for a VLAN that does not exist yet.
extern "C" sys_err_t kel_vlan_stg_set(u32 vid, u32 msti);
sys_err_t kel_vlan_stg_get(u32 vid, u32 *msti);

// ---- The VLANs of other features

sys_err_t kel_vlan_mgmtVid_set(u32 vid);
sys_err_t kel_vlan_mgmtVid_get(u32 *vid);
sys_err_t kel_vlan_guestVid_set(u32 vid);
sys_err_t kel_vlan_guestVid_get(u32 *vid);
sys_err_t kel_vlan_portGuestVlanActive_get(u32 port, u32 *enable);
sys_err_t kel_vlan_rspanVlanmask_set(const sys_vlanmask_t *vlans);
sys_err_t kel_vlan_rspanVlanmask_get(sys_vlanmask_t *vlans);
sys_err_t kel_vlan_voiceVid_set(u32 vid);
sys_err_t kel_vlan_voiceVid_get(u32 *vid);
sys_err_t kel_vlan_portVoiceVlanActive_get(u32 port, u32 *enable);

extern "C" {
sys_err_t kel_vlan_gvrpVlan_create(u32 vid, const char *name);
sys_err_t kel_vlan_gvrpVlan_destroy(u32 vid);
sys_err_t kel_vlan_portGvrpVlan_add(u32 port, u32 vid);
sys_err_t kel_vlan_portGvrpVlan_del(u32 port, u32 vid);
sys_err_t kel_vlan_portGuestVlanActive_set(u32 port, u32 enable);
// The port's authorized VLAN is also its PVID; those of its hosts are only memberships.
sys_err_t kel_vlan_portAuthorVlan_set(u32 port, u32 vid);
// Both write every VLAN of the port's hosts and return the first that the chip refuses; one not created yet is none.
sys_err_t kel_vlan_hostAuthorVlan_add(u32 port, u32 vid);
sys_err_t kel_vlan_hostAuthorVlan_del(u32 port, u32 vid);
sys_err_t kel_vlan_portVoiceVlanActive_set(u32 port, u32 enable);
}

// ---- GVRP. The protocol runs in a sibling module, and gets its frames while it is enabled.

extern "C" {
sys_err_t kel_gvrp_init();
sys_err_t kel_gvrp_enable_set(u32 enable);
}
sys_err_t kel_gvrp_enable_get(u32 *enable);

// ---- The ACL entries of the voice VLAN. The caller keeps the OUI table and decides which entries exist.

inline constexpr u32 KEL_VLAN_VOICE_OUIS = 16; // an index must be below it; that is not checked
inline constexpr u32 KEL_VLAN_OUI_LEN = 3;

struct kel_vlan_voice_entry_t {
    u32 vid;
    u32 vpt; // the 802.1p priority that remarking writes
    u32 cos;
    u32 remarkEnable;
    u8 oui[KEL_VLAN_OUI_LEN];
    u8 ouiMask[KEL_VLAN_OUI_LEN];
    sys_logic_portmask_t mbrPortmask;
    sys_logic_portmask_t cosSrcPortmask;
    sys_logic_portmask_t cosAllPortmask;
};
static_assert(sizeof(kel_vlan_voice_entry_t) == 60);

// Setting an entry again replaces it. An entry that names a trunk follows its members. They take g_vlan_lock.
extern "C" {
// The CPU gets a copy of the OUI's tagged frames, which pass the ingress filter also on a port outside the VLAN.
sys_err_t kel_vlan_voice_chip_mbrEntry_set(u32 index, const kel_vlan_voice_entry_t *entry);
sys_err_t kel_vlan_voice_entry_del(u32 index);
// The OUI's frames get the voice priority.
sys_err_t kel_vlan_voice_chip_cosSrcEntry_set(u32 index, const kel_vlan_voice_entry_t *entry);
sys_err_t kel_vlan_voice_chip_cosSrcEntry_del(u32 index);
// All frames of the VLAN get it.
sys_err_t kel_vlan_voice_chip_cosAllEntry_set(const kel_vlan_voice_entry_t *entry);
sys_err_t kel_vlan_voice_chip_cosAllEntry_del();
}

// ---- The part of the chip layer that sibling modules may call. It passes the two views by.

extern "C" {
sys_err_t kel_vlan_chip_init();
// Either mask may be null. A trunk appears as its members.
sys_err_t kel_vlan_chip_vlanEntry_get(u32 vid, sys_logic_portmask_t *member, sys_logic_portmask_t *untag);
sys_err_t kel_vlan_chip_dot1qTunnelTpid_set(u32 index, u16 tpid);
// Gives SYS_ERR_FAILED for a TPID that is not in the table.
sys_err_t kel_vlan_chip_portDot1qTunnelTpid_set(u32 lport, u16 tpid);
}
