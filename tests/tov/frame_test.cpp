#include <tov/eee.h>
#include <tov/l2db.h>
#include <tov/log.h>

#include "os/device.h"
#include "os/task.h"
#include "plat/linux/tov/tov_core.h"
#include "sim/board/i2c.h"
#include "sim/chip/eee.h"
#include "sim/chip/l2.h"
#include "sim/chip/mcast.h"
#include "sim/chip/stp.h"
#include "sim/chip/trunk.h"
#include "sim/chip/vlan.h"
#include "tests/support/switch.h"

namespace {

class Frame : public Switch {};

TEST_F(Frame, NumbersOutsideAnyGroupAreRefusedAndLogged)
{
    struct {
        tov_cmd_t cmd;
        const char *line;
    } cases[] = {
        {5504, "tov_ioctl: invalid cmd=5504 (module:43)\n"},
        {0xFFFFFFFF, "tov_ioctl: invalid cmd=-1 (module:33554431)\n"},
        {384, "tov_ioctl: invalid callback (module:3)\n"},
        {5503, "tov_ioctl: invalid callback (module:42)\n"},
    };

    for (auto [cmd, line] : cases) {
        EXPECT_EQ(command(cmd, u32{}), SYS_ERR_FAILED);
        EXPECT_EQ(debug_log(), line);
    }
}

TEST_F(Frame, ASiblingModuleCanServeAGroup)
{
    constexpr auto FREE_GROUP = tov_group_t(5);
    tov_handler_t first = [](tov_cmd_t, unsigned long) -> sys_err_t { return SYS_ERR_TIMEOUT; };
    tov_handler_t second = [](tov_cmd_t cmd, unsigned long) { return sys_err_t(cmd); };

    EXPECT_EQ(tov_handler_register(TOV_GROUP_END, first), SYS_ERR_FAILED);
    EXPECT_EQ(tov_handler_register(-1, first), SYS_ERR_FAILED);
    EXPECT_EQ(tov_handler_register(FREE_GROUP, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(tov_handler_register(FREE_GROUP, first), SYS_ERR_OK);
    EXPECT_EQ(tov_handler_register(FREE_GROUP, second), SYS_ERR_OK);
    EXPECT_EQ(command(tov_cmd(FREE_GROUP, 1), u32{}), tov_cmd(FREE_GROUP, 1));
}

TEST_F(Frame, NothingRunsWithoutTheWholeArgument)
{
    tov_eee_ioctl_t disable{.port = {0, SYS_DISABLED}};

    ask(TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {0, SYS_ENABLED}});
    EXPECT_EQ(os_host::ioctl("tov", TOV_EEE_PORTENABLE_SET, &disable, sizeof(disable) - 1), -OS_EFAULT);
    fail("osapi_malloc_track");
    EXPECT_EQ(command(TOV_EEE_PORTENABLE_SET, disable), SYS_ERR_NO_MEMORY);

    EXPECT_EQ(sim_eee.enable.at(chip_port(0)), SYS_ENABLED);
    EXPECT_EQ(debug_log(), "");
}

TEST_F(Frame, AFailedGetLeavesTheArgumentAndIsLoggedUnlessItsCodeIsAQuietOne)
{
    tov_eee_ioctl_t argument{.port = {LOGIC_PORTS, 77}};

    EXPECT_EQ(command(TOV_EEE_PORTENABLE_GET, argument), SYS_ERR_PORT_ID);
    EXPECT_EQ(argument.port.value, 77u);
    EXPECT_THAT(debug_log(), HasSubstr("SYS_ERR_HDL: Invalid port id (32)"));

    EXPECT_EQ(command(TOV_EEE_PORTENABLE_GET, tov_eee_ioctl_t{.port = {trunk(0)}}), SYS_ERR_TRUNK_EMPTY);
    EXPECT_THAT(debug_log(), Not(HasSubstr("SYS_ERR_HDL")));
}

TEST_F(Frame, TheFeaturesMakeTheirDebugComponentsKnown)
{
    for (u32 id : {SYS_COMP_LOG, SYS_COMP_NOTIF, SYS_COMP_VLAN, SYS_COMP_ACL, SYS_COMP_L2, SYS_COMP_TIME, SYS_COMP_PSEC,
                   SYS_COMP_LAG, SYS_COMP_MIRRO, SYS_COMP_QOS, SYS_COMP_L3, SYS_COMP_RATE, SYS_COMP_NIC, SYS_COMP_DNS,
                   SYS_COMP_DOS, SYS_COMP_MCAST, SYS_COMP_SNMP}) {
        auto config = ask(TOV_LOG_COMP_CONFIG_GET, tov_log_ioctl_t{.component = {id}}).component.config;

        EXPECT_EQ(config.level, SYS_DBG_INFO) << "component " << id;
    }
}

class FrameStart : public Switch {
    void SetUp() override { power_on(); }
};

TEST_F(FrameStart, AFailedChipStepLeavesTheEarlierGroupsAndTheViews)
{
    const os_device other = {"other", SYS_L2_DB_MAJOR};

    ASSERT_EQ(os_device_register(&other), 0);
    EXPECT_EQ(load(), 0);
    os_device_unregister(&other);

    std::string log = debug_log();
    EXPECT_THAT(log, HasSubstr("<!-QON_INIT_FAILURE-!>Init TOV Core Driver Module....FAILED"));
    EXPECT_THAT(log, HasSubstr("Init Board Module....OK"));

    ask(TOV_LOG_INFO_GET, tov_log_ioctl_t{});
    EXPECT_THAT(proc("switchdev"), HasSubstr("Capacity:"));
    for (tov_group_t group : {TOV_GROUP_L2, TOV_GROUP_EEE, TOV_GROUP_BOARD}) {
        EXPECT_EQ(command(tov_cmd(group, 1), u32{}), SYS_ERR_FAILED);
        EXPECT_THAT(debug_log(), HasSubstr("invalid callback"));
    }
}

TEST_F(FrameStart, ADeviceNumberThatIsTakenStaysWithItsOwner)
{
    const os_device other = {"other", TOV_MAJOR};

    ASSERT_EQ(os_device_register(&other), 0);
    EXPECT_EQ(load(), 0);
    EXPECT_THAT(debug_log(), HasSubstr("Init TOV Core Driver Module....OK"));
    unload();

    EXPECT_THAT(os_host::device_names(), testing::ElementsAre("other"));
    os_device_unregister(&other);
}

// What user space got from the devices while the module was starting, up to its last step, the /proc files: the
// command's answer, and each area's mapping.
std::set<long> answers;

void _user_try(void *)
{
    while (!os_thread_should_stop() && !os_host::proc_read("switchdev")) {
        tov_eee_ioctl_t argument{.port = {0}};

        answers.insert(os_host::ioctl("tov", TOV_EEE_PORTENABLE_GET, &argument, sizeof(argument)));
        for (const char *area : {"syslog", "l2db", "l3db"})
            answers.insert(os_host::mmap(area, OS_PAGE_SIZE, false).error);
        os_sleep_us(1000);
    }
}

struct Start {
    const char *name;
    void (*spoil)();
    int result;
    long afterwards; // the command's answer once the start has ended
};

const os_device squatter = {"other", SYS_L2_DB_MAJOR};

class FrameGate : public FrameStart, public testing::WithParamInterface<Start> {};

TEST_P(FrameGate, UserSpaceIsRefusedUntilTheStartHasKeptTheModule)
{
    GetParam().spoil();
    sim_i2c_delay_set(20); // a slow board, so that user space has its turn during the start
    os_thread *user = os_thread_create("user", _user_try, nullptr);

    EXPECT_EQ(load(), GetParam().result);
    os_thread_stop(user);
    os_device_unregister(&squatter);

    answers.erase(-OS_ENODEV); // before the device is registered
    EXPECT_EQ(answers, std::set<long>{-OS_EAGAIN});
    tov_eee_ioctl_t argument{.port = {0}};
    EXPECT_EQ(command(TOV_EEE_PORTENABLE_GET, argument), GetParam().afterwards);
}

const Start STARTS[] = {
    {"Kept", [] {}, SYS_ERR_OK, SYS_ERR_OK},
    {"KeptAfterTheChipSideFailed", [] { ASSERT_EQ(os_device_register(&squatter), 0); }, SYS_ERR_OK, SYS_ERR_FAILED},
    {"Refused", [] { sim_board.conf.watchdog = nullptr; }, SYS_ERR_FAILED, -OS_ENODEV},
};

INSTANTIATE_TEST_SUITE_P(, FrameGate, testing::ValuesIn(STARTS), [](auto &info) { return info.param.name; });

// A chip that an earlier load of the driver has configured, and that refuses the first of the calls that take one
// kind of its configuration back. The start takes back the rest, and goes on.
class StartOnAConfiguredChip : public Switch, public testing::WithParamInterface<const char *> {
    void SetUp() override { power_on(); }
    void prepare() override
    {
        sim_vlan_table[3].exists = true;
        sim_trunk.members.at(1) = sys_physic_portmask_t::of(6);
        sim_mcast.l2.insert({.vid = 1, .mac = {{0x01, 0x00, 0x5E, 0, 0, 1}}});
        sim_stp.instances.set(3);
        sim_stp.state.at(3, 2) = KEL_PORT_STATE_BLOCKING;
        sim_l2.limit.at(LIMITED) = 1;
        sim_l2.exceedAction.at(LIMITED) = QON_L2_ACTION_DROP;
        sim_l2.moveAction.at(LIMITED) = QON_L2_ACTION_TRAP;
    }

protected:
    static constexpr u32 LIMITED = 9; // a port that the earlier load's port security held to one address
};

INSTANTIATE_TEST_SUITE_P(, StartOnAConfiguredChip,
                         testing::Values("qon_vlan_destroy", "qon_vlan_portAcceptFrameType_set", "qon_l2_addr_delAll",
                                         "qon_trunk_port_set", "qon_trunk_distributionAlgorithmParam_set",
                                         "qon_mirror_group_set", "qon_acl_rule_del", "qon_port_isolation_set",
                                         "qon_l2_nextValidMcastAddr_get", "qon_l2_mcastAddr_del", "qon_l2_ipmcMode_set",
                                         "qon_stp_mstpInstance_destroy", "qon_stp_mstpState_set",
                                         "qon_l2_limitLearningNum_set", "qon_l2_portMoveAction_set"),
                         [](auto &info) { return std::string(info.param); });

TEST_P(StartOnAConfiguredChip, ARefusedTakeBackStopsNothingElse)
{
    fail(GetParam(), {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(load(), 0);

    EXPECT_TRUE(started_fully(debug_log()));
    EXPECT_FALSE(sim_vlan_table[3].exists);
    EXPECT_EQ(sim_trunk.members.at(1), sys_physic_portmask_t{});
    EXPECT_FALSE(sim_stp.instances.test(3));
    EXPECT_EQ((std::array{sim_l2.limit.at(LIMITED), sim_l2.exceedAction.at(LIMITED), sim_l2.moveAction.at(LIMITED)}),
              (std::array<u32, 3>{QON_L2_NO_LIMIT, QON_L2_ACTION_FORWARD, QON_L2_ACTION_FORWARD}));
}

} // namespace
