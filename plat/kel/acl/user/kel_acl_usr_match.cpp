// The match blocks of ACEs: their bounds, when two are the same, and their form for the engine.
#include <algorithm>

#include "plat/common/sys_l3.h"
#include "plat/kel/acl/user/kel_acl_usr_private.h"

namespace {

using mac_t = kel_acl_usr_macField_t;
using ip_t = kel_acl_usr_ipField_t;
using match_t = kel_acl_entryField_t;

constexpr u32 IPV6_BITS = 128;

// Bits that are 0 in the mask do not count. With mask 6, the values 5 and 4 are equal: they differ
// in bit 0 only, and 1 & 6 is 0. Addresses are compared octet by octet through the same function.
template <typename T> bool _kel_acl_equalUnder_ret(const T &a, const T &b, const T &mask)
{
    if constexpr (std::is_integral_v<T>) {
        return ((a ^ b) & mask) == 0;
    } else {
        for (u32 i = 0; i < sizeof(a.octet); i++)
            if (!_kel_acl_equalUnder_ret(a.octet[i], b.octet[i], mask.octet[i]))
                return false;
        return true;
    }
}

// One thing that an ACE can match, in a block of either kind.
template <typename Block> struct row_t {
    kel_acl_field_t field;
    // The block's flag that says whether the ACE looks at this field at all. `same` and `pack` are
    // called only where it is set.
    u8 Block::*care;
    bool (*same)(const Block &a, const Block &b);
    void (*pack)(const Block &block, match_t &match);
};

// The members are template arguments, not function arguments, so the lambdas capture nothing. Only
// then do they convert to the plain function pointers of row_t.
template <auto Value, auto To, typename Block> constexpr row_t<Block> exact(kel_acl_field_t field, u8 Block::*care)
{
    return {field, care, [](const Block &a, const Block &b) { return a.*Value == b.*Value; },
            [](const Block &block, match_t &match) { match.*To = block.*Value; }};
}

template <auto Value, auto Mask, auto To, auto ToMask, typename Block>
constexpr row_t<Block> masked(kel_acl_field_t field, u8 Block::*care)
{
    auto same = [](const Block &a, const Block &b) {
        return a.*Mask == b.*Mask && _kel_acl_equalUnder_ret(a.*Value, b.*Value, a.*Mask);
    };
    auto pack = [](const Block &block, match_t &match) {
        match.*To = block.*Value;
        match.*ToMask = block.*Mask;
    };
    return {field, care, same, pack};
}

// The block has a prefix length where the engine wants a mask, so both comparing and packing
// convert it. Under /64, 2001:db8::1 and 2001:db8::2 are the same; /64 and /65 never are.
// _kel_acl_usr_field_chk bounds the length.
template <auto Value, auto Length, auto To, auto ToMask>
constexpr row_t<ip_t> prefixed(kel_acl_field_t field, u8 ip_t::*care)
{
    auto same = [](const ip_t &a, const ip_t &b) {
        sys_ipv6_t mask{};

        sys_l3_ipv6Prefix2Mask_ret(a.*Length, &mask);
        return a.*Length == b.*Length && _kel_acl_equalUnder_ret(a.*Value, b.*Value, mask);
    };
    auto pack = [](const ip_t &block, match_t &match) {
        match.*To = block.*Value;
        sys_l3_ipv6Prefix2Mask_ret(block.*Length, &(match.*ToMask));
    };
    return {field, care, same, pack};
}

// A member has the same name in the block and in the engine's record.
#define EXACT(block, name, field, care) exact<&block::name, &match_t::name>(field, &block::care)
// Pastes the member names together: `dmac` needs dmacMask and dmacCare in the block, and dmacMask
// in the engine's record.
#define MASKED(block, name, field) \
    masked<&block::name, &block::name##Mask, &match_t::name, &match_t::name##Mask>(field, &block::name##Care)
// The flag is passed by name because sip6 and dip6 share sipCare and dipCare with the IPv4
// addresses.
#define PREFIXED(name, field, care) \
    prefixed<&ip_t::name, &ip_t::name##PrefixLen, &match_t::name, &match_t::name##Mask>(field, &ip_t::care)

// These tables drive both the comparison and the packing. A field without a row would not reach
// the engine, and two ACEs that differ only in it would count as duplicates.
constexpr row_t<mac_t> mac_rows[] = {
    MASKED(mac_t, dmac, KEL_ACL_FIELD_DMAC),       MASKED(mac_t, smac, KEL_ACL_FIELD_SMAC),
    MASKED(mac_t, dot1p, KEL_ACL_FIELD_8021P),     EXACT(mac_t, ethertype, KEL_ACL_FIELD_ETHERTYPE, ethertypeCare),
    EXACT(mac_t, vid, KEL_ACL_FIELD_VID, vidCare),
};

constexpr row_t<ip_t> ipv4_rows[] = {
    MASKED(ip_t, sip, KEL_ACL_FIELD_SIP),
    MASKED(ip_t, dip, KEL_ACL_FIELD_DIP),
};

constexpr row_t<ip_t> ipv6_rows[] = {
    PREFIXED(sip6, KEL_ACL_FIELD_SIP, sipCare),
    PREFIXED(dip6, KEL_ACL_FIELD_DIP, dipCare),
};

// For both versions of IP.
constexpr row_t<ip_t> ip_rows[] = {
    EXACT(ip_t, ipProto, KEL_ACL_FIELD_IP_PROTO, ipProtoCare),
    EXACT(ip_t, dscp, KEL_ACL_FIELD_DSCP, dscpCare),
    EXACT(ip_t, precedence, KEL_ACL_FIELD_PRECEDENCE, precedenceCare),
    EXACT(ip_t, l4Sport, KEL_ACL_FIELD_L4_SPORT, l4SportCare),
    EXACT(ip_t, l4Dport, KEL_ACL_FIELD_L4_DPORT, l4DportCare),
    EXACT(ip_t, l4SportRangeIdx, KEL_ACL_FIELD_L4_SPORT_RANGE, l4SportRangeCare),
    EXACT(ip_t, l4DportRangeIdx, KEL_ACL_FIELD_L4_DPORT_RANGE, l4DportRangeCare),
    MASKED(ip_t, tcpFlag, KEL_ACL_FIELD_TCP_FLAG),
    EXACT(ip_t, icmpType, KEL_ACL_FIELD_ICMP_TYPE, icmpTypeCare),
    EXACT(ip_t, icmpCode, KEL_ACL_FIELD_ICMP_CODE, icmpCodeCare),
    EXACT(ip_t, igmpType, KEL_ACL_FIELD_IGMP_TYPE, igmpTypeCare),
};

template <typename Block, u32 Count>
bool _kel_acl_rowsSame_ret(const row_t<Block> (&rows)[Count], const Block &a, const Block &b)
{
    // The flags must be equal as numbers, not just both nonzero. Where both are 0 the values are
    // skipped, so leftovers in unused fields do not make two ACEs differ.
    return std::ranges::all_of(
        rows, [&](auto &row) { return a.*row.care == b.*row.care && (!(a.*row.care) || row.same(a, b)); });
}

template <typename Block, u32 Count>
void _kel_acl_rows_pack(const row_t<Block> (&rows)[Count], const Block &block, match_t &match)
{
    for (const row_t<Block> &row : rows) {
        // A field that the ACE does not care about is neither selected nor copied.
        if (block.*row.care) {
            match.select(row.field);
            row.pack(block, match);
        }
    }
}

bool _kel_acl_sameMatch_ret(const kel_acl_usr_ace_t &stored, const kel_acl_ace_t &ace)
{
    const ip_t &ip = ace.field.ip;

    if (stored.type == KEL_ACL_USR_MAC)
        return _kel_acl_rowsSame_ret(mac_rows, ace.field.mac, stored.field.mac);
    return _kel_acl_rowsSame_ret(ip_rows, ip, stored.field.ip) &&
           _kel_acl_rowsSame_ret(ip.isIpv4 ? ipv4_rows : ipv6_rows, ip, stored.field.ip);
}

} // namespace

sys_err_t _kel_acl_usr_field_chk(u32 type, const kel_acl_ace_t &ace)
{
    const ip_t &ip = ace.field.ip;
    u32 checkers = _kel_acl_usr_checkers_ret();

    if (type == KEL_ACL_USR_MAC)
        return SYS_ERR_OK;
    // Packing picks the IPv6 rows by the ACL's type, the duplicate check by isIpv4. Either one is
    // enough to have the lengths read, so either one brings the check. A length of 128 passes, 129
    // does not.
    if (type == KEL_ACL_USR_IPV6 || !ip.isIpv4) {
        SYS_PARAM_CHK(ip.sipCare && ip.sip6PrefixLen > IPV6_BITS, SYS_ERR_INPUT);
        SYS_PARAM_CHK(ip.dipCare && ip.dip6PrefixLen > IPV6_BITS, SYS_ERR_INPUT);
    }
    SYS_PARAM_CHK(ip.l4SportRangeCare && ip.l4SportRangeIdx >= checkers, SYS_ERR_INPUT);
    SYS_PARAM_CHK(ip.l4DportRangeCare && ip.l4DportRangeIdx >= checkers, SYS_ERR_INPUT);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_aceDuplicate_chk(const kel_acl_usr_acl_t &acl, const kel_acl_ace_t &ace)
{
    // The sequence is not compared, so the same content under another number is a duplicate. The
    // same match with a different action is not.
    for (const kel_acl_usr_ace_t &stored : acl.aceList)
        if (stored.action == ace.action && _kel_acl_sameMatch_ret(stored, ace))
            return SYS_ERR_ENTRY_EXISTS;
    return SYS_ERR_OK;
}

kel_acl_entryField_t _kel_acl_usr_entryInfo_pack(const kel_acl_usr_ace_t &ace, const sys_logic_portmask_t &spm)
{
    match_t match{.spm = spm};
    bool ipv4 = ace.type == KEL_ACL_USR_IPV4;

    // Ports are selected for every ACE, and the IP version for every IP one. An IPv4 ACE with no
    // care flag set thus still matches only IPv4 frames on its ports.
    match.select(KEL_ACL_FIELD_SPM);
    if (ace.type == KEL_ACL_USR_MAC) {
        _kel_acl_rows_pack(mac_rows, ace.field.mac, match);
    } else {
        match.select(ipv4 ? KEL_ACL_FIELD_IPV4 : KEL_ACL_FIELD_IPV6);
        _kel_acl_rows_pack(ipv4 ? ipv4_rows : ipv6_rows, ace.field.ip, match);
        _kel_acl_rows_pack(ip_rows, ace.field.ip, match);
    }
    return match;
}
