// What the base library's parsers share.
#pragma once

#include "plat/common/sys_memory.h"
#include "plat/common/sys_util.h"

// Copies a text without its blanks and line ends. False when the rest does not fit.
bool sys_util_compact(std::span<char> compacted, const char *text);

// The index of the first decimal digit; 0 when there is none.
u32 sys_util_digitIndex_ret(const char *text);

// Reads lists of numbers and ranges, such as "1-3,5".
class sys_number_list {
public:
    static constexpr u32 SIZE = 1536;

    explicit sys_number_list(sys_comp_t component)
        : element_(component, SIZE), bound_(component, SIZE), text_(component, SIZE)
    {
    }

    explicit operator bool() const { return element_ && bound_ && text_; }

    // Where the caller puts the list.
    std::span<char> text() const { return {text_.get(), SIZE}; }

    // Calls `visit(number)` for each number listed from `offset` on. False at one outside 1 to `max`.
    template <typename Visit> bool each(u32 offset, u32 max, Visit visit) const
    {
        for (u32 end = strlen(text_.get()), low, high; offset < end;) {
            offset += range_read(&text_[offset], low, high);
            if (low == 0 || high > max)
                return false;
            while (low <= high)
                visit(low++);
        }
        return true;
    }

private:
    // Returns the distance to the next element.
    u32 range_read(const char *text, u32 &low, u32 &high) const;

    sys_buffer<char> element_, bound_, text_;
};

// Writes the set bits as a list, bit n as the number n + `bias`. What does not fit is cut.
template <u32 Bits>
void sys_util_list_write(const sys_bitset<Bits> &mask, u32 first, u32 end, u32 bias, std::span<char> text)
{
    u32 position = 0;

    text[0] = '\0';
    for (u32 low = mask.next(first), high; low < end; low = mask.next(high + 1)) {
        high = low;
        while (high + 1 < end && mask.test(high + 1))
            high++;

        sys_util_snprintf(text.data(), text.size(), &position, position ? ",%d" : "%d", low + bias);
        if (high != low)
            sys_util_snprintf(text.data(), text.size(), &position, "-%d", high + bias);
    }
}
