// The VLAN database and what the feature's sources share. All functions here need g_vlan_lock.
#pragma once

#include "plat/common/sys.h"
#include "plat/common/sys_notifier.h"
#include "plat/kel/vlan/kel_vlan.h"

struct kel_vlan_portAdmin_t {
    u32 mode;
    u32 roleUplinkEnable;
    u32 acceptFrameType;
    u32 igrFilterEnable;
    u32 pvid;
    sys_vlanmask_t trunkAllowed;
    kel_vlan_portVlans_t vlans;
};

struct kel_vlan_portOper_t {
    u32 pvid;
    kel_vlan_portVlans_t vlans;
};

struct kel_vlan_gvrpEntry_t {
    char name[KEL_VLAN_NAME_SIZE];
    sys_logic_portmask_t lpm;
};

struct kel_vlan_portAuthor_t {
    u32 vid;
    sys_vlanmask_t hostVlanmask;
};

// Written under g_vlan_lock. Whatever a getter reads is written and read through sys_atomic.h.
// adminExist, operExist and gvrpExist hold only VLANs from SYS_VLAN_MIN to SYS_VLAN_MAX.
struct kel_vlan_db_t {
    sys_vlanmask_t adminExist;
    kel_vlan_adminEntry_t adminEntry[SYS_VLAN_IDS];
    sys_logic_portmask_t trunkModePortmask;
    kel_vlan_portAdmin_t portAdmin[SYS_MAX_LOGIC_PORTS];
    // Per port, the VLANs whose entry the chip refused after the port's own configured change, or whose change the
    // chip stopped at the port's PVID, and that the port has not written since. Besides configured VLANs, only
    // those of destroyUnfinished have them: there they mark the ports that the delete took out, and no port's
    // request finishes them.
    sys_vlanmask_t changeUnwritten[SYS_MAX_LOGIC_PORTS];
    // The VLANs that configuration no longer has, whose delete the chip stopped before it was announced.
    sys_vlanmask_t destroyUnfinished;
    // Per VLAN of destroyUnfinished, the ports whose PVID its delete could not move off it. The PVID command sets a
    // port free of it: a port set to the VLAN's VID since stays there when the delete is finished.
    sys_logic_portmask_t pvidOwed[SYS_VLAN_IDS];
    // The VLANs that no source holds any more, whose removal from the chip the chip stopped: GVRP's, or the clean-up
    // of a creation that it refused. A creation of the VLAN removes it first, and so does GVRP's removal asked again.
    sys_vlanmask_t removalUnfinished;

    sys_vlanmask_t operExist;
    u32 operEntryNum;
    kel_vlan_operEntry_t operEntry[SYS_VLAN_IDS];
    kel_vlan_portOper_t portOper[SYS_MAX_LOGIC_PORTS];
    sys_logic_portmask_t pvidUnlogged;   // a configured PVID whose request stopped before it was in force
    sys_logic_portmask_t pvidUnwritten;  // some chip port may hold another PVID than the one in force
    sys_logic_portmask_t modeUnfinished; // a change of mode that stopped after the mode was stored
    sys_logic_portmask_t modeUnwritten;  // some chip port may be programmed for another mode than the stored one

    u16 tunnelTpid[SYS_MAX_LOGIC_PORTS];
    sys_logic_portmask_t tpidUnannounced; // the stored TPID has not reached the chip yet
    u32 defaultVid;
    u32 numDeletes;
    u32 creationTime[SYS_VLAN_IDS];

    sys_vlanmask_t gvrpExist;
    kel_vlan_gvrpEntry_t gvrpEntry[SYS_VLAN_IDS];
    u32 mgmtVid;
    u32 guestVid;
    sys_logic_portmask_t guestPortmask;
    kel_vlan_portAuthor_t portAuthor[SYS_MAX_LOGIC_PORTS];
    sys_logic_portmask_t authorPortmask; // the rows of portAuthor that are not empty
    sys_vlanmask_t rspanVlanmaskPrev;
    sys_vlanmask_t rspanVlanmask;
    u32 voiceVid;
    sys_logic_portmask_t voicePortmask;
};

extern kel_vlan_db_t kel_vlan_db;
extern u32 kel_vlan_stgTbl[SYS_VLAN_IDS];

inline constexpr u16 KEL_VLAN_TPID_UNSET = 0;

#define KEL_VLAN_DBG(...) SYS_DBG(SYS_COMP_VLAN, SYS_DBG_INFO, __VA_ARGS__)

#define KEL_VLAN_VID_CHK(vid) SYS_PARAM_CHK(!sys_vlan_is_valid(vid), SYS_ERR_VLAN_VID)
#define KEL_VLAN_VID_OR_NONE_CHK(vid) \
    SYS_PARAM_CHK(!sys_vlan_is_valid(vid) && (vid) != KEL_VLAN_VID_NONE, SYS_ERR_VLAN_VID)

// The body of a getter that hands out one field or record of the database. Needs no lock.
template <typename T> sys_err_t _kel_vlan_read(T *to, const T &from, sys_site_t site = sys_site_t::here())
{
    if (!to)
        return sys_check_param(SYS_ERR_NULL_POINTER, site);

    if constexpr (std::is_scalar_v<T>)
        *to = sys_read_once(from);
    else
        sys_copy_once(*to, from);
    return SYS_ERR_OK;
}

// A port's membership by a VLAN's three masks. Needs no lock.
u32 _kel_vlan_membership_ret(u32 port, const sys_logic_portmask_t &forbidden, const sys_logic_portmask_t &member,
                             const sys_logic_portmask_t &untag);

void _kel_vlan_name_copy(char (&to)[KEL_VLAN_NAME_SIZE], const char *from);

// What goes into an event that is about one port or one VLAN.
struct kel_vlan_notice_t {
    u32 port;
    u32 vid;
    u32 value;
    u32 maskVid = SYS_VLAN_IDS; // the one VLAN of `vlanmask`, if any
};

sys_err_t _kel_vlan_event_raise(u32 event, const kel_vlan_notice_t &notice);

// ---- The administrative view. These keep the VLAN's masks and the port's masks in step.

// Excluded, tagged or untagged.
void _kel_vlan_membership_store(u32 port, u32 vid, u32 membership);
void _kel_vlan_forbidden_store(u32 port, u32 vid, bool forbidden);

// ---- The operational view

// Does nothing to the chip for a VLAN that it already has. The caller then recomputes the entry.
sys_err_t _kel_vlan_create(u32 vid, u32 type);
// Keeps a VLAN that configuration or GVRP still holds.
sys_err_t _kel_vlan_destroy(u32 vid);
// After a creation that the chip refused, and the source taken back: the VLAN's entry without it, and the VLAN
// out of the chip again unless another source holds it.
void _kel_vlan_refused_undo(u32 vid);
// As _kel_vlan_refused_undo, and a VLAN that the chip would not give back is marked in removalUnfinished.
void _kel_vlan_creation_undo(u32 vid);
// The chip's part of the removal of a source: the VLAN's entry without it, and the VLAN out of the chip unless
// another source holds it. Nothing for a VLAN that the chip no longer has. Either way no removal is left unfinished.
sys_err_t _kel_vlan_source_remove(u32 vid);
// For a VLAN about to be created: removes first what a stopped removal left in the chip, so that the VLAN is created
// afresh, with its instance and profile, and not counted twice.
sys_err_t _kel_vlan_removal_finish(u32 vid);
void _kel_vlan_operEntry_add(u32 vid, u32 type);
// Recomputes a VLAN and writes it to the chip, changed or not, which makes good an earlier failed write.
sys_err_t _kel_vlan_operEntry_update(u32 vid);
// For the VLAN that has just lost a role, and may have been deleted since it got it.
sys_err_t _kel_vlan_formerEntry_update(u32 vid);
sys_err_t _kel_vlan_portOperPvid_update(u32 port);
// For a request that finds nothing left to change: the PVID in force catches up with the port's sources, as after
// a write that the chip refused.
sys_err_t _kel_vlan_portOperPvid_retry(u32 port);
// Puts the port's chip ports back to the PVID in force, after a write that some of them may have taken. A port
// without one, after a refused start, is left alone.
void _kel_vlan_portOperPvid_rewrite(u32 port);
sys_err_t _kel_vlan_trkEvt_handler(u32 event, void *data);

sys_err_t _kel_vlan_portMode_set(u32 port, u32 mode);
// Marks the port whose chip ports the chip may not all have given the mode, so that asking for the stored mode
// writes it again.
sys_err_t _kel_vlan_portMode_write(u32 port, u32 mode);
// Points the port's chip ports at its stored TPID again, after its mode was written: that puts them back to the
// first entry of the chip's table.
void _kel_vlan_portTpid_rewrite(u32 port);
sys_err_t _kel_vlan_portRoleUplinkEnable_set(u32 port, u32 enable);
sys_err_t _kel_vlan_portAcceptFrameType_set(u32 port, u32 type);
sys_err_t _kel_vlan_portIgrFilterEnable_set(u32 port, u32 enable);
sys_err_t _kel_vlan_portPvid_set(u32 port, u32 pvid);
// The body of the PVID command, which also moves the ports off a VLAN that is deleted.
sys_err_t _kel_vlan_portAdminPvid_apply(u32 port, u32 vid);

sys_err_t kel_vlan_stg_init();
// Takes every VLAN but the default one out of the chip, whose VLAN 1 then has no instance, profile 0 and, on jut chips,
// no group. Logs a refusal and goes on.
void kel_vlan_chip_vlans_reset();
// The voice VLAN's entries follow the members of the trunks that they name.
sys_err_t kel_vlan_voice_init();

// ---- The chip layer. A trunk is written to all its members; a trunk member is left alone.

sys_err_t kel_vlan_chip_vlanEntry_set(u32 vid, sys_logic_portmask_t member, sys_logic_portmask_t untag);
sys_err_t kel_vlan_chip_portMode_set(u32 lport, u32 mode);
sys_err_t kel_vlan_chip_portRoleUplinkEnable_set(u32 lport, u32 enable);
sys_err_t kel_vlan_chip_portAcceptFrameType_set(u32 lport, u32 type);
sys_err_t kel_vlan_chip_portIgrFilterEnable_set(u32 lport, u32 enable);
sys_err_t kel_vlan_chip_portPvid_set(u32 lport, u32 pvid);
// What the chip port of a front port holds.
sys_err_t kel_vlan_chip_portPvid_get(u32 lport, u32 *pvid);
sys_err_t kel_vlan_chip_dot1qTunnelTpid_get(u32 index, u16 *tpid);
