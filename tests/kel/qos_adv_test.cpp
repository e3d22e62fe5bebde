// Advanced QoS: its tables, and what its policies make the simulated chip do.
#include <algorithm>
#include <numeric>
#include <set>

#include "sim/chip/qos.h"
#include "tests/support/qos_adv.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The first three are types that a class can match and a user ACL can have. QOS is the owner under
// which the entries of policies are kept, so that a test can tell a hit in a policy from a hit in
// a user ACL.
constexpr u32 MAC = KEL_ACL_USR_MAC, IPV4 = KEL_ACL_USR_IPV4, IPV6 = KEL_ACL_USR_IPV6, QOS = KEL_ACL_PROTO_QOS_ADV;
// Stands for no decision, which has to differ from queue 0: the default entry of a policy puts
// frames in queue 0, while a frame that no policy entry decides has no queue from it at all.
constexpr u32 NONE = ~0u;
constexpr u32 NO_TRUST = 0, COS = 1, IP = 2; // the chip's selection groups

// Reads a table by index up to its count. With three entries the loop asks for 0, 1 and 2 and
// leaves the index at 3, the first past the end, where the answer has to keep the class name that
// was passed in. Callers name a policy when they want the list of its classes.
std::vector<std::string> names(u32 type, const std::string &policy = "")
{
    tov_qos_adv_ioctl_t argument = adv_argument(policy, "untouched");
    std::vector<std::string> found;

    argument.entryType = type;
    for (u32 count = ask(TOV_QOS_ADV_ENTRYCOUNT_GET, argument).count; argument.index < count; argument.index++)
        found.push_back(ask(TOV_QOS_ADV_ENTRYNAME_GETBYIDX, argument).className);
    // An empty class, policy or policer table answers index 0 with an error, which the first table
    // test checks, so the look past the end needs at least one entry.
    if (!found.empty()) {
        EXPECT_STREQ(ask(TOV_QOS_ADV_ENTRYNAME_GETBYIDX, argument).className, "untouched");
    }
    return found;
}

// The answer holds what was configured and also, in portMeterId, the meter a bound port got for a
// class with a policer of its own.
kel_qos_classAction_t action_of(const std::string &policy, const std::string &className)
{
    return ask(TOV_QOS_ADV_POLICYCLASSACTION_GET, adv_argument(policy, className)).action;
}

// meterId is a real meter while a bound policy meters with the policer and KEL_QOS_METER_NONE
// otherwise, which shows the tests when the meter is taken and given back.
kel_qos_policer_t policer_of(const std::string &name)
{
    return ask(TOV_QOS_ADV_AGGPOLICER_GET, adv_argument(name)).policer;
}

// ---- The tables

class QosTables : public Switch {};

// Runs the same steps over three tables: ask while it is empty, fill it, add beyond its size,
// delete, add again, and list.
TEST_F(QosTables, EachFillsUpAndListsItsMembersInTheOrderOfAdding)
{
    const struct {
        u32 type;
        tov_cmd_t add, del;
        u32 size;
        // The answers to adding a name that is there, to adding with no room, and to a name or
        // index that is not there. Adding a policer that exists is accepted, hence its SYS_ERR_OK.
        sys_err_t exists, full, missing;
    } tables[] = {
        {KEL_QOS_ENTRY_CLASS, TOV_QOS_ADV_CLASS_ADD, TOV_QOS_ADV_CLASS_DEL, 512, SYS_ERR_CLASS_EXISTS,
         SYS_ERR_CLASS_FULL, SYS_ERR_CLASS_NOT_FOUND},
        {KEL_QOS_ENTRY_POLICY, TOV_QOS_ADV_POLICY_ADD, TOV_QOS_ADV_POLICY_DEL, 512, SYS_ERR_POLICY_EXISTS,
         SYS_ERR_POLICY_FULL, SYS_ERR_POLICY_NOT_FOUND},
        {KEL_QOS_ENTRY_AGG_POLICER, TOV_QOS_ADV_AGGPOLICER_ADD, TOV_QOS_ADV_AGGPOLICER_DEL, 256, SYS_ERR_OK,
         SYS_ERR_POLICER_FULL, SYS_ERR_POLICER_NOT_FOUND},
    };

    for (const auto &table : tables) {
        SCOPED_TRACE(table.type);
        std::vector<std::string> expected;

        EXPECT_EQ(command(TOV_QOS_ADV_ENTRYNAME_GETBYIDX, tov_qos_adv_ioctl_t{table.type}), table.missing);
        EXPECT_EQ(adv_command(table.add, ""), SYS_ERR_INPUT);
        // emplace_back returns the name it has just stored, so the expected list and the table
        // grow together: "0" to "511" for classes and policies, "0" to "255" for policers.
        while (expected.size() < table.size)
            ASSERT_EQ(adv_command(table.add, expected.emplace_back(std::to_string(expected.size()))), SYS_ERR_OK);
        // The table is full at this point, so a name that exists has to be recognised before room
        // is looked for. "more" is new and meets the full table.
        EXPECT_EQ(adv_command(table.add, "7"), table.exists);
        EXPECT_EQ(adv_command(table.add, "more"), table.full);

        EXPECT_EQ(adv_command(table.del, "0"), SYS_ERR_OK);
        EXPECT_EQ(adv_command(table.del, "0"), table.missing);
        // The new name has 32 characters, and 33 are refused in the next test. It gets the room
        // that "0" gave up but has to be listed last, after "1", "2" and the rest, not in the
        // place of "0".
        EXPECT_EQ(adv_command(table.add, expected.emplace_back(32, 'x')), SYS_ERR_OK);
        expected.erase(expected.begin());
        EXPECT_EQ(names(table.type), expected);
    }
    // For entry type 4 the count comes back as it went in: 77 shows that nothing was written, not
    // even a zero.
    EXPECT_EQ(ask(TOV_QOS_ADV_ENTRYCOUNT_GET, tov_qos_adv_ioctl_t{.entryType = 4, .count = 77}).count, 77u);
}

// Gives the commands one overlong name at a time, with the other names valid where the command
// needs them, so that SYS_ERR_INPUT can be put down to the long one.
TEST_F(QosTables, NoNameIsReadPastItsField)
{
    const std::string endless(33, 'x');

    make_policy("p", {{"c"}});
    for (u32 index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 65, 66, 67, 68, 69, 71}) {
        tov_qos_adv_ioctl_t argument = adv_argument(endless, "c");
        argument.entryType = KEL_QOS_ENTRY_POLICY_CLASS;
        EXPECT_EQ(command(tov_cmd(TOV_GROUP_QOS_ADV, index), argument), SYS_ERR_INPUT) << index;
    }
    // These commands take a class name as well. The policy exists here, so the refusal is not
    // about the first name.
    for (u32 index : {7, 8, 9, 68})
        EXPECT_EQ(adv_command(tov_cmd(TOV_GROUP_QOS_ADV, index), "p", endless), SYS_ERR_INPUT) << index;
    // No class "new" exists, so the two match commands have to check the ACL's name before they
    // look up the class; otherwise the answer would be that the class is not found.
    for (tov_cmd_t cmd : {TOV_QOS_ADV_CLASS_ADD, TOV_QOS_ADV_CLASSMATCH_ADD, TOV_QOS_ADV_CLASSMATCH_DEL}) {
        tov_qos_adv_ioctl_t argument = adv_argument("new");
        put_name(argument.match.aclName[IPV6], endless);
        EXPECT_EQ(command(cmd, argument), SYS_ERR_INPUT) << cmd;
    }
    // The policer's name inside an action is a further field to check, though both the policy and
    // the class are valid.
    EXPECT_EQ(set_class_action("p", "c", aggregated(1, endless)), SYS_ERR_INPUT);
}

// The order list of a class says which ACL types it matches and in what sequence, and aclName
// holds the name for a type at the index of that type. The test follows both through adding and
// deleting.
TEST_F(QosTables, ClassListsEachMatchedTypeOnce)
{
    auto change = [](tov_cmd_t cmd, const kel_qos_classMatch_t &match) {
        return command(cmd, tov_qos_adv_ioctl_t{.name = "c", .match = match});
    };
    auto match = [] { return ask(TOV_QOS_ADV_CLASSMATCH_GET, adv_argument("c")).match; };

    // 4 is no type that a class can match, and the second list has type 1 twice.
    EXPECT_EQ(change(TOV_QOS_ADV_CLASS_ADD, {.order = {4}}), SYS_ERR_INPUT);
    EXPECT_EQ(change(TOV_QOS_ADV_CLASS_ADD, {.order = {1, 2, 3, 1}}), SYS_ERR_INPUT);
    // The leading zero is a gap that gets closed, and MAC keeps its place although it has no name
    // yet. That is why the order read below is IPv6, MAC, IPv4, even though the name for IPv4 is
    // added before the one for MAC.
    ASSERT_EQ(change(TOV_QOS_ADV_CLASS_ADD, {.aclName = {"", "", "", "v6"}, .order = {0, IPV6, MAC}}), SYS_ERR_OK);

    EXPECT_EQ(change(TOV_QOS_ADV_CLASSMATCH_ADD, {}), SYS_ERR_OK);
    // One new type is enough for the add to succeed. IPv6 already has a name, so "other" is passed
    // over and "v6" is still there at the end. Two adds later "other" comes for IPv4 alone,
    // nothing in it is new, and it is refused.
    EXPECT_EQ(change(TOV_QOS_ADV_CLASSMATCH_ADD, {.aclName = {"", "", "v4", "other"}}), SYS_ERR_OK);
    EXPECT_EQ(change(TOV_QOS_ADV_CLASSMATCH_ADD, {.aclName = {"", "mac"}}), SYS_ERR_OK);
    EXPECT_EQ(change(TOV_QOS_ADV_CLASSMATCH_ADD, {.aclName = {"", "", "other"}}), SYS_ERR_CLASS_MATCH_EXISTS);
    EXPECT_THAT(match().order, ElementsAre(IPV6, MAC, IPV4, 0));

    // A match is deleted by type and name together: "other" is not the name the class has for MAC.
    // Deleting "mac" then moves IPv4 up, so the order has no gap.
    EXPECT_EQ(change(TOV_QOS_ADV_CLASSMATCH_DEL, {.aclName = {"", "other"}}), SYS_ERR_CLASS_MATCH_NOT_FOUND);
    EXPECT_EQ(change(TOV_QOS_ADV_CLASSMATCH_DEL, {.aclName = {"", "mac"}}), SYS_ERR_OK);
    kel_qos_classMatch_t left = match();
    EXPECT_THAT(left.order, ElementsAre(IPV6, IPV4, 0, 0));
    EXPECT_THAT((std::vector<std::string>(left.aclName, left.aclName + 4)), ElementsAre("", "", "v4", "v6"));
}

// Use has two levels. Being named, a class by a policy or a policer by an action, already bars
// deletion; being bound to a port also bars changes to the policy, the policer's rate and the ACL.
// The test goes up both levels and down again.
TEST_F(QosTables, WhatIsInUseCannotChange)
{
    auto add_ace = [](u8 host) {
        return command(TOV_ACL_ACE_ENTRY_CREATE, acl_argument("a", IPV4, host_ace(IPV4, host)));
    };

    make_host_acl("a", IPV4, 1);
    set_policer("agg", 1000);
    make_policy("p", {{"c", {"a"}, aggregated(1, "agg")}, {"d", {}, to_queue(2)}});
    make_policy("q", {});

    // A class belongs to one policy at a time. Adding it again to its own policy is accepted and,
    // as the list below shows, does not enter it twice; another policy is refused.
    EXPECT_EQ(adv_command(TOV_QOS_ADV_POLICYCLASS_ADD, "p", "c"), SYS_ERR_OK);
    EXPECT_EQ(adv_command(TOV_QOS_ADV_POLICYCLASS_ADD, "q", "c"), SYS_ERR_CLASS_IN_USE);
    EXPECT_EQ(adv_command(TOV_QOS_ADV_POLICYCLASS_DEL, "q", "c"), SYS_ERR_CLASS_NOT_FOUND);
    for (tov_cmd_t cmd : {TOV_QOS_ADV_CLASS_DEL, TOV_QOS_ADV_CLASSMATCH_ADD, TOV_QOS_ADV_CLASSMATCH_DEL})
        EXPECT_EQ(adv_command(cmd, "c"), SYS_ERR_CLASS_IN_USE);
    EXPECT_EQ(adv_command(TOV_QOS_ADV_AGGPOLICER_DEL, "agg"), SYS_ERR_POLICER_IN_USE);
    EXPECT_EQ(set_class_action("p", "d", aggregated(1, "none")), SYS_ERR_POLICER_NOT_FOUND);
    EXPECT_THAT(names(KEL_QOS_ENTRY_POLICY_CLASS, "p"), ElementsAre("c", "d"));

    ASSERT_EQ(bind_policy("p", ports({1})), SYS_ERR_OK);
    for (tov_cmd_t cmd : {TOV_QOS_ADV_POLICY_DEL, TOV_QOS_ADV_POLICYCLASS_ADD, TOV_QOS_ADV_POLICYCLASS_DEL,
                          TOV_QOS_ADV_POLICYCLASSACTION_SET})
        EXPECT_EQ(adv_command(cmd, "p", "c"), SYS_ERR_POLICY_BOUND);
    // The deletion above was refused because an action names the policer. A new rate is refused on
    // account of the binding, and the same call goes through after the port is unbound.
    EXPECT_EQ(set_policer("agg", 2000), SYS_ERR_POLICER_BOUND);
    // The entries on the chip were made from the ACL at binding, so it may neither grow nor go
    // while the policy is bound.
    EXPECT_EQ(add_ace(2), SYS_ERR_ACL_IN_USE);
    EXPECT_EQ(command(TOV_ACL_ENTRY_REMOVE, acl_argument("a", IPV4)), SYS_ERR_ACL_IN_USE);

    ASSERT_EQ(unbind_policy(ports({1})), SYS_ERR_OK);
    EXPECT_EQ(add_ace(2), SYS_ERR_OK);
    EXPECT_EQ(set_policer("agg", 2000), SYS_ERR_OK);
    EXPECT_EQ(policer_of("agg").rate, 2000u);
    EXPECT_EQ(policer_of("agg").meterId, KEL_QOS_METER_NONE);

    // Either way of leaving a policy costs a class its action.
    EXPECT_EQ(adv_command(TOV_QOS_ADV_POLICYCLASS_DEL, "p", "c"), SYS_ERR_OK);
    // "c" left by its removal from the policy, and "d" leaves here with the policy itself. Both
    // are then free for "q", whose list follows the new order of adding: "d", "c".
    EXPECT_EQ(adv_command(TOV_QOS_ADV_POLICY_DEL, "p"), SYS_ERR_OK);
    for (const char *name : {"d", "c"}) {
        EXPECT_EQ(adv_command(TOV_QOS_ADV_POLICYCLASS_ADD, "q", name), SYS_ERR_OK);
        EXPECT_EQ(action_of("q", name).action, KEL_QOS_ACTION_NONE);
    }
    EXPECT_THAT(names(KEL_QOS_ENTRY_POLICY_CLASS, "q"), ElementsAre("d", "c"));
    // With the action of "c" gone, nothing names the policer and the deletion that was refused
    // before succeeds.
    EXPECT_EQ(adv_command(TOV_QOS_ADV_AGGPOLICER_DEL, "agg"), SYS_ERR_OK);
}

// ---- Policies on ports

class QosPolicy : public SwitchOn {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only leaves that function, so it has to be asked
        // for here or the rest would run on a switch that is not set up.
        ASSERT_NO_FATAL_FAILURE(SwitchOn::SetUp());
        ASSERT_EQ(set_mode(KEL_QOS_MODE_ADVANCED), SYS_ERR_OK);
        idleMeters = acl_meters_used();
        make_host_acl("mac", MAC, 1);
        make_host_acl("v4", IPV4, 2);
        make_host_acl("v6", IPV6, 1);
        // Host 9 is denied, so in a policy it belongs to no class and falls to the default entry.
        // Hosts 1 and 3 are permitted.
        make_acl("wide", IPV4, {host_ace(IPV4, 9, KEL_ACL_USR_DENY), host_ace(IPV4, 1), host_ace(IPV4, 3)});
        set_policer("agg", 32000);
    }

    // IPv4 host 1 is in the first class and in the last.
    static void make_mixed_policy()
    {
        // One class of each kind: "single" takes a meter per port, "shared" takes the aggregate's
        // one meter, and "plain" takes none. On two ports that makes 2 + 1 = 3 meters. IPv4 host 1
        // goes to queue 5 and not 6, because the earlier class wins.
        make_policy("p", {{"single", {"v4"}, policed(5, 1000)},
                          {"shared", {"v6", "mac"}, aggregated(3, "agg")},
                          {"plain", {"wide"}, to_queue(6)}});
    }

    static sys_err_t set_mode(u32 mode) { return command(TOV_QOS_MODE_SET, tov_qos_ioctl_t{.value = mode}); }
    static sys_err_t set(tov_cmd_t cmd, u32 value) { return command(cmd, tov_qos_adv_ioctl_t{.value = value}); }

    // Looks up the frame of a host and gives the value of one step of the action it hits. The
    // member pointer picks the step, so that queue and meter share the lookup. A miss, a hit in a
    // user ACL and a step that is not enabled all give NONE.
    static u32 step_of(u32 type, u8 host, u32 lport, qon_acl_step_t qon_acl_action_t::*step)
    {
        sim_acl_frame_t frame = host_frame(type, host, lport);
        std::optional<kel_acl_entry_t> entry = acl_hit(frame);

        if (!entry || entry->proto != QOS)
            return NONE;
        qon_acl_step_t found = acl_lookup(frame)->action.*step;
        return found.enable ? found.value : NONE;
    }

    static u32 queue(u32 type, u8 host, u32 lport) { return step_of(type, host, lport, &qon_acl_action_t::priority); }
    static u32 meter(u32 type, u8 host, u32 lport) { return step_of(type, host, lport, &qon_acl_action_t::meter); }
    // The rate as the chip counts it, in units of 16 kbps: 32000 kbps is 2000. Vardo keeps it in
    // another field than the other chips.
    static u32 units(u32 meter)
    {
        return sim_board.is_vardo() ? sim_acl.meter[meter].slbRate : sim_acl.meter[meter].lb0Rate;
    }
    // The selection groups of front ports 1 and 2. Tests tend to bind a policy to port 1 and leave
    // port 2 as the comparison.
    static std::array<u32, 2> trusts()
    {
        return {sim_qos.selGroup.at(chip_port(1)), sim_qos.selGroup.at(chip_port(2))};
    }
    u32 meters() const { return acl_meters_used() - idleMeters; }

    // That the mixed policy acts on exactly these front ports.
    static testing::AssertionResult mixed_policy_is_on(const sys_logic_portmask_t &lports)
    {
        for (u32 lport = 0; lport < SIM_FRONT_PORTS; lport++) {
            std::array found{queue(IPV4, 1, lport), queue(IPV4, 2, lport), queue(IPV6, 1, lport),
                             queue(MAC, 1, lport),  queue(IPV4, 3, lport), queue(IPV4, 9, lport)};
            // On a port with the policy, IPv4 hosts 1 and 2 get queue 5, host 1 of IPv6 and of MAC
            // gets 3, IPv4 host 3 gets 6, and denied host 9 gets 0 from the default entry. On the
            // other ports no entry of a policy may decide.
            if (found != (lports.test(lport) ? std::array{5u, 5u, 3u, 3u, 6u, 0u}
                                             : std::array{NONE, NONE, NONE, NONE, NONE, NONE}))
                return testing::AssertionFailure() << "port " << lport << " has " << testing::PrintToString(found);
        }
        return acl_chip_equals_shadow();
    }

    static sys_logic_portmask_t bound_ports(const std::string &policy)
    {
        return ask(TOV_QOS_ADV_POLICYBINDEDPORTMASK_GET, adv_argument(policy)).ports;
    }

    // The name goes in as "stale", so an empty answer proves that the command cleared it for a
    // port without a policy.
    static std::string policy_of(u32 lport)
    {
        return ask(TOV_QOS_ADV_PORTBINDEDPOLICY_GET, tov_qos_adv_ioctl_t{.name = "stale", .lport = lport}).name;
    }

    // Expects that policies hold no reserved entries and no meters, and that the chip agrees with
    // the driver's shadow. The tests end with it after the last unbinding to catch leaks.
    void expect_nothing_left() const
    {
        EXPECT_EQ(acl_usage().reserved[QOS], 0u);
        EXPECT_EQ(meters(), 0u);
        EXPECT_TRUE(acl_chip_equals_shadow());
    }

    // The meters in use once the mode is entered and before a policy is bound. meters() subtracts
    // them, so the tests count what policies take.
    u32 idleMeters;
};

RUN_ON(QosPolicy, EACH_FAMILY);

TEST_P(QosPolicy, BoundPortByPortEachGetsItsQueueAndMeterAheadOfTheDefault)
{
    make_mixed_policy();
    // Port 7 is in each of the three requests, so binding a port again has to be harmless, and 95
    // is left out of the result without an error.
    for (u32 lport : {7, 0, 25})
        ASSERT_EQ(bind_policy("p", ports({7, lport, 95})), SYS_ERR_OK);
    EXPECT_TRUE(mixed_policy_is_on(ports({0, 7, 25})));
    EXPECT_EQ(bound_ports("p"), ports({0, 7, 25}));
    EXPECT_THAT((std::array{policy_of(0), policy_of(1)}), ElementsAre("p", ""));

    // Starts with the aggregate's meter and adds the one that "single" has on each of three ports,
    // hence four distinct meters.
    std::set<u32> distinct{meter(IPV6, 1, 0)};
    for (u32 lport : {0, 7, 25}) {
        // Both hosts of "single" share the port's meter, "shared" has the same meter on the three
        // ports, and "plain" has none.
        EXPECT_EQ(meter(IPV4, 2, lport), meter(IPV4, 1, lport));
        EXPECT_EQ(meter(MAC, 1, lport), meter(IPV6, 1, 0));
        EXPECT_EQ(meter(IPV4, 3, lport), NONE);
        distinct.insert(meter(IPV4, 1, lport));
    }
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(meters(), 4u);
    EXPECT_EQ(units(meter(MAC, 1, 7)), 2000u);
    EXPECT_NE(action_of("p", "single").portMeterId[7], KEL_QOS_METER_NONE);

    // Port 8 has no policy and 95 was never taken, and neither makes unbinding fail. Port 7 gives
    // back its own meter, 4 - 1 = 3, while the aggregate's stays for ports 0 and 25.
    ASSERT_EQ(unbind_policy(ports({7, 8, 95})), SYS_ERR_OK);
    EXPECT_TRUE(mixed_policy_is_on(ports({0, 25})));
    EXPECT_EQ(action_of("p", "single").portMeterId[7], KEL_QOS_METER_NONE);
    EXPECT_EQ(meters(), 3u);
    ASSERT_EQ(unbind_policy(ports({0, 25})), SYS_ERR_OK);
    expect_nothing_left();
}

TEST_P(QosPolicy, AggregateKeepsOneMeterWhileAnyPolicyUsesIt)
{
    make_policy("p", {{"a", {"v4"}, policed(1, 1000)}, {"b", {"v6"}, aggregated(2, "agg")}});
    make_policy("q", {{"c", {"v4"}, aggregated(3, "agg")}});
    // Replaces the class's own policer by the aggregate, so both classes of "p" end up on the same
    // meter and none is taken per port.
    ASSERT_EQ(set_class_action("p", "a", aggregated(1, "agg")), SYS_ERR_OK);

    ASSERT_EQ(bind_policy("p", ports({1, 2})), SYS_ERR_OK);
    ASSERT_EQ(bind_policy("q", ports({3})), SYS_ERR_OK);
    // "q" on port 3 still uses the aggregate, so the meter has to survive the unbinding and be the
    // one that "p" finds again on port 4.
    ASSERT_EQ(unbind_policy(ports({1, 2})), SYS_ERR_OK);
    ASSERT_EQ(bind_policy("p", ports({4})), SYS_ERR_OK);
    EXPECT_EQ(meters(), 1u);
    EXPECT_THAT((std::array{meter(IPV4, 1, 4), meter(IPV6, 1, 4)}), testing::Each(meter(IPV4, 2, 3)));
    EXPECT_NE(policer_of("agg").meterId, KEL_QOS_METER_NONE);

    ASSERT_EQ(unbind_policy(ports({3, 4})), SYS_ERR_OK);
    EXPECT_EQ(policer_of("agg").meterId, KEL_QOS_METER_NONE);
    expect_nothing_left();

    // A policer that does nothing on excess needs no meter, yet the queue of its class still has
    // to apply.
    set_policer("agg", 32000, KEL_QOS_EXCEED_NONE);
    ASSERT_EQ(bind_policy("q", ports({3})), SYS_ERR_OK);
    EXPECT_EQ(queue(IPV4, 1, 3), 3u);
    EXPECT_EQ(meters(), 0u);
}

// Binds the same class with one rate after another. An action cannot be set while its policy is
// bound, so a round that binds also has to unbind.
TEST_P(QosPolicy, RatesAndQueuesReachTheChipOrAreRefused)
{
    const struct {
        // Rates are rounded up to units of 16 kbps: 7 gives 1, 1000 gives 62.5 and so 63, and
        // 1048560 gives 65535. A burst of 328 likewise gives 20.5 and so 21. With a burst of 0 the
        // rate's units are used, up to 100000.
        u32 kbps, burst, units, burstUnits;
    } rates[] = {
        {0, 0, 0, 0}, {7, 0, 1, 1}, {1000, 0, 63, 63}, {1048560, 328, 65535, 21}, {2000000, 0, 125000, 100000}};

    make_policy("p", {{"c", {"v4"}}});
    for (const auto &rate : rates) {
        SCOPED_TRACE(rate.kbps);
        // 125000 units do not fit in 16 bits, so chips other than bruna have to refuse the rate at
        // binding and not cut it off.
        bool fits = sim_acl_is_bruna() || rate.units <= 0xFFFF;

        set_class_action("p", "c", policed(1, rate.kbps, rate.burst));
        ASSERT_EQ(bind_policy("p", ports({1})), fits ? SYS_ERR_OK : SYS_ERR_OUT_OF_RANGE);
        if (!fits)
            continue;
        EXPECT_EQ(units(meter(IPV4, 1, 1)), rate.units);
        EXPECT_EQ(sim_acl.meter[meter(IPV4, 1, 1)].lb1Burst, sim_acl_is_bruna() ? rate.burstUnits : 0);
        unbind_policy(ports({1}));
    }
    // 8 is the first queue that does not exist. 259 has 3 in its low byte, so it would pass for
    // queue 3 if it were cut to eight bits before the check.
    for (u32 queue : {8, 256 + 3}) {
        set_class_action("p", "c", to_queue(queue));
        EXPECT_NE(bind_policy("p", ports({1})), SYS_ERR_OK);
    }
    expect_nothing_left();
}

// Goes through the reasons to refuse a binding and checks that none leaves entries or meters
// behind, then does the same with the entries used up to the last one.
TEST_P(QosPolicy, RefusedBindingChangesNothing)
{
    u32 available = 0;

    make_acl("empty", MAC, {});
    make_acl("gone", MAC, {});
    make_mixed_policy();
    make_policy("no class", {});
    make_policy("no match", {{"a"}});
    make_policy("empty", {{"b", {"empty"}}});
    make_policy("gone", {{"c", {"gone"}}});
    // The ACL is named by a class of an unbound policy, so it can still be removed; the missing
    // ACL then shows up when the policy is bound.
    ask(TOV_ACL_ENTRY_REMOVE, acl_argument("gone", MAC));

    // One entry too many: all that is free for the ports' own entries, and the default entry.
    kel_acl_typeAvailable_get(QOS, &available);
    // A class with its own policer gets its entries once per port. With 1024 free, for instance,
    // 64 hosts on 16 ports take all 1024, and the default entry makes 1025.
    make_host_acl("big", IPV4, available / 16);
    make_policy("big", {{"d", {"big"}, policed(1, 1000)}});

    EXPECT_EQ(bind_policy("big", sys_logic_portmask_t::first_n(16)), SYS_ERR_ACL_ENTRIES_INSUFFICIENT);
    EXPECT_EQ(bind_policy("none", ports({1})), SYS_ERR_POLICY_NOT_FOUND);
    EXPECT_EQ(bind_policy("no class", ports({1})), SYS_ERR_POLICY_EMPTY);
    EXPECT_EQ(bind_policy("no match", ports({1})), SYS_ERR_ACL_EMPTY);
    EXPECT_EQ(bind_policy("empty", ports({1})), SYS_ERR_ACL_EMPTY_ATTACH);
    EXPECT_EQ(bind_policy("gone", ports({1})), SYS_ERR_ACL_NOT_FOUND);
    EXPECT_EQ(set(TOV_QOS_ADV_PORTBINDEDPOLICY_GET, LOGIC_PORTS), SYS_ERR_PORT_ID);
    expect_nothing_left();

    set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_ENABLED);
    ASSERT_EQ(bind_policy("big", sys_logic_portmask_t::first_n(16)), SYS_ERR_OK);
    EXPECT_EQ(bind_policy("p", ports({15, 16})), SYS_ERR_POLICY_OTHER_BOUND);
    // Asks for the last host of the ACL on each of the 16 ports, which shows that the entries were
    // written to the end.
    for (u32 lport = 0; lport < 16; lport++)
        EXPECT_EQ(queue(IPV4, available / 16, lport), 1u);

    // Now there is no room for the default entry, and that is not passed over: the policy keeps the entries it has.
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_DISABLED), SYS_ERR_ACL_ENTRIES_INSUFFICIENT);
    EXPECT_EQ(bound_ports("big"), sys_logic_portmask_t::first_n(16));
    EXPECT_EQ(queue(IPV4, available / 16, 15), 1u);
    ASSERT_EQ(unbind_policy(sys_logic_portmask_t::first_n(16)), SYS_ERR_OK);

    // A port that already has this user ACL refuses the policy, and port 1 of the same request
    // must get nothing either. In the other order, ACL after policy, the trust test binds both.
    ASSERT_EQ(bind_acl("v4", IPV4, ports({20})), SYS_ERR_OK);
    EXPECT_EQ(bind_policy("p", ports({1, 20})), SYS_ERR_ACL_OTHER_BOUND);
    expect_nothing_left();
}

// The entries of a bound policy follow the trust state where they lie, so that ACEs that deny, which take no entry,
// cost no binding. A policy that finds no room for its default entry keeps the entries that it has, and follows when
// the state is set again; setting the state in force changes nothing.
TEST_P(QosPolicy, TrustStateKeepsEveryBindingThatFitsAndFinishesWhenSetAgain)
{
    // It has a meter but no queue or trust, so the trust state alone decides its queue: 0 when
    // disabled, none when enabled. The meter must outlast the change.
    const kel_qos_classAction_t policedOnly{.policerType = KEL_QOS_POLICER_SINGLE, .rate = 1000, .exceedAction = 1};
    auto free_entries = [] {
        u32 available = 0;
        EXPECT_EQ(kel_acl_typeAvailable_get(QOS, &available), SYS_ERR_OK);
        return available;
    };
    auto acl_writes = [] { return calls("qon_acl_ruleAction_set") + calls("qon_acl_ruleEntryField_write"); };
    // Host 1 on port 1 and host 2 on port 2 are classified, host 5 on either only by a default entry.
    auto queues = [] { return std::array{queue(IPV4, 1, 1), queue(IPV4, 5, 1), queue(IPV4, 2, 2), queue(IPV4, 5, 2)}; };

    // Just host 1 takes an entry, so with the default entry the policy takes two.
    make_acl("denies", IPV4,
             {host_ace(IPV4, 8, KEL_ACL_USR_DENY), host_ace(IPV4, 9, KEL_ACL_USR_DENY), host_ace(IPV4, 1)});
    make_host_acl("pair", IPV4, 2);
    make_policy("a", {{"a", {"denies"}}});
    ASSERT_EQ(bind_policy("a", ports({1})), SYS_ERR_OK);

    // All but one entry, with the filling's own default entry.
    std::vector<PolicyClass> filling;
    // Two entries are held back, one for the default entry of "fill" and one to stay free. With
    // 250 free, 248 hosts are spread over ACLs of 100, 100 and 48, which with the default entry
    // take 249.
    for (u32 left = free_entries() - 2; left > 0;) {
        const std::string name = "fill" + std::to_string(filling.size());
        const u8 hosts = u8(std::min(left, 100u));
        make_host_acl(name, IPV4, hosts);
        filling.push_back({name, {name}, to_queue(6)});
        left -= hosts;
    }
    make_policy("fill", filling);
    ASSERT_EQ(bind_policy("fill", ports({3})), SYS_ERR_OK);
    ASSERT_EQ(free_entries(), 1u);

    // Disabled is the state already in force, so setting it has to succeed without a single write
    // to the chip, even with one entry free.
    const u32 writes = acl_writes();
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_EQ(acl_writes(), writes);
    EXPECT_EQ(bound_ports("a"), ports({1}));
    EXPECT_THAT(queues(), ElementsAre(0, 0, NONE, NONE));

    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_THAT(queues(), ElementsAre(NONE, NONE, NONE, NONE));
    // Enabling removed the default entries of "a" and "fill", which makes 1 + 2 = 3 free. The two
    // hosts of "pair" take two of them, and one is left again.
    make_policy("b", {{"b", {"pair"}, policedOnly}});
    ASSERT_EQ(bind_policy("b", ports({2})), SYS_ERR_OK);
    ASSERT_EQ(free_entries(), 1u);
    const u32 meterOfB = meter(IPV4, 2, 2);

    // Room for the first policy's default entry only.
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_DISABLED), SYS_ERR_ACL_ENTRIES_INSUFFICIENT);
    // "a" was bound first and took the free entry. "b" found none, so its host 2 still has no
    // queue, but the binding and the meter stay as they were.
    EXPECT_THAT(queues(), ElementsAre(0, 0, NONE, NONE));
    EXPECT_EQ(queue(IPV4, 1, 3), 6u);
    EXPECT_EQ(bound_ports("b"), ports({2}));
    EXPECT_EQ(meter(IPV4, 2, 2), meterOfB);
    EXPECT_TRUE(acl_chip_equals_shadow());

    // Unbinding "fill" makes room, and setting the same state once more has to finish "b": the
    // state counts as set, but not yet as carried out.
    ASSERT_EQ(unbind_policy(ports({3})), SYS_ERR_OK);
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_THAT(queues(), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT((std::array{meter(IPV4, 1, 2), meter(IPV4, 2, 2)}), testing::Each(meterOfB));
    EXPECT_EQ(meters(), 1u);
    EXPECT_TRUE(acl_chip_equals_shadow());

    ASSERT_EQ(unbind_policy(ports({1, 2})), SYS_ERR_OK);
    expect_nothing_left();
}

// A change of the trust state that the chip refuses part way is finished by setting the state again.
TEST_P(QosPolicy, TrustStateSetAgainFinishesWhatTheChipRefused)
{
    const kel_qos_classAction_t policedOnly{.policerType = KEL_QOS_POLICER_SINGLE, .rate = 1000, .exceedAction = 1};
    // Both classes have no action of their own; host 9 is only in the default entry's way.
    auto queues = [] { return std::array{queue(IPV4, 2, 1), queue(IPV4, 1, 2), queue(MAC, 1, 1), queue(IPV4, 9, 2)}; };

    make_policy("p", {{"policed", {"v4"}, policedOnly}, {"plain", {"mac"}}});
    ASSERT_EQ(bind_policy("p", ports({1, 2})), SYS_ERR_OK);
    for (const char *function : {"qon_acl_ruleAction_set", "qon_acl_ruleEntryField_write", "qon_acl_rule_del"}) {
        for (u32 state : {SYS_ENABLED, SYS_DISABLED}) {
            // Refuses the first call of the function, then the second, and so on, until the change
            // runs through without meeting the fault. Then each call it makes has been refused
            // once.
            for (u32 call = 1;; call++) {
                SCOPED_TRACE(testing::Message() << function << " state " << state << " call " << call);
                fail(function, {.on_call = call});
                const sys_err_t refused = set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, state);
                sim_faults_clear();

                // The repeat asks for the state that was just tried and has to bring both policy
                // ports to it, whether the first attempt got far or not.
                ASSERT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, state), SYS_ERR_OK);
                ASSERT_THAT(queues(), testing::Each(state ? NONE : 0u));
                ASSERT_EQ(meters(), 2u);
                ASSERT_TRUE(acl_chip_equals_shadow());
                if (!refused)
                    break;
                // Goes back to the opposite state so that the next round makes the same full
                // change and its calls are numbered alike.
                ASSERT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, !state), SYS_ERR_OK);
            }
        }
    }
    ASSERT_EQ(unbind_policy(ports({1, 2})), SYS_ERR_OK);
    expect_nothing_left();
}

TEST_P(QosPolicy, ChipFailureAtAnyPointLeavesNoHalfBoundPort)
{
    make_mixed_policy();
    for (const char *function : {"qon_acl_ruleEntryField_write", "qon_acl_ruleAction_set", "qon_pie_meterEntry_set"}) {
        // The comma arms the fault before the binding, and the body runs as long as binding fails.
        // The loop ends at a call number that binding does not reach.
        for (u32 call = 1; fail(function, {.on_call = call}), bind_policy("p", ports({1, 2})); call++) {
            SCOPED_TRACE(testing::Message() << function << " call " << call);
            sys_logic_portmask_t bound = bound_ports("p");

            // Ports are bound one after the other, so a failure may leave port 1 complete but not
            // port 2. A bound port 1 has two meters, its own and the aggregate's; with no port
            // bound both are given back.
            ASSERT_FALSE(bound.test(2));
            ASSERT_TRUE(mixed_policy_is_on(bound));
            ASSERT_EQ(meters(), bound.any() ? 2u : 0u);
            ASSERT_EQ(unbind_policy(bound), SYS_ERR_OK);
        }
        // The last fault was armed but not met. Left in place it could hit a later call of the
        // same function.
        sim_faults_clear();
        EXPECT_TRUE(mixed_policy_is_on(ports({1, 2})));
        ASSERT_EQ(unbind_policy(ports({1, 2})), SYS_ERR_OK);
        expect_nothing_left();
    }
}

TEST_P(QosPolicy, RepeatingAHalfDoneBindingGivesAllItsPortsTheirTrust)
{
    make_mixed_policy();
    // Moves the refused write onwards until a failed binding leaves port 1 bound and port 2 not,
    // the state from which the repeat has to start.
    for (u32 call = 1; bound_ports("p").none(); call++) {
        fail("qon_acl_ruleAction_set", {.on_call = call});
        ASSERT_NE(bind_policy("p", ports({1, 2})), SYS_ERR_OK);
    }
    ASSERT_EQ(bind_policy("p", ports({1, 2})), SYS_ERR_OK);
    // Port 1 was bound by the failed attempt, so the repeat must not skip its trust just because
    // it has the policy already.
    EXPECT_THAT(trusts(), ElementsAre(COS, COS));
}

TEST_P(QosPolicy, EnteringTheModeReportsARefusedTrust)
{
    ASSERT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_ENABLED), SYS_ERR_OK);
    ASSERT_EQ(set_mode(KEL_QOS_MODE_OFF), SYS_ERR_OK);
    // The write for port 1 goes through and the one for port 2 is the third, so the result has to
    // report an error that only some ports suffered.
    fail("qon_qos_portPriSelGroup_set", {.on_call = 3});
    EXPECT_NE(set_mode(KEL_QOS_MODE_ADVANCED), SYS_ERR_OK);
    EXPECT_THAT(trusts(), ElementsAre(COS, NO_TRUST));
}

TEST_P(QosPolicy, FollowsATrunksMembersAlongsideAnAclWithoutTakingMeters)
{
    make_mixed_policy();
    make_policy("own", {{"own", {"v4"}, to_queue(1)}});
    ASSERT_EQ(bind_policy("own", ports({6})), SYS_ERR_OK);
    // The trunk has no members yet, so the policy is kept for the trunk itself and reaches ports
    // as they join.
    ASSERT_EQ(bind_policy("p", ports({1, trunk(2)})), SYS_ERR_OK);
    ASSERT_EQ(bind_acl("v6", IPV6, ports({trunk(2)})), SYS_ERR_OK);

    static_trunk(2, {4, 5});
    // Port 4 leaves and port 6 joins. While port 6 is a member the trunk's policy acts on it
    // instead of "own". The meters stay three: port 1's, one for the whole trunk and the
    // aggregate's.
    static_trunk(2, {5, 6});
    EXPECT_EQ(meters(), 3u);
    EXPECT_EQ(meter(IPV4, 1, 5), meter(IPV4, 1, 6));
    EXPECT_THAT(proc("qos"), HasSubstr(" lp " + std::to_string(trunk(2)) + " prio 5"));
    ASSERT_EQ(unbind_acl(IPV6, ports({trunk(2)})), SYS_ERR_OK);
    EXPECT_TRUE(mixed_policy_is_on(ports({1, 5, 6})));

    // With the trunk dissolved port 6 returns to the policy it was bound to itself, and port 5 has
    // none.
    static_trunk(2, {});
    EXPECT_EQ(queue(IPV4, 1, 6), 1u);
    ASSERT_EQ(unbind_policy(ports({6})), SYS_ERR_OK);
    EXPECT_TRUE(mixed_policy_is_on(ports({1})));

    // An empty trunk still holds its meter and its use of the aggregate, so it has to be unbound
    // like a port.
    ASSERT_EQ(unbind_policy(ports({1, trunk(2)})), SYS_ERR_OK);
    EXPECT_EQ(policer_of("agg").meterId, KEL_QOS_METER_NONE);
    expect_nothing_left();
}

TEST_P(QosPolicy, TrustStateDecidesTheOtherPortsAndTheUnclassifiedFrames)
{
    auto queues = [] { return std::array{queue(IPV4, 1, 1), queue(MAC, 1, 1), queue(IPV4, 9, 1)}; };

    // One class trusts explicitly and the other has no action. A bound port trusts in either
    // state; the state decides for port 2, for the class without an action and for the default
    // entry.
    make_policy("p", {{"trust", {"v4"}, {KEL_QOS_ACTION_TRUST}}, {"none", {"mac"}}});
    ASSERT_EQ(bind_policy("p", ports({1})), SYS_ERR_OK);
    ASSERT_EQ(bind_acl("v6", IPV6, ports({1})), SYS_ERR_OK);
    EXPECT_THAT(trusts(), ElementsAre(COS, NO_TRUST));

    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTTYPE_SET, KEL_QOS_TRUST_DSCP), SYS_ERR_OK);
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTTYPE_SET, KEL_QOS_TRUST_END), SYS_ERR_INPUT);
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, 2), SYS_ERR_INPUT);
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_THAT(trusts(), ElementsAre(IP, IP));
    EXPECT_THAT(queues(), ElementsAre(NONE, NONE, NONE));
    // Two IPv4 hosts and one MAC host: the default entry is gone, and the entries of the IPv6 ACL
    // belong to another owner.
    EXPECT_EQ(acl_entries(QOS).size(), 3u);

    // A member misses the change, and gets it when it leaves.
    static_trunk(0, {2});
    EXPECT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, SYS_DISABLED), SYS_ERR_OK);
    static_trunk(0, {});
    EXPECT_THAT(trusts(), ElementsAre(IP, NO_TRUST));
    // The class that trusts sets no queue in either state, while the class without an action and
    // the unclassified host 9 go to queue 0.
    EXPECT_THAT(queues(), ElementsAre(NONE, 0, 0));

    ASSERT_EQ(unbind_policy(ports({1})), SYS_ERR_OK);
    EXPECT_THAT(trusts(), ElementsAre(NO_TRUST, NO_TRUST));
}

TEST_P(QosPolicy, APortLeavingTunnelModeGetsTheTrustOfTheModeNotItsOwn)
{
    const u32 cosSource = sim_board.is_vardo() ? 7 : sim_board.is_selko() ? 5 : 0;
    auto tag_sources = [] {
        return std::array{sim_qos.outerDefaultSource.at(chip_port(1)), sim_qos.outerDefaultSource.at(chip_port(2))};
    };

    make_policy("p", {{"c", {"v4"}, to_queue(1)}});
    ASSERT_EQ(bind_policy("p", ports({1})), SYS_ERR_OK);
    // Gives port 2 a trust of its own, which must not come back when the port leaves tunnel mode
    // in advanced mode.
    ASSERT_EQ(command(TOV_QOS_PORTTRUSTTYPE_SET, tov_qos_ioctl_t{.port = {2, KEL_QOS_TRUST_COS_DSCP}}), SYS_ERR_OK);

    for (u32 state : {SYS_DISABLED, SYS_ENABLED}) {
        SCOPED_TRACE(state);
        ASSERT_EQ(set(TOV_QOS_ADV_ADVTRUSTSTATE_SET, state), SYS_ERR_OK);
        ASSERT_EQ(set(TOV_QOS_ADV_ADVTRUSTTYPE_SET, KEL_QOS_TRUST_DSCP), SYS_ERR_OK);
        for (u32 lport : {1, 2})
            vlan_mode(lport, KEL_VLAN_MODE_TUNNEL);
        EXPECT_THAT(tag_sources(), testing::Each(2u));

        // Missed by the ports in tunnel mode, and theirs when they leave it.
        ASSERT_EQ(set(TOV_QOS_ADV_ADVTRUSTTYPE_SET, KEL_QOS_TRUST_COS), SYS_ERR_OK);
        for (u32 lport : {1, 2})
            vlan_mode(lport, KEL_VLAN_MODE_ACCESS);
        // Port 1 has a policy and gets the new trust type in both states. Port 2 gets it when the
        // state is enabled and otherwise has no trust, with default source 1.
        EXPECT_THAT(trusts(), ElementsAre(COS, state ? COS : NO_TRUST));
        EXPECT_THAT(tag_sources(), ElementsAre(cosSource, state ? cosSource : 1u));
    }
}

// The notifier drops an observer's result, so a change of a trunk's members reaches every port and setting past a
// refused chip write; and a port that joins a trunk in tunnel mode takes the trunk's trust, but for the tunnel's outer
// default source.
TEST_P(QosPolicy, FollowsATrunksMembersPastARefusedWriteAndInTunnelMode)
{
    const u32 cosSource = sim_board.is_vardo() ? 7 : sim_board.is_selko() ? 5 : 0;
    struct {
        u32 refusals;
        bool tunnels;
        // No refusal, one refusal, and refusal without end. A single refused write must not keep
        // the trust from the joining port. If they are all refused, the group stays unset, but the
        // default source, a different setting, still has to be written.
        u32 group;
    } cases[] = {{0, true, COS}, {1, false, COS}, {SIM_FOREVER, false, NO_TRUST}};

    make_policy("p", {{"c", {"v4"}, to_queue(1)}});
    for (u32 id = 0; auto [refusals, tunnels, group] : cases) {
        SCOPED_TRACE(id);
        // Gives each case its own ports: trunk 0 has 1 and 2, trunk 1 has 3 and 4, trunk 2 has 5
        // and 6. The higher one joins later and is the one checked.
        const u32 port = 2 * id + 2;
        ASSERT_EQ(bind_policy("p", ports({trunk(id)})), SYS_ERR_OK);
        static_trunk(id, {port - 1});
        if (tunnels)
            vlan_mode(trunk(id), KEL_VLAN_MODE_TUNNEL);

        if (refusals)
            fail("qon_qos_portPriSelGroup_set", {.times = refusals});
        static_trunk(id, {port - 1, port});
        sim_faults_clear();
        EXPECT_EQ(sim_qos.selGroup.at(chip_port(port)), group);
        EXPECT_EQ(sim_qos.outerDefaultSource.at(chip_port(port)), tunnels ? 2u : cosSource);
        id++;
    }
}

TEST_P(QosPolicy, LeavingTheModeLeavesNothingAndEndsWhenTheChipRefuses)
{
    make_mixed_policy();
    make_policy("idle", {{"idle"}});
    ASSERT_EQ(bind_policy("p", ports({1, 2, trunk(0)})), SYS_ERR_OK);

    // While entries cannot be deleted, the policy "p" cannot be dropped, so leaving has to stop
    // with an error instead of trying forever. "idle" has no entries and is gone already.
    fail("qon_acl_rule_del", {.times = SIM_FOREVER});
    EXPECT_NE(set_mode(KEL_QOS_MODE_OFF), SYS_ERR_OK);
    EXPECT_THAT(names(KEL_QOS_ENTRY_POLICY), ElementsAre("p"));
    sim_faults_clear();

    // Leaving goes on from the half-cleared tables, and it empties all three of them, the classes
    // and the policer included.
    EXPECT_EQ(set_mode(KEL_QOS_MODE_BASIC), SYS_ERR_OK);
    for (u32 type : {KEL_QOS_ENTRY_CLASS, KEL_QOS_ENTRY_POLICY, KEL_QOS_ENTRY_AGG_POLICER})
        EXPECT_THAT(names(type), IsEmpty());
    EXPECT_EQ(policy_of(1), "");
    expect_nothing_left();
}

TEST_P(QosPolicy, Views)
{
    auto text = [](auto... parts) { return (std::ostringstream() << ... << parts).str(); };

    EXPECT_THAT(proc("qos"), StartsWith("Advanced trust state: Disabled\n\n\nPort "));
    // The two kinds of policer are shown differently: "a" has one entry and one meter per port,
    // "b" has one entry without a port for both.
    make_policy("p", {{"a", {"mac"}, policed(5, 1000)}, {"b", {"v6"}, aggregated(3, "agg")}});
    make_policy("idle", {{"c", {"v4"}, {KEL_QOS_ACTION_TRUST}}});
    ASSERT_EQ(bind_policy("p", ports({1, 2})), SYS_ERR_OK);

    // The frame has to hit an entry, since the result is used without a check. IPv4 host 1 is in
    // no class of "p", so its index is that of the default entry.
    auto index = [](u32 type, u32 lport) { return acl_hit(host_frame(type, 1, lport))->hwIdx; };
    // A class line shows the configured rate and an entry line the rate on the chip: 1000 kbps
    // becomes 63 units, and 63 * 16 = 1008.
    EXPECT_THAT(proc("qos"), StartsWith(text("Advanced trust state: Disabled\n"
                                             "Policy p (2 class)\n"
                                             "  class a\n"
                                             "     set egress queue 5\n"
                                             "     police sin 1000 exceed-action 1\n"
                                             "       [idx ",
                                             index(MAC, 1), " type 1 lp 1 prio 5 meterId ", meter(MAC, 1, 1),
                                             " rate 1008Kbps]\n"
                                             "       [idx ",
                                             index(MAC, 2), " type 1 lp 2 prio 5 meterId ", meter(MAC, 1, 2),
                                             " rate 1008Kbps]\n"
                                             "  class b\n"
                                             "     set egress queue 3\n"
                                             "     police agg agg\n"
                                             "       [idx ",
                                             index(IPV6, 1), " type 3 prio 3 meterId ", meter(IPV6, 1, 1),
                                             " rate 32000Kbps]\n"
                                             "  [idx ",
                                             index(IPV4, 1),
                                             " type 4 prio 0]\n"
                                             "Policy idle (1 class)\n"
                                             "  class c\n"
                                             "     trust\n"
                                             "\n\nPort ")));
    EXPECT_THAT(proc("acl_block"),
                HasSubstr(text("port:72 pmapId:0 classId:1 order:0 prio:1 type:3 rateId:", policer_of("agg").meterId)));
}

// ---- Policies and user ACLs in the blocks of vardo and selko

class BoundBlocks : public QosPolicy {};

RUN_ON(BoundBlocks, std::vector<Board>{{"X1A", SIM_BOARD_REFERENCE}, {"X2A"}});

TEST_P(BoundBlocks, AreInPriorityOrderAndStillMatchWhateverTheOrderOfBinding)
{
    // Each protocol has the port of its own number. The IPv6 entries need two blocks.
    std::vector<u32> protos = {MAC, IPV4, IPV6, QOS};
    auto name = [](u32 proto) { return "acl" + std::to_string(proto); };
    auto hosts = [](u32 proto) -> u8 { return proto == IPV6 ? 70 : 2; };
    auto bind = [&](u32 proto) {
        return proto == QOS ? bind_policy("p", ports({QOS})) : bind_acl(name(proto), proto, ports({proto}));
    };
    auto unbind = [](u32 proto) {
        return proto == QOS ? unbind_policy(ports({QOS})) : unbind_acl(proto, ports({proto}));
    };
    // Needs an entry of the owner, as front() and back() have nothing to give on an empty list.
    // That is why the policy's block is looked at below only if it was bound.
    auto block = [](u32 proto, bool last = false) {
        std::vector<kel_acl_entry_t> entries = acl_entries(proto);
        return (last ? entries.back() : entries.front()).hwIdx / QON_PIE_BLOCK_SIZE;
    };
    auto blocks_in_use = [] {
        kel_acl_pieUsage_t usage = acl_usage();
        return std::reduce(std::begin(usage.reserved), std::end(usage.reserved)) / QON_PIE_BLOCK_SIZE;
    };
    // For the policy, 63 units are its 1000 kbps. For a user ACL the first and the last host have
    // to hit their own entries, and host 200, which is in no list, the entry with an empty key.
    auto matches = [&](u32 proto) {
        if (proto == QOS)
            return queue(IPV4, 1, QOS) == 5 && units(meter(IPV4, 1, QOS)) == 63 && queue(IPV4, 9, QOS) == 0;
        return std::ranges::all_of(std::array<u8, 3>{1, hosts(proto), 200}, [&](u8 host) {
            std::optional<kel_acl_entry_t> entry = acl_hit(host_frame(proto, host, proto));
            return entry && entry->proto == proto && entry->key.words[0] == (host == 200 ? 0 : host);
        });
    };

    make_mixed_policy();
    for (u32 type : {MAC, IPV4, IPV6})
        make_host_acl(name(type), type, hosts(type));

    do {
        SCOPED_TRACE(testing::PrintToString(protos));
        std::set<u32> bound;
        // An assert in here only leaves the lambda, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. The refusal is worked out before binding, since binding changes
        // the number of blocks in use.
        auto change = [&](u32 proto, bool on) {
            // On vardo a policy counts on room only while all the blocks in its way could move behind the sixth.
            bool refused = on && proto == QOS && sim_board.is_vardo() && blocks_in_use() > 4;

            ASSERT_EQ(on ? bind(proto) : unbind(proto), refused ? SYS_ERR_ACL_ENTRIES_INSUFFICIENT : SYS_ERR_OK)
                << proto;
            if (on && !refused)
                bound.insert(proto);
            else
                bound.erase(proto);
            // Blocks may move to make room for a newcomer, so whatever is bound is tried again
            // after each change, not just the one that changed.
            for (u32 other : bound)
                ASSERT_TRUE(matches(other)) << other << " after " << proto;
            ASSERT_TRUE(acl_chip_equals_shadow());
        };

        // The first leaves a hole, and comes back last.
        for (auto [turn, on] : {std::pair{0, true}, {1, true}, {2, true}, {0, false}, {3, true}, {0, true}})
            ASSERT_NO_FATAL_FAILURE(change(protos[turn], on));
        if (bound.contains(QOS)) {
            EXPECT_LT(block(QOS), block(IPV6));
            EXPECT_EQ(block(QOS) % 2, 0u);
        }
        // The blocks run MAC, then the two of IPv6 side by side, then IPv4, then the reserved
        // ones, in whatever order they were bound.
        EXPECT_LT(block(MAC), block(IPV6));
        EXPECT_EQ(block(IPV6, true), block(IPV6) + 1);
        EXPECT_LT(block(IPV6, true), block(IPV4));
        EXPECT_LT(block(IPV4), block(KEL_ACL_PROTO_RSV));
        EXPECT_TRUE(sim_board.is_vardo() || block(IPV6) % 2 == 0);

        // Includes a policy whose binding was refused on vardo: unbinding a port that has none
        // succeeds.
        for (u32 proto : protos)
            ASSERT_NO_FATAL_FAILURE(change(proto, false));
        expect_nothing_left();
    } while (std::ranges::next_permutation(protos).found);
}

} // namespace
