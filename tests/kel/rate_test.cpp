// Storm control, bandwidth control and burst sizes.
#include <array>

#include <tov/rate.h>

#include "os/task.h"
#include "plat/common/sys_check.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "sim/chip/rate.h"
#include "sim/chip/storm.h"
#include "tests/support/trunk.h"

namespace {

using testing::EndsWith;
using testing::StartsWith;

constexpr u32 FE = 0, GE = 5, MULTIGIG = 23, TEN_GIG = 27;
constexpr u32 QUEUE = 7, STORM = KEL_RATE_STORM_UNKNOWN_UCAST;

// What a chip port holds of the limits that a port has for itself, for one queue and one storm type.
struct Held {
    u32 igrRate, igrOn, egrRate, egrOn, queueRate, queueOn, stormRate, stormOn, stormSel;
    u32 igrBurst, egrBurst, queueBurst;

    bool operator==(const Held &) const = default;
};

void PrintTo(const Held &held, std::ostream *out)
{
    *out << "ingress " << held.igrRate << '/' << held.igrOn << " egress " << held.egrRate << '/' << held.egrOn
         << " queue " << held.queueRate << '/' << held.queueOn << " storm " << held.stormRate << '/' << held.stormOn
         << '/' << held.stormSel << " bursts " << held.igrBurst << '/' << held.egrBurst << '/' << held.queueBurst;
}

using Form = void (*)(u32 id, std::initializer_list<u32> members);

// Trunk `id` of the kind `form` makes, with two members, `first` and `second`, and given the trunk's limits; `third`
// and `fourth` are to replace them. The first and the third have been given limits of their own, the others nothing.
struct Replaced {
    u32 first, second, third, fourth;
    Held atStart, mine, given;
};

class Rate : public SwitchOn {
protected:
    void prepare() override
    {
        sim_board.ports[FE].type = SYS_PORT_TYPE_FE;
        sim_board.ports[MULTIGIG].type = SYS_PORT_TYPE_2_5G;
    }

    static void set(tov_cmd_t cmd, tov_rate_ioctl_t argument) { ask(cmd, argument); }
    static tov_rate_ioctl_t get(tov_cmd_t cmd, tov_rate_ioctl_t argument = {}) { return ask(cmd, argument); }

    static const Model &model() { return ::model(GetParam().chip); }

    // The limits that a port has for itself, in the units of the commands. Bursts count on the chips that keep them
    // for each port; elsewhere their commands do nothing.
    struct Limits {
        u32 kbps, on, selection, burst;
    };
    static constexpr Limits own{3200, SYS_DISABLED, QON_STORM_SEL_ALL, 200},
        trunks{1600, SYS_ENABLED, QON_STORM_SEL_UNKNOWN, 300};

    struct Set {
        tov_cmd_t cmd;
        tov_rate_ioctl_t argument;
    };
    static std::vector<Set> setting(u32 lport, Limits limits)
    {
        auto [kbps, on, selection, burst] = limits;
        return {
            {TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {lport, QUEUE, 0, burst}}},
            {TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {lport, QUEUE, 0, burst}}},
            {TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_SET, {.limit = {lport, QUEUE, 0, burst}}},
            {TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {lport, 0, kbps}}},
            {TOV_RATE_EGRBANDWIDTHCTRLRATE_SET, {.limit = {lport, 0, kbps}}},
            {TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET, {.limit = {lport, 0, on}}},
            {TOV_RATE_EGRBANDWIDTHCTRLENABLE_SET, {.limit = {lport, 0, on}}},
            {TOV_RATE_EGRQUEUECTRLRATE_SET, {.limit = {lport, QUEUE, kbps}}},
            {TOV_RATE_EGRQUEUECTRLENABLE_SET, {.limit = {lport, QUEUE, on}}},
            {TOV_RATE_STORMCONTROLRATE_SET, {.storm = {.lport = lport, .type = STORM, .rate = kbps}}},
            {TOV_RATE_STORMCONTROLENABLE_SET, {.storm = {.lport = lport, .type = STORM, .enable = on}}},
            {TOV_RATE_PORTSTORMCTRLTYPESEL_SET, {.storm = {lport, STORM, selection}}},
        };
    }

    static void limit(u32 lport, Limits limits)
    {
        for (auto [cmd, argument] : setting(lport, limits))
            set(cmd, argument);
    }

    static Held held(u32 lport)
    {
        const u32 port = chip_port(lport);
        return {
            sim_rate.igrRate.at(port),      sim_rate.igrEnable.at(port),        sim_rate.egrRate.at(port),
            sim_rate.egrEnable.at(port),    sim_rate.queueRate.at(port, QUEUE), sim_rate.queueEnable.at(port, QUEUE),
            sim_storm.rate.at(port, STORM), sim_storm.enable.at(port, STORM),   sim_storm.selection.at(port, STORM),
            sim_rate.igrBurst.at(port).low, sim_rate.egrBurst.at(port),         sim_rate.queueBurst.at(port, QUEUE)};
    }

    // What the getters give, in the chip's units, of a port that has members.
    static Held read(u32 lport)
    {
        auto limit = [&](tov_cmd_t cmd, u32 queue = 0) { return get(cmd, {.limit = {lport, queue}}).limit; };
        auto storm = [&](tov_cmd_t cmd) { return get(cmd, {.storm = {lport, STORM}}).storm; };
        return {limit(TOV_RATE_IGRBANDWIDTHCTRLRATE_GET).value / 16,
                limit(TOV_RATE_IGRBANDWIDTHCTRLENABLE_GET).value,
                limit(TOV_RATE_EGRBANDWIDTHCTRLRATE_GET).value / 16,
                limit(TOV_RATE_EGRBANDWIDTHCTRLENABLE_GET).value,
                limit(TOV_RATE_EGRQUEUECTRLRATE_GET, QUEUE).value / 16,
                limit(TOV_RATE_EGRQUEUECTRLENABLE_GET, QUEUE).value,
                storm(TOV_RATE_STORMCONTROLRATE_GET).rate,
                storm(TOV_RATE_STORMCONTROLENABLE_GET).enable,
                storm(TOV_RATE_PORTSTORMCTRLTYPESEL_GET).selection,
                limit(TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_GET).burst,
                limit(TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_GET).burst,
                limit(TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_GET, QUEUE).burst};
    }

    static Replaced replaced(u32 id, Form form)
    {
        const u32 first = 1 + 4 * id;
        Replaced ports{first, first + 1, first + 2, first + 3, held(first + 1)};

        limit(ports.first, own);
        limit(ports.third, own);
        ports.mine = held(ports.third);
        form(id, {ports.first, ports.second});
        limit(trunk(id), trunks);
        ports.given = held(ports.first);
        EXPECT_NE(ports.given, ports.mine);
        EXPECT_NE(ports.given, ports.atStart);
        return ports;
    }
};

RUN_ON(Rate, EVERY_BOARD);

TEST_P(Rate, StartSetsTheStormBypassAndSelkosBurst)
{
    EXPECT_TRUE(sim_storm.bypass.at(1));
    for (u32 type = 0; type < KEL_RATE_STORM_END; type++)
        EXPECT_EQ(sim_storm.burst.at(chip_port(TEN_GIG), type), model().portStormBurst ? 1700u : 0u);
    EXPECT_EQ(sim_rate.cpuMode.at(), QON_RATE_MODE_PACKETS);
}

TEST_P(Rate, StormRatesAreRoundedOnlyInKbps)
{
    constexpr u32 PPS = KEL_RATE_STORM_MODE_PPS, KBPS = KEL_RATE_STORM_MODE_KBPS, TYPE = KEL_RATE_STORM_BCAST;
    struct {
        u32 mode, rate, units, readBack;
    } cases[] = {
        {PPS, 1001, 1001, 1001}, {KBPS, 0, 0, 0},   {KBPS, 1, 1, 16},
        {KBPS, 23, 1, 16},       {KBPS, 24, 2, 32}, {KBPS, 1000, 63, 1008},
    };

    for (auto [mode, rate, units, readBack] : cases) {
        SCOPED_TRACE(rate);
        set(TOV_RATE_STORMCTRLREFRESHMODE_SET, {.value = mode});
        set(TOV_RATE_STORMCONTROLRATE_SET, {.storm = {.lport = GE, .type = TYPE, .rate = rate}});

        EXPECT_EQ(sim_storm.rate.at(chip_port(GE), TYPE), units);
        EXPECT_EQ(get(TOV_RATE_STORMCONTROLRATE_GET, {.storm = {GE, TYPE}}).storm.rate, readBack);
        EXPECT_EQ(sim_storm.chipBurst.at(TYPE), !model().chipStormBurst ? 0u : mode == KBPS ? 5178u : 255u);
    }
}

TEST_P(Rate, BandwidthIsRoundedAndFullSpeedFollowsThePortType)
{
    struct {
        u32 lport, kbps, ingress, egress;
    } cases[] = {
        {GE, 100, 96, 96},
        {FE, KEL_RATE_FULL_SPEED, 100'000, 100'000},
        {GE, KEL_RATE_FULL_SPEED, 1'000'000, 1'000'000},
        {MULTIGIG, KEL_RATE_FULL_SPEED, 1'000'000, 10'000'000},
        {TEN_GIG, KEL_RATE_FULL_SPEED, 10'000'000, 10'000'000},
    };

    for (auto [lport, kbps, ingress, egress] : cases) {
        SCOPED_TRACE(lport);
        for (tov_cmd_t cmd :
             {TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, TOV_RATE_EGRBANDWIDTHCTRLRATE_SET, TOV_RATE_EGRQUEUECTRLRATE_SET})
            set(cmd, {.limit = {lport, 7, kbps}});

        EXPECT_EQ(sim_rate.igrRate.at(chip_port(lport)), ingress / 16);
        EXPECT_EQ(sim_rate.egrRate.at(chip_port(lport)), egress / 16);
        EXPECT_EQ(sim_rate.queueRate.at(chip_port(lport), 7), egress / 16);
        EXPECT_EQ(get(TOV_RATE_IGRBANDWIDTHCTRLRATE_GET, {.limit = {lport}}).limit.value, ingress);
        EXPECT_EQ(get(TOV_RATE_EGRBANDWIDTHCTRLRATE_GET, {.limit = {lport}}).limit.value, egress);
        EXPECT_EQ(get(TOV_RATE_EGRQUEUECTRLRATE_GET, {.limit = {lport, 7}}).limit.value, egress);
    }
}

// A trunk can have any of the board's ports, so its full speed is the most that any of them can carry, as its egress
// is: whether the trunk is given it or the defaults are, and for the members that it has and those that join later.
TEST_P(Rate, FullSpeedOfATrunkIsWhatAnyPortCanCarry)
{
    const struct {
        const char *how;
        tov_cmd_t cmd;
        tov_rate_ioctl_t argument;
    } cases[] = {
        {"given to the trunk", TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {trunk(0), 0, KEL_RATE_FULL_SPEED}}},
        {"by the defaults",
         TOV_RATE_PORTDFLT_INIT,
         {.defaults = {.igrRate = KEL_RATE_FULL_SPEED, .egrRateFe = 320, .egrRate = 640}}},
    };

    for (const auto &[how, cmd, argument] : cases) {
        SCOPED_TRACE(how);
        static_trunk(0, {GE});
        set(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {TEN_GIG, 0, 1600}});
        set(cmd, argument);
        static_trunk(0, {GE, TEN_GIG});

        for (u32 lport : {GE, TEN_GIG})
            EXPECT_EQ(sim_rate.igrRate.at(chip_port(lport)), 10'000'000u / 16) << lport;
        EXPECT_EQ(get(TOV_RATE_IGRBANDWIDTHCTRLRATE_GET, {.limit = {trunk(0)}}).limit.value, 10'000'000u);
        static_trunk(0, {});
    }
}

// Each setting goes to its own place in the chip and comes back in the word in which it was given.
// A chip that lacks it takes the commands and does nothing.
TEST_P(Rate, SettingsReachTheChipAndAreReadBack)
{
    enum Word { GLOBAL = 0, VALUE = 2, EXTRA = 3 };
    const u32 port = chip_port(GE), key = 2;
    const bool portIngress = model().portIgrBurst;
    struct {
        tov_cmd_t set, get;
        Word word;
        u32 value;
        const u32 &chip;
        bool supported = true;
    } cases[] = {
        {TOV_RATE_STORMCONTROLENABLE_SET, TOV_RATE_STORMCONTROLENABLE_GET, EXTRA, 1, sim_storm.enable.at(port, key)},
        {TOV_RATE_PORTSTORMCTRLTYPESEL_SET, TOV_RATE_PORTSTORMCTRLTYPESEL_GET, VALUE, 0,
         sim_storm.selection.at(port, key)},
        {TOV_RATE_STORMCTRLREFRESHMODE_SET, TOV_RATE_STORMCTRLREFRESHMODE_GET, GLOBAL, 1, sim_storm.mode.at()},
        {TOV_RATE_IGRBANDWIDTHCTRLINCLUDEIFG_SET, TOV_RATE_IGRBANDWIDTHCTRLINCLUDEIFG_GET, GLOBAL, 1,
         sim_rate.includeIfg.at(0)},
        {TOV_RATE_EGRBANDWIDTHCTRLINCLUDEIFG_SET, TOV_RATE_EGRBANDWIDTHCTRLINCLUDEIFG_GET, GLOBAL, 1,
         sim_rate.includeIfg.at(1)},
        {TOV_RATE_STORMCTRLINCLUDEIFG_SET, TOV_RATE_STORMCTRLINCLUDEIFG_GET, GLOBAL, 1, sim_rate.includeIfg.at(2)},
        {TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET, TOV_RATE_IGRBANDWIDTHCTRLENABLE_GET, VALUE, 1,
         sim_rate.igrEnable.at(port)},
        {TOV_RATE_EGRBANDWIDTHCTRLENABLE_SET, TOV_RATE_EGRBANDWIDTHCTRLENABLE_GET, VALUE, 1,
         sim_rate.egrEnable.at(port)},
        {TOV_RATE_EGRQUEUECTRLENABLE_SET, TOV_RATE_EGRQUEUECTRLENABLE_GET, VALUE, 1,
         sim_rate.queueEnable.at(port, key)},
        {TOV_RATE_CPUEGRBANDWIDTHCTRLRATEMODE_SET, TOV_RATE_CPUEGRBANDWIDTHCTRLRATEMODE_GET, EXTRA, 0,
         sim_rate.cpuMode.at()},
        {TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET, TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_GET, EXTRA, 128,
         portIngress ? sim_rate.igrBurst.at(chip_port(TEN_GIG)).low : sim_rate.chipIgrBurst.at()},
        {TOV_RATE_EGRBANDWIDTHCTRLBURSTSIZE_SET, TOV_RATE_EGRBANDWIDTHCTRLBURSTSIZE_GET, EXTRA, 65535,
         sim_rate.chipEgrBurst.at()},
        {TOV_RATE_EGRSYSQUEUECTRLBURSTSIZE_SET, TOV_RATE_EGRSYSQUEUECTRLBURSTSIZE_GET, EXTRA, 300,
         sim_rate.chipQueueBurst.at(), model().chipQueueBurst},
        {TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_GET, EXTRA, 400,
         sim_rate.igrBurst.at(port).low, portIngress},
        {TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_SET, TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_GET, EXTRA, 70000,
         sim_rate.egrBurst.at(port), sim_board.is_jut()},
        {TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_SET, TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_GET, EXTRA, 5,
         sim_rate.queueBurst.at(port, key), sim_board.is_jut()},
    };

    for (auto &c : cases) {
        SCOPED_TRACE(c.set % TOV_GROUP_COMMANDS);
        constexpr u32 UNTOUCHED = 77;
        std::array<u32, 13> question{GE, key, UNTOUCHED, UNTOUCHED}, request = question;
        u32 before = c.chip;

        request[c.word] = c.value;
        EXPECT_NE(before, c.value);
        EXPECT_EQ(ask(c.get, question)[c.word], c.supported ? before : UNTOUCHED);
        ask(c.set, request);
        EXPECT_EQ(c.chip, c.supported ? c.value : before);
        EXPECT_EQ(ask(c.get, question), c.supported ? request : question);
    }
}

TEST_P(Rate, CpuPortTakesItsRateUnconverted)
{
    set(TOV_RATE_CPUEGRBANDWIDTHCTRL_SET, {.cpu = {.rate = 1001, .enable = SYS_DISABLED}});
    set(TOV_RATE_CPUEGRQUEUECTRLENABLE_SET, {.cpu = {.queue = 3, .enable = SYS_DISABLED}});

    EXPECT_EQ(sim_rate.egrRate.at(cpu_port()), 1001u);
    EXPECT_FALSE(sim_rate.egrEnable.at(cpu_port()));
    EXPECT_FALSE(sim_rate.queueEnable.at(cpu_port(), 3));
    EXPECT_TRUE(sim_rate.queueEnable.at(cpu_port(), 2));
}

TEST_P(Rate, ATrunkIsSetOnAllMembersAndAMemberOnItsOwn)
{
    static_trunk(0, {1, 2, 3});
    set(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {.lport = trunk(0), .value = 1600}});
    set(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {.lport = 2, .value = 3200}});
    set(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {.lport = trunk(1), .value = 4800}});

    for (auto [lport, units] : {std::pair{0, 0u}, {1, 100}, {2, 200}, {3, 100}})
        EXPECT_EQ(sim_rate.igrRate.at(chip_port(lport)), units) << lport;
    EXPECT_EQ(get(TOV_RATE_IGRBANDWIDTHCTRLRATE_GET, {.limit = {trunk(0)}}).limit.value, 1600u);

    tov_rate_ioctl_t shutdown{.action = {2, KEL_RATE_STORM_ACTION_SHUTDOWN}};
    EXPECT_EQ(command(TOV_RATE_STORMCONTROLACTION_SET, shutdown), SYS_ERR_TRUNK_MEMBER_SKIP);
    EXPECT_EQ(get(TOV_RATE_STORMCONTROLACTION_GET, shutdown).action.action, KEL_RATE_STORM_ACTION_DROP);
    EXPECT_EQ(command(TOV_RATE_PORTEGRBANDWIDTHCTRLBURSTSIZE_SET, tov_rate_ioctl_t{.limit = {2}}),
              sim_board.is_jut() ? SYS_ERR_TRUNK_MEMBER_SKIP : SYS_ERR_OK);
}

// A port that joins a trunk limits as the trunk does, whichever kind the trunk is and wherever the port sits.
TEST_P(Rate, APortThatJoinsATrunkTakesItsLimits)
{
    struct {
        Form form;
        std::initializer_list<u32> before, after;
        u32 joiner, member;
    } cases[] = {
        {static_trunk, {2, 3}, {1, 2, 3}, 1, 2},
        {static_trunk, {5, 6}, {6, 8}, 8, 6},
        {lacp_trunk, {10, 11}, {10, 11, 12}, 12, 10},
    };

    for (u32 id = 0; auto [form, before, after, joiner, member] : cases) {
        SCOPED_TRACE(joiner);
        limit(joiner, own);
        form(id, before);
        limit(trunk(id), trunks);
        ASSERT_NE(held(joiner), held(member));

        form(id, after);
        EXPECT_EQ(held(joiner), held(member));
        EXPECT_EQ(held(joiner).igrRate, 100u);
        EXPECT_EQ(get(TOV_RATE_IGRBANDWIDTHCTRLRATE_GET, {.limit = {trunk(id)}}).limit.value, 1600u);
        EXPECT_EQ(get(TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_GET, {.limit = {trunk(id), QUEUE}}).limit.burst,
                  sim_board.is_jut() ? 300u : 0u);
        id++;
    }
}

// The ports that leave are written before those that join, so that the new members of a trunk whose members are all
// replaced find none of the old ones to be like. Each is given what the trunk was, and each port that leaves what it
// has for itself, or what it had at start.
TEST_P(Rate, MembersReplacedAtOnceTakeTheTrunksLimitsAndThoseThatLeaveTheirOwn)
{
    for (u32 id = 0; Form form : {static_trunk, lacp_trunk}) {
        SCOPED_TRACE(id);
        const auto [first, second, third, fourth, atStart, mine, given] = replaced(id, form);

        form(id, {third, fourth});
        EXPECT_EQ(held(third), given);
        EXPECT_EQ(held(fourth), given);
        EXPECT_EQ(read(trunk(id)), given);
        EXPECT_EQ(held(first), mine);
        EXPECT_EQ(held(second), atStart);

        form(id, {});
        EXPECT_EQ(held(third), mine);
        EXPECT_EQ(held(fourth), atStart);
        id++;
    }
}

// A write that the chip refuses leaves that one limit as it was: the port's other limits and the other ports are
// written all the same, each refusal is logged, and the trunk still reads back what it was given.
TEST_P(Rate, ALimitRefusedAsMembersChangeLeavesTheRestWritten)
{
    for (u32 id = 0; Form form : {static_trunk, lacp_trunk}) {
        SCOPED_TRACE(id);
        const auto [first, second, third, fourth, atStart, mine, given] = replaced(id, form);
        debug_log();

        // The ports that leave are written in order, then those that join.
        fail("qon_rate_portIgrBwCtrlRate_set", {.on_call = 1, .code = QON_ERR_TIMEOUT});
        fail("qon_rate_portEgrBwCtrlEnable_set", {.on_call = 3, .code = QON_ERR_OUT_OF_RANGE});
        form(id, {third, fourth});
        Held left = mine, joined = given;
        left.igrRate = given.igrRate;
        joined.egrOn = mine.egrOn;
        ASSERT_NE(left, mine);
        ASSERT_NE(joined, given);
        EXPECT_EQ(held(first), left);
        EXPECT_EQ(held(second), atStart);
        EXPECT_EQ(held(third), joined);
        EXPECT_EQ(held(fourth), given);
        EXPECT_EQ(read(trunk(id)), given);

        const std::string log = debug_log();
        for (sys_err_t refusal : {SYS_ERR_TIMEOUT, SYS_ERR_OUT_OF_RANGE})
            EXPECT_THAT(log, HasSubstr(std::string("SYS_ERR_XLATE_CHK: ") + sys_errStr_ret(refusal)));
        id++;
    }
}

// Where the chip keeps the ingress burst for each port, the burst of the whole chip is given to every port, trunks
// included: a port that joins afterwards bursts as the members do, and one that leaves keeps it.
TEST_P(Rate, TheChipsIngressBurstIsEveryPortsOwn)
{
    const u32 burst = model().portIgrBurst ? 500 : 0;
    static_trunk(0, {1, 2});
    limit(trunk(0), trunks);
    set(TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.burst = 500}});

    static_trunk(0, {1, 3});
    for (u32 lport : {1, 2, 3})
        EXPECT_EQ(held(lport).igrBurst, burst) << lport;
    EXPECT_EQ(read(trunk(0)).igrBurst, burst);
}

// A trunk change holds g_vlan_lock while it writes the ports that join and leave. A setter of the trunk that ran
// meanwhile could write the members between the change's read of what a port is to be given and its write, and leave
// that port limiting unlike the others. So could the ingress burst of the whole chip, where it is every port's own.
TEST_P(Rate, PortSettersWaitForATrunkChangeUnderWay)
{
    static_trunk(0, {1, 2});
    const Held before = held(1);
    std::vector<Set> sets = setting(trunk(0), trunks);
    sets.push_back({TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.burst = trunks.burst}}});
    std::vector<os_thread *> users;
    {
        sys_mutex_guard change(g_vlan_lock);
        ASSERT_TRUE(change);
        for (Set &set : sets)
            users.push_back(os_thread_create(
                "user",
                [](void *set) {
                    auto &[cmd, argument] = *static_cast<Set *>(set);
                    EXPECT_EQ(command(cmd, argument), SYS_ERR_OK) << std::hex << cmd;
                },
                &set));
        settle();
        EXPECT_EQ(held(1), before) << "written during the change";
    }
    settle();
    for (os_thread *user : users)
        os_thread_stop(user);

    EXPECT_EQ(held(1).igrRate, 100u);
    EXPECT_EQ(held(2), held(1));
    EXPECT_EQ(read(trunk(0)), held(1));
}

// Where the chip keeps an ingress burst for each port, it keeps two words. The commands write one value into both, and
// a port that was given none holds the two that its chip port held at start.
class RateIngressPair : public Rate {
protected:
    using Pair = std::array<u32, 2>;
    static constexpr Pair START{900, 400};

    void prepare() override
    {
        Rate::prepare();
        for (u32 port : sim_board.frontPorts)
            sim_rate.igrBurst.at(port) = {START[0], START[1]};
    }

    static Pair pair(u32 lport)
    {
        auto [high, low] = sim_rate.igrBurst.at(chip_port(lport));
        return {high, low};
    }
    static u32 first_word(u32 lport)
    {
        return get(TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_GET, {.limit = {lport}}).limit.burst;
    }
};

RUN_ON(RateIngressPair, std::vector<Board>{{"X2A"}, {"X2B"}, {"X3B"}});

// A member holds both words of its trunk's pair, which a trunk that was given none has from the chip's start, and a
// port that leaves gets its own back: what it was given, or what it had at start when it was given none or the chip
// refused what it was given.
TEST_P(RateIngressPair, APortGetsBothWordsOfItsOwnBackWhenItLeavesATrunk)
{
    constexpr u32 NEVER_GIVEN = 1, GIVEN = 2, REFUSED = 3, MEMBER = 4;
    constexpr Pair OWN{200, 200}, TRUNKS{300, 300};
    auto leavers = {NEVER_GIVEN, GIVEN, REFUSED};
    auto own = [&](u32 lport) { return lport == GIVEN ? OWN : START; };

    set(TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.lport = GIVEN, .burst = OWN[0]}});
    fail("qon_rate_portIgrBwCtrlBurstSize_set");
    EXPECT_EQ(command(TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, tov_rate_ioctl_t{.limit = {REFUSED, 0, 0, 250}}),
              SYS_ERR_FAILED);
    EXPECT_EQ(pair(REFUSED), START);

    for (Pair trunks : {START, TRUNKS}) {
        SCOPED_TRACE(trunks[0]);
        static_trunk(0, {MEMBER});
        if (trunks != START)
            set(TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.lport = trunk(0), .burst = trunks[0]}});
        static_trunk(0, {MEMBER, NEVER_GIVEN, GIVEN, REFUSED});
        for (u32 lport : leavers)
            EXPECT_EQ(pair(lport), trunks) << "joined " << lport;
        EXPECT_EQ(first_word(trunk(0)), trunks[0]);

        static_trunk(0, {MEMBER});
        for (u32 lport : leavers) {
            EXPECT_EQ(pair(lport), own(lport)) << "left " << lport;
            EXPECT_EQ(first_word(lport), own(lport)[0]) << "left " << lport;
        }
    }
}

// The burst of the whole chip is both words of every port's pair and the trunks'. A port that the chip refused it
// keeps its own pair, and the same command asked again finishes the work.
TEST_P(RateIngressPair, TheChipsBurstIsBothWordsOfEveryPortsPair)
{
    constexpr u32 WRITTEN = 1, REFUSED = 2, LATER = 3;
    constexpr Pair CHIP{500, 500};
    auto through_a_trunk = [](u32 lport) {
        static_trunk(0, {lport});
        const Pair joined = pair(lport);
        static_trunk(0, {});
        return joined;
    };

    fail("qon_rate_portIgrBwCtrlBurstSize_set", {.on_call = REFUSED + 1});
    EXPECT_EQ(command(TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET, tov_rate_ioctl_t{.limit = {.burst = CHIP[0]}}),
              SYS_ERR_FAILED);
    EXPECT_EQ(through_a_trunk(WRITTEN), START) << "a trunk is given it last";
    EXPECT_EQ(pair(WRITTEN), CHIP);
    for (u32 lport : {REFUSED, LATER}) {
        EXPECT_EQ(through_a_trunk(lport), START) << lport;
        EXPECT_EQ(pair(lport), START) << lport;
    }

    set(TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.burst = CHIP[0]}});
    for (u32 lport : {WRITTEN, REFUSED, LATER}) {
        EXPECT_EQ(through_a_trunk(lport), CHIP) << lport;
        EXPECT_EQ(pair(lport), CHIP) << lport;
    }
    EXPECT_EQ(get(TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_GET).limit.burst, CHIP[0]);
}

// Start reads each front port's limits for when the port leaves a trunk. The chip refuses to tell port 0's ingress
// rate and, where each port has one, its ingress burst pair: start goes on, and port 0 holds what the chip starts its
// ports with, as the other ports told it. So does a trunk, which starts as the first port that told.
class RateStart : public Rate {
protected:
    static constexpr u32 START_RATE = 50;
    static constexpr qon_rate_igrBurst_t START_PAIR{900, 400};

    void SetUp() override { power_on(); }
    virtual qon_err_t refusal() const { return QON_ERR_TIMEOUT; }

    void prepare() override
    {
        Rate::prepare();
        for (u32 port : sim_board.frontPorts) {
            sim_rate.igrRate.at(port) = START_RATE;
            sim_rate.igrBurst.at(port) = START_PAIR;
        }
        fail("qon_rate_portIgrBwCtrlRate_get", {.code = refusal()});
        if (model().portIgrBurst)
            fail("qon_rate_portIgrBwCtrlBurstSize_get", {.code = refusal()});
    }

    void expect_start_limits();
};

RUN_ON(RateStart, EACH_FAMILY);

TEST_P(RateStart, PortWhoseLimitsTheChipDoesNotTellHoldsWhatTheChipStartsItsPortsWith)
{
    ASSERT_EQ(load(), 0);
    const std::string log = debug_log();
    EXPECT_TRUE(started_fully(log));
    EXPECT_THAT(log, HasSubstr(std::string("SYS_ERR_XLATE_CHK: ") + sys_errStr_ret(SYS_ERR_TIMEOUT)));
    expect_start_limits();
}

// The driver takes a chip's "invalid port" as no failure, but the chip has told nothing of the port.
class RateStartUnknownPort : public RateStart {
protected:
    qon_err_t refusal() const override { return QON_ERR_PORT_ID; }
};

RUN_ON(RateStartUnknownPort, EACH_FAMILY);

TEST_P(RateStartUnknownPort, PortThatTheChipDoesNotKnowHoldsWhatTheChipStartsItsPortsWith)
{
    ASSERT_EQ(load(), 0);
    EXPECT_TRUE(started_fully(debug_log()));
    expect_start_limits();
}

void RateStart::expect_start_limits()
{
    static_trunk(0, {0, 2});
    EXPECT_EQ(get(TOV_RATE_IGRBANDWIDTHCTRLRATE_GET, {.limit = {trunk(0)}}).limit.value, START_RATE * 16);
    set(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {trunk(0), 0, 1600}});
    set(TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.lport = trunk(0), .burst = 300}});
    static_trunk(0, {2});

    EXPECT_EQ(held(2).igrRate, 100u);
    EXPECT_EQ(held(0).igrRate, START_RATE);
    if (model().portIgrBurst) {
        const auto [high, low] = sim_rate.igrBurst.at(chip_port(0));
        EXPECT_EQ(high, START_PAIR.high);
        EXPECT_EQ(low, START_PAIR.low);
    }
}

TEST_P(Rate, DefaultsReachEveryPortAndShowInProc)
{
    kel_rate_portDflt_t defaults{.stormRate = 500,
                                 .umcastEnable = 0,
                                 .umcastEnableAlt = 1,
                                 .bcastEnable = 1,
                                 .stormCtrlAction = KEL_RATE_STORM_ACTION_SHUTDOWN,
                                 .igrRate = 1600,
                                 .egrRateFe = 320,
                                 .egrRate = 640,
                                 .egrEnable = 1};

    set(TOV_RATE_PORTDFLT_INIT, {.defaults = defaults});
    EXPECT_THAT(
        proc("storm"),
        StartsWith("IFG: Exclude\nLP  Enabled Storm Type\n--- ----------------------------\n0   UMcast Bcast \n"));
    EXPECT_THAT(proc("rate/port"), HasSubstr("-\n0   D        320      D        D        D        D        D        D  "
                                             "      D        D        \n1   D        640 "));
    EXPECT_EQ(calls("qon_rate_portStormCtrlRate_set") + calls("qon_rate_portStormCtrlTypeSel_set"), 0u);
    EXPECT_EQ(get(TOV_RATE_STORMCONTROLACTION_GET, {.action = {trunk(7)}}).action.action,
              KEL_RATE_STORM_ACTION_SHUTDOWN);

    defaults.stormMode = defaults.uucastEnable = defaults.igrEnable = defaults.queueEnable = 1;
    set(TOV_RATE_PORTDFLT_INIT, {.defaults = defaults});
    EXPECT_THAT(proc("storm"), EndsWith("\n27  Bcast UUcast \n\n"));
    EXPECT_THAT(
        proc("rate/port"),
        EndsWith("\n27  1600     640      640      640      640      640      640      640      640      640      \n"));
    for (u32 type = 0; type < KEL_RATE_STORM_END; type++) {
        EXPECT_EQ(sim_storm.rate.at(chip_port(TEN_GIG), type), 500u);
        EXPECT_EQ(sim_storm.selection.at(chip_port(TEN_GIG), type) == 0, type != KEL_RATE_STORM_BCAST);
    }

    defaults.igrRate = 3200;
    fail("qon_rate_portIgrBwCtrlRate_set", {.on_call = 2, .code = QON_ERR_TIMEOUT});
    EXPECT_EQ(command(TOV_RATE_PORTDFLT_INIT, defaults), SYS_ERR_TIMEOUT);
    EXPECT_EQ(occurrences(proc("rate/port"), "3200"), 1u);
}

TEST_P(Rate, InfoShowsThePortsThatExceededTheirRate)
{
    set(TOV_RATE_EGRBANDWIDTHCTRLINCLUDEIFG_SET, {.value = SYS_ENABLED});
    sim_rate_igrExceed_raise(chip_port(1));

    EXPECT_THAT(proc("rate/info"),
                StartsWith("Ingress IFG: Disabled\nEgress IFG : Enabled\n\nLP  I_Exced \n--- --------\n"
                           "0   No       \n1   Yes      \n"));
}

TEST_P(Rate, BadArgumentsAreRefused)
{
    auto on_bruna = [](sys_err_t err) { return sim_board.is_jut() ? err : SYS_ERR_OK; };
    struct {
        tov_cmd_t cmd;
        tov_rate_ioctl_t argument;
        sys_err_t result;
    } cases[] = {
        {TOV_RATE_STORMCONTROLRATE_SET, {.storm = {LOGIC_PORTS, 3}}, SYS_ERR_PORT_ID},
        {TOV_RATE_STORMCONTROLRATE_GET, {.storm = {0, 3}}, SYS_ERR_INPUT},
        {TOV_RATE_STORMCONTROLENABLE_GET, {.storm = {trunk(0)}}, SYS_ERR_TRUNK_EMPTY},
        {TOV_RATE_STORMCONTROLACTION_SET, {.action = {0, 2}}, SYS_ERR_INPUT},
        {TOV_RATE_STORMCONTROLACTION_SET, {.action = {LOGIC_PORTS}}, SYS_ERR_PORT_ID},
        {TOV_RATE_STORMCONTROLACTION_GET, {.action = {LOGIC_PORTS}}, SYS_ERR_PORT_ID},
        {TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, {.limit = {.value = 15}}, SYS_ERR_OUT_OF_RANGE},
        {TOV_RATE_EGRBANDWIDTHCTRLRATE_SET, {.limit = {.value = KEL_RATE_FULL_SPEED + 1}}, SYS_ERR_OUT_OF_RANGE},
        {TOV_RATE_EGRQUEUECTRLRATE_SET, {.limit = {.value = 0}}, SYS_ERR_OK},
        {TOV_RATE_EGRQUEUECTRLRATE_SET, {.limit = {.queue = 8}}, SYS_ERR_QOS_QUEUE_ID},
        {TOV_RATE_IGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.burst = 127}}, SYS_ERR_OUT_OF_RANGE},
        {TOV_RATE_PORTIGRBANDWIDTHCTRLBURSTSIZE_SET, {.limit = {.burst = 127}}, SYS_ERR_OUT_OF_RANGE},
        {TOV_RATE_EGRSYSQUEUECTRLBURSTSIZE_SET, {.limit = {.burst = 65536}}, SYS_ERR_OUT_OF_RANGE},
        {TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_SET, {.limit = {~0u}}, on_bruna(SYS_ERR_PORT_ID)},
        {TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_GET, {.limit = {~0u}}, on_bruna(SYS_ERR_PORT_ID)},
        {TOV_RATE_PORTEGRQUEUECTRLBURSTSIZE_GET, {.limit = {trunk(0)}}, on_bruna(SYS_ERR_TRUNK_EMPTY)},
        {TOV_RATE_CPUEGRBANDWIDTHCTRL_SET, {.cpu = {.rate = 15}}, SYS_ERR_OUT_OF_RANGE},
        {TOV_RATE_CPUEGRQUEUECTRLENABLE_SET, {.cpu = {.queue = 9, .enable = 2}}, SYS_ERR_INPUT},
        {TOV_RATE_CPUEGRQUEUECTRLENABLE_SET, {.cpu = {.queue = 8}}, SYS_ERR_QOS_QUEUE_ID},
    };

    for (auto &[cmd, argument, result] : cases)
        EXPECT_EQ(command(cmd, argument), result) << std::hex << cmd;
}

} // namespace
