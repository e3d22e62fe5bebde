#include <tov/acl.h>

#include "plat/kel/acl/user/kel_acl_usr.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_acl_ioctl_t> commands[] = {
    {TOV_ACL_ENTRY_CREATE, [](auto &a) { return kel_acl_entry_create(a.name, a.type); }},
    {TOV_ACL_ENTRY_REMOVE, [](auto &a) { return kel_acl_entry_remove(a.name, a.type); }},
    {TOV_ACL_ENTRY_BIND, [](auto &a) { return kel_acl_entry_bind(&a.binding, a.ports); }},
    {TOV_ACL_ENTRY_UNBIND, [](auto &a) { return kel_acl_entry_unbind(a.type, a.ports); }},
    {TOV_ACL_ACE_ENTRY_CREATE, [](auto &a) { return kel_acl_ace_entry_create(a.name, &a.ace); }},
    {TOV_ACL_ACE_ENTRY_MODIFY, [](auto &a) { return kel_acl_ace_entry_modify(a.name, &a.ace); }},
    {TOV_ACL_ACE_ENTRY_DEL, [](auto &a) { return kel_acl_ace_entry_del(a.name, a.seq); }},
    {TOV_ACL_L4PORT_RANGE_DEL, [](auto &a) { return kel_acl_l4port_range_del(a.rangeIdx); }},
    {TOV_ACL_ENTRY_COUNTBYTYPE_GET, [](auto &a) { return kel_acl_entry_countByType_get(a.type, &a.count); }},
    {TOV_ACL_ENTRY_NAMEBYIDX_GET, [](auto &a) { return kel_acl_entry_nameByIdx_get(a.name, a.type, a.index); }},
    {TOV_ACL_ENTRY_TYPEBYNAME_GET, [](auto &a) { return kel_acl_entry_typeByName_get(a.name, &a.type); }},
    {TOV_ACL_ENTRY_PORTBINDING_GET, [](auto &a) { return kel_acl_entry_portBinding_get(&a.binding, a.lport); }},
    {TOV_ACL_ACE_ENTRY_COUNT_GET, [](auto &a) { return kel_ace_entry_count_get(a.name, a.type, &a.count); }},
    {TOV_ACL_ACE_ENTRY_BYIDX_GET, [](auto &a) { return kel_ace_entry_byIdx_get(a.name, &a.ace, a.type, a.index); }},
    {TOV_ACL_L4PORT_RANGE_GET, [](auto &a) { return kel_acl_l4port_range_get(&a.range, a.rangeIdx); }},
    {TOV_ACL_L4PORT_RANGE_SET, [](auto &a) { return kel_acl_l4port_range_set(&a.range, &a.rangeIdx); }},
    {TOV_ACL_PIEUSAGE_GET, [](auto &a) { return kel_acl_pieUsage_get(&a.usage); }},
    {TOV_ACL_ISACLBIND_RET, [](auto &a) { return kel_acl_isACLBind_ret(a.name, &a.bound); }},
};

constexpr tov_group<tov_acl_ioctl_t> group = {SYS_COMP_ACL, commands};

sys_err_t tov_acl_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_acl_init()
{
    SYS_ERR_CHK(kel_acl_usr_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_ACL, tov_acl_cmd_mux));
    return SYS_ERR_OK;
}
