// The management-access ACL: named lists that say who may reach the switch's HTTP, HTTPS, SSH, Telnet and SNMP.
// One list at a time, the active class, is in force, and cannot be changed meanwhile. It works in the IP stack's
// local delivery; the chip and the ACL engine know nothing of it.
//
// A name that is too long gives SYS_ERR_INPUT. A buffer for a name holds KEL_ACL_MGMT_NAME_SIZE bytes.
#pragma once

#include <tov/acl_mgmt.h>
#include <tov/error.h>

sys_err_t kel_acl_mgmt_init();
sys_err_t kel_acl_mgmt_exit();

extern "C" {
sys_err_t kel_acl_mgmt_list_add(const char *name);
sys_err_t kel_acl_mgmt_list_del(const char *name);
sys_err_t kel_acl_mgmt_list_num_get(u32 *count);
// The lists stand in the byte order of their names.
sys_err_t kel_acl_mgmt_name_get(char *name, u32 index);

// KEL_ACL_MGMT_SEQUENCE_NEXT appends, and `ace` gets its sequence unless it is the list's first.
sys_err_t kel_acl_mgmt_ace_add(const char *listName, kel_acl_mgmt_ace_t *ace);
sys_err_t kel_acl_mgmt_ace_del(const char *listName, u32 sequence);
// An index past the last ACE is no error, and leaves `ace` as it is.
sys_err_t kel_acl_mgmt_ace_get(const char *listName, u32 index, kel_acl_mgmt_ace_t *ace);
// A list that does not exist has none.
sys_err_t kel_acl_mgmt_list_acenum_get(const char *name, u32 *count);
sys_err_t kel_acl_mgmt_all_acenum_get(u32 *count);

sys_err_t kel_acl_mgmt_class_add(const char *name);
sys_err_t kel_acl_mgmt_class_del();
sys_err_t kel_acl_mgmt_class_get(char *name);
}
