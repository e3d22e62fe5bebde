// The management interface: the switch's own IP interface, with the system MAC, in the management VLAN.
//
// An operation on an interface of any other type succeeds and does nothing.
#pragma once

#include <tov/error.h>
#include <tov/l3db.h>

#include "plat/common/sys_features.h" // kel_l3_mgmtVid_ret

// The data of the L3 events.
union sys_nt_l3_data_t {
    struct {
        sys_l3_intfId_t intf;
        u32 type;
        kel_l3_intfIp_t ip;
    } address;          // INTF_IP_ADD, INTF_IP_DEL
    sys_l3_ipv4_t ipv4; // MGMT_IP_CHG
    sys_l3_ipv6_t ipv6; // MGMT_IPV6_ADD, MGMT_IPV6_DEL
};
static_assert(sizeof(sys_nt_l3_data_t) == 32);

sys_err_t kel_l3_init();

// What the management interface made of the management VLAN raised last: 0, or the failure that left it in the VLAN
// before. The notifier passes over its observers' results, so the VLAN's setter returns this one. Under the VLAN
// lock, which the setter holds while it raises the change.
sys_err_t kel_l3_mgmtVlanMove_ret();

// `type` is a sys_l3_ipType_t. An IPv4 address replaces the one before; a known IPv6 address gets the new prefix.
sys_err_t kel_l3_intfIp_add(u32 type, const sys_l3_intfId_t *intf, u32 reserved, const kel_l3_intfIp_t *ip);
// Any IPv4 address deletes the one there is.
sys_err_t kel_l3_intfIp_del(u32 type, const sys_l3_intfId_t *intf, u32 reserved, const kel_l3_intfIp_t *ip);

// Announces the administrative IPv4 address, if there is one.
sys_err_t kel_l3_intfGratuitousArp_send(const sys_l3_intfId_t *intf);

extern "C" {
// Any context. Each word of the copy is either its old or its new value; the VID is the one of
// kel_l3_mgmtVid_ret, whatever user space has written into the page.
sys_err_t kel_l3_intfMgmt_get(sys_l3_intfMgmt_t *mgmt);
sys_err_t kel_l3_adminIntfMgmt_get(sys_l3_adminIntfMgmt_t *admin);
}
