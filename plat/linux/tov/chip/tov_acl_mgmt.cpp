#include <tov/acl_mgmt.h>

#include "plat/kel/acl/mgmt/kel_acl_mgmt.h"
#include "plat/linux/tov/chip/tov_init.h"
#include "plat/linux/tov/tov_command.h"

namespace {

constexpr tov_command<tov_acl_mgmt_ioctl_t> commands[] = {
    {TOV_ACL_MGMT_LIST_ADD, [](auto &a) { return kel_acl_mgmt_list_add(a.name); }},
    {TOV_ACL_MGMT_LIST_DEL, [](auto &a) { return kel_acl_mgmt_list_del(a.name); }},
    {TOV_ACL_MGMT_ACE_ADD, [](auto &a) { return kel_acl_mgmt_ace_add(a.name, &a.ace); }},
    {TOV_ACL_MGMT_ACE_DEL, [](auto &a) { return kel_acl_mgmt_ace_del(a.name, a.ace.sequence); }},
    {TOV_ACL_MGMT_CLASS_ADD, [](auto &a) { return kel_acl_mgmt_class_add(a.className); }},
    {TOV_ACL_MGMT_CLASS_DEL, [](auto &) { return kel_acl_mgmt_class_del(); }},
    {TOV_ACL_MGMT_LIST_NUM_GET, [](auto &a) { return kel_acl_mgmt_list_num_get(&a.listCount); }},
    {TOV_ACL_MGMT_NAME_GET, [](auto &a) { return kel_acl_mgmt_name_get(a.name, a.listIndex); }},
    {TOV_ACL_MGMT_LIST_ACENUM_GET, [](auto &a) { return kel_acl_mgmt_list_acenum_get(a.name, &a.aceCount); }},
    {TOV_ACL_MGMT_ALL_ACENUM_GET, [](auto &a) { return kel_acl_mgmt_all_acenum_get(&a.aceCount); }},
    {TOV_ACL_MGMT_ACE_GET, [](auto &a) { return kel_acl_mgmt_ace_get(a.name, a.aceIndex, &a.ace); }},
    {TOV_ACL_MGMT_CLASS_GET, [](auto &a) { return kel_acl_mgmt_class_get(a.className); }},
};

constexpr tov_group<tov_acl_mgmt_ioctl_t> group = {SYS_COMP_ACL, commands, SYS_ERR_FAILED};

sys_err_t tov_acl_mgmt_cmd_mux(u32 cmd, unsigned long argument)
{
    return tov_group_run(group, cmd, argument);
}

} // namespace

sys_err_t tov_acl_mgmt_init()
{
    SYS_ERR_CHK(kel_acl_mgmt_init());
    SYS_ERR_CHK(tov_handler_register(TOV_GROUP_ACL_MGMT, tov_acl_mgmt_cmd_mux));
    return SYS_ERR_OK;
}
