/*
 * Takes set commands of many groups and makes the calls underneath them fail one at a time. A
 * clean run in a process of its own yields the list of faults as text, which the test parses back.
 * Each fault, but for those of one function, then gets a new process with a freshly started
 * switch: the command must fail while the fault is armed and succeed once it is cleared.
 */
#include <tov/acl.h>
#include <tov/acl_mgmt.h>
#include <tov/board.h>
#include <tov/cablediag.h>
#include <tov/dos.h>
#include <tov/eee.h>
#include <tov/gpio.h>
#include <tov/l2.h>
#include <tov/l3.h>
#include <tov/log.h>
#include <tov/mib.h>
#include <tov/mirror.h>
#include <tov/poe.h>
#include <tov/port.h>
#include <tov/psecure.h>
#include <tov/qos.h>
#include <tov/qos_adv.h>
#include <tov/rate.h>
#include <tov/sched.h>
#include <tov/switch.h>
#include <tov/system.h>
#include <tov/trunk.h>
#include <tov/vlan.h>

#include "tests/support/sweep.h"

namespace {

struct SetCommand {
    const char *group;
    std::function<sys_err_t()> issue;
};

// GoogleTest finds this overload through the type's namespace and prints the parameter with it; a
// std::function has no readable form of its own.
void PrintTo(const SetCommand &set, std::ostream *out)
{
    *out << set.group;
}

template <typename Argument> SetCommand set(const char *group, tov_cmd_t cmd, Argument argument)
{
    // The captured argument is const inside the lambda, so each issue gets a fresh copy; the
    // second try in issue_with() thus sends the same values even if the first one wrote into its
    // copy.
    return {group, [=] { return command(cmd, Argument(argument)); }};
}

// One of each group that has set commands and an argument.
const SetCommand SET_COMMANDS[] = {
    set("System", TOV_SYS_CPUQUEUERATE_SET, tov_sys_ioctl_t{.cpuQueue = {1, 100}}),
    set("Board", TOV_BOARD_LED_ACT_SET, tov_board_ioctl_t{.led = {0, 1}}),
    set("Acl", TOV_ACL_ENTRY_CREATE, tov_acl_ioctl_t{.name = "list", .type = KEL_ACL_USR_MAC}),
    set("CableDiag", TOV_CABLEDIAG_COPPER_SET, tov_cablediag_ioctl_t{.lport = 3}),
    set("Dos", TOV_DOS_PORTENABLE_SET, tov_dos_ioctl_t{.port = {3, SYS_ENABLED, KEL_DOS_PORT_ALL}}),
    set("Eee", TOV_EEE_PORTENABLE_SET, tov_eee_ioctl_t{.port = {3, SYS_ENABLED}}),
    set("Gpio", TOV_GPIO_DATABIT_SET, tov_gpio_ioctl_t{1}),
    set("L2", TOV_L2_MAC_ADD, tov_l2_ioctl_t{.entry = {1, {2, 0, 0, 0, 0, 7}, {}, 3, KEL_L2_TYPE_STATIC}}),
    set("L3", TOV_L3_INTFIP_ADD, tov_l3_ioctl_t{.intf = {SYS_L3_INTF_MGMT}, .ip = {.ipv4 = {0x0A000001, 24}}}),
    set("Log", TOV_LOG_CONFIG_SET, tov_log_ioctl_t{.config = {SYS_ENABLED}}),
    set("MgmtAcl", TOV_ACL_MGMT_LIST_ADD, tov_acl_mgmt_ioctl_t{"list"}),
    set("Counters", TOV_MIB_CNTR_CLR, tov_mib_ioctl_t{3}),
    set("Mirror", TOV_MIRROR_EGRMODE_SET, tov_mirror_ioctl_t{3, 1}),
    set("Poe", TOV_POE_THRESHOLD_SET, tov_poe_ioctl_t{.value = 80}),
    set("Port", TOV_PORT_ADMINENABLE_SET, tov_port_ioctl_t{.port = {3, SYS_DISABLED}}),
    set("PortSecurity", TOV_PSECURE_PORT_SET, tov_psecure_ioctl_t{.port = {3, {SYS_ENABLED, 1, 4, 1}}}),
    set("Qos", TOV_QOS_MODE_SET, tov_qos_ioctl_t{.value = 1}),
    set("AdvancedQos", TOV_QOS_ADV_CLASS_ADD, tov_qos_adv_ioctl_t{.name = "class"}),
    set("Rate", TOV_RATE_STORMCONTROLENABLE_SET, tov_rate_ioctl_t{.storm = {3, KEL_RATE_STORM_BCAST, 0, SYS_ENABLED}}),
    set("Schedule", TOV_SCHED_ENTRY_CREATE, tov_sched_ioctl_t{.name = {"night"}}),
    set("Switch", TOV_SWITCH_MAXFRAMESIZE_SET, tov_switch_ioctl_t{9000}),
    set("Trunk", TOV_TRUNK_HASHALGO_SET, tov_trunk_ioctl_t{.algorithm = KEL_TRUNK_HASH_ALL}),
    set("Vlan", TOV_VLAN_ADMINENTRY_CREATE, tov_vlan_ioctl_t{.name = {10}}),
};

class CommandFault : public Switch, public testing::WithParamInterface<SetCommand> {
protected:
    // Both are empty so that the parent process starts no switch; the children call
    // Switch::SetUp() themselves.
    void SetUp() override {}
    void TearDown() override {}

    std::string faults_of_the_command()
    {
        Switch::SetUp();
        // Counted after the start, so that calls made by the start itself do not become faults.
        const CallCounts before = call_counts();
        EXPECT_EQ(GetParam().issue(), SYS_ERR_OK) << debug_log();
        return faults_between(before, call_counts());
    }

    std::string issue_with(const Fault &fault)
    {
        Switch::SetUp();
        fault.arm(SIM_FOREVER); // some calls are tried again
        EXPECT_NE(GetParam().issue(), SYS_ERR_OK) << fault.text();
        sim_faults_clear();
        EXPECT_EQ(GetParam().issue(), SYS_ERR_OK) << "after " << fault.text();
        // Called by name, as this class's own TearDown() does nothing.
        Switch::TearDown();
        return {};
    }
};

RUN_ON(CommandFault, SET_COMMANDS);

TEST_P(CommandFault, EachFailureComesBackAndARetrySucceeds)
{
    const auto faults = parse_faults(in_own_process("a clean run", [&] { return faults_of_the_command(); }));

    // An empty list would let the loop below pass without testing anything.
    EXPECT_FALSE(faults.empty());
    for (const Fault &fault : faults)
        if (fault.function != "drv_uart_clearfifo") // the exchange after it can succeed all the same
            in_own_process(fault.text(), [&] { return issue_with(fault); });
}

} // namespace
