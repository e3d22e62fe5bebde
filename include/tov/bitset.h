// The bit set behind every mask of ports, VLANs or table rows.
#pragma once

#include <tov/types.h>

// Bit n is bit n % 32 of word n / 32. A plain aggregate, so it can lie in shared records and unions.
// A bit beyond the set reads as clear and cannot be written.
template <u32 Bits> struct sys_bitset {
    static constexpr u32 BITS = Bits;
    static constexpr u32 WORD_BITS = 32;
    static constexpr u32 WORDS = (Bits + WORD_BITS - 1) / WORD_BITS;

    u32 words[WORDS];

    // The set of bits 0 to count - 1.
    static constexpr sys_bitset first_n(u32 count)
    {
        sys_bitset set{};
        count = count < Bits ? count : Bits;
        for (u32 i = 0; i < count / WORD_BITS; i++)
            set.words[i] = ~0u;
        if (count % WORD_BITS)
            set.words[count / WORD_BITS] = word_bit(count) - 1;
        return set;
    }

    static constexpr sys_bitset of(u32 bit)
    {
        sys_bitset set{};
        set.set(bit);
        return set;
    }

    static constexpr u32 word_bit(u32 bit) { return 1u << bit % WORD_BITS; }

    constexpr bool test(u32 bit) const { return bit < Bits && (words[bit / WORD_BITS] & word_bit(bit)); }

    constexpr void set(u32 bit, bool on = true)
    {
        if (bit >= Bits)
            return;
        u32 &word = words[bit / WORD_BITS];
        word = on ? word | word_bit(bit) : word & ~word_bit(bit);
    }

    constexpr void reset(u32 bit) { set(bit, false); }

    // The lowest set bit at or above `from`; BITS when there is none.
    constexpr u32 next(u32 from) const
    {
        if (from >= Bits)
            return Bits;

        u32 index = from / WORD_BITS;
        u32 rest = words[index] & ~(word_bit(from) - 1);
        while (rest == 0) {
            if (++index == WORDS)
                return Bits;
            rest = words[index];
        }

        u32 bit = index * WORD_BITS + __builtin_ctz(rest);
        return bit < Bits ? bit : Bits;
    }

    constexpr u32 lowest() const { return next(0); }
    constexpr bool none() const { return lowest() == Bits; }
    constexpr bool any() const { return !none(); }

    constexpr u32 count() const
    {
        u32 total = 0;
        for (u32 bit = lowest(); bit < Bits; bit = next(bit + 1))
            total++;
        return total;
    }

    constexpr sys_bitset &operator|=(const sys_bitset &other)
    {
        for (u32 i = 0; i < WORDS; i++)
            words[i] |= other.words[i];
        return *this;
    }

    constexpr sys_bitset &operator&=(const sys_bitset &other)
    {
        for (u32 i = 0; i < WORDS; i++)
            words[i] &= other.words[i];
        return *this;
    }

    constexpr sys_bitset &operator^=(const sys_bitset &other)
    {
        for (u32 i = 0; i < WORDS; i++)
            words[i] ^= other.words[i];
        return *this;
    }

    // Set difference.
    constexpr sys_bitset &operator-=(const sys_bitset &other)
    {
        for (u32 i = 0; i < WORDS; i++)
            words[i] &= ~other.words[i];
        return *this;
    }

    friend constexpr sys_bitset operator|(sys_bitset a, const sys_bitset &b) { return a |= b; }
    friend constexpr sys_bitset operator&(sys_bitset a, const sys_bitset &b) { return a &= b; }
    friend constexpr sys_bitset operator^(sys_bitset a, const sys_bitset &b) { return a ^= b; }
    friend constexpr sys_bitset operator-(sys_bitset a, const sys_bitset &b) { return a -= b; }
    constexpr bool operator==(const sys_bitset &) const = default;

    // A range-for visits the set bits in ascending order.
    struct cursor {
        const sys_bitset *set;
        u32 bit;

        constexpr u32 operator*() const { return bit; }
        constexpr void operator++() { bit = set->next(bit + 1); }
        constexpr bool operator==(const cursor &) const = default;
    };

    constexpr cursor begin() const { return {this, lowest()}; }
    constexpr cursor end() const { return {this, Bits}; }
};
