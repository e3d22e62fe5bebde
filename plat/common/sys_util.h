// Conversions between texts and values. Nothing here keeps state or sleeps.
#pragma once

#include <cstring>
#include <span>

#include <tov/bitset.h>
#include <tov/component.h>
#include <tov/error.h>

#include "os/base.h"
#include "plat/common/sys_endian.h"

// Sizes of texts, terminator included.
inline constexpr u32 SYS_NAME_SIZE = 33;
inline constexpr u32 SYS_IPV4_STR_SIZE = 16;
inline constexpr u32 SYS_IPV6_STR_SIZE = 46;
inline constexpr u32 SYS_MAC_STR_SIZE = 18;

// Copies as much as fits before a terminator and zeroes the rest of the field.
// The source may be an unterminated field of the same size, and the field itself.
inline void sys_text_copy(std::span<char> field, const char *source)
{
    size_t length = strnlen(source, field.size() - 1);

    memmove(field.data(), source, length);
    memset(field.data() + length, 0, field.size() - length);
}

// For fields that come from user space.
inline void sys_text_terminate(std::span<char> field)
{
    field.back() = '\0';
}

inline bool sys_text_is_terminated(std::span<const char> field)
{
    return strnlen(field.data(), field.size()) < field.size();
}

// Compares as if both texts had been cut to fit the field.
inline bool sys_text_equal(std::span<const char> field, const char *text)
{
    return strncmp(field.data(), text, field.size() - 1) == 0;
}

constexpr bool sys_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr char sys_to_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr char sys_to_upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

extern "C" {
// Copies the field up to `separator` or the end. `length` is how far the next field lies from `source`.
sys_err_t sys_util_getnext(const char *source, char separator, char *field, u32 *length);

sys_err_t sys_util_str2Ip(const char *text, sys_ipv4_t *ip);
sys_err_t sys_util_ip2Str(sys_ipv4_t ip, char *text);
sys_err_t sys_util_ipv62Str(const sys_ipv6_t *ip, char *text, i32 size);
sys_err_t sys_util_str2Mac(const char *text, sys_mac_t *mac);
sys_err_t sys_util_mac2Str(const sys_mac_t *mac, char *text);

// Decimal, or hexadecimal after "0x". A text that is no number gives 0.
u32 sys_util_str2ul_ret(const char *text);
// `name` holds SYS_NAME_SIZE bytes. A longer source is cut and gives SYS_ERR_STRING_LENGTH.
sys_err_t sys_util_namestrcpy(char *name, const char *source);

// Over the bits from `first` up to but not including `end`.
u32 sys_util_bitmaskIsClear_ret(const u32 *words, u32 first, u32 end);
u32 sys_util_bitmaskIsAllSet_ret(const u32 *words, u32 first, u32 end);
// Compares whole words.
u32 sys_util_bitmaskIsEqual_ret(const u32 *a, const u32 *b, u32 bits);

const char *sys_util_rebootReasonStr_ret(i32 reason);
}

// ORs the digits into `bytes`, which the caller clears.
sys_err_t sys_util_hexStr2byteArray(const char *hex, u8 *bytes);
// Appends to `text`.
sys_err_t sys_util_byteArray2hexStr(const u8 *bytes, u16 count, char *text);

// Lists such as "1-3,5", in which number n is bit n - 1.
sys_err_t sys_util_str2ulMask(const char *list, u32 *mask);
sys_err_t sys_util_ulMask2Str(u32 mask, char *text, u32 size);

enum : int {
    SYS_SNPRINTF_NULL = -2,
    SYS_SNPRINTF_POSITION = -3,
};

// With a position, writes there and advances it; it stays at `size` once the output has been cut.
int sys_util_snprintf(char *buffer, u32 size, u32 *position, const char *format, ...) OS_PRINTF(4, 5);

extern const char *const _componentName[SYS_COMP_COUNT];
extern const char *const _componentDesc[SYS_COMP_COUNT];

using sys_comp_mask_t = sys_bitset<64>;

// Names match in any case. The mask forms take `length` characters of names separated by "|".
sys_err_t sys_util_compName2Id(const char *name, u32 *id);
sys_err_t sys_util_compName2Mask(const char *names, u32 length, sys_comp_mask_t *mask);
sys_err_t sys_util_subCompName2Id(u32 component, const char *name, u32 *id);
sys_err_t sys_util_subCompName2Mask(u32 component, const char *names, u32 length, u32 *mask);
