#include <tov/vlan.h>

#include "plat/kel/vlan/kel_vlan.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

const char *terminated(char (&name)[KEL_VLAN_NAME_SIZE])
{
    name[KEL_VLAN_NAME_SIZE - 1] = '\0';
    return name;
}

sys_err_t tov_vlan_adminEntry_set(tov_vlan_ioctl_t &a)
{
    terminated(a.admin.entry.name);
    return kel_vlan_adminEntry_set(a.admin.vid, &a.admin.entry);
}

constexpr tov_command<tov_vlan_ioctl_t> commands[] = {
    {TOV_VLAN_DEFAULTVID_SET, [](auto &a) { return kel_vlan_defaultVid_set(a.value); }},
    {TOV_VLAN_ADMINENTRY_CREATE,
     [](auto &a) { return kel_vlan_adminEntry_create(a.name.vid, terminated(a.name.text)); }},
    {TOV_VLAN_ADMINENTRY_DESTROY, [](auto &a) { return kel_vlan_adminEntry_destroy(a.value); }},
    {TOV_VLAN_ADMINENTRY_SET, tov_vlan_adminEntry_set},
    {TOV_VLAN_NAME_SET, [](auto &a) { return kel_vlan_name_set(a.name.vid, terminated(a.name.text)); }},
    {TOV_VLAN_PORTADMINMODE_SET, [](auto &a) { return kel_vlan_portAdminMode_set(a.port.lport, a.port.value); }},
    {TOV_VLAN_PORTADMINROLEUPLINKENABLE_SET,
     [](auto &a) { return kel_vlan_portAdminRoleUplinkEnable_set(a.port.lport, a.port.value); }},
    {TOV_VLAN_PORTADMINACCEPTFRAMETYPE_SET,
     [](auto &a) { return kel_vlan_portAdminAcceptFrameType_set(a.port.lport, a.port.value); }},
    {TOV_VLAN_PORTADMINIGRFILTERENABLE_SET,
     [](auto &a) { return kel_vlan_portAdminIgrFilterEnable_set(a.port.lport, a.port.value); }},
    {TOV_VLAN_PORTADMINPVID_SET, [](auto &a) { return kel_vlan_portAdminPvid_set(a.port.lport, a.port.value); }},
    {TOV_VLAN_PORTADMINVLANMASK_ADD,
     [](auto &a) { return kel_vlan_portAdminVlanmask_add(a.mask.lport, a.mask.membership, &a.mask.vlans); }},
    {TOV_VLAN_PORTADMINVLANMASK_DEL,
     [](auto &a) { return kel_vlan_portAdminVlanmask_del(a.mask.lport, a.mask.membership, &a.mask.vlans); }},
    {TOV_VLAN_PORTTRUNKALLOWEDVLAN_SET,
     [](auto &a) { return kel_vlan_portTrunkAllowedVlan_set(a.allowed.lport, &a.allowed.vlans); }},
    {TOV_VLAN_DOT1QTUNNELTPID_SET,
     [](auto &a) { return kel_vlan_dot1qTunnelTpid_set(a.tpidEntry.index, a.tpidEntry.tpid); }},
    {TOV_VLAN_PORTDOT1QTUNNELTPID_SET,
     [](auto &a) { return kel_vlan_portDot1qTunnelTpid_set(a.portTpid.lport, a.portTpid.tpid); }},
    {TOV_VLAN_MGMTVID_SET, [](auto &a) { return kel_vlan_mgmtVid_set(a.value); }},
    {TOV_VLAN_GUESTVID_SET, [](auto &a) { return kel_vlan_guestVid_set(a.value); }},
    {TOV_VLAN_RSPANVLANMASK_SET, [](auto &a) { return kel_vlan_rspanVlanmask_set(&a.vlans); }},
    {TOV_VLAN_VOICEVID_SET, [](auto &a) { return kel_vlan_voiceVid_set(a.value); }},
    {TOV_VLAN_DEFAULTVID_GET, [](auto &a) { return kel_vlan_defaultVid_get(&a.value); }},
    {TOV_VLAN_ADMINENTRYEXIST_GET, [](auto &a) { return kel_vlan_adminEntryExist_get(&a.vlans); }},
    {TOV_VLAN_ADMINENTRY_GET, [](auto &a) { return kel_vlan_adminEntry_get(a.admin.vid, &a.admin.entry); }},
    {TOV_VLAN_NAME_GET, [](auto &a) { return kel_vlan_name_get(a.name.vid, a.name.text); }},
    {TOV_VLAN_OPERENTRYNUM_GET, [](auto &a) { return kel_vlan_operEntryNum_get(&a.value); }},
    {TOV_VLAN_OPERENTRYEXIST_GET, [](auto &a) { return kel_vlan_operEntryExist_get(&a.vlans); }},
    {TOV_VLAN_OPERENTRY_GET, [](auto &a) { return kel_vlan_operEntry_get(a.oper.vid, &a.oper.entry); }},
    {TOV_VLAN_OPERENTRYSORT_GET,
     [](auto &a) { return kel_vlan_operEntrySort_get(a.sorted.position, &a.sorted.vid, &a.sorted.entry); }},
    {TOV_VLAN_PORTADMINMODE_GET, [](auto &a) { return kel_vlan_portAdminMode_get(a.port.lport, &a.port.value); }},
    {TOV_VLAN_PORTADMINROLEUPLINKENABLE_GET,
     [](auto &a) { return kel_vlan_portAdminRoleUplinkEnable_get(a.port.lport, &a.port.value); }},
    {TOV_VLAN_PORTADMINACCEPTFRAMETYPE_GET,
     [](auto &a) { return kel_vlan_portAdminAcceptFrameType_get(a.port.lport, &a.port.value); }},
    {TOV_VLAN_PORTADMINIGRFILTERENABLE_GET,
     [](auto &a) { return kel_vlan_portAdminIgrFilterEnable_get(a.port.lport, &a.port.value); }},
    {TOV_VLAN_PORTADMINPVID_GET, [](auto &a) { return kel_vlan_portAdminPvid_get(a.port.lport, &a.port.value); }},
    {TOV_VLAN_PORTADMINVLANMASK_GET,
     [](auto &a) { return kel_vlan_portAdminVlanmask_get(a.mask.lport, a.mask.membership, &a.mask.vlans); }},
    {TOV_VLAN_PORTADMINVLANMEMBER_GET,
     [](auto &a) { return kel_vlan_portAdminVlanMember_get(a.portVlans.lport, &a.portVlans.vlans); }},
    {TOV_VLAN_PORTADMINVLANMEMBERSHIP_GET,
     [](auto &a) {
         return kel_vlan_portAdminVlanMembership_get(a.membership.lport, a.membership.vid, &a.membership.value);
     }},
    {TOV_VLAN_PORTTRUNKALLOWEDVLAN_GET,
     [](auto &a) { return kel_vlan_portTrunkAllowedVlan_get(a.allowed.lport, &a.allowed.vlans); }},
    {TOV_VLAN_PORTOPERPVID_GET, [](auto &a) { return kel_vlan_portOperPvid_get(a.port.lport, &a.port.value); }},
    {TOV_VLAN_PORTOPERVLANMEMBER_GET,
     [](auto &a) { return kel_vlan_portOperVlanMember_get(a.portVlans.lport, &a.portVlans.vlans); }},
    {TOV_VLAN_PORTOPERVLANMEMBERSHIP_GET,
     [](auto &a) {
         return kel_vlan_portOperVlanMembership_get(a.membership.lport, a.membership.vid, &a.membership.value);
     }},
    {TOV_VLAN_DOT1QTUNNELTPID_GET,
     [](auto &a) { return kel_vlan_dot1qTunnelTpid_get(a.tpidEntry.index, &a.tpidEntry.tpid); }},
    {TOV_VLAN_PORTDOT1QTUNNELTPID_GET,
     [](auto &a) { return kel_vlan_portDot1qTunnelTpid_get(a.portTpid.lport, &a.portTpid.tpid); }},
    {TOV_VLAN_MIBDOT1QVLANNUMDELETES_GET, [](auto &a) { return kel_vlan_mibDot1qVlanNumDeletes_get(&a.value); }},
    {TOV_VLAN_MIBDOT1QVLANCREATIONTIME_GET,
     [](auto &a) { return kel_vlan_mibDot1qVlanCreationTime_get(a.created.vid, &a.created.time); }},
    {TOV_VLAN_MGMTVID_GET, [](auto &a) { return kel_vlan_mgmtVid_get(&a.value); }},
    {TOV_VLAN_GUESTVID_GET, [](auto &a) { return kel_vlan_guestVid_get(&a.value); }},
    {TOV_VLAN_RSPANVLANMASK_GET, [](auto &a) { return kel_vlan_rspanVlanmask_get(&a.vlans); }},
    {TOV_VLAN_VOICEVID_GET, [](auto &a) { return kel_vlan_voiceVid_get(&a.value); }},
    {TOV_VLAN_PORTVOICEVLANACTIVE_GET,
     [](auto &a) { return kel_vlan_portVoiceVlanActive_get(a.port.lport, &a.port.value); }},
    {TOV_VLAN_ADMINVLANMAXENTRYNUM_GET, [](auto &a) { return kel_vlan_adminVlanMaxEntryNum_get(&a.value); }},
};

constexpr tov_group<tov_vlan_ioctl_t> group = {SYS_COMP_VLAN, commands, SYS_ERR_FAILED};

sys_err_t tov_vlan_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_vlan_init()
{
    sys_dbg_component_start(SYS_COMP_VLAN);
    SYS_ERR_CHK(kel_vlan_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_VLAN, tov_vlan_cmd_mux));
    return SYS_ERR_OK;
}
