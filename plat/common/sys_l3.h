// The page behind the device "l3db", address arithmetic, and the names of L3 interfaces. Only the start sleeps.
#pragma once

#include <tov/error.h>
#include <tov/l3db.h>

// Null while the page does not exist. User space can write to it at any time.
extern sys_l3_db_t *g_l3Db;
extern sys_l3_intfMgmt_t *g_l3DbIntfMgmt;

sys_err_t sys_l3_init();

u32 sys_l3_intfMgmtVlanActive_ret();
u32 sys_l3_isVidMgmtVlan_ret(u32 vid);

// ---- Addresses. A prefix longer than its address counts as the whole address.

extern "C" {
// A mask with holes counts up to its lowest set bit.
u32 sys_l3_ipv4Mask2Prefix_ret(sys_ipv4_t mask);
sys_ipv4_t sys_l3_ipv4Prefix2Mask_ret(u32 prefix);
// A byte with holes counts nothing.
u32 sys_l3_ipv6Mask2Prefix_ret(sys_ipv6_t mask);
// Leaves the bytes behind the prefix as they are: the caller clears the mask.
void sys_l3_ipv6Prefix2Mask_ret(u32 prefix, sys_ipv6_t *mask);
u32 sys_l3_isIPv6AllZero_ret(sys_ipv6_t address);
}

// `type` is a sys_l3_ipType_t.
u32 sys_l3_ipInSubnet_ret(u32 type, const kel_l3_intfIp_t *address, const kel_l3_intfIp_t *subnet);
sys_err_t sys_l3_ip2Subnet_get(u32 type, const kel_l3_intfIp_t *address, kel_l3_intfIp_t *subnet);

// The EUI-64 interface identifier in the lower half of an address. Its universal/local bit is set, not inverted.
sys_err_t sys_l3_ipv6Eui64_convert(const sys_mac_t *mac, sys_ipv6_t *address);
u32 sys_l3_ipv6Eui64Check_ret(const sys_mac_t *mac, sys_ipv6_t address);
// The same with the system's MAC address. The check gives 1, 0 or the code of a failed read.
sys_err_t sys_l3_ipv6SysEui64_convert(sys_ipv6_t *address);
i32 sys_l3_ipv6SysEui64Check_ret(sys_ipv6_t address);
sys_err_t sys_l3_ipv6SysLinkLocal_get(sys_l3_ipv6_t *address);

// ---- Interfaces have an id, a short text that serves as a key ("intfm") and a name for display ("MGMT VLAN").
//
// Only the management interface has a record, and with it an index and a short text; the others give -1.
// A text that is not known gives success and leaves the id as it was.

inline constexpr u32 SYS_L3_INTF_TEXT_SIZE = 20;

i32 sys_l3_intfId2Idx_ret(const sys_l3_intfId_t *id);
i32 sys_l3_intfIdx2Id_ret(u32 type);

extern "C" sys_err_t sys_l3_intfId2Str(const sys_l3_intfId_t *id, char *text);
sys_err_t sys_l3_str2IntfId(const char *text, sys_l3_intfId_t *id);
sys_err_t sys_l3_intfId2Name(const sys_l3_intfId_t *id, char *name);
sys_err_t sys_l3_intfName2Id(const char *name, sys_l3_intfId_t *id);
sys_err_t sys_l3_str2IntfName(const char *text, char *name);
sys_err_t sys_l3_intfName2Str(const char *name, char *text);
