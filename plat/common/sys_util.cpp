#include "plat/common/sys_util.h"

#include <algorithm>
#include <utility>

#include "os/console.h"
#include "plat/common/sys_util_private.h"

namespace {

constexpr u32 DECIMAL = 10, HEX = 16;
constexpr u32 WORD_BITS = 32;
constexpr u32 IPV4_LEN = 4;
constexpr u32 IPV6_GROUPS = 8;

constexpr struct {
    i32 reason;
    const char *text;
} _rebootInfo[] = {
    {-1, "Abnormal reboot"},      {0, "Normal reboot"},      {1, "APPMGR exit"},
    {2, "APPMGR AM thread exit"}, {3, "VTYSH PID mismatch"}, {4, "VTYSH exit"},
};

// HEX for a character that is no digit.
constexpr u32 _sys_util_digit(char c)
{
    if (sys_is_digit(c))
        return c - '0';

    c = sys_to_lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + DECIMAL : HEX;
}

bool _sys_util_skip(const char *&text, char c)
{
    if (sys_to_lower(*text) != c)
        return false;
    text++;
    return true;
}

bool _sys_util_hexPrefix_skip(const char *&text)
{
    if (text[0] != '0' || sys_to_lower(text[1]) != 'x')
        return false;
    text += 2;
    return true;
}

struct number_t {
    u32 value; // the low bits after an overflow
    bool found;
    bool overflow;
};

// Reads the digits at the start of the text and moves past them.
number_t _sys_util_number_read(const char *&text, u32 base)
{
    number_t number{};

    for (u32 digit; (digit = _sys_util_digit(*text)) < base; text++) {
        number.found = true;
        number.overflow |= __builtin_mul_overflow(number.value, base, &number.value);
        number.overflow |= __builtin_add_overflow(number.value, digit, &number.value);
    }
    return number;
}

bool _sys_util_ipv4_read(const char *text, be32 &ip)
{
    for (u32 i = 0; i < IPV4_LEN; i++) {
        number_t part = _sys_util_number_read(text, DECIMAL);

        if (!part.found || part.overflow || !std::in_range<u8>(part.value))
            return false;
        if (*text++ != (i < IPV4_LEN - 1 ? '.' : '\0'))
            return false;
        ip.octet[i] = part.value;
    }
    return true;
}

struct zero_run_t {
    u32 first;
    u32 end;
};

// The first of the longest runs of zero groups, if it is worth compressing; else an empty run past the groups.
zero_run_t _sys_util_zeroRun_find(const be16 (&groups)[IPV6_GROUPS])
{
    zero_run_t best{IPV6_GROUPS + 1, IPV6_GROUPS + 1};

    for (u32 first = 0, end; first < IPV6_GROUPS; first = end + 1) {
        for (end = first; end < IPV6_GROUPS && groups[end] == 0;)
            end++;
        if (end - first > std::max(best.end - best.first, 1u))
            best = {first, end};
    }
    return best;
}

bool _sys_util_bits_are(bool value, const u32 *words, u32 first, u32 end)
{
    for (u32 bit = first; bit < end; bit++)
        if (bool(words[bit / WORD_BITS] >> bit % WORD_BITS & 1) != value)
            return false;
    return true;
}

} // namespace

bool sys_util_compact(std::span<char> compacted, const char *text)
{
    u32 length = 0;

    for (; *text; text++) {
        if (*text == ' ' || *text == '\r' || *text == '\n')
            continue;
        if (length == compacted.size() - 1)
            return false;
        compacted[length++] = *text;
    }
    compacted[length] = '\0';
    return true;
}

u32 sys_util_digitIndex_ret(const char *text)
{
    for (u32 index = 0; text[index]; index++)
        if (sys_is_digit(text[index]))
            return index;
    return 0;
}

u32 sys_number_list::range_read(const char *text, u32 &low, u32 &high) const
{
    u32 elementLength, boundLength;

    sys_util_getnext(text, ',', element_.get(), &elementLength);
    sys_util_getnext(element_.get(), '-', bound_.get(), &boundLength);
    low = high = sys_util_str2ul_ret(bound_.get());

    if (boundLength < elementLength) {
        sys_util_getnext(&element_[boundLength], '-', bound_.get(), &boundLength);
        high = sys_util_str2ul_ret(bound_.get());
        if (high < low)
            std::swap(low, high);
    }
    return elementLength;
}

sys_err_t sys_util_getnext(const char *source, char separator, char *field, u32 *length)
{
    SYS_NULL_CHK(source);
    SYS_NULL_CHK(field);
    SYS_NULL_CHK(length);

    const char *end = strchr(source, separator);
    *length = (end ? end - source : strlen(source)) + 1;
    sys_text_copy({field, *length}, source);
    return SYS_ERR_OK;
}

sys_err_t sys_util_str2Ip(const char *text, sys_ipv4_t *ip)
{
    SYS_NULL_CHK(text);
    SYS_NULL_CHK(ip);

    be32 address;
    if (!_sys_util_ipv4_read(text, address)) {
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "in4_pton: %s failed. (%d)", text, 0);
        return SYS_ERR_FAILED;
    }
    *ip = address;
    return SYS_ERR_OK;
}

sys_err_t sys_util_ip2Str(sys_ipv4_t ip, char *text)
{
    SYS_NULL_CHK(text);

    const be32 address = ip;
    const u8 *part = address.octet;
    os_snprintf(text, SYS_IPV4_STR_SIZE, "%d.%d.%d.%d", part[0], part[1], part[2], part[3]);
    return SYS_ERR_OK;
}

sys_err_t sys_util_ipv62Str(const sys_ipv6_t *ip, char *text, i32 size)
{
    constexpr u32 IPV4_GROUP = 6; // where an embedded IPv4 address begins
    constexpr u16 IPV4_MAPPED = 0xffff;

    be16 groups[IPV6_GROUPS];
    memcpy(groups, ip, sizeof(groups));

    const zero_run_t run = _sys_util_zeroRun_find(groups);
    const bool embedsIpv4 =
        run.first == 0 && (run.end == IPV4_GROUP || (run.end == IPV4_GROUP - 1 && groups[run.end] == IPV4_MAPPED));
    char work[SYS_IPV6_STR_SIZE];
    u32 length = 0;

    for (u32 i = 0; i < IPV6_GROUPS; i++) {
        const char *colon = i == 0 || i == run.end ? "" : ":";

        if (i == run.first) {
            sys_util_snprintf(work, sizeof(work), &length, "::");
            i = run.end - 1;
        } else if (i == IPV4_GROUP && embedsIpv4) {
            const u8 *part = &ip->octet[SYS_IPV6_LEN - IPV4_LEN];
            sys_util_snprintf(work, sizeof(work), &length, "%s%u.%u.%u.%u", colon, part[0], part[1], part[2], part[3]);
            break;
        } else {
            sys_util_snprintf(work, sizeof(work), &length, "%s%x", colon, u16(groups[i]));
        }
    }

    if (i32(length) >= size)
        return SYS_ERR_FAILED;
    memcpy(text, work, length + 1);
    return SYS_ERR_OK;
}

sys_err_t sys_util_str2Mac(const char *text, sys_mac_t *mac)
{
    SYS_NULL_CHK(text);
    SYS_NULL_CHK(mac);

    const char separator = strchr(text, ':') ? ':' : '-';
    sys_mac_t parsed;

    for (u32 i = 0; i < SYS_MAC_LEN; i++) {
        if (i > 0 && !_sys_util_skip(text, separator))
            return SYS_ERR_MAC;
        while (*text == ' ' || *text == '\t')
            text++;
        _sys_util_hexPrefix_skip(text);

        number_t part = _sys_util_number_read(text, HEX);
        if (!part.found)
            return SYS_ERR_MAC;
        parsed.octet[i] = u8(part.value);
    }
    *mac = parsed;
    return SYS_ERR_OK;
}

sys_err_t sys_util_mac2Str(const sys_mac_t *mac, char *text)
{
    SYS_NULL_CHK(mac);
    SYS_NULL_CHK(text);

    const u8 *m = mac->octet;
    os_snprintf(text, SYS_MAC_STR_SIZE, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return SYS_ERR_OK;
}

sys_err_t sys_util_hexStr2byteArray(const char *hex, u8 *bytes)
{
    SYS_NULL_CHK(hex);
    SYS_NULL_CHK(bytes);

    for (u32 i = 0; hex[i]; i++) {
        u32 digit = _sys_util_digit(hex[i]);

        if (digit >= HEX)
            return SYS_ERR_INPUT;
        bytes[i / 2] |= i % 2 ? digit : digit * HEX;
    }
    return SYS_ERR_OK;
}

sys_err_t sys_util_byteArray2hexStr(const u8 *bytes, u16 count, char *text)
{
    SYS_NULL_CHK(text);
    SYS_NULL_CHK(bytes);

    text += strlen(text);
    for (u8 byte : std::span(bytes, count))
        text += os_snprintf(text, sizeof("FF"), "%02X", byte);
    return SYS_ERR_OK;
}

u32 sys_util_str2ul_ret(const char *text)
{
    SYS_PARAM_CHK_RET(text == nullptr, 0);

    const u32 base = _sys_util_hexPrefix_skip(text) ? HEX : DECIMAL;
    const char *rest = text;

    _sys_util_skip(rest, '+');
    number_t number = _sys_util_number_read(rest, base);
    _sys_util_skip(rest, '\n');

    if (number.overflow)
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "%s strtoul() failed. (overflow)", text);
    else if (!number.found || *rest)
        SYS_DBG(SYS_COMP_COMMN, SYS_DBG_ERROR, "%s strtoul() failed. (no conversion)", text);
    else
        return number.value;
    return 0;
}

sys_err_t sys_util_str2ulMask(const char *list, u32 *mask)
{
    SYS_NULL_CHK(list);
    SYS_NULL_CHK(mask);

    sys_number_list numbers(SYS_COMP_COMMN);
    if (!numbers)
        return SYS_ERR_NO_MEMORY;

    u32 parsed = 0;
    sys_text_copy(numbers.text(), list);
    if (!numbers.each(0, WORD_BITS, [&](u32 number) { parsed |= 1u << (number - 1); }))
        return SYS_ERR_INPUT;

    *mask = parsed;
    return SYS_ERR_OK;
}

sys_err_t sys_util_ulMask2Str(u32 mask, char *text, u32 size)
{
    SYS_NULL_CHK(text);
    SYS_PARAM_CHK_RET(size == 0, SYS_ERR_OK);

    memset(text, 0, size);
    sys_util_list_write(sys_bitset<WORD_BITS>{mask}, 0, WORD_BITS, 1, {text, size});
    return SYS_ERR_OK;
}

sys_err_t sys_util_namestrcpy(char *name, const char *source)
{
    SYS_NULL_CHK(name);
    SYS_NULL_CHK(source);

    u32 length = strnlen(source, SYS_NAME_SIZE);
    sys_text_copy({name, std::min(length + 1, SYS_NAME_SIZE)}, source);
    return length < SYS_NAME_SIZE ? SYS_ERR_OK : SYS_ERR_STRING_LENGTH;
}

u32 sys_util_bitmaskIsClear_ret(const u32 *words, u32 first, u32 end)
{
    return _sys_util_bits_are(false, words, first, end);
}

u32 sys_util_bitmaskIsAllSet_ret(const u32 *words, u32 first, u32 end)
{
    return _sys_util_bits_are(true, words, first, end);
}

u32 sys_util_bitmaskIsEqual_ret(const u32 *a, const u32 *b, u32 bits)
{
    return std::equal(a, a + (bits + WORD_BITS - 1) / WORD_BITS, b);
}

const char *sys_util_rebootReasonStr_ret(i32 reason)
{
    for (const auto &row : _rebootInfo)
        if (row.reason == reason)
            return row.text;
    return "Unknown";
}

int sys_util_snprintf(char *buffer, u32 size, u32 *position, const char *format, ...)
{
    if (!buffer || !format)
        return SYS_SNPRINTF_NULL;

    u32 start = position ? *position : 0;
    if (start > size)
        return SYS_SNPRINTF_POSITION;

    va_list args;
    va_start(args, format);
    int length = os_vsnprintf(buffer + start, size - start, format, args);
    va_end(args);

    if (position && length >= 0)
        *position += std::min(u32(length), size - start);
    return length;
}
