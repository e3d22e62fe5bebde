#include "siblings/qon/port.h"
#include "tests/support/library.h"

namespace {

class PortCounts : public Library {
protected:
    static std::vector<u32> told_to_board()
    {
        std::vector<u32> counts;
        for (u32 kind : {BOARD_PORTS_ALL, BOARD_PORTS_COPPER, BOARD_PORTS_FIBER, BOARD_PORTS_COMBO})
            counts.push_back(sys_board_portNum_ret(SYS_UNIT, kind));
        return counts;
    }

    static void wire(u32 count)
    {
        std::vector<board_conf_port_t> rows;
        for (u32 port = 0; port < count; port++)
            rows.push_back({.type = SYS_PORT_TYPE_GE, .userPort = port + 1, .chipPort = port});
        sim_board_ports_set(rows, count);
    }
};

TEST_F(PortCounts, FollowTheBoardTable)
{
    sim_board.ports[0].media = SYS_PORT_MEDIA_FIBER;
    sim_board.ports[24].media = SYS_PORT_MEDIA_FIBER; // a combo port stays one
    sim_board.defaults[DEFDB_TRUNK_MAX] = 4;
    EXPECT_EQ(sys_logic_port_num_ret(), 4u);

    ASSERT_EQ(start_port_views(), SYS_ERR_OK);

    EXPECT_THAT(told_to_board(), testing::ElementsAre(29, 23, 3, 2));
    EXPECT_EQ(sys_user_port_num_ret(0), 28u);
    EXPECT_EQ(sys_logic_port_num_ret(), 32u);
    EXPECT_EQ(sys_combo_port_num_ret(0), 2u);
    EXPECT_EQ(sys_cpu_port_ret(0), 52u);
    EXPECT_EQ(sys_dev_chipFamilyId_ret(0), SIM_FAMILY_SELKO);
    for (auto of_unit : {sys_user_port_num_ret, sys_cpu_port_ret, sys_dev_chipFamilyId_ret})
        EXPECT_EQ(of_unit(1), 0u);
}

TEST_F(PortCounts, OnlyTheChipsComboPortsAreGivenTheirMedium)
{
    u32 media = SYS_PORT_MEDIA_COPPER;
    sim_board.ports[25].media = SYS_PORT_MEDIA_FIBER;
    sim_board.device.comboPorts.reset(chip_port(24));

    ASSERT_EQ(start_port_views(), SYS_ERR_OK);

    EXPECT_EQ(calls("qon_port_phyComboPortMedia_set"), 1u);
    EXPECT_EQ(qon_port_phyComboPortMedia_get(SYS_UNIT, chip_port(25), &media), QON_ERR_OK);
    EXPECT_EQ(media, SYS_PORT_MEDIA_FIBER);
}

TEST_F(PortCounts, ABoardWithoutPortsHasOnlyTrunksAndNoViews)
{
    sys_physic_port_t phys;
    wire(0);

    ASSERT_EQ(start_port_views(), SYS_ERR_OK);

    EXPECT_THAT(told_to_board(), testing::Each(0));
    EXPECT_EQ(sys_dev_num_ret(), 0u);
    EXPECT_EQ(sys_logic_port_num_ret(), SYS_MAX_TRUNKS);
    EXPECT_EQ(sys_logic_to_physic_port(0, &phys), SYS_ERR_NOT_INIT);
}

TEST_F(PortCounts, ARefusedTableIsNeitherKeptNorReported)
{
    struct {
        void (*spoil)();
        sys_err_t result;
    } cases[] = {
        {[] { wire(65); }, SYS_ERR_OUT_OF_RANGE},
        {[] { sim_board.ports[3].unit = 1; }, SYS_ERR_DEV_ID},
        {[] { sim_board.conf.ports = nullptr; }, SYS_ERR_FAILED},
        {[] { fail("board_conf_get", {.code = SYS_ERR_TIMEOUT}); }, SYS_ERR_TIMEOUT},
        {[] { fail("osapi_malloc_track"); }, SYS_ERR_NO_MEMORY},
        {[] { fail("qon_switch_deviceInfo_get", {.code = QON_ERR_INPUT}); }, SYS_ERR_INPUT},
    };

    for (auto [spoil, result] : cases) {
        wire(8);
        spoil();
        EXPECT_EQ(sys_port_num_init(), result);
        EXPECT_EQ(sys_user_port_num_ret(0), 0u);
        EXPECT_THAT(told_to_board(), testing::Each(0));
    }
}

TEST_F(PortCounts, ARowThatTheViewsCannotHoldIsRefused)
{
    wire(8);
    sim_board.ports[2].chipPort = SYS_MAX_CHIP_PORTS;
    EXPECT_EQ(start_port_views(), SYS_ERR_PORT_ID);

    wire(8);
    sim_board.ports[2].type = SYS_PORT_TYPE_END;
    EXPECT_EQ(start_port_views(), SYS_ERR_INPUT);

    u32 lport;
    EXPECT_EQ(sys_physic_to_logic_port(SYS_UNIT, 0, &lport), SYS_ERR_NOT_INIT);
}

class Device : public Switch {};

TEST_F(Device, ProcListsEveryCapacityInFullWidth)
{
    auto line = [](std::string name, const std::string &value) {
        name.resize(50, ' ');
        return "  " + name + "\t: " + value + "\n";
    };
    std::string text = proc("switchdev");

    EXPECT_THAT(text, testing::StartsWith("Capacity:\n Dev #0\n" + line("max_num_of_mirror", "4")));
    EXPECT_THAT(text, HasSubstr(line("byte_cntr_th_max", "4398046511103") + line("pkt_cntr_th_max", "68719476735")));
    EXPECT_THAT(text, testing::EndsWith(line("max_num_of_ethdm_rx_timestamp", "0")));
    EXPECT_EQ(occurrences(text, "\n"), 2 + 166u);
}

TEST_F(Device, ThermalPoeMonitorDependsOnTheModel)
{
    std::vector<u32> without;

    for (sim_board.modelId = 0; sim_board.modelId < 40; sim_board.modelId++)
        if (!sys_support_check_ret(SYS_SUPPORT_THERMAL_POE))
            without.push_back(sim_board.modelId);

    EXPECT_THAT(without, testing::ElementsAre(0, 3, 5, 8, 11, 14));
    EXPECT_EQ(sys_support_check_ret(SYS_SUPPORT_THERMAL_POE + 1), 0u);
}

} // namespace
