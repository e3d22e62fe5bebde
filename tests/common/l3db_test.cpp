#include <arpa/inet.h>

#include "plat/common/sys_l3.h"
#include "tests/support/library.h"

namespace {

sys_ipv6_t ipv6(const char *text)
{
    sys_ipv6_t address{};
    EXPECT_EQ(inet_pton(AF_INET6, text, &address), 1) << text;
    return address;
}

class L3Area : public Library {
protected:
    void prepare() override { sim_board.mac = {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}}; }
};

TEST_F(L3Area, PageStartsWithVlanOneAndTheLinkLocalAddress)
{
    const sys_ipv6_t linkLocal = ipv6("fe80::211:22ff:fe33:4455");
    EXPECT_FALSE(sys_l3_isVidMgmtVlan_ret(1));
    ASSERT_EQ(sys_l3_init(), SYS_ERR_OK);

    auto *page = static_cast<sys_l3_db_t *>(os_host::mmap("l3db", 4096, true).memory);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size, 4096u);
    EXPECT_EQ(page->mgmtOffset, 24u);
    EXPECT_EQ(page->linkLocal, linkLocal);
    EXPECT_TRUE(sys_l3_isVidMgmtVlan_ret(1));
    EXPECT_EQ(os_host::mmap("l3db", 4097, false).error, -OS_EIO);

    sys_l3_ipv6_t address;
    EXPECT_EQ(sys_l3_ipv6SysLinkLocal_get(&address), SYS_ERR_OK);
    EXPECT_EQ(address.address, linkLocal);
    EXPECT_EQ(address.prefix, 64u);

    sim_board.mac.octet[0] = 0x02;
    EXPECT_EQ(sys_l3_ipv6SysEui64Check_ret(ipv6("2001:db8::211:22ff:fe33:4455")), 1);
    EXPECT_EQ(sys_l3_ipv6SysEui64Check_ret(ipv6("fe80::11:22ff:fe33:4455")), 0);
}

TEST_F(L3Area, StartsEvenIfTheSystemAddressCannotBeRead)
{
    fail("qon_switch_mgmtMacAddr_get", {.code = QON_ERR_TIMEOUT, .times = SIM_FOREVER});

    ASSERT_EQ(sys_l3_init(), SYS_ERR_OK);
    EXPECT_EQ(g_l3Db->linkLocal, ipv6("fe80::"));
    EXPECT_EQ(sys_l3_ipv6SysEui64Check_ret({}), SYS_ERR_TIMEOUT);
}

TEST_F(L3Area, MasksAndPrefixes)
{
    for (u32 prefix = 0; prefix <= 130; prefix++) {
        sys_ipv6_t mask{};
        sys_l3_ipv6Prefix2Mask_ret(prefix, &mask);

        EXPECT_EQ(sys_l3_ipv6Mask2Prefix_ret(mask), std::min(prefix, 128u));
        EXPECT_EQ(sys_l3_isIPv6AllZero_ret(mask), prefix == 0);
        EXPECT_EQ(sys_l3_ipv4Mask2Prefix_ret(sys_l3_ipv4Prefix2Mask_ret(prefix)), std::min(prefix, 32u));
    }

    EXPECT_EQ(sys_l3_ipv4Prefix2Mask_ret(23), 0xFFFFFE00u);
    EXPECT_EQ(sys_l3_ipv4Mask2Prefix_ret(0xFF00FF00), 24u);
    EXPECT_EQ(sys_l3_ipv6Mask2Prefix_ret(ipv6("ff0f:a0c0::")), 10u);
}

TEST_F(L3Area, SubnetsEndInsideAByte)
{
    auto v6 = [](const char *text, u32 prefix) { return kel_l3_intfIp_t{.ipv6 = {ipv6(text), prefix}}; };
    auto v4 = [](sys_ipv4_t address, u32 prefix) { return kel_l3_intfIp_t{.ipv4 = {address, prefix}}; };
    struct {
        u32 type;
        kel_l3_intfIp_t address, subnet, outsider;
    } cases[] = {
        {SYS_L3_IPV4, v4(0xC0A8034D, 23), v4(0xC0A80200, 23), v4(0xC0A8014D, 0)},
        {SYS_L3_IPV6, v6("2001:db8:0:ff::1", 57), v6("2001:db8:0:80::", 57), v6("2001:db8:0:7f::1", 0)},
        {7, v6("::1", 128), v6("::1", 128), v6("::", 0)},
    };

    for (auto &[type, address, subnet, outsider] : cases) {
        kel_l3_intfIp_t derived{};

        EXPECT_EQ(sys_l3_ip2Subnet_get(type, &address, &derived), SYS_ERR_OK);
        EXPECT_EQ(memcmp(&derived, &subnet, type == SYS_L3_IPV4 ? sizeof(subnet.ipv4) : sizeof(subnet.ipv6)), 0);
        EXPECT_TRUE(sys_l3_ipInSubnet_ret(type, &subnet, &address));
        EXPECT_FALSE(sys_l3_ipInSubnet_ret(type, &outsider, &subnet));
        EXPECT_TRUE(sys_l3_ipInSubnet_ret(type, &address, &outsider));
    }
}

TEST_F(L3Area, InterfaceTextsParse)
{
    constexpr u32 KEPT = 99;
    struct {
        sys_err_t (*parse)(const char *, sys_l3_intfId_t *);
        const char *text;
        sys_err_t result;
        u32 type = KEPT, id = KEPT;
    } cases[] = {
        {sys_l3_str2IntfId, "intfm0", SYS_ERR_OK, SYS_L3_INTF_MGMT, 1},
        {sys_l3_str2IntfId, "intfv3", SYS_ERR_FAILED, SYS_L3_INTF_VLAN},
        {sys_l3_str2IntfId, "intfl1", SYS_ERR_FAILED, SYS_L3_INTF_LOOPBACK},
        {sys_l3_str2IntfId, "lo", SYS_ERR_OK, SYS_L3_INTF_HOST_LOOPBACK},
        {sys_l3_str2IntfId, "inactive", SYS_ERR_OK, SYS_L3_INTF_INACTIVE},
        {sys_l3_str2IntfId, "lo0", SYS_ERR_OK},
        {sys_l3_intfName2Id, "vlan 10", SYS_ERR_OK, SYS_L3_INTF_VLAN, 10},
        {sys_l3_intfName2Id, "VLAN", SYS_ERR_INPUT},
        {sys_l3_intfName2Id, "Loopback1", SYS_ERR_OK, SYS_L3_INTF_LOOPBACK, 0},
        {sys_l3_intfName2Id, "loopback2", SYS_ERR_L3_LOOPBACK_ID, SYS_L3_INTF_LOOPBACK},
        {sys_l3_intfName2Id, "l", SYS_ERR_L3_LOOPBACK_ID, SYS_L3_INTF_LOOPBACK},
        {sys_l3_intfName2Id, "MGMT VLAN", SYS_ERR_OK},
    };
    ASSERT_EQ(sys_l3_init(), SYS_ERR_OK);
    g_l3DbIntfMgmt->vid = 7; // as user space may; the management interface is still in VLAN 1

    for (auto [parse, text, result, type, id] : cases) {
        sys_l3_intfId_t parsed{KEPT, KEPT};

        EXPECT_EQ(parse(text, &parsed), result) << text;
        EXPECT_EQ(std::pair(parsed.type, parsed.id), std::pair(type, id)) << text;
    }
}

TEST_F(L3Area, EveryInterfaceHasANameButOnlyManagementAShortText)
{
    const std::pair<sys_l3_intfId_t, const char *> cases[] = {
        {{SYS_L3_INTF_INACTIVE}, "inactive"}, {{SYS_L3_INTF_LOOPBACK, 3999999999}, "Loopback4000000000"},
        {{SYS_L3_INTF_VLAN, 10}, "VLAN 10"},  {{SYS_L3_INTF_MGMT, 1}, "MGMT VLAN"},
        {{SYS_L3_INTF_NULL}, "Null0"},        {{SYS_L3_INTF_HOST_LOOPBACK}, "kept"},
    };

    for (auto [id, expected] : cases) {
        char name[SYS_L3_INTF_TEXT_SIZE] = "kept", text[SYS_L3_INTF_TEXT_SIZE] = "kept";
        bool management = id.type == SYS_L3_INTF_MGMT;

        EXPECT_EQ(sys_l3_intfId2Name(&id, name), SYS_ERR_OK);
        EXPECT_STREQ(name, expected);
        EXPECT_EQ(sys_l3_intfId2Str(&id, text), management ? SYS_ERR_OK : SYS_ERR_FAILED);
        EXPECT_STREQ(text, management ? "intfm" : "kept");
    }

    char text[SYS_L3_INTF_TEXT_SIZE];
    EXPECT_EQ(sys_l3_str2IntfName("eth0", text), SYS_ERR_OK);
    EXPECT_STREQ(text, "inactive");
    EXPECT_EQ(sys_l3_intfName2Str("VLAN 10", text), SYS_ERR_FAILED);
    EXPECT_EQ(sys_l3_intfName2Str("Loopback2", text), SYS_ERR_L3_LOOPBACK_ID);
}

} // namespace
