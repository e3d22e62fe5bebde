#include <tov/trunk.h>

#include "plat/kel/trunk/kel_trunk.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

// Member masks do not travel in the argument, which only holds their user address.
template <auto Setter> sys_err_t _tov_trunk_group_set(tov_trunk_ioctl_t &a)
{
    sys_logic_portmask_t members{};

    if (sys_err_t err = tov_copy_in(members, a.group.members))
        return err;
    return Setter(a.group.id, &members);
}

sys_err_t _tov_trunk_activeMember_get(tov_trunk_ioctl_t &a)
{
    sys_logic_portmask_t members{};

    if (sys_err_t err = kel_trunk_activeMember_get(a.group.id, &members))
        return err;
    return tov_copy_out(a.group.members, members);
}

constexpr tov_command<tov_trunk_ioctl_t> commands[] = {
    {TOV_TRUNK_STATICGROUP_SET, _tov_trunk_group_set<kel_trunk_staticGroup_set>},
    {TOV_TRUNK_STATICGROUP_DEL, [](auto &a) { return kel_trunk_staticGroup_del(a.group.id); }},
    {TOV_TRUNK_LACPGROUP_SET, _tov_trunk_group_set<kel_trunk_lacpGroup_set>},
    {TOV_TRUNK_LACPGROUP_DEL, [](auto &a) { return kel_trunk_lacpGroup_del(a.group.id); }},
    {TOV_TRUNK_HASHALGO_SET, [](auto &a) { return kel_trunk_hashAlgo_set(a.algorithm); }},
    {TOV_TRUNK_ACTIVEMEMBER_GET, _tov_trunk_activeMember_get},
    {TOV_TRUNK_PORTROLE_GET, [](auto &a) { return kel_trunk_portRole_get(a.port.lport, &a.port.value); }},
    {TOV_TRUNK_HASHALGO_GET, [](auto &a) { return kel_trunk_hashAlgo_get(&a.algorithm); }},
    {TOV_TRUNK_MEMBERPORTTRUNKID_GET,
     [](auto &a) { return kel_trunk_memberPortTrunkId_get(a.port.lport, &a.port.value); }},
};

constexpr tov_group<tov_trunk_ioctl_t> group = {SYS_COMP_LAG, commands};

sys_err_t tov_trunk_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_trunk_init()
{
    sys_dbg_component_start(SYS_COMP_LAG);
    SYS_ERR_CHK(kel_trunk_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_TRUNK, tov_trunk_cmd_mux));
    return SYS_ERR_OK;
}
