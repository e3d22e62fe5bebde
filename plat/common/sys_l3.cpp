#include "plat/common/sys_l3.h"

#include <algorithm>
#include <bit>

#include "plat/common/sys.h"
#include "plat/common/sys_area.h"
#include "plat/common/sys_features.h"

sys_l3_db_t *g_l3Db;
sys_l3_intfMgmt_t *g_l3DbIntfMgmt;

namespace {

constexpr u32 OCTET_BITS = 8;
constexpr u32 IPV4_BITS = 32;
constexpr u32 DEFAULT_MGMT_VID = 1;

constexpr sys_l3_ipv6_t LINK_LOCAL_SUBNET = {{{0xFE, 0x80}}, 64};
constexpr u8 EUI64_LOCAL_BIT = 0x02;
constexpr u8 EUI64_FILLER[] = {0xFF, 0xFE};

sys_err_t _sys_l3_fill(u8 *memory, u32 size)
{
    g_l3Db = reinterpret_cast<sys_l3_db_t *>(memory);
    g_l3Db->size = size;
    g_l3Db->mgmtOffset = offsetof(sys_l3_db_t, mgmt);
    g_l3Db->linkLocal = LINK_LOCAL_SUBNET.address;
    // A switch whose address cannot be read still starts, with the identifier 0.
    sys_l3_ipv6SysEui64_convert(&g_l3Db->linkLocal);

    g_l3DbIntfMgmt = &g_l3Db->mgmt;
    g_l3DbIntfMgmt->vid = DEFAULT_MGMT_VID;
    return SYS_ERR_OK;
}

void _sys_l3_forget()
{
    g_l3Db = nullptr;
    g_l3DbIntfMgmt = nullptr;
}

constinit sys_area area{{
    .component = SYS_COMP_L3,
    .name = "l3db",
    .major = SYS_L3_DB_MAJOR,
    .writable = true,
    .mmap = sys_area_mmap<area>,
    .fill = _sys_l3_fill,
    .forget = _sys_l3_forget,
}};

sys_ipv6_t _sys_l3_ipv6Masked_ret(sys_ipv6_t address, u32 prefix)
{
    sys_ipv6_t mask{};

    sys_l3_ipv6Prefix2Mask_ret(prefix, &mask);
    for (u32 i = 0; i < SYS_IPV6_LEN; i++)
        address.octet[i] &= mask.octet[i];
    return address;
}

} // namespace

sys_err_t sys_l3_init()
{
    return area.create(SYS_L3_DB_SIZE);
}

u32 sys_l3_intfMgmtVlanActive_ret()
{
    return true;
}

u32 sys_l3_isVidMgmtVlan_ret(u32 vid)
{
    return g_l3DbIntfMgmt && vid == kel_l3_mgmtVid_ret();
}

u32 sys_l3_ipv4Mask2Prefix_ret(sys_ipv4_t mask)
{
    return IPV4_BITS - std::countr_zero(mask);
}

sys_ipv4_t sys_l3_ipv4Prefix2Mask_ret(u32 prefix)
{
    return prefix < IPV4_BITS ? ~(~0u >> prefix) : ~0u;
}

u32 sys_l3_ipv6Mask2Prefix_ret(sys_ipv6_t mask)
{
    u32 prefix = 0;

    for (u8 octet : mask.octet) {
        u32 ones = std::countl_one(octet);

        if (ones + std::countr_zero(octet) == OCTET_BITS)
            prefix += ones;
    }
    return prefix;
}

void sys_l3_ipv6Prefix2Mask_ret(u32 prefix, sys_ipv6_t *mask)
{
    constexpr u8 ALL = 0xFF;
    u32 whole = std::min(prefix / OCTET_BITS, SYS_IPV6_LEN);

    std::fill_n(mask->octet, whole, ALL);
    if (whole < SYS_IPV6_LEN)
        mask->octet[whole] = u8(~(ALL >> prefix % OCTET_BITS));
}

u32 sys_l3_isIPv6AllZero_ret(sys_ipv6_t address)
{
    return address == sys_ipv6_t{};
}

u32 sys_l3_ipInSubnet_ret(u32 type, const kel_l3_intfIp_t *address, const kel_l3_intfIp_t *subnet)
{
    if (type == SYS_L3_IPV4)
        return ((address->ipv4.address ^ subnet->ipv4.address) & sys_l3_ipv4Prefix2Mask_ret(subnet->ipv4.prefix)) == 0;

    u32 prefix = subnet->ipv6.prefix;
    return _sys_l3_ipv6Masked_ret(address->ipv6.address, prefix) ==
           _sys_l3_ipv6Masked_ret(subnet->ipv6.address, prefix);
}

sys_err_t sys_l3_ip2Subnet_get(u32 type, const kel_l3_intfIp_t *address, kel_l3_intfIp_t *subnet)
{
    if (type == SYS_L3_IPV4)
        subnet->ipv4 = {address->ipv4.address & sys_l3_ipv4Prefix2Mask_ret(address->ipv4.prefix), address->ipv4.prefix};
    else
        subnet->ipv6 = {_sys_l3_ipv6Masked_ret(address->ipv6.address, address->ipv6.prefix), address->ipv6.prefix};
    return SYS_ERR_OK;
}

sys_err_t sys_l3_ipv6Eui64_convert(const sys_mac_t *mac, sys_ipv6_t *address)
{
    const u8 *half = mac->octet + SYS_MAC_LEN / 2;
    u8 *identifier = address->octet + SYS_IPV6_LEN / 2;

    u8 *out = std::copy(mac->octet, half, identifier);
    out = std::ranges::copy(EUI64_FILLER, out).out;
    std::copy(half, std::end(mac->octet), out);
    identifier[0] |= EUI64_LOCAL_BIT;
    return SYS_ERR_OK;
}

u32 sys_l3_ipv6Eui64Check_ret(const sys_mac_t *mac, sys_ipv6_t address)
{
    sys_ipv6_t derived = address;

    sys_l3_ipv6Eui64_convert(mac, &derived);
    return derived == address;
}

sys_err_t sys_l3_ipv6SysEui64_convert(sys_ipv6_t *address)
{
    sys_mac_t mac{};

    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &mac));
    return sys_l3_ipv6Eui64_convert(&mac, address);
}

i32 sys_l3_ipv6SysEui64Check_ret(sys_ipv6_t address)
{
    sys_mac_t mac{};

    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &mac));
    return sys_l3_ipv6Eui64Check_ret(&mac, address);
}

sys_err_t sys_l3_ipv6SysLinkLocal_get(sys_l3_ipv6_t *address)
{
    SYS_NULL_CHK(address);
    SYS_PARAM_CHK(g_l3Db == nullptr, SYS_ERR_NOT_INIT);

    *address = {g_l3Db->linkLocal, LINK_LOCAL_SUBNET.prefix};
    return SYS_ERR_OK;
}
