#include "tests/support/trunk.h"

#include "plat/kel/trunk/kel_trunk.h"

sys_err_t trunk_command(tov_cmd_t cmd, u32 id, const sys_logic_portmask_t &members)
{
    thread_local UserCopy<sys_logic_portmask_t> mask;

    *mask.value = members;
    return command(cmd, tov_trunk_ioctl_t{.group = {id, mask.address()}});
}

void static_trunk(u32 id, std::initializer_list<u32> members)
{
    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, id, ports(members)), SYS_ERR_OK) << "trunk " << id;
}

void lacp_trunk(u32 id, std::initializer_list<u32> candidates)
{
    EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_SET, id, ports(candidates)), SYS_ERR_OK) << "trunk " << id;
}

void lacp_join(u32 id, u32 lport)
{
    EXPECT_EQ(kel_trunk_port_set(id, lport), SYS_ERR_OK) << "port " << lport;
}

void lacp_leave(u32 id, u32 lport)
{
    EXPECT_EQ(kel_trunk_port_del(id, lport), SYS_ERR_OK) << "port " << lport;
}
