// Port control for 802.1X and MAC-based authentication. A sibling module holds the exchange itself, takes the ports'
// learning limits with kel_l2_limit_portCtrl_set, and calls these.
//
// A port is unauthorized, learns nothing and is not flooded to, while either method holds it so. A trunk member goes by
// its trunk, and by its own settings again once it has left: starting either method on a member, or admitting an
// address there, gives SYS_ERR_AUTH_TRUNK_MEMBER and changes nothing.
//
// Setters sleep, and raise SYS_NT_AUTH_UNAUTHLPM_CHG, whose data is the sys_logic_portmask_t of the unauthorized
// ports, with g_vlan_lock held. Getters take no lock, and work before kel_auth_init too.
#pragma once

#include <tov/error.h>
#include <tov/portmask.h>

enum kel_auth_status_t : u32 {
    KEL_AUTH_STATUS_OFF,
    KEL_AUTH_STATUS_UNAUTHORIZED, // learns nothing, and is not flooded to
    KEL_AUTH_STATUS_AUTHORIZED,
    KEL_AUTH_STATUS_AUTHORIZING, // treated like an unauthorized port, as is any other value
};

enum kel_auth_direction_t : u32 {
    KEL_AUTH_DIRECTION_BOTH, // frames to unknown unicast addresses are dropped
    KEL_AUTH_DIRECTION_IN,
};

// What becomes of EAPoL frames where they are not trapped for authentication.
enum kel_auth_eapolAction_t : u32 {
    KEL_AUTH_EAPOL_DROP, // so does any value not named here
    KEL_AUTH_EAPOL_TRAP, // hov chips drop instead
    KEL_AUTH_EAPOL_FLOOD,
};

extern "C" {
sys_err_t kel_auth_init();

// Enabling makes the port unauthorized.
sys_err_t kel_auth_portBasedState_set(u32 lport, u32 enable);
sys_err_t kel_auth_portBasedState_get(u32 lport, u32 *state);
sys_err_t kel_auth_portBasedAuthStatus_set(u32 lport, u32 status);
sys_err_t kel_auth_portBasedAuthStatus_get(u32 lport, u32 *status);

// Enabling makes the port unauthorized; from then on it is authorized while it has an admitted address, also when it
// is enabled again.
sys_err_t kel_auth_macBasedState_set(u32 lport, u32 enable);
sys_err_t kel_auth_macBasedState_get(u32 lport, u32 *state);
// An address is admitted on one port at a time, until it is withdrawn there: also where a user's entry has taken its
// place in the MAC table, or a user has deleted it. A withdraw deletes only the port's admitted entry from the table.
sys_err_t kel_auth_macBasedAuthMac_add(u32 vid, u32 lport, const sys_mac_t *mac);
sys_err_t kel_auth_macBasedAuthMac_del(u32 vid, u32 lport, const sys_mac_t *mac);

sys_err_t kel_auth_direction_set(u32 lport, u32 direction);
sys_err_t kel_auth_direction_get(u32 lport, u32 *direction);
// The qon_l2_action_t for frames from sources that are not authorized; one that a limit cannot have means forward.
sys_err_t kel_auth_unauthPktAction_set(u32 lport, u32 action);
sys_err_t kel_auth_unauthPktAction_get(u32 lport, u32 *action);

sys_err_t kel_auth_unauthPortmask_get(sys_logic_portmask_t *ports);
// Guest and open ports are flooded to although they are unauthorized.
sys_err_t kel_auth_portGuestVlan_add(u32 lport);
sys_err_t kel_auth_portGuestVlan_del(u32 lport);
sys_err_t kel_auth_unauthOpenPort_add(u32 lport);
sys_err_t kel_auth_unauthOpenPort_del(u32 lport);

sys_err_t kel_auth_eapolEnable_set(u32 enable);
sys_err_t kel_auth_eapolDisableAction_set(u32 action);
sys_err_t kel_auth_portEapolEnable_set(u32 lport, u32 enable);
}
