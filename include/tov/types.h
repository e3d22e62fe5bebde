// Basic types of the interface between the module and user space.
#pragma once

#include <cstddef>

using u8 = unsigned char;
using u16 = unsigned short;
using u32 = unsigned int;
using u64 = unsigned long long;
using i8 = signed char;
using i16 = short;
using i32 = int;
using i64 = long long;

enum sys_enable_t : u32 {
    SYS_DISABLED,
    SYS_ENABLED,
};

inline constexpr u32 SYS_MAC_LEN = 6;
inline constexpr u32 SYS_IPV6_LEN = 16;

struct sys_mac_t {
    u8 octet[SYS_MAC_LEN];

    constexpr bool operator==(const sys_mac_t &) const = default;
    constexpr bool is_zero() const { return *this == sys_mac_t{}; }
    constexpr bool is_multicast() const { return octet[0] & 1; }
};

// An IPv4 address as a number: 10.0.0.1 is 0x0A000001.
using sys_ipv4_t = u32;

struct sys_ipv6_t {
    u8 octet[SYS_IPV6_LEN];

    constexpr bool operator==(const sys_ipv6_t &) const = default;
};

// Records that hold kernel pointers have their documented layout on the 32-bit builds only.
#define SYS_ASSERT_LAYOUT_32(condition) static_assert(sizeof(void *) != 4 || (condition))
