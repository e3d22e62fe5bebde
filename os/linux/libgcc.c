// What the C++ compiler expects of its support library, which the kernel does not link.
#include <linux/bitops.h>
#include <linux/math64.h>

int __popcountsi2(u32 value)
{
    return hweight32(value);
}

int __popcountdi2(u64 value)
{
    return hweight64(value);
}

u64 __udivdi3(u64 dividend, u64 divisor)
{
    return div64_u64(dividend, divisor);
}

s64 __divdi3(s64 dividend, s64 divisor)
{
    return div64_s64(dividend, divisor);
}

u64 __umoddi3(u64 dividend, u64 divisor)
{
    return dividend - div64_u64(dividend, divisor) * divisor;
}

s64 __moddi3(s64 dividend, s64 divisor)
{
    return dividend - div64_s64(dividend, divisor) * divisor;
}
