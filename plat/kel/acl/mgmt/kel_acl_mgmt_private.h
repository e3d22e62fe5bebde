// What the lists of the management-access ACL and its packet filter know of each other.
#pragma once

#include "plat/common/sys_lock.h"
#include "plat/kel/acl/mgmt/kel_acl_mgmt.h"

struct kel_acl_mgmt_node_t {
    u32 action;
    u32 sequence;
    kel_acl_mgmt_match_t match;
    bool inUse;
    kel_acl_mgmt_node_t *next;
};

struct kel_acl_mgmt_list_t {
    char name[KEL_ACL_MGMT_NAME_SIZE];
    bool inUse;
    u32 aceCount;
    kel_acl_mgmt_node_t *first; // in ascending sequence
    kel_acl_mgmt_list_t *next;
};

extern sys_spinlock acl_mgmt_lock;

// Null when no class is active. The caller holds acl_mgmt_lock.
const kel_acl_mgmt_list_t *_kel_acl_mgmt_class_ret();

sys_err_t _kel_acl_mgmt_hooks_register();
void _kel_acl_mgmt_hooks_unregister();
