// Mirroring: four sessions, each of which copies the traffic of ports or VLANs to a destination port.
// A trunk as the destination stands for one of the members that the chip has in it (of an LACP trunk, one that has
// joined), which is chosen again when a member's link changes or its members change. As a source, it stands for the
// members that it has now. A member named by itself goes by its trunk until it leaves: as a source it is mirrored only
// as its trunk is, and as the destination it is given no mirrored frames.
//
// Every function may sleep. A session that the chip refuses stays as it was, and raises no event.
#pragma once

#include <tov/error.h>
#include <tov/mirror.h>

// The data of SYS_NT_MIRROR_GROUP_CHG.
struct kel_mirror_event_t {
    u32 session;
    kel_mirror_group_t group; // after the change
};

extern "C" {
// A second call does nothing.
sys_err_t kel_mirror_init();

sys_err_t kel_mirror_group_set(u32 session, const kel_mirror_group_t *group);
sys_err_t kel_mirror_group_get(u32 session, kel_mirror_group_t *group);
// The session keeps its type; its VLAN source ends. A failure of the chip gives the SDK's own code, one of the VLAN
// source's end the system's.
sys_err_t kel_mirror_group_del(u32 session);
}

// Changes the record only, not the chip. A group that the chip has as an RSPAN one keeps its RSPAN settings there
// until it is next written, as a group of another type, or deleted.
sys_err_t kel_mirror_group_type_set(u32 session, u32 type);
sys_err_t kel_mirror_group_type_get(u32 session, u32 *type);

// Of the first session that has this destination. Without one, the set does nothing and the get fails.
sys_err_t kel_mirror_egrMode_set(u32 lport, u32 mode);
sys_err_t kel_mirror_egrMode_get(u32 lport, u32 *mode);

// `ports` are those on which the RSPAN VLAN arrives; none stands for all but the destination.
sys_err_t kel_mirror_group_rspanDestinationSession_set(u32 session, u32 vid, sys_logic_portmask_t ports, u32 dstLport);
sys_err_t kel_mirror_group_rspanDestinationSession_del(u32 session);
sys_err_t kel_mirror_group_rspanSourceSession_set(u32 session, u32 mode, sys_logic_portmask_t igrPorts,
                                                  sys_logic_portmask_t egrPorts, u32 vid, u32 dstLport);
sys_err_t kel_mirror_group_rspanSourceSession_del(u32 session);
// No chip supports it.
sys_err_t kel_mirror_rspanTrunkChange_set();

// A session has one VLAN source: enabling either form replaces it, and disabling either form, or deleting the session,
// ends it.
sys_err_t kel_mirror_srcVlan_set(u32 session, u32 vid, u32 enable);
// Bruna cannot match a range.
sys_err_t kel_mirror_srcVlanRange_set(u32 session, kel_mirror_vlanRange_t range, u32 enable);
