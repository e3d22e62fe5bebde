// User ACLs: their database, and their binding to ports. An ACL reaches the chip only while it is bound.
//
// Every function may sleep. A name without a terminator in KEL_ACL_USR_NAME_SIZE bytes gives SYS_ERR_INPUT.
#pragma once

#include <tov/acl.h>

#include "plat/common/sys_lock.h"
#include "plat/common/sys_ring.h"
#include "plat/common/sys_util.h"
#include "plat/kel/acl/kel_acl.h"

sys_err_t kel_acl_usr_init();

// Names are unique across the types. Creating an ACL that exists with this type does nothing.
sys_err_t kel_acl_entry_create(const char *name, u32 type);
sys_err_t kel_acl_entry_remove(const char *name, u32 type);
sys_err_t kel_acl_entry_countByType_get(u32 type, u32 *count);
// In the order of creation.
sys_err_t kel_acl_entry_nameByIdx_get(char *name, u32 type, u32 idx);
sys_err_t kel_acl_entry_typeByName_get(const char *name, u32 *type);

sys_err_t kel_acl_ace_entry_create(const char *name, const kel_acl_ace_t *ace);
// Content that the ACL already holds, in this very ACE too, is refused, and its range checkers are then released.
sys_err_t kel_acl_ace_entry_modify(const char *name, const kel_acl_ace_t *ace);
sys_err_t kel_acl_ace_entry_del(const char *name, i32 seq);
// For these two `type` must be valid, but need not be the ACL's.
sys_err_t kel_ace_entry_count_get(const char *name, u32 type, u32 *count);
// An ACL without ACEs gives success and leaves `ace` as it is.
sys_err_t kel_ace_entry_byIdx_get(const char *name, kel_acl_ace_t *ace, u32 type, u32 idx);

// Takes one reference of a checker, which an ACE that names the checker inherits.
sys_err_t kel_acl_l4port_range_set(const kel_acl_l4portRange_t *range, u8 *idx);
sys_err_t kel_acl_l4port_range_get(kel_acl_l4portRange_t *range, u8 idx);
sys_err_t kel_acl_l4port_range_del(u8 idx);

// Binds all the ports or none.
sys_err_t kel_acl_entry_bind(const kel_acl_binding_t *binding, sys_logic_portmask_t ports);
// A failure leaves the ports before it unbound.
sys_err_t kel_acl_entry_unbind(u32 type, sys_logic_portmask_t ports);
sys_err_t kel_acl_entry_portBinding_get(kel_acl_binding_t *binding, u32 lport);
sys_err_t kel_acl_isACLBind_ret(const char *name, u32 *bound);

// ---- For advanced QoS, whose class maps match these ACLs. The caller holds g_user_acl_sem.

struct kel_qos_policy_t;

struct kel_acl_usr_ace_t : kel_acl_ace_t {
    kel_acl_usr_ace_t *prev;
    kel_acl_usr_ace_t *next;
    u32 type; // of its ACL; KEL_ACL_USR_NONE in a free record
};

struct kel_acl_usr_acl_t {
    kel_acl_usr_acl_t *prev;
    kel_acl_usr_acl_t *next;
    sys_ring<kel_acl_usr_ace_t> aceList; // by ascending sequence
    sys_logic_portmask_t portmask;       // the ports that it is bound to
    char name[KEL_ACL_USR_NAME_SIZE];
    u32 type;                  // KEL_ACL_USR_NONE in a free record
    kel_acl_usr_ace_t denyAce; // closes the list without being in it
    u16 idx;                   // in the pool

    u32 aceNum() const { return aceList.count() + 1; }
};

// What a logical port carries.
struct kel_acl_binded_t : kel_acl_binding_t {
    kel_qos_policy_t *qosPolicy;
};

extern sys_mutex g_user_acl_sem;
extern kel_acl_binded_t g_acl_binded_head[SYS_MAX_LOGIC_PORTS];

#define KEL_ACL_NAME_CHK(name)                                                                \
    do {                                                                                      \
        SYS_NULL_CHK(name);                                                                   \
        SYS_PARAM_CHK(!sys_text_is_terminated({name, KEL_ACL_USR_NAME_SIZE}), SYS_ERR_INPUT); \
    } while (0)

// The ACL of that name, whatever its type.
sys_err_t _kel_acl_usr_find(const char *name, kel_acl_usr_acl_t **acl);
// The ports on which frames arrive for those of a binding: a trunk's members in its place, and no member in its
// own right.
sys_err_t _kel_acl_usr_portmask_expand(const sys_logic_portmask_t &in, sys_logic_portmask_t *out);
// What the engine is to match for an ACE on expanded ports.
kel_acl_entryField_t _kel_acl_usr_entryInfo_pack(const kel_acl_usr_ace_t &ace, const sys_logic_portmask_t &spm);
