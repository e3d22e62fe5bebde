/*
 * Tests the layer that takes commands from user space and passes them to the group handlers, and
 * how the module's start opens it. The first tests use a running switch and look at refused
 * numbers, handler registration, short arguments and failed gets. The later fixtures only power
 * the board on, so that something can be spoiled before the test calls load() itself: a device
 * number that is taken, a missing watchdog, or a chip that still holds configuration. Many
 * outcomes are read from the debug log, which each read empties, so the order of the checks
 * matters.
 */
#include <tov/eee.h>
#include <tov/l2db.h>
#include <tov/log.h>
#include <tov/vlan.h>

#include "os/device.h"
#include "os/task.h"
#include "plat/linux/tov/tov_core.h"
#include "sim/board/i2c.h"
#include "sim/chip/eee.h"
#include "sim/chip/l2.h"
#include "sim/chip/l3.h"
#include "sim/chip/mcast.h"
#include "sim/chip/qos.h"
#include "sim/chip/sec.h"
#include "sim/chip/stp.h"
#include "sim/chip/switch.h"
#include "sim/chip/trap.h"
#include "sim/chip/trunk.h"
#include "sim/chip/vlan.h"
#include "tests/support/switch.h"

namespace {

class Frame : public Switch {};

TEST_F(Frame, NumbersOutsideAnyGroupAreRefusedAndLogged)
{
    // 128 numbers make a group: 5504 / 128 = 43 is out of range, while 5503 = 42 * 128 + 127 is
    // the last number of group 42, which is in range but has no handler. 0xFFFFFFFF prints as -1,
    // yet its group is computed unsigned: 4294967295 / 128 = 33554431.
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
    // Returns the number it was given, so the final answer shows that the later registration
    // replaced the first and that the number arrives unchanged.
    tov_handler_t second = [](tov_cmd_t cmd, unsigned long) { return sys_err_t(cmd); };

    // The end marker and a negative group are both refused, as is a null handler for a valid
    // group.
    EXPECT_EQ(tov_handler_register(TOV_GROUP_END, first), SYS_ERR_FAILED);
    EXPECT_EQ(tov_handler_register(-1, first), SYS_ERR_FAILED);
    EXPECT_EQ(tov_handler_register(FREE_GROUP, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(tov_handler_register(FREE_GROUP, first), SYS_ERR_OK);
    EXPECT_EQ(tov_handler_register(FREE_GROUP, second), SYS_ERR_OK);
    EXPECT_EQ(command(tov_cmd(FREE_GROUP, 1), u32{}), tov_cmd(FREE_GROUP, 1));
}

TEST_F(Frame, NothingRunsWithoutTheWholeArgument)
{
    // Its port is enabled first, so that if either refused command ran, the check of sim_eee would
    // find the port disabled.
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
    // LOGIC_PORTS is one past the last port, 32 according to the log line; 77 marks the value, so
    // that a result copied back after the failure would show.
    tov_eee_ioctl_t argument{.port = {LOGIC_PORTS, 77}};

    EXPECT_EQ(command(TOV_EEE_PORTENABLE_GET, argument), SYS_ERR_PORT_ID);
    EXPECT_EQ(argument.port.value, 77u);
    EXPECT_THAT(debug_log(), HasSubstr("SYS_ERR_HDL: Invalid port id (32)"));

    // An empty trunk is reported by the return code alone.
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
    // Leaves out load(), so each test decides what the driver meets when it starts.
    void SetUp() override { power_on(); }
};

TEST_F(FrameStart, AFailedChipStepLeavesTheEarlierGroupsAndTheViews)
{
    // Holds the major number of the L2 database device, which makes the core driver's step fail;
    // load() still returns 0, as this failure does not refuse the module.
    const os_device other = {"other", SYS_L2_DB_MAJOR};

    ASSERT_EQ(os_device_register(&other), 0);
    EXPECT_EQ(load(), 0);
    os_device_unregister(&other);

    std::string log = debug_log();
    EXPECT_THAT(log, HasSubstr("<!-QON_INIT_FAILURE-!>Init TOV Core Driver Module....FAILED"));
    EXPECT_THAT(log, HasSubstr("Init Board Module....OK"));

    ask(TOV_LOG_INFO_GET, tov_log_ioctl_t{});
    EXPECT_THAT(proc("switchdev"), HasSubstr("Capacity:"));
    // The board step reported OK, yet its command group has no handler either, like those of the
    // chip.
    for (tov_group_t group : {TOV_GROUP_L2, TOV_GROUP_EEE, TOV_GROUP_BOARD}) {
        EXPECT_EQ(command(tov_cmd(group, 1), u32{}), SYS_ERR_FAILED);
        EXPECT_THAT(debug_log(), HasSubstr("invalid callback"));
    }
}

TEST_F(FrameStart, ADeviceNumberThatIsTakenStaysWithItsOwner)
{
    // Here the number of the command device itself is taken. The core step still reports OK, and
    // unload() must not remove a device that the module does not own.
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

// Runs as a thread beside load(). It ends by itself once the switchdev view exists, or when the
// test stops it, which covers a start that never makes the view.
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

// At namespace scope because the lambda that registers it becomes a plain function pointer and
// cannot capture a local, and because the test unregisters it as well.
const os_device squatter = {"other", SYS_L2_DB_MAJOR};

class FrameGate : public FrameStart, public testing::WithParamInterface<Start> {};

TEST_P(FrameGate, UserSpaceIsRefusedUntilTheStartHasKeptTheModule)
{
    // The order matters: spoil first, then slow the bus, then start the thread, so that its tries
    // overlap with load().
    GetParam().spoil();
    sim_i2c_delay_set(20); // a slow board, so that user space has its turn during the start
    os_thread *user = os_thread_create("user", _user_try, nullptr);

    EXPECT_EQ(load(), GetParam().result);
    os_thread_stop(user);
    // Done in all three cases, though only one of them registers it.
    os_device_unregister(&squatter);

    answers.erase(-OS_ENODEV); // before the device is registered
    // The set must hold just this value: with no try between the registration of the device and
    // the end of the start it would be empty, and another answer would mean that a call got
    // through too early.
    EXPECT_EQ(answers, std::set<long>{-OS_EAGAIN});
    tov_eee_ioctl_t argument{.port = {0}};
    EXPECT_EQ(command(TOV_EEE_PORTENABLE_GET, argument), GetParam().afterwards);
}

// A failed chip step keeps the module but without the EEE handler, so the command gets
// SYS_ERR_FAILED; without a watchdog configuration load() fails, the device is gone and the ioctl
// itself gives -OS_ENODEV.
const Start STARTS[] = {
    {"Kept", [] {}, SYS_ERR_OK, SYS_ERR_OK},
    {"KeptAfterTheChipSideFailed", [] { ASSERT_EQ(os_device_register(&squatter), 0); }, SYS_ERR_OK, SYS_ERR_FAILED},
    {"Refused", [] { sim_board.conf.watchdog = nullptr; }, SYS_ERR_FAILED, -OS_ENODEV},
};

INSTANTIATE_TEST_SUITE_P(, FrameGate, testing::ValuesIn(STARTS), [](auto &info) { return info.param.name; });

// A chip that an earlier load of the driver has configured, and that refuses the first of the calls that take one
// kind of its configuration back. The start takes back the rest, and goes on.
struct RefusedTakeBack {
    // Serves twice: as the call to refuse, and to find the row of leftovers that this refusal may
    // keep.
    const char *function;
    const char *chip = "X2A"; // X3B for the calls that only bruna has
};

class StartOnAConfiguredChip : public Switch, public testing::WithParamInterface<RefusedTakeBack> {
    Board board() const override { return {GetParam().chip}; }
    void SetUp() override { power_on(); }
    void prepare() override
    {
        // Written into the simulated chip's own tables, past the driver. The values must differ
        // from those the test expects after the start, such as 9000 against 1522 or group 5
        // against 0, or a start that takes nothing back would pass.
        const u32 port = chip_port(2);

        sim_vlan_table[3].exists = true;
        sim_vlan_table[KEL_VLAN_DEFAULT_VID].group = 5;
        sim_trunk.members.at(1) = sys_physic_portmask_t::of(6);
        sim_mcast.l2.insert({.vid = 1, .mac = {{0x01, 0x00, 0x5E, 0, 0, 1}}});
        sim_stp.instances.set(3);
        sim_stp.state.at(3, 2) = KEL_PORT_STATE_BLOCKING;
        // Set both for the whole switch and for the port, as the check reads the one or the other,
        // depending on on_jut().
        sim_switch.maxLength.at(1) = 9000;
        sim_switch.portMaxLength.at(port, 1) = 9000;
        sim_sec.action.at(QON_SEC_LAND) = QON_SEC_ACTION_DROP;
        sim_sec.portEnable.at(port) = SYS_ENABLED;
        // The same holds for gratuitous ARP, which is checked either here or in the trap action of
        // the next line.
        sim_sec.portCheck.at(port, QON_SEC_GRATUITOUS_ARP) = SYS_ENABLED;
        sim_trap.portMgmtAction.at(port, QON_TRAP_MGMT_GRATUITOUS_ARP) = QON_TRAP_MGMT_ACTION_DROP;
        sim_qos.selGroup.at(port) = sim_qos_t::SEL_GROUPS - 1;
        sim_qos.dscpRemarkEnable.at(port) = SYS_ENABLED;
        sim_qos.outer.remarkEnable.at(port) = SYS_ENABLED;
        sim_l2.limit.at(port) = 1;
        sim_l2.exceedAction.at(port) = QON_L2_ACTION_TRAP;
        sim_l2.moveAction.at(port) = QON_L2_ACTION_TRAP;
        sim_l3_intfs[0] = {.id = 1, .vid = 10, .mac = {{0x02, 0, 0, 0xAA, 0, 0}}, .mtu = 1500};
    }
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(, StartOnAConfiguredChip,
                         testing::Values(RefusedTakeBack{"qon_vlan_destroy"}, RefusedTakeBack{"qon_vlan_portAcceptFrameType_set"},
                                         RefusedTakeBack{"qon_vlan_groupMask_set", "X3B"}, RefusedTakeBack{"qon_l2_addr_delAll"},
                                         RefusedTakeBack{"qon_trunk_port_set"}, RefusedTakeBack{"qon_trunk_distributionAlgorithmParam_set"},
                                         RefusedTakeBack{"qon_mirror_group_set"}, RefusedTakeBack{"qon_acl_rule_del"},
                                         RefusedTakeBack{"qon_port_isolation_set"}, RefusedTakeBack{"qon_l2_nextValidMcastAddr_get"},
                                         RefusedTakeBack{"qon_l2_mcastAddr_del"}, RefusedTakeBack{"qon_l2_ipmcMode_set"},
                                         RefusedTakeBack{"qon_stp_mstpInstance_destroy"}, RefusedTakeBack{"qon_stp_mstpState_set"},
                                         RefusedTakeBack{"qon_switch_maxPktLenLinkSpeed_set"},
                                         RefusedTakeBack{"qon_switch_portMaxPktLenLinkSpeed_set", "X3B"},
                                         RefusedTakeBack{"qon_sec_attackPreventAction_set"}, RefusedTakeBack{"qon_sec_maxPingLen_set"},
                                         RefusedTakeBack{"qon_sec_minIPv6FragLen_set"}, RefusedTakeBack{"qon_sec_smurfNetmaskLen_set"},
                                         RefusedTakeBack{"qon_sec_minTCPHdrLen_set"}, RefusedTakeBack{"qon_sec_portAttackPreventEnable_set"},
                                         RefusedTakeBack{"qon_sec_portAttackPrevent_set"},
                                         RefusedTakeBack{"qon_trap_portMgmtFrameAction_set", "X3B"},
                                         RefusedTakeBack{"qon_qos_portPriSelGroup_set"}, RefusedTakeBack{"qon_qos_portDscpRemarkEnable_set"},
                                         RefusedTakeBack{"qon_qos_port1pRemarkEnable_set"}, RefusedTakeBack{"qon_qos_portOut1pRemarkEnable_set"},
                                         RefusedTakeBack{"qon_qos_dscpRemarking_set"}, RefusedTakeBack{"qon_qos_1pRemarking_set"},
                                         RefusedTakeBack{"qon_qos_outer1pRemarking_set"}, RefusedTakeBack{"qon_l2_limitLearningNum_set"},
                                         RefusedTakeBack{"qon_l2_limitLearningAction_set"}, RefusedTakeBack{"qon_l2_portMoveAction_set"},
                                         RefusedTakeBack{"qon_l3_intf_get", "X3B"}, RefusedTakeBack{"qon_l3_intf_destroy", "X3B"}),
                         [](auto &info) { return std::string(info.param.function); });
// clang-format on

bool on_jut()
{
    return sim_board.is_jut();
}

TEST_P(StartOnAConfiguredChip, ARefusedTakeBackStopsNothingElse)
{
    // Whether the start has taken back a piece of the configuration; the function whose first call, refused, keeps it,
    // where the later calls do not take it back.
    const struct {
        // Null where the value has to be taken back whichever call is refused.
        const char *keptBy;
        // Rows that apply to one kind of board return true on the others.
        bool (*taken)();
    } leftovers[] = {
        {nullptr, [] { return !sim_vlan_table[3].exists; }},
        {nullptr, [] { return sim_trunk.members.at(1) == sys_physic_portmask_t{}; }},
        {nullptr, [] { return !sim_stp.instances.test(3); }},
        {"qon_vlan_groupMask_set", [] { return !on_jut() || sim_vlan_table[KEL_VLAN_DEFAULT_VID].group == 0; }},
        {nullptr,
         [] { return (on_jut() ? sim_switch.portMaxLength.at(chip_port(2), 1) : sim_switch.maxLength.at(1)) == 1522; }},
        {nullptr, [] { return sim_sec.action.at(QON_SEC_LAND) == QON_SEC_ACTION_FORWARD; }},
        {nullptr, [] { return sim_sec.portEnable.at(chip_port(2)) == SYS_DISABLED; }},
        {nullptr,
         [] {
             const u32 port = chip_port(2);
             return on_jut()
                        ? sim_trap.portMgmtAction.at(port, QON_TRAP_MGMT_GRATUITOUS_ARP) == QON_TRAP_MGMT_ACTION_FORWARD
                        : sim_sec.portCheck.at(port, QON_SEC_GRATUITOUS_ARP) == SYS_DISABLED;
         }},
        {nullptr, [] { return sim_qos.selGroup.at(chip_port(2)) == 0; }},
        {nullptr,
         [] {
             const u32 port = chip_port(2);
             return sim_qos.dscpRemarkEnable.at(port) == SYS_DISABLED &&
                    sim_qos.outer.remarkEnable.at(port) == SYS_DISABLED;
         }},
        {nullptr,
         [] {
             const u32 port = chip_port(2);
             return sim_l2.limit.at(port) == QON_L2_NO_LIMIT && sim_l2.exceedAction.at(port) == QON_L2_ACTION_FORWARD &&
                    sim_l2.moveAction.at(port) == QON_L2_ACTION_FORWARD;
         }},
        {"qon_l3_intf_destroy",
         [] {
             return !on_jut() ||
                    std::ranges::none_of(sim_l3_intfs, [](const qon_l3_intf_t &intf) { return intf.vid == 10; });
         }},
    };

    fail(GetParam().function, {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(load(), 0);

    EXPECT_TRUE(started_fully(debug_log()));
    for (size_t row = 0; row < std::size(leftovers); row++) {
        // A kept row is excused, not checked: with qon_l3_intf_destroy refused, row 11, the last,
        // passes without a call of its taken(), while with another function refused taken() has to
        // return true. The null test comes first because strcmp must not get a null pointer.
        const bool kept = leftovers[row].keptBy && std::strcmp(leftovers[row].keptBy, GetParam().function) == 0;
        EXPECT_TRUE(kept || leftovers[row].taken()) << "row " << row;
    }
}

} // namespace
