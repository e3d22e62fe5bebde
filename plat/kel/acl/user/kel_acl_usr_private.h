// What the sources of the user ACLs share. g_user_acl_sem is held unless a comment says otherwise.
#pragma once

#include "plat/common/sys.h"
#include "plat/kel/acl/user/kel_acl_usr.h"
#include "plat/kel/sys/kel_chip.h"

#define ACL_USR_TRACE(...) SYS_DBG(SYS_COMP_ACL, SYS_DBG_INFO, __VA_ARGS__)

constexpr bool _kel_acl_usr_isType_ret(u32 type)
{
    return type > KEL_ACL_USR_NONE && type < KEL_ACL_USR_END;
}

// An ACL's entries belong to the engine's protocol of the same number as its type.
static_assert(u32(KEL_ACL_USR_MAC) == KEL_ACL_PROTO_USER_MAC && u32(KEL_ACL_USR_IPV4) == KEL_ACL_PROTO_USER_IPV4 &&
              u32(KEL_ACL_USR_IPV6) == KEL_ACL_PROTO_USER_IPV6);

// The ACL of that name and of that valid type.
sys_err_t _acl_entry_get(kel_acl_usr_acl_t **acl, const char *name, u32 type);

// Refuses a match block whose prefix lengths or range indexes are out of bounds.
sys_err_t _kel_acl_usr_field_chk(u32 type, const kel_acl_ace_t &ace);
// SYS_ERR_ENTRY_EXISTS when one of the ACL's ACEs has the same action and matches the same.
sys_err_t _kel_acl_aceDuplicate_chk(const kel_acl_usr_acl_t &acl, const kel_acl_ace_t &ace);
// The number of L4 port range checkers that an ACE may name.
u32 _kel_acl_usr_checkers_ret();
// Drops the ACE's references to range checkers.
void _kel_acl_usr_ranges_release(u32 type, const kel_acl_ace_t &ace);

// No lock. Registers the handler of the frames that hit a shutdown ACE.
sys_err_t _kel_acl_usr_shutdown_init();
