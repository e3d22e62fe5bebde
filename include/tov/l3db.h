// The state of the management interface, which user space maps through the device "l3db".
#pragma once

#include <tov/types.h>

inline constexpr u32 SYS_L3_DB_MAJOR = 125;
inline constexpr u32 SYS_L3_DB_SIZE = 4096;
inline constexpr u32 SYS_L3_IPV6_SLOTS = 6;

enum sys_l3_intfType_t : u32 {
    SYS_L3_INTF_INACTIVE,
    SYS_L3_INTF_LOOPBACK, // the id is the loopback's number less 1
    SYS_L3_INTF_VLAN,     // the id is the VLAN
    SYS_L3_INTF_MGMT,     // the id is the operational management VLAN
    SYS_L3_INTF_NULL,
    SYS_L3_INTF_HOST_LOOPBACK,
};

struct sys_l3_intfId_t {
    u32 type; // sys_l3_intfType_t
    u32 id;
};

// Every value other than SYS_L3_IPV4 means IPv6.
enum sys_l3_ipType_t : u32 {
    SYS_L3_IPV4,
    SYS_L3_IPV6,
};

struct sys_l3_ipv4_t {
    sys_ipv4_t address;
    u32 prefix;
};

struct sys_l3_ipv6_t {
    sys_ipv6_t address;
    u32 prefix;
};

// An address whose type is passed beside it.
union kel_l3_intfIp_t {
    sys_l3_ipv6_t ipv6;
    sys_l3_ipv4_t ipv4;
};
static_assert(sizeof(kel_l3_intfIp_t) == 20);

// The configured settings. User space writes them; the module only reads.
struct sys_l3_adminIntfMgmt_t {
    u32 reserved1;
    sys_ipv4_t ipv4Address;
    u32 reserved2[32];
};

struct sys_l3_intfMgmt_t {
    u32 vid;
    sys_l3_ipv4_t ipv4;
    sys_l3_ipv6_t ipv6[SYS_L3_IPV6_SLOTS]; // a slot with the address :: is free
    sys_l3_adminIntfMgmt_t admin;
};
static_assert(sizeof(sys_l3_intfMgmt_t) == 268 && offsetof(sys_l3_intfMgmt_t, admin) == 132);

struct sys_l3_db_t {
    u32 size;
    u32 mgmtOffset;
    sys_ipv6_t linkLocal;
    sys_l3_intfMgmt_t mgmt;
};
static_assert(offsetof(sys_l3_db_t, mgmt) == 24);
