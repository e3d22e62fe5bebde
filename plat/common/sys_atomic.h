// Access to state that some context reads without the writer's lock.
#pragma once

#include <type_traits>

#include <tov/bitset.h>

template <typename T> T sys_read_once(const T &value)
{
    static_assert(sizeof(T) <= sizeof(void *), "the target has no wider atomic access");
    return __atomic_load_n(&value, __ATOMIC_RELAXED);
}

template <typename T> void sys_write_once(T &place, std::type_identity_t<T> value)
{
    static_assert(sizeof(T) <= sizeof(void *), "the target has no wider atomic access");
    __atomic_store_n(&place, value, __ATOMIC_RELAXED);
}

// Stores a value and returns the one before it.
template <typename T> T sys_exchange(T &place, std::type_identity_t<T> value)
{
    return __atomic_exchange_n(&place, value, __ATOMIC_ACQ_REL);
}

// For a flag or pointer that announces other data: whoever reads the new value also sees that data.
template <typename T> void sys_publish(T &place, std::type_identity_t<T> value)
{
    __atomic_store_n(&place, value, __ATOMIC_RELEASE);
}

template <typename T> T sys_read_published(const T &value)
{
    return __atomic_load_n(&value, __ATOMIC_ACQUIRE);
}

// Copies a record from or to such state. Each of its 32-bit words arrives either old or new.
template <typename Record> void sys_copy_once(Record &to, const Record &from)
{
    static_assert(std::has_unique_object_representations_v<Record> && alignof(Record) >= alignof(u32));
    using word_t [[gnu::may_alias]] = u32;
    auto *target = reinterpret_cast<word_t *>(&to);
    auto *source = reinterpret_cast<const word_t *>(&from);

    for (u32 i = 0; i < sizeof(to) / sizeof(u32); i++)
        __atomic_store_n(&target[i], __atomic_load_n(&source[i], __ATOMIC_RELAXED), __ATOMIC_RELAXED);
}

// Masks go word by word: each bit is either its old or its new value.
template <u32 Bits> sys_bitset<Bits> sys_read_once(const sys_bitset<Bits> &mask)
{
    sys_bitset<Bits> copy;
    for (u32 i = 0; i < mask.WORDS; i++)
        copy.words[i] = sys_read_once(mask.words[i]);
    return copy;
}

template <u32 Bits> void sys_write_once(sys_bitset<Bits> &mask, const sys_bitset<Bits> &value)
{
    for (u32 i = 0; i < mask.WORDS; i++)
        sys_write_once(mask.words[i], value.words[i]);
}

template <u32 Bits> bool sys_mask_test_once(const sys_bitset<Bits> &mask, u32 bit)
{
    return bit < Bits && (sys_read_once(mask.words[bit / mask.WORD_BITS]) & mask.word_bit(bit));
}

// Changes one bit without losing a concurrent change of another, and returns the bit's old value.
template <u32 Bits> bool sys_mask_set_once(sys_bitset<Bits> &mask, u32 bit, bool on)
{
    if (bit >= Bits)
        return false;

    u32 *word = &mask.words[bit / mask.WORD_BITS];
    u32 flag = mask.word_bit(bit);
    return flag &
           (on ? __atomic_fetch_or(word, flag, __ATOMIC_RELAXED) : __atomic_fetch_and(word, ~flag, __ATOMIC_RELAXED));
}
