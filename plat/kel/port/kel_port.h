// The port driver: link events, media, the enable model, PHY settings, spanning-tree states and isolation.
//
// A setting is written to every chip port of a logical port, and read from the one that stands for it. A trunk
// member is set through its trunk. Calls may sleep unless they say otherwise.
#pragma once

#include <tov/port.h>

#include "plat/common/sys_features.h" // kel_port_linkStatus_get
#include "plat/common/sys_lock.h"

inline constexpr u32 KEL_PORT_TEXT_SIZE = 64;

extern "C" {
extern const char text_enable[SYS_ENABLED + 1][KEL_PORT_TEXT_SIZE];
extern const char text_port_errdisable[KEL_PORT_ERRDISABLE_END][KEL_PORT_TEXT_SIZE];
extern const char text_port_log_media[KEL_PORT_PREFER_END][KEL_PORT_TEXT_SIZE];
extern const char text_port_log_speed[KEL_PORT_SPEED_END][KEL_PORT_TEXT_SIZE];
extern const char text_port_log_duplex[KEL_PORT_DUPLEX_END][KEL_PORT_TEXT_SIZE];
}

sys_err_t kel_port_init();

// ---- Links. Any context.

// For the trunks' logical ports. Tells nobody.
sys_err_t kel_port_linkStatus_set(u32 lport, u32 link);
// `links` has an entry for each logical port.
sys_err_t kel_port_allLinkStatus_get(u32 *links);
sys_err_t kel_port_linkChangeTime_get(u32 lport, u32 *uptime);

// ---- Media: SYS_PORT_MEDIA_COPPER or SYS_PORT_MEDIA_FIBER

sys_err_t kel_port_linkMedia_get(u32 lport, u32 *media);
// The board has seen a media change. User space hears of it only if the port does link on that media.
sys_err_t kel_port_linkMediaEvent_handler(u32 lport, u32 media);
// Leaves all but combo ports alone. A trunk member gives SYS_ERR_TRUNK_MEMBER_SKIP.
sys_err_t kel_port_media_set(u32 lport, u32 media);
sys_err_t kel_port_media_get(u32 lport, u32 *media);
sys_err_t kel_port_comboMediaPrefer_set(u32 lport, u32 prefer);
sys_err_t kel_port_comboMediaPrefer_get(u32 lport, u32 *prefer);
// How many preferences a combo port has been given, also ones that left it as it was. The board, which reads the
// preference once a second, sees by it that automatic was given again. Read with the preference under g_port_comboLock.
u32 kel_port_comboMediaPrefer_given_ret(u32 lport);
// Held from a decision on a combo port's media to its chip write and its store: by the media and preference setters,
// and by the board as it follows a combo port's line, so that the last of them is what the chip shows. kel_port_init
// creates it, and so does the board's start, which follows the lines also when the port driver has not started.
extern sys_mutex g_port_comboLock;
// The board has given a combo port the media that its own preference asks for: no trunk change gives it after this
// what it had before a trunk's media was written over it, where the chip refused it that at its leave. Under
// g_port_comboLock.
void kel_port_ownMedia_given(u32 lport);

// ---- 10G media: a board_fiber_media_t

sys_err_t kel_port_10gMedia_set(u32 lport, const kel_port_10gMedia_t *request);
// The PHY loses flow control with its media, and gets it back: a port its last setting, a trunk's member what it had.
sys_err_t kel_port_10gMediaEvent_handler(u32 lport, u32 media);
sys_err_t kel_port_10gMedia_state_get(u32 lport, u32 *media);

// ---- The enable model
//
// A port is up when it is requested to be, is administratively enabled, is not error-disabled, and its time range,
// if it has one, is active. The request is not remembered: a change of the other three counts as a request.
// A trunk's members are up as their trunk is once the trunk's enable has been asked for; until then each keeps its
// own. A port that leaves a trunk has its own conditions again.
//
// A member's error-disable is its trunk's: a fault on a member, or one that a port brings along when it joins, takes
// every configured member down. A fault asks for no enable of the trunk: when it ends, the members of a trunk whose
// enable has not been asked for go by their own conditions again. Where the trunk has a fault already, it keeps the
// one that holds longer (a fault without recovery longest). A trunk left without members keeps no fault. Asking a
// member for its fault, recovering it, and asking for or setting its countdown go by its trunk. An administrative
// enable of a member ends no fault of its trunk: the member stays down with it. A member that brought a fault into its
// trunk, or on which one was reported, takes the trunk's fault along when it leaves, with what is left of the
// countdown; unless the trunk's fault has ended meanwhile, or the member has been administratively enabled. The other
// members that leave go by their own conditions.

// Raises SYS_NT_PORT_ADMIN_CHG with the outcome.
sys_err_t kel_port_enable_set(u32 lport, u32 request);
// What the chip holds.
sys_err_t kel_port_enable_get(u32 lport, u32 *enable);
// Enabling ends an error-disable. Raises SYS_NT_PORT_ADMIN_CHG with the outcome, and again with `enable`.
sys_err_t kel_port_adminEnable_set(u32 lport, u32 enable);
// Writes the chip, past the model and without an event.
sys_err_t kel_port_enableForce_set(u32 lport, u32 enable);

// Fills in `sched->active`. A range that does not exist is inactive.
sys_err_t kel_port_sched_set(u32 lport, kel_port_sched_t *sched);
sys_err_t kel_port_sched_get(u32 lport, kel_port_sched_t *sched);

// On a port that is down already, only notes the reason and restarts the countdown. Takes g_vlan_lock, so the caller
// holds no lock that stands below it.
extern "C" sys_err_t kel_port_errDisable_set(u32 lport, u32 reason);
sys_err_t kel_port_errDisable_get(u32 lport, u32 *reason);
// Forgets the reason, and leaves the port down.
sys_err_t kel_port_errDisable_clear(u32 lport);
sys_err_t kel_port_errDisable_recover(u32 lport);
// Enabling restarts the countdown of the ports that are down for the reason.
sys_err_t kel_port_errDisableRecovery_set(u32 reason, u32 enable);
sys_err_t kel_port_errDisableRecovery_get(u32 reason, u32 *enable);
// The recovery interval of all ports, and what is left of it for one.
sys_err_t kel_port_errDisableTime_set(u32 seconds);
sys_err_t kel_port_errDisableTime_get(u32 *seconds);
sys_err_t kel_port_errDisableCurrTime_set(u32 lport, u32 seconds);
sys_err_t kel_port_errDisableCurrTime_get(u32 lport, u32 *seconds);

// ---- PHY settings. Setting a trunk member writes nothing, and succeeds.

sys_err_t kel_port_rxEnable_set(u32 lport, u32 enable);
sys_err_t kel_port_txEnable_set(u32 lport, u32 enable);
sys_err_t kel_port_fiberRxEnable_set(u32 lport, u32 enable);
sys_err_t kel_port_backpressureEnable_set(u32 lport, u32 enable);
sys_err_t kel_port_backpressureEnable_get(u32 lport, u32 *enable);

sys_err_t kel_port_autoNegoEnable_set(u32 lport, u32 enable);
sys_err_t kel_port_autoNegoEnable_get(u32 lport, u32 *enable);
// Leaves a fiber-only port alone.
sys_err_t kel_port_autoNegoAbility_set(u32 lport, const kel_port_phyAbility_t *ability);
sys_err_t kel_port_autoNegoAbility_get(u32 lport, kel_port_phyAbility_t *ability);
// Gigabit on copper cannot be forced: it is negotiated, as the only ability.
sys_err_t kel_port_forceModeAbility_set(u32 lport, const kel_port_speedDuplex_t *mode, u32 flowCtrl);
sys_err_t kel_port_forceModeAbility_get(u32 lport, kel_port_speedDuplex_t *mode, u32 *flowCtrl);
// A trunk answers with its first member that is up.
sys_err_t kel_port_speedDuplex_get(u32 lport, kel_port_speedDuplex_t *mode);

sys_err_t kel_port_flowCtrl_set(u32 lport, u32 enable);
// Whether pause is on in both directions.
sys_err_t kel_port_flowCtrl_get(u32 lport, u32 *enable);
sys_err_t kel_port_flowCtrlStatus_get(u32 lport, u32 *tx, u32 *rx);
// Automatic flow control is on while the port negotiates, and off while it does not.
sys_err_t kel_port_flowCtrlAuto_set(u32 lport, u32 enable);
sys_err_t kel_port_flowCtrlAuto_get(u32 lport, u32 *enable);

// ---- Spanning-tree states

// Notes a protocol's wish and gives the chip the most restrictive of all wishes. The wishes of STP and ZERF for a
// trunk hold for its members; those of LACP are for each member. The state is stored unchecked.
extern "C" sys_err_t kel_port_state_set(u32 proto, u32 lport, u32 state, u32 msti);
// Fills in `cell->state`. Any context.
sys_err_t kel_port_state_get(kel_port_stpState_t *cell);

// ---- Isolation, description and mapping

// Protected ports cannot reach one another.
sys_err_t kel_port_protected_set(u32 lport, u32 enable);
sys_err_t kel_port_protected_get(u32 lport, u32 *enable);
// Keeps what fits into KEL_PORT_DESCP_SIZE, and raises SYS_NT_PORT_DESCRIPTION_CHG.
sys_err_t kel_port_descp_set(u32 lport, const char *text);
sys_err_t kel_port_descp_get(u32 lport, char *text);
sys_err_t kel_port_logic2Physic_get(u32 lport, sys_physic_port_t *phys);
sys_err_t kel_port_physic2Logic_get(u32 unit, i32 port, u32 *lport);

// ---- The medium attachment unit of a front port, in the terms of the MAU MIB

enum kel_port_mauStatus_t : u8 {
    KEL_PORT_MAU_AUTONEG_SUPPORTED = 1 << 0,
    KEL_PORT_MAU_AUTONEG_ENABLED = 1 << 1,
};

enum kel_port_mauCapability_t : u16 {
    KEL_PORT_MAU_CAP_OTHER = 0x8000,
    KEL_PORT_MAU_CAP_10T_HALF = 0x4000,
    KEL_PORT_MAU_CAP_10T_FULL = 0x2000,
    KEL_PORT_MAU_CAP_100T4 = 0x1000,
    KEL_PORT_MAU_CAP_100TX_HALF = 0x0800,
    KEL_PORT_MAU_CAP_100TX_FULL = 0x0400,
    KEL_PORT_MAU_CAP_100T2_HALF = 0x0200,
    KEL_PORT_MAU_CAP_100T2_FULL = 0x0100,
    KEL_PORT_MAU_CAP_PAUSE = 0x0080,
    KEL_PORT_MAU_CAP_ASYM_PAUSE = 0x0040,
    KEL_PORT_MAU_CAP_SYM_PAUSE = 0x0020,
    KEL_PORT_MAU_CAP_BOTH_PAUSE = 0x0010,
    KEL_PORT_MAU_CAP_1000T_HALF = 0x0002,
    KEL_PORT_MAU_CAP_1000T_FULL = 0x0001,
};

enum kel_port_mauType_t : u16 {
    KEL_PORT_MAU_UNKNOWN = 0,
    KEL_PORT_MAU_10T_HALF = 10,
    KEL_PORT_MAU_10T_FULL = 11,
    KEL_PORT_MAU_100TX_HALF = 15,
    KEL_PORT_MAU_100TX_FULL = 16,
    KEL_PORT_MAU_100FX_HALF = 17,
    KEL_PORT_MAU_100FX_FULL = 18,
    KEL_PORT_MAU_1000LX_HALF = 23,
    KEL_PORT_MAU_1000LX_FULL = 24,
    KEL_PORT_MAU_1000SX_HALF = 25,
    KEL_PORT_MAU_1000SX_FULL = 26,
    KEL_PORT_MAU_1000T_HALF = 29,
    KEL_PORT_MAU_1000T_FULL = 30,
};

sys_err_t kel_port_macPhyInfo_get(u32 lport, u8 *status, u16 *advertised, u16 *mauType);
