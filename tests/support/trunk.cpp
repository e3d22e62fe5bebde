/*
 * Makes and breaks up trunks, with ioctl commands for the configuration and direct calls to
 * kel_trunk for the ports that LACP joins or removes. TRUNK_LEAVES pairs each way of forming a
 * trunk with a way of leaving it, so a test can loop over the rows with the same member list.
 */
#include "tests/support/trunk.h"

#include "plat/kel/trunk/kel_trunk.h"

sys_err_t trunk_command(tov_cmd_t cmd, u32 id, const sys_logic_portmask_t &members)
{
    // The argument carries the mask's address, not the mask, so it has to lie in user memory. One
    // block for each thread is filled anew on every call.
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

namespace {

void lacp_form(u32 id, std::initializer_list<u32> members)
{
    lacp_trunk(id, members);
    for (u32 lport : members)
        lacp_join(id, lport);
}

// The members without the first.
sys_logic_portmask_t staying(std::initializer_list<u32> members)
{
    sys_logic_portmask_t rest = ports(members);

    // First in the order of the list, not the lowest: {5, 3} leaves port 3. The list must not be
    // empty.
    rest.reset(*members.begin());
    return rest;
}

sys_err_t trunk_delete(tov_cmd_t cmd, u32 id)
{
    return command(cmd, tov_trunk_ioctl_t{.group = {id}});
}

} // namespace

const TrunkLeave TRUNK_LEAVES[4] = {
    {"static removal", static_trunk,
     [](u32 id, std::initializer_list<u32> members) {
         EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_SET, id, staying(members)), SYS_ERR_OK);
     }},
    {"static delete", static_trunk,
     [](u32 id, std::initializer_list<u32>) { EXPECT_EQ(trunk_delete(TOV_TRUNK_STATICGROUP_DEL, id), SYS_ERR_OK); }},
    {"LACP leave", lacp_form,
     [](u32 id, std::initializer_list<u32> members) {
         // The port leaves while the trunk still has it as a candidate, and only then does the
         // mask shrink: for {1, 2}, port 1 leaves and the new mask holds port 2.
         lacp_leave(id, *members.begin());
         EXPECT_EQ(trunk_command(TOV_TRUNK_LACPGROUP_SET, id, staying(members)), SYS_ERR_OK);
     }},
    {"LACP delete", lacp_form,
     [](u32 id, std::initializer_list<u32> members) {
         // The other order: the trunk goes first, and each member must still be able to leave it
         // afterwards.
         EXPECT_EQ(trunk_delete(TOV_TRUNK_LACPGROUP_DEL, id), SYS_ERR_OK);
         for (u32 lport : members)
             lacp_leave(id, lport);
     }},
};
