// VLAN ingress rate limits.
#include <functional>
#include <random>
#include <set>

#include <tov/rate.h>

#include "os/task.h"
#include "plat/kel/vlan/kel_vlan.h"

#include "tests/support/acl.h"
#include "tests/support/switch.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

constexpr u32 PROTO = KEL_ACL_PROTO_RATE_VLAN;
constexpr u32 ALL = ~0u;

class RateVlan : public SwitchOn {
protected:
    static tov_rate_ioctl_t request(u32 enable, u32 vid, u32 lport, u32 kbps = 1600, u32 burst = 0)
    {
        return {.vlan = {enable, lport != ALL, vid, lport, kbps, burst}};
    }

    // Gives the rate that the driver says it has programmed.
    static u32 limit(u32 vid, u32 lport, u32 kbps, u32 burst = 0)
    {
        return ask(TOV_RATE_IGRVLANCTRL_SET, request(SYS_ENABLED, vid, lport, kbps, burst)).vlan.rate;
    }

    // The meter that the chip runs a frame through.
    static std::optional<qon_pie_meterEntry_t> meter(u32 vid, u32 lport, sys_mac_t dmac = {{2, 0, 0, 0, 0, 1}})
    {
        auto hit = acl_lookup({.port = chip_port(lport), .dmac = dmac, .vid = u16(vid), .tagged = true}, PROTO);

        if (!hit || !hit->action.meter.enable)
            return {};
        return sim_acl.meter[hit->action.meter.value];
    }

    // 0 when the frame is not limited.
    static u32 kbps(u32 vid, u32 lport)
    {
        auto found = meter(vid, lport);
        return found ? 16 * (sim_board.is_vardo() ? found->slbRate : found->lb0Rate) : 0;
    }

    static size_t entries_for(size_t limits) { return limits + (limits && sim_board.is_vardo() ? 5 : 0); }
};

RUN_ON(RateVlan, EACH_FAMILY);

TEST_P(RateVlan, ALimitMetersItsVlanOnItsPorts)
{
    EXPECT_EQ(limit(10, ALL, 100), 96u);
    EXPECT_EQ(limit(20, 25, 1'000'000), 1'000'000u);

    EXPECT_EQ(kbps(10, 0), 96u);
    EXPECT_EQ(kbps(20, 25), 1'000'000u);
    EXPECT_EQ(kbps(20, 0), 0u);
    EXPECT_EQ(kbps(11, 25), 0u);

    std::string view = proc("acl_block");
    EXPECT_THAT(view, testing::ContainsRegex(R"(vid 10 rate\([0-9]+\) 96Kbps)"));
    EXPECT_THAT(view, testing::ContainsRegex(R"(vid 20 port 25 rate\([0-9]+\) 1000000Kbps)"));
    EXPECT_EQ(occurrences(view, "pdu bypass for X1A"), entries_for(2) - 2);

    ask(TOV_RATE_IGRVLANCTRL_SET, request(SYS_DISABLED, 10, ALL));
    EXPECT_EQ(kbps(10, 0), 0u);
}

// A trunk's limit is bound by the most that any port of the board can carry, as a 10G port's own is.
TEST_P(RateVlan, ATrunksLimitIsBoundByWhatAnyPortCanCarry)
{
    static_trunk(0, {27});
    const u32 programmed = limit(11, 26, 2'000'000);

    EXPECT_EQ(limit(10, trunk(0), 2'000'000), programmed);
    EXPECT_EQ(kbps(10, 27), programmed);
    EXPECT_EQ(command(TOV_RATE_IGRVLANCTRL_SET, request(SYS_ENABLED, 12, trunk(0), 10'000'001)), SYS_ERR_OUT_OF_RANGE);
}

// The chip has a trunk's members in place of the trunk: its limit meters each member that it has now, those that join
// later too, and none that has left.
TEST_P(RateVlan, ATrunksLimitMetersTheMembersThatItHasNow)
{
    auto limited = [](std::initializer_list<u32> lports) {
        for (u32 lport : {4, 5, 7, 9})
            EXPECT_EQ(kbps(10, lport), std::ranges::count(lports, lport) ? 1600u : 0u) << "port " << lport;
    };

    static_trunk(0, {4, 5});
    EXPECT_EQ(limit(10, trunk(0), 1600), 1600u);
    limited({4, 5});
    EXPECT_EQ(kbps(11, 4), 0u);

    static_trunk(0, {5, 9});
    limited({5, 9});
    static_trunk(0, {});
    limited({});
    static_trunk(0, {7});
    limited({7});
    EXPECT_THAT(proc("acl_block"), HasSubstr("vid 10 port " + std::to_string(trunk(0)) + " rate("));

    ask(TOV_RATE_IGRVLANCTRL_SET, request(SYS_DISABLED, 10, trunk(0)));
    static_trunk(0, {4, 7});
    limited({});
    EXPECT_EQ(acl_entries(PROTO).size(), 0u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

// The limit is the trunk's, not its members': it stays while the trunk has none, through the VLAN's delete and
// creation, and reaches the members of an LACP trunk and of the trunk set up again after a delete.
TEST_P(RateVlan, ATrunksLimitOutlivesItsMembersAndItsVlan)
{
    auto limited = [](std::initializer_list<u32> lports) {
        for (u32 lport : {4, 5, 7})
            EXPECT_EQ(kbps(10, lport), std::ranges::count(lports, lport) ? 1600u : 0u) << "port " << lport;
    };

    vlan_create({10});
    lacp_trunk(0, {4, 5});
    lacp_join(0, 5);
    limit(10, trunk(0), 1600);
    limited({4, 5});

    vlan_destroy(10);
    vlan_create({10});
    limited({4, 5});

    EXPECT_EQ(command(TOV_TRUNK_LACPGROUP_DEL, tov_trunk_ioctl_t{.group = {0}}), SYS_ERR_OK);
    limited({});
    static_trunk(0, {7});
    limited({7});
    EXPECT_EQ(command(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {0}}), SYS_ERR_OK);
    limited({});
    lacp_trunk(0, {5});
    limited({5});
    EXPECT_TRUE(acl_chip_equals_shadow());
}

// A limit whose entry the chip refuses to rewrite for a join costs the trunk's other limits nothing, and the same
// request asked again meters the new member.
TEST_P(RateVlan, ATrunksLimitThatCannotFollowAJoinFollowsWhenAskedAgain)
{
    static_trunk(0, {4});
    limit(10, trunk(0), 1600);
    limit(11, trunk(0), 3200);

    fail("qon_acl_ruleEntryField_write", {.code = QON_ERR_TIMEOUT});
    static_trunk(0, {4, 5});
    EXPECT_EQ(kbps(10, 5), 0u);
    EXPECT_EQ(kbps(11, 5), 3200u);

    EXPECT_EQ(limit(10, trunk(0), 1600), 1600u);
    EXPECT_EQ(kbps(10, 5), 1600u);
    EXPECT_EQ(kbps(10, 4), 1600u);
}

// The same for the members that leave, by a new list or by the trunk's delete: the chip refuses to rewrite the entry,
// so it still meters them, until the request is asked again.
TEST_P(RateVlan, ATrunksLimitThatCannotFollowALeaveFollowsWhenAskedAgain)
{
    struct {
        const char *change;
        std::function<void()> leave;
        std::initializer_list<u32> members;
    } cases[] = {
        {"new list", [] { static_trunk(0, {4}); }, {4}},
        {"static delete",
         [] { EXPECT_EQ(command(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {0}}), SYS_ERR_OK); },
         {}},
    };

    for (const auto &[change, leave, members] : cases) {
        static_trunk(0, {4, 5});
        limit(10, trunk(0), 1600);

        fail("qon_acl_ruleEntryField_write", {.code = QON_ERR_TIMEOUT});
        leave();
        EXPECT_EQ(kbps(10, 5), 1600u) << change << ": the chip kept the entry as it was";

        EXPECT_EQ(limit(10, trunk(0), 1600), 1600u) << change;
        EXPECT_EQ(kbps(10, 5), 0u) << change;
        EXPECT_EQ(kbps(10, 4), std::ranges::count(members, 4u) ? 1600u : 0u) << change;
    }
    EXPECT_TRUE(acl_chip_equals_shadow());
}

// An entry that the chip keeps through a refused change or delete is still the trunk's, and follows its members.
TEST_P(RateVlan, ATrunksLimitThatTheChipKeepsFollowsTheMembers)
{
    struct {
        const char *refused;
        const char *call;
        u32 enable;
    } cases[] = {
        {"change", "qon_acl_ruleEntryField_write", SYS_ENABLED},
        {"delete", "qon_acl_rule_del", SYS_DISABLED},
    };

    for (const auto &[refused, call, enable] : cases) {
        static_trunk(0, {4});
        limit(10, trunk(0), 1600);

        fail(call, {.code = QON_ERR_TIMEOUT});
        EXPECT_NE(command(TOV_RATE_IGRVLANCTRL_SET, request(enable, 10, trunk(0), 1600)), SYS_ERR_OK) << refused;
        static_trunk(0, {4, 5});
        EXPECT_EQ(kbps(10, 5), 1600u) << refused;
        static_trunk(0, {5});
        EXPECT_EQ(kbps(10, 4), 0u) << refused;
    }
}

// A member is limited as its trunk is, in the VLANs where the trunk has a limit and in those where it has none. Its own
// limits, those given while it is a member too, are kept for when it leaves.
TEST_P(RateVlan, AMembersOwnLimitsWaitUntilItLeaves)
{
    limit(10, 5, 3200);
    limit(11, 5, 3200);
    limit(10, trunk(0), 1600);

    static_trunk(0, {4, 5});
    limit(12, 5, 3200);
    for (u32 vid : {10, 11, 12})
        EXPECT_EQ(kbps(vid, 5), vid == 10 ? 1600u : 0u) << "VLAN " << vid;

    static_trunk(0, {4});
    for (u32 vid : {10, 11, 12})
        EXPECT_EQ(kbps(vid, 5), 3200u) << "VLAN " << vid;
    EXPECT_EQ(kbps(10, 4), 1600u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

// The chip refuses to set a joining member's own limit aside, then to take it up again as the member leaves: each time
// the member's limit asked again finishes the work.
TEST_P(RateVlan, AMembersOwnLimitThatCannotFollowAJoinOrALeaveFollowsWhenAskedAgain)
{
    limit(10, 5, 3200);
    limit(10, trunk(0), 1600);

    for (auto [members, expected] : {std::pair{ports({4, 5}), 1600u}, {ports({4}), 3200u}}) {
        fail("qon_acl_ruleValidate_set", {.code = QON_ERR_TIMEOUT});
        trunk_command(TOV_TRUNK_STATICGROUP_SET, 0, members);
        EXPECT_NE(kbps(10, 5), expected) << "refused";
        EXPECT_EQ(limit(10, 5, 3200), 3200u);
        EXPECT_EQ(kbps(10, 5), expected);
    }
    EXPECT_TRUE(acl_chip_equals_shadow());
}

// A trunk change holds g_vlan_lock while its members change. A trunk's limit placed meanwhile could match the members
// that the trunk had, after the change had found no limit of the trunk to rewrite.
TEST_P(RateVlan, ATrunksLimitWaitsForATrunkChangeUnderWay)
{
    static_trunk(0, {4});
    os_thread *user;
    {
        sys_mutex_guard change(g_vlan_lock);
        ASSERT_TRUE(change);
        user = os_thread_create(
            "user", [](void *) { limit(10, trunk(0), 1600); }, nullptr);
        settle();
        EXPECT_EQ(acl_entries(PROTO).size(), 0u) << "placed during the change";
    }
    settle();
    os_thread_stop(user);
    EXPECT_EQ(kbps(10, 4), 1600u);
}

TEST_P(RateVlan, RateAndBurstStayWithinTheMeter)
{
    u32 programmed = limit(10, ALL, 10'000'000);

    EXPECT_EQ(programmed, sim_board.is_jut() ? 10'000'000u : 1'048'560u);
    EXPECT_EQ(kbps(10, 0), programmed);
    if (!sim_board.is_jut())
        return;

    limit(11, ALL, 1600);
    limit(12, ALL, 1600, 4096);
    for (auto [vid, burst] : {std::pair{10, 0x1FFFFu}, {11, 100}, {12, 4096}}) {
        EXPECT_EQ(meter(vid, 0).value().lb0Burst, burst);
        EXPECT_EQ(meter(vid, 0).value().lb1Burst, burst);
    }
}

TEST_P(RateVlan, BadRequestsTouchNoEntry)
{
    struct {
        tov_rate_ioctl_t argument;
        sys_err_t result;
    } cases[] = {
        {request(SYS_ENABLED, 4096, 0, 1'000'001), SYS_ERR_OUT_OF_RANGE},
        {request(SYS_DISABLED, 10, ALL, 10'000'001), SYS_ERR_OUT_OF_RANGE},
        {request(SYS_DISABLED, 4096, ALL), SYS_ERR_VLAN_VID},
        {request(SYS_ENABLED, 65546, ALL), SYS_ERR_VLAN_VID},
        {request(SYS_ENABLED, 10, LOGIC_PORTS), SYS_ERR_PORT_ID},
        {{.vlan = {.enable = SYS_DISABLED, .perPort = 1, .vid = 10, .lport = ALL}}, SYS_ERR_PORT_ID},
    };

    limit(10, ALL, 320);
    for (auto &[argument, result] : cases)
        EXPECT_EQ(command(TOV_RATE_IGRVLANCTRL_SET, argument), result);
    EXPECT_EQ(acl_entries(PROTO).size(), entries_for(1));
    EXPECT_EQ(kbps(10, 0), 320u);
}

TEST_P(RateVlan, AFailedFirstLimitLeavesNothingBehind)
{
    for (u32 call = 1; call <= entries_for(1); call++) {
        tov_rate_ioctl_t argument = request(SYS_ENABLED, 10, ALL, 100);

        fail("qon_acl_ruleAction_set", {.on_call = call, .code = QON_ERR_TIMEOUT});
        EXPECT_EQ(command(TOV_RATE_IGRVLANCTRL_SET, argument), SYS_ERR_TIMEOUT) << call;
        EXPECT_EQ(argument.vlan.rate, 100u);
        EXPECT_EQ(acl_entries(PROTO).size(), 0u) << call;
    }
}

TEST_P(RateVlan, RandomChangesLeakNoMeterAndKeepVardosBypassWhileALimitExists)
{
    const u32 metersAtStart = acl_meters_used();
    std::minstd_rand random;
    std::set<u32> limited;

    for (u32 step = 0; step < 400; step++) {
        SCOPED_TRACE(step);
        u32 vid = 10 + random() % 3, enable = random() % 3, rate = 16 + random() % 1000 * 16;

        ask(TOV_RATE_IGRVLANCTRL_SET, request(enable, vid, vid % 2 ? 4 : ALL, rate));
        if (enable == SYS_ENABLED)
            limited.insert(vid);
        else
            limited.erase(vid);

        ASSERT_EQ(kbps(vid, 4), enable == SYS_ENABLED ? rate : 0);
        ASSERT_EQ(acl_entries(PROTO).size(), entries_for(limited.size()));
        ASSERT_EQ(acl_meters_used() - metersAtStart, limited.size());
        if (sim_board.is_vardo()) {
            for (u8 last : {0x00, 0x02, 0x0E})
                ASSERT_FALSE(meter(vid, 4, {{0x01, 0x80, 0xC2, 0x00, 0x00, last}}));
        }
    }
    EXPECT_TRUE(acl_chip_equals_shadow());
}

} // namespace
