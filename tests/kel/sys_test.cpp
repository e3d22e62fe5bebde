/*
 * Drives the system settings through their ioctl commands and checks what comes of them: answers,
 * announcements, log lines and chip tables. The helpers set and get send one value and read one
 * back. System registers on_event in its SetUp, after which announced changes collect in raised,
 * in order. CpuQueues runs on each chip family instead and reads the shaping of the CPU port
 * straight from the simulated chip.
 */
#include "plat/common/sys_notifier.h"
#include "plat/kel/sys/kel_sys.h"
#include "sim/chip/qos.h"
#include "sim/chip/rate.h"
#include "sim/chip/switch.h"
#include "sim/chip/trap.h"
#include "tests/support/switch.h"
#include "tests/support/trunk.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

std::vector<std::pair<u32, std::string>> raised;

sys_err_t on_event(u32 event, void *data)
{
    const auto &system = *static_cast<sys_nt_sys_data_t *>(data);

    // The data holds a number for a status change and a text for the other two events, so the
    // event has to be looked at first.
    raised.emplace_back(event, event == SYS_NT_SYS_STATUS_CHG ? std::to_string(system.status) : system.text);
    return SYS_ERR_OK;
}

void set(tov_cmd_t cmd, u32 value)
{
    ask(cmd, tov_sys_ioctl_t{.value = value});
}

u32 get(tov_cmd_t cmd)
{
    // 99 is no answer that the tests expect, so a command that writes nothing back is noticed.
    return ask(cmd, tov_sys_ioctl_t{.value = 99}).value;
}

class System : public Switch {
protected:
    void SetUp() override
    {
        Switch::SetUp();
        sys_notifier_observer_register("test", SYS_NT_SYSTEM,
                                       SYS_NT_SYS_NAME_CHG | SYS_NT_SYS_DESCRIPTION_CHG | SYS_NT_SYS_STATUS_CHG,
                                       on_event, SYS_NT_PRI_LOW);
    }
};

TEST_F(System, StatusIsAnnouncedOnceAndStoppingTheLinkMonitorIsNotStored)
{
    // The second READY changes nothing and is not announced. The stop request is neither announced
    // nor stored, so the status stays READY, but it does reach the chip call that disables the
    // monitor.
    for (u32 status : {KEL_SYS_STATUS_READY, KEL_SYS_STATUS_READY, KEL_SYS_STATUS_STOP_LINK_MONITOR})
        set(TOV_SYS_STATUS_SET, status);

    EXPECT_THAT(raised, ElementsAre(Pair(SYS_NT_SYS_STATUS_CHG, "1")));
    EXPECT_EQ(get(TOV_SYS_STATUS_GET), KEL_SYS_STATUS_READY);
    EXPECT_EQ(calls("qon_port_linkMon_disable"), 1u);
}

TEST_F(System, UnterminatedTextsAreCutOff)
{
    tov_sys_ioctl_t argument;

    // Filling the whole argument leaves the name without a terminator, and it is announced cut to
    // 257 characters. The description gets its terminator from strcpy.
    std::memset(&argument, 'x', sizeof(argument));
    std::strcpy(argument.info.description, "a switch");
    ask(TOV_SYS_INFO_SET, argument);
    EXPECT_THAT(raised, ElementsAre(Pair(SYS_NT_SYS_NAME_CHG, std::string(257, 'x')),
                                    Pair(SYS_NT_SYS_DESCRIPTION_CHG, "a switch")));

    const kel_sys_info_t *stored;
    kel_sys_info_get(&stored);
    EXPECT_EQ(std::memcmp(stored, &argument, sizeof(argument)), 0);

    std::memset(&argument, 'x', sizeof(argument));
    ask(TOV_SYS_SIG_UNKILLABLE_SET, argument);
    // One process can be marked. A later one leaves the count at 1 and is named in the log.
    ask(TOV_SYS_SIG_UNKILLABLE_SET, tov_sys_ioctl_t{.process = "second"});
    EXPECT_EQ(os_host::unkillable_marks(), 1u);
    EXPECT_THAT(debug_log(), HasSubstr("Duplicate configure signal unkillable process: second"));
}

TEST_F(System, SmallSettingsAndFacts)
{
    set(TOV_SYS_IPCONNREADY_SET, 5);
    EXPECT_EQ(get(TOV_SYS_IPCONNREADY_GET), 1u);

    i32 difference;
    ask(TOV_SYS_TZ_DIFF_SET, tov_sys_ioctl_t{.tzDiff = -330});
    kel_sys_tz_diff_get(&difference);
    EXPECT_EQ(difference, -330);

    u32 ticks = get(TOV_SYS_JIFFIES_GET);
    advance(1s);
    EXPECT_EQ(get(TOV_SYS_JIFFIES_GET) - ticks, get(TOV_SYS_HZ_GET));

    kel_sys_resetStatus_set(KEL_SYS_RESET_STATUS_LED);
    // Of the two values only 2 sends a message; the LED one sends none.
    kel_sys_resetStatus_set(2);
    auto sent = messages(TOV_MSG_RESET_STATUS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].as<u32>(), 2u);
    EXPECT_EQ(get(TOV_SYS_RESETSTATUS_GET), 0u);

    // Room for seven characters and the terminator, so the date is cut after "Thu Jan".
    char date[8];
    kel_sys_firmwareDate_get(date, sizeof(date));
    EXPECT_STREQ(date, "Thu Jan");
}

TEST_F(System, BadArgumentsAreRefused)
{
    const std::tuple<tov_cmd_t, u32, sys_err_t> cases[] = {
        {TOV_SYS_WATCHDOG_SET, 2, SYS_ERR_INPUT},
        {TOV_SYS_STATUS_SET, 3, SYS_ERR_INPUT},
        {TOV_SYS_DNS_ENABLE_SET, 2, SYS_ERR_INPUT},
        {TOV_SYS_CPUQUEUERATE_SET, 8, SYS_ERR_QUEUE_ID},
        {TOV_SYS_MACADDR_GET, 1, SYS_ERR_DEV_ID},
        {TOV_SYS_PORTMACADDR_GET, LOGIC_PORTS, SYS_ERR_PORT_ID},
        {TOV_SYS_PORTMACADDR_GET, trunk(0), SYS_ERR_TRUNK_EMPTY},
    };

    // The value fills the first word of the argument, which each command reads as its own field: a
    // switch, a status, a queue, a unit or a port.
    for (auto [cmd, value, result] : cases)
        EXPECT_EQ(command(cmd, tov_sys_ioctl_t{.cpuQueue = {value}}), result) << std::hex << cmd;
}

TEST_F(System, PortMacCarriesWithinTheLowerThreeBytes)
{
    // A port's address is the system's plus the port number plus 1, added in the lower three
    // bytes: 0x10 + 5 + 1 = 0x16. In the third case FF FF FF + 2 wraps to 00 00 01 and the 7
    // before it stays, as the carry is dropped. A trunk counts by its own logical port number.
    const std::tuple<sys_mac_t, u32, sys_mac_t> cases[] = {
        {{2, 0, 0, 0, 0, 0x10}, 5, {2, 0, 0, 0, 0, 0x16}},
        {{2, 0, 0, 0, 0xFF, 0xFF}, 0, {2, 0, 0, 1, 0, 0}},
        {{2, 0, 7, 0xFF, 0xFF, 0xFF}, 1, {2, 0, 7, 0, 0, 1}},
        {{2, 0, 0, 0, 0, 0}, trunk(1), {2, 0, 0, 0, 0, trunk(1) + 1}},
    };

    // The trunk needs members first, since the address of an empty one is refused with
    // SYS_ERR_TRUNK_EMPTY.
    static_trunk(1, {3, 4});
    for (auto &[system, lport, expected] : cases) {
        sim_board.mac = system;
        EXPECT_EQ(ask(TOV_SYS_MACADDR_GET, tov_sys_ioctl_t{}).unit.mac, system);
        EXPECT_EQ(ask(TOV_SYS_PORTMACADDR_GET, tov_sys_ioctl_t{.port = {lport}}).port.mac, expected) << lport;
    }
}

class CpuQueues : public SwitchOn {
protected:
    static std::vector<u32> of_each_queue(auto &setting)
    {
        std::vector<u32> values;
        for (u32 queue = 0; queue < 8; queue++)
            values.push_back(setting.at(cpu_port(), queue));
        return values;
    }
};

RUN_ON(CpuQueues, EACH_FAMILY);

TEST_P(CpuQueues, AreShapedAtStartAndARateOfZeroRestoresTheDefault)
{
    const bool jut = sim_board.family() == SIM_FAMILY_BRUNA;

    // Queues 3 and 7 both get 50, and then queue 3 gets 0. The rates below therefore show queue 3
    // back at its default of 300 and queue 7 still at 50.
    ask(TOV_SYS_CPUQUEUERATE_SET, tov_sys_ioctl_t{.cpuQueue = {3, 50}});
    ask(TOV_SYS_CPUQUEUERATE_SET, tov_sys_ioctl_t{.cpuQueue = {7, 50}});
    ask(TOV_SYS_CPUQUEUERATE_SET, tov_sys_ioctl_t{.cpuQueue = {3, 0}});

    EXPECT_THAT(of_each_queue(sim_rate.queueEnable), testing::Each(SYS_ENABLED));
    EXPECT_THAT(of_each_queue(sim_rate.queueRate), ElementsAre(600, 600, 600, 300, 100, 200, 100, 50));
    if (jut) {
        EXPECT_THAT(of_each_queue(sim_rate.queueBurst), ElementsAre(600, 600, 600, 300, 200, 200, 200, 200));
    }
    EXPECT_EQ(sim_rate.egrRate.at(cpu_port()), 600u);
    EXPECT_EQ(std::ranges::count(sim_qos.weights.at(cpu_port()).weights, 1), jut ? 32 : 8);
    EXPECT_EQ(sim_trap.mgmtAction.at(37), sim_board.family() == SIM_FAMILY_SELKO);
    EXPECT_EQ(sim_switch.snapMode.at(), QON_SNAP_MODE_ANY_OUI);
}

} // namespace
