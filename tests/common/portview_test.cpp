/*
 * Checks the translations between logical ports, chip ports, user ports and port names, and how
 * trunks take part in them. The fixture rewires the simulated board before use, so that a
 * conversion which confuses two numberings gives a wrong result instead of passing by coincidence.
 * Its helpers hand stale output to the conversions, which therefore have to overwrite and not
 * merely add. Logical ports 0 to 27 are front ports and 28 to 35 are trunks, so LOGIC_PORTS, 36,
 * is the first number that is no port.
 */
#include "plat/common/sys_portview.h"

#include "tests/support/trunk.h"

namespace {

// The chip ports are in no order, and the user ports are not the logical ports plus 1.
class PortViews : public Switch {
protected:
    static constexpr u32 UNWIRED_CHIP_PORT = 1;

    void prepare() override
    {
        std::vector<board_conf_port_t> rows(sim_board.ports, sim_board.ports + SIM_FRONT_PORTS);

        for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++) {
            // Gives chip ports between 5 and 51, without repetition since 47 is prime and there
            // are 28 ports. Logical ports 0 to 4 get 51, 40, 29, 18 and 7. Chip port 1 stays free
            // for UNWIRED_CHIP_PORT.
            rows[lport].chipPort = 51 - lport * 11 % 47;
            rows[lport].userPort = 100 - lport;
        }
        sim_board_ports_set(rows, cpu_port());
    }

    static u32 chip_port_for(u32 lport)
    {
        sys_physic_port_t phys{};
        EXPECT_EQ(sys_logic_to_physic_port(lport, &phys), SYS_ERR_OK);
        return phys.port;
    }

    static sys_physic_portmask_t chip_ports_for(const sys_logic_portmask_t &lports)
    {
        // Starts with a port that the result must not contain, so a conversion that only adds bits
        // is noticed.
        auto chipPorts = sys_physic_portmask_t::of(UNWIRED_CHIP_PORT);
        EXPECT_EQ(sys_logic_to_physic_portmask(&lports, &chipPorts), SYS_ERR_OK);
        return chipPorts;
    }

    static std::string list(const sys_logic_portmask_t &lports, u32 form, u32 allFlag = SYS_DISABLED)
    {
        // An empty list has to replace this text with an empty string.
        char text[SYS_PORT_LIST_SIZE] = "stale";
        EXPECT_EQ(sys_port_lPortmask2uStr(&lports, form, allFlag, text), SYS_ERR_OK);
        return text;
    }
};

TEST_F(PortViews, FrontPortsConvertBothWays)
{
    for (u32 lport = 0, back; lport < SIM_FRONT_PORTS; lport++) {
        EXPECT_EQ(chip_port_for(lport), chip_port(lport));
        EXPECT_EQ(sys_physic_to_logic_port(SYS_UNIT, chip_port(lport), &back), SYS_ERR_OK);
        EXPECT_EQ(back, lport);
        EXPECT_EQ(sys_port_lport2uport_ret(lport), 100 - lport);
        EXPECT_EQ(sys_port_uport2lport_ret(100 - lport), lport);
    }

    // The empty trunk and the number past the last port add nothing and cause no error.
    sys_physic_portmask_t chipPorts = chip_ports_for(ports({0, 9, 27, trunk(0), LOGIC_PORTS}));
    EXPECT_EQ(chipPorts, chip_ports({0, 9, 27}));

    // Port 1 must vanish from the result. The unwired chip port and the CPU port have no logical
    // port and are skipped.
    sys_logic_portmask_t lports = ports({1});
    chipPorts.set(UNWIRED_CHIP_PORT);
    chipPorts.set(cpu_port());
    EXPECT_EQ(sys_physic_to_logic_portmask(&chipPorts, &lports), SYS_ERR_OK);
    EXPECT_EQ(lports, ports({0, 9, 27}));

    // Lowest means the lowest chip port: ports 0, 4 and 5 sit on 51, 7 and 43, so the answer is 4.
    // A trunk without members has none, hence -1.
    EXPECT_EQ(sys_port_lPortmaskLowestPort_ret(ports({0, 4, 5})), 4);
    EXPECT_EQ(sys_port_lPortmaskLowestPort_ret(ports({trunk(0)})), -1);
}

TEST_F(PortViews, UserMasksCountFromOneAndTrunksFromAThousand)
{
    // A user port takes the bit one below its number. Port 0 is user port 100 and gets bit 99;
    // trunk 2 is user port 1002 and gets bit 1001.
    sys_logic_portmask_t lports = ports({0, trunk(2), LOGIC_PORTS});
    auto uports = sys_user_portmask_t::of(5);

    EXPECT_EQ(sys_port_lPortmask2UPortmask(&lports, &uports), SYS_ERR_OK);
    EXPECT_EQ(uports, sys_user_portmask_t::of(99) | sys_user_portmask_t::of(1001));

    // Bit 500 belongs to no user port and is ignored on the way back.
    uports.set(500);
    EXPECT_EQ(sys_port_uPortmask2LPortmask(&uports, &lports), SYS_ERR_OK);
    EXPECT_EQ(lports, ports({0, trunk(2)}));
}

TEST_F(PortViews, PortsThatDoNotExist)
{
    sys_physic_port_t phys;
    sys_logic_portmask_t members;
    u32 lport;

    // A chip port that is not wired is no error; the result says SYS_PORT_NONE. The CPU port is
    // refused.
    EXPECT_EQ(sys_physic_to_logic_port(SYS_UNIT, UNWIRED_CHIP_PORT, &lport), SYS_ERR_OK);
    EXPECT_EQ(lport, SYS_PORT_NONE);
    EXPECT_EQ(sys_physic_to_logic_port(SYS_UNIT, cpu_port(), &lport), SYS_ERR_PORT_ID);
    EXPECT_EQ(sys_physic_to_logic_port(1, chip_port(0), &lport), SYS_ERR_DEV_ID);
    EXPECT_EQ(sys_logic_to_physic_port(LOGIC_PORTS, &phys), SYS_ERR_PORT_ID);
    EXPECT_EQ(sys_logic_to_physic_port(trunk(0), &phys), SYS_ERR_TRUNK_EMPTY);
    EXPECT_EQ(sys_trunk_member_get(SYS_MAX_TRUNKS, &members), SYS_ERR_TRUNK_ID);
    // An unknown user port gives LOGIC_PORTS, so callers have to compare against that and not
    // expect an error code.
    EXPECT_EQ(sys_port_uport2lport_ret(1), LOGIC_PORTS);

    debug_log();
    EXPECT_EQ(sys_port_lport2uport_ret(LOGIC_PORTS), 0u);
    EXPECT_STREQ(sys_port_lPortStr_ret(LOGIC_PORTS), "");
    EXPECT_EQ(occurrences(debug_log(), "Invalid logical port: 36\n"), 2u);
}

TEST_F(PortViews, AttributesComeFromTheBoardRow)
{
    // Trunk 0 takes its medium from its fiber members, while trunk 1 is empty and reports copper.
    // The unknown port 1000 gets plain defaults and no error.
    static_trunk(0, {26, 27});
    struct {
        u32 lport, type, media, poe;
    } cases[] = {
        {23, SYS_PORT_TYPE_GE, SYS_PORT_MEDIA_COPPER, true},
        {24, SYS_PORT_TYPE_GE, SYS_PORT_MEDIA_COMBO, false},
        {26, SYS_PORT_TYPE_10G, SYS_PORT_MEDIA_FIBER, false},
        {trunk(0), SYS_PORT_TYPE_LAG, SYS_PORT_MEDIA_FIBER, false},
        {trunk(1), SYS_PORT_TYPE_LAG, SYS_PORT_MEDIA_COPPER, false},
        {1000, SYS_PORT_TYPE_FE, SYS_PORT_MEDIA_COPPER, false},
    };

    for (auto [lport, type, media, poe] : cases) {
        EXPECT_EQ(sys_port_lPort2Type_ret(lport), type) << lport;
        EXPECT_EQ(sys_port_lPortMedia_ret(lport), media) << lport;
        EXPECT_EQ(sys_port_isLPortPoe_ret(lport), poe) << lport;
    }
    EXPECT_EQ(sys_port_lPortTypeNum_ret(SYS_PORT_TYPE_GE), 26u);
}

TEST_F(PortViews, ATrunkStandsForItsMembers)
{
    sys_physic_portmask_t chipPorts;
    static_trunk(2, {2, 3, 4}); // on falling chip ports
    lacp_trunk(5, {10, 11});

    // For a single chip port a trunk answers with its lowest logical member: trunk 2 gives port 2
    // on chip port 29, not port 4 on chip port 7.
    EXPECT_EQ(chip_port_for(trunk(2)), chip_port(2));
    EXPECT_EQ(chip_port_for(trunk(5)), chip_port(10));
    EXPECT_EQ(chip_ports_for(ports({0, trunk(2), trunk(5)})), chip_ports({0, 2, 3, 4, 10, 11}));

    EXPECT_EQ(sys_logic_port_to_physic_portmask(trunk(2), &chipPorts), SYS_ERR_OK);
    EXPECT_EQ(chipPorts, chip_ports({2, 3, 4}));
    // A member on its own is skipped, since its trunk already covers it, and the mask comes back
    // empty.
    EXPECT_EQ(sys_logic_port_to_physic_portmask(11, &chipPorts), SYS_ERR_TRUNK_MEMBER_SKIP);
    EXPECT_EQ(chipPorts, chip_ports({}));

    // A member answers with its trunk, a trunk with itself even when empty. Other ports and
    // unknown numbers stand for themselves and have the id ~0u.
    const u32 info[][3] = {{3, trunk(2), 2}, {trunk(7), trunk(7), 7}, {5, 5, ~0u}, {1000, 1000, ~0u}};
    for (auto [lport, standsFor, id] : info) {
        EXPECT_EQ(sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_LPORT), standsFor);
        EXPECT_EQ(sys_trunk_portTrunkInfo_ret(lport, SYS_TRUNK_INFO_ID), id);
    }

    sys_logic_portmask_t replaced = ports({0, 3, 10}), stripped = replaced;
    // Input and output may be the same mask. With a null output the members are just removed from
    // the first mask, and no trunk is put in their place.
    sys_trunk_member2TrunklogicPortmask_get(&replaced, &replaced);
    sys_trunk_member2TrunklogicPortmask_get(&stripped, nullptr);
    EXPECT_EQ(replaced, ports({0, trunk(2), trunk(5)}));
    EXPECT_EQ(stripped, ports({0}));
}

TEST_F(PortViews, ListsBreakAtGapsAndWhereTheTypeChanges)
{
    const sys_logic_portmask_t some = ports({0, 1, 2, 5, 23, 24, 25, 26, trunk(0), trunk(1), LOGIC_PORTS});

    // Logical ports 25 and 26 are neighbours, but the type changes between them, so gi26 and te1
    // stay apart. The flag for "all" has no effect on an incomplete set.
    EXPECT_EQ(list(some, SYS_PORT_FORM_SHORT, SYS_ENABLED), "gi1-3,gi6,gi24-26,te1,po1-2");
    EXPECT_EQ(list(some, SYS_PORT_FORM_ABBREV), "GE1-GE3,GE6,GE24-GE26,XE1,LAG1-LAG2");
    EXPECT_EQ(list(logic_ports(), SYS_PORT_FORM_LONG), "GigabitEthernet1-26,TenGigabitEthernet1-2,Port-Channel1-8");
    EXPECT_EQ(list(logic_ports(), SYS_PORT_FORM_LONG, SYS_ENABLED), "all");
    EXPECT_EQ(list({}, SYS_PORT_FORM_SHORT), "");
}

TEST_F(PortViews, EveryNameParsesBackToItsPort)
{
    for (u32 lport : logic_ports()) {
        for (u32 form = 0; form < SYS_PORT_FORM_END; form++) {
            char name[SYS_PORT_NAME_SIZE];
            // Preset to no port, so a parser that reports success without storing a result is
            // noticed.
            u32 parsed = SYS_PORT_NONE;

            ASSERT_EQ(sys_port_lPort2uStr(lport, form, name), SYS_ERR_OK);
            EXPECT_EQ(sys_port_uStr2lPort(name, &parsed), SYS_ERR_OK) << name;
            EXPECT_EQ(parsed, lport) << name;
        }
    }
    EXPECT_STREQ(sys_port_lPortStr_ret(27), "TenGigabitEthernet2");
}

TEST_F(PortViews, TypedNames)
{
    struct {
        std::string name;
        sys_err_t result;
        // Names that are refused must leave the caller's variable as it was, so the default is
        // also the expected value for them. Of the accepted ones, "g0x10" is read as hexadecimal
        // 16 and gives logical port 15. The two long names have 255 and 256 characters, and the
        // limit lies between them.
        u32 lport = SYS_PORT_NONE;
    } cases[] = {
        {" gi 5\r\n", SYS_ERR_OK, 4},
        {"GIGA5", SYS_ERR_OK, 4},
        {"g0x10", SYS_ERR_OK, 15},
        {"ten2", SYS_ERR_OK, 27},
        {"gi" + std::string(252, '0') + "5", SYS_ERR_OK, 4},
        {"gi" + std::string(253, '0') + "5", SYS_ERR_INPUT},
        {"t1", SYS_ERR_PORT_RANGE}, // the 2.5G ports come first, and this board has none
        {"5", SYS_ERR_PORT_RANGE},
        {"gi27", SYS_ERR_PORT_RANGE},
        {"gi0", SYS_ERR_BAD_VALUE},
        {"gi1/0/5", SYS_ERR_BAD_VALUE},
        {"", SYS_ERR_BAD_VALUE},
        {"xe1", SYS_ERR_FAILED},
        {"GigabitEthernets1", SYS_ERR_FAILED},
    };

    for (auto &[name, result, lport] : cases) {
        u32 parsed = SYS_PORT_NONE;
        EXPECT_EQ(sys_port_uStr2lPort(name.c_str(), &parsed), result) << name;
        EXPECT_EQ(parsed, lport) << name;
    }
}

} // namespace
