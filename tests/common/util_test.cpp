#include "plat/common/sys_util.h"

#include <arpa/inet.h>

#include "plat/common/sys_vlan.h"
#include "tests/support/library.h"

namespace {

class Texts : public Library {};

TEST_F(Texts, Numbers)
{
    struct {
        const char *text;
        u32 value;
        const char *line = "";
    } cases[] = {
        {"010", 10},
        {"0X1f\n", 31},
        {"4294967295", 0xFFFFFFFF},
        {"4294967296", 0, "4294967296 strtoul() failed. (overflow)\n"},
        {"0x100000000", 0, "100000000 strtoul() failed. (overflow)\n"},
        {"12a", 0, "12a strtoul() failed. (no conversion)\n"},
        {"-1", 0, "-1 strtoul() failed. (no conversion)\n"},
        {"0x", 0, " strtoul() failed. (no conversion)\n"},
    };

    for (auto [text, value, line] : cases) {
        EXPECT_EQ(sys_util_str2ul_ret(text), value) << text;
        EXPECT_EQ(debug_log(), line);
    }
}

TEST_F(Texts, Ipv4Addresses)
{
    char text[SYS_IPV4_STR_SIZE];
    sys_ipv4_t ip = 0;

    EXPECT_EQ(sys_util_str2Ip("192.168.100.255", &ip), SYS_ERR_OK);
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..3.4", "1.2.3.4 ", "1.2.3.4294967297"})
        EXPECT_EQ(sys_util_str2Ip(bad, &ip), SYS_ERR_FAILED) << bad;
    EXPECT_EQ(ip, 0xC0A864FFu);

    EXPECT_EQ(sys_util_ip2Str(ip, text), SYS_ERR_OK);
    EXPECT_STREQ(text, "192.168.100.255");
}

TEST_F(Texts, Ipv6AddressesAreWrittenInTheirShortestFormIfItFits)
{
    for (std::string canonical :
         {"::", "::1", "1::", "2001:db8::1:0:0:1", "1:0:0:2::3", "1:0:2:3:4:5:6:7", "1:2:3:4:5:6:7:0", "::1.2.3.4",
          "::ffff:192.0.2.128", "::fffe:c000:280", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}) {
        sys_ipv6_t ip;
        char text[SYS_IPV6_STR_SIZE] = "stale";
        ASSERT_EQ(inet_pton(AF_INET6, canonical.c_str(), &ip), 1);

        EXPECT_EQ(sys_util_ipv62Str(&ip, text, canonical.size()), SYS_ERR_FAILED);
        EXPECT_STREQ(text, "stale");
        EXPECT_EQ(sys_util_ipv62Str(&ip, text, canonical.size() + 1), SYS_ERR_OK);
        EXPECT_EQ(text, canonical);
    }
}

TEST_F(Texts, MacAddressesNeedSixNumbers)
{
    const char *const unchanged = "FF:00:00:00:00:00";
    const char *const cases[][2] = {
        {"0:1b:2C:3d:4e:ff", "00:1B:2C:3D:4E:FF"},
        {"00-1b-2c-3d-4e-1ff", "00:1B:2C:3D:4E:FF"},
        {"00:1b:2c:3d:4e", unchanged},
        {"00:1b:2c:3d:4e:", unchanged},
        {"00-1b-2c:3d-4e-ff", unchanged},
        {"", unchanged},
    };

    for (auto [given, expected] : cases) {
        sys_mac_t mac{{0xFF}};
        char text[SYS_MAC_STR_SIZE];

        EXPECT_EQ(sys_util_str2Mac(given, &mac), expected == unchanged ? SYS_ERR_MAC : SYS_ERR_OK) << given;
        sys_util_mac2Str(&mac, text);
        EXPECT_STREQ(text, expected) << given;
    }
}

TEST_F(Texts, HexadecimalIsAddedToWhatTheBufferHolds)
{
    u8 bytes[3] = {0, 0, 0x0C};
    char text[sizeof("0x") + 2 * sizeof(bytes)] = "0x";

    EXPECT_EQ(sys_util_hexStr2byteArray("0aF1b", bytes), SYS_ERR_OK);
    EXPECT_EQ(sys_util_byteArray2hexStr(bytes, sizeof(bytes), text), SYS_ERR_OK);
    EXPECT_STREQ(text, "0x0AF1BC");
    EXPECT_EQ(sys_util_hexStr2byteArray("0g", bytes), SYS_ERR_INPUT);
}

TEST_F(Texts, NumberLists)
{
    u32 mask = 0;
    char text[16];

    EXPECT_EQ(sys_util_str2ulMask("3-1,5,31-32-7,", &mask), SYS_ERR_OK);
    for (const char *bad : {"0", "33", "1-33", "1,,2", "4-", "-4", "x"})
        EXPECT_EQ(sys_util_str2ulMask(bad, &mask), SYS_ERR_INPUT) << bad;
    EXPECT_EQ(mask, 0xC0000017u);

    sys_util_ulMask2Str(mask, text, sizeof(text));
    EXPECT_STREQ(text, "1-3,5,31-32");
    sys_util_ulMask2Str(mask, text, 5);
    EXPECT_STREQ(text, "1-3,");
}

TEST_F(Texts, VlanLists)
{
    struct {
        std::string given;
        sys_err_t result;
        const char *printed = "";
        u32 count = 0;
    } cases[] = {
        {"10-20,7,1-5", SYS_ERR_OK, "1-5,7,10-20", 17},
        {"VLan 20 - 10\r\n", SYS_ERR_OK, "10-20", 11},
        {"v0x10,1-5-9", SYS_ERR_OK, "1-5,16", 6},
        {"1-4094", SYS_ERR_OK, "1-4094", 4094},
        {"", SYS_ERR_OK},
        {std::string(1534, '0') + "  7", SYS_ERR_OK, "7", 1},
        {std::string(1535, '0') + "7", SYS_ERR_INPUT},
        {"vlan", SYS_ERR_VLAN_VID},
        {"vlanx5", SYS_ERR_VLAN_VID},
        {"0", SYS_ERR_VLAN_VID},
        {"3,1-4095", SYS_ERR_VLAN_VID},
        {"5,,6", SYS_ERR_VLAN_VID},
    };
    std::vector<char> text(SYS_VLAN_LIST_SIZE);

    for (auto &[given, result, printed, count] : cases) {
        auto mask = sys_vlanmask_t::of(99);
        u32 counted;

        EXPECT_EQ(sys_util_str2Vlanmask(given.c_str(), &mask), result) << given;
        mask.set(0);
        mask.set(4095);
        sys_util_vlanmask2Str(&mask, text.data());
        sys_util_vlanmask2Cnt(&mask, &counted);
        EXPECT_STREQ(text.data(), printed) << given;
        EXPECT_EQ(counted, count) << given;
    }

    for (u32 call = 1; call <= 3; call++) {
        sys_vlanmask_t mask;
        fail("osapi_malloc_track", {.on_call = call});
        EXPECT_EQ(sys_util_str2Vlanmask("1", &mask), SYS_ERR_NO_MEMORY);
    }
}

TEST_F(Texts, TheLongestVlanListsFit)
{
    std::vector<char> text(SYS_VLAN_LIST_SIZE);

    for (u32 gap : {0, 1, 2}) {
        sys_vlanmask_t pairs{};
        for (u32 vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; vid++)
            pairs.set(vid, vid % 3 != gap);

        sys_util_vlanmask2Str(&pairs, text.data());
        EXPECT_THAT(text.data(), testing::EndsWith(pairs.test(4094) ? "4094" : "4093"));
    }
}

TEST_F(Texts, FieldsNamesAndPositionsStayWithinTheirBuffers)
{
    char field[3], name[SYS_NAME_SIZE], line[8];
    u32 length, position = 0;

    for (auto [source, expected] : {std::pair{"10,20", "10"}, {"20", "20"}, {",5", ""}}) {
        EXPECT_EQ(sys_util_getnext(source, ',', field, &length), SYS_ERR_OK);
        EXPECT_STREQ(field, expected);
        EXPECT_EQ(length, strlen(expected) + 1);
    }

    EXPECT_EQ(sys_util_namestrcpy(name, std::string(32, 'a').c_str()), SYS_ERR_OK);
    EXPECT_EQ(sys_util_namestrcpy(name, std::string(33, 'b').c_str()), SYS_ERR_STRING_LENGTH);
    EXPECT_EQ(name, std::string(32, 'b'));

    for (int i = 0; i < 3; i++)
        EXPECT_EQ(sys_util_snprintf(line, sizeof(line), &position, "%d...", i), 4);
    EXPECT_STREQ(line, "0...1..");
    EXPECT_EQ(position++, sizeof(line));
    EXPECT_EQ(sys_util_snprintf(line, sizeof(line), &position, "x"), SYS_SNPRINTF_POSITION);
}

TEST_F(Texts, BitRangesExcludeTheirEndButEqualityTakesWholeWords)
{
    const u32 words[] = {0xC0000000, 0x3}, other[] = {0xC0000000, 0x7};

    EXPECT_TRUE(sys_util_bitmaskIsAllSet_ret(words, 30, 34));
    EXPECT_FALSE(sys_util_bitmaskIsAllSet_ret(words, 30, 35));
    EXPECT_TRUE(sys_util_bitmaskIsClear_ret(words, 0, 30));
    EXPECT_FALSE(sys_util_bitmaskIsClear_ret(words, 33, 64));
    EXPECT_TRUE(sys_util_bitmaskIsEqual_ret(words, other, 32));
    EXPECT_FALSE(sys_util_bitmaskIsEqual_ret(words, other, 33));
}

TEST_F(Texts, ComponentNamesMatchWholeAndInAnyCase)
{
    u32 id = 0;

    EXPECT_EQ(sys_util_compName2Id("notif", &id), SYS_ERR_OK);
    for (const char *unknown : {"NOTI", "NOTIFY", "FIRST", "LAST", ""})
        EXPECT_EQ(sys_util_compName2Id(unknown, &id), SYS_ERR_FAILED) << unknown;
    EXPECT_EQ(id, 8u);

    EXPECT_EQ(sys_util_subCompName2Id(SYS_COMP_ACL, "user", &id), SYS_ERR_OK);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(sys_util_subCompName2Id(SYS_COMP_VLAN, "user", &id), SYS_ERR_FAILED);
    EXPECT_EQ(sys_util_subCompName2Id(SYS_COMP_LAST, "user", &id), 2);
}

TEST_F(Texts, ComponentListsMatchAllOrNothing)
{
    auto repeated = [](const char *name, int times) {
        std::string list;
        while (times--)
            list += name;
        return list;
    };
    struct {
        std::string names;
        sys_err_t result;
        sys_comp_mask_t mask;
    } cases[] = {
        {"|vlan||ACL", SYS_ERR_OK, {{1u << 21, 1u << 17}}},
        {"", SYS_ERR_OK},
        {"VLAN|NONE", SYS_ERR_FAILED},
        {repeated("appm|", 57), SYS_ERR_OK, {{1u << 1}}},
        {repeated("appm|", 58), SYS_ERR_FAILED},
    };

    for (auto &[names, result, expected] : cases) {
        auto mask = sys_comp_mask_t::of(3);
        EXPECT_EQ(sys_util_compName2Mask((names + "beyond").c_str(), names.size(), &mask), result) << names;
        EXPECT_EQ(mask, expected) << names;
    }

    u32 mask;
    EXPECT_EQ(sys_util_subCompName2Mask(SYS_COMP_L2, "limit|DB", 8, &mask), SYS_ERR_OK);
    EXPECT_EQ(mask, 0x3u);
    fail("osapi_malloc_track");
    EXPECT_EQ(sys_util_subCompName2Mask(SYS_COMP_L2, "DB", 2, &mask), SYS_ERR_FAILED);
    EXPECT_EQ(mask, 0u);
}

} // namespace
