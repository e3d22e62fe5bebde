// Big-endian fields for frames and bus messages. They have alignment 1, and read and assign as numbers.
#pragma once

#include <tov/types.h>

template <typename T> struct sys_big_endian {
    u8 octet[sizeof(T)];

    sys_big_endian() = default;

    constexpr sys_big_endian(T value) : octet{}
    {
        for (u32 i = sizeof(T); i-- > 0; value >>= 8)
            octet[i] = u8(value);
    }

    constexpr operator T() const { return load(octet); }

    // For a field that lies in a plain byte buffer.
    static constexpr T load(const u8 *bytes)
    {
        T value = 0;
        for (u32 i = 0; i < sizeof(T); i++)
            value = T(value << 8 | bytes[i]);
        return value;
    }
};

using be16 = sys_big_endian<u16>;
using be32 = sys_big_endian<u32>;
static_assert(sizeof(be32) == 4 && alignof(be32) == 1);
