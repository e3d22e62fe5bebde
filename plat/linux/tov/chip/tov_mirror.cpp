#include <tov/mirror.h>

#include "plat/kel/mirror/kel_mirror.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

sys_err_t tov_mirror_rspanDestination_set(tov_mirror_ioctl_t &a)
{
    const auto &[vid, ports, dstLport] = a.rspanDst;
    return kel_mirror_group_rspanDestinationSession_set(a.session, vid, ports, dstLport);
}

sys_err_t tov_mirror_rspanSource_set(tov_mirror_ioctl_t &a)
{
    const auto &[mode, igrPorts, egrPorts, vid, dstLport] = a.rspanSrc;
    return kel_mirror_group_rspanSourceSession_set(a.session, mode, igrPorts, egrPorts, vid, dstLport);
}

constexpr tov_command<tov_mirror_ioctl_t> commands[] = {
    {TOV_MIRROR_GROUP_SET, [](auto &a) { return kel_mirror_group_set(a.session, &a.group); }},
    {TOV_MIRROR_GROUP_DEL, [](auto &a) { return kel_mirror_group_del(a.session); }},
    {TOV_MIRROR_EGRMODE_SET, [](auto &a) { return kel_mirror_egrMode_set(a.dstLport, a.egrMode); }},
    {TOV_MIRROR_SRCVLAN_SET, [](auto &a) { return kel_mirror_srcVlan_set(a.session, a.vlan.vid, a.vlan.enable); }},
    {TOV_MIRROR_SRCVLANRANGE_SET,
     [](auto &a) { return kel_mirror_srcVlanRange_set(a.session, a.vlan.range, a.vlan.enable); }},
    {TOV_MIRROR_GROUP_TYPE_SET, [](auto &a) { return kel_mirror_group_type_set(a.session, a.type); }},
    {TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_SET, tov_mirror_rspanDestination_set},
    {TOV_MIRROR_GROUP_RSPANDESTINATIONSESSION_DEL,
     [](auto &a) { return kel_mirror_group_rspanDestinationSession_del(a.session); }},
    {TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET, tov_mirror_rspanSource_set},
    {TOV_MIRROR_GROUP_RSPANSOURCESESSION_DEL,
     [](auto &a) { return kel_mirror_group_rspanSourceSession_del(a.session); }},
    {TOV_MIRROR_RSPANTRUNKCHANGE_SET, [](auto &) { return kel_mirror_rspanTrunkChange_set(); }},
    {TOV_MIRROR_GROUP_GET, [](auto &a) { return kel_mirror_group_get(a.session, &a.group); }},
    {TOV_MIRROR_EGRMODE_GET, [](auto &a) { return kel_mirror_egrMode_get(a.dstLport, &a.egrMode); }},
    {TOV_MIRROR_GROUP_TYPE_GET, [](auto &a) { return kel_mirror_group_type_get(a.session, &a.type); }},
};

constexpr tov_group<tov_mirror_ioctl_t> group = {SYS_COMP_MIRRO, commands, SYS_ERR_FAILED};

sys_err_t tov_mirror_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_mirror_init()
{
    sys_dbg_component_start(SYS_COMP_MIRRO);
    SYS_ERR_CHK(kel_mirror_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_MIRROR, tov_mirror_cmd_mux));
    return SYS_ERR_OK;
}
