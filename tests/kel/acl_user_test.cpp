// The database of user ACLs.
#include "tests/support/user_acl.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr u32 MAC = KEL_ACL_USR_MAC, IPV4 = KEL_ACL_USR_IPV4, IPV6 = KEL_ACL_USR_IPV6;
constexpr u32 PERMIT = KEL_ACL_USR_PERMIT, DENY = KEL_ACL_USR_DENY;

sys_err_t create(const std::string &name, u32 type)
{
    return command(TOV_ACL_ENTRY_CREATE, acl_argument(name, type));
}

sys_err_t remove(const std::string &name, u32 type)
{
    return command(TOV_ACL_ENTRY_REMOVE, acl_argument(name, type));
}

// The type goes in as 0, which the commands that check the type refuse with SYS_ERR_INPUT.
// Creating an ACE works all the same, because the ACL is found by its name alone.
sys_err_t add(const std::string &name, const kel_acl_ace_t &ace)
{
    return command(TOV_ACL_ACE_ENTRY_CREATE, acl_argument(name, 0, ace));
}

sys_err_t modify(const std::string &name, const kel_acl_ace_t &ace)
{
    return command(TOV_ACL_ACE_ENTRY_MODIFY, acl_argument(name, 0, ace));
}

// The sequence to delete travels in the argument's own seq field, whereas add and modify carry it
// inside the ACE.
sys_err_t del(const std::string &name, i32 seq)
{
    tov_acl_ioctl_t argument = acl_argument(name);

    argument.seq = seq;
    return command(TOV_ACL_ACE_ENTRY_DEL, argument);
}

// Walks the indexes below the reported count, then expects the index equal to the count to be
// refused, so every call also checks that the count and the listing agree.
std::vector<std::string> names(u32 type)
{
    std::vector<std::string> found;
    u32 count = ask(TOV_ACL_ENTRY_COUNTBYTYPE_GET, tov_acl_ioctl_t{.type = type}).count;

    for (u32 index = 0; index < count; index++)
        found.push_back(ask(TOV_ACL_ENTRY_NAMEBYIDX_GET, tov_acl_ioctl_t{.type = type, .index = index}).name);
    EXPECT_EQ(command(TOV_ACL_ENTRY_NAMEBYIDX_GET, tov_acl_ioctl_t{.type = type, .index = count}),
              SYS_ERR_ACL_NOT_FOUND);
    return found;
}

// The index is a position in the ACL counted from 0, not a sequence number: with sequences 5, 10
// and 30, index 2 gives the ACE at 30.
kel_acl_ace_t ace_at(const std::string &name, u32 index)
{
    tov_acl_ioctl_t argument = acl_argument(name);

    argument.index = index;
    return ask(TOV_ACL_ACE_ENTRY_BYIDX_GET, argument).ace;
}

std::vector<u32> sequences(const std::string &name)
{
    std::vector<u32> found(ask(TOV_ACL_ACE_ENTRY_COUNT_GET, acl_argument(name)).count);

    for (u32 index = 0; index < found.size(); index++)
        found[index] = ace_at(name, index).seq;
    return found;
}

class UserAcl : public Switch {};

TEST_F(UserAcl, NamesAreUniqueAcrossTypesAndListedInTheOrderOfCreation)
{
    const std::string longest(32, 'x');

    make_host_acl("b", IPV4, 1);
    for (const char *name : {"a", "c", longest.c_str()})
        EXPECT_EQ(create(name, IPV4), SYS_ERR_OK);
    // Creating an ACL again with its own type succeeds and keeps its ACEs, while the same name
    // with another type is a conflict.
    EXPECT_EQ(create("b", IPV4), SYS_ERR_OK);
    EXPECT_EQ(create("b", MAC), SYS_ERR_ACL_TYPE_CONFLICT);
    EXPECT_THAT(sequences("b"), ElementsAre(1));
    EXPECT_EQ(ask(TOV_ACL_ENTRY_TYPEBYNAME_GET, acl_argument(longest)).type, IPV4);

    // A remove must name the type that the ACL has; with another one the name counts as not found
    // and the ACL stays.
    EXPECT_EQ(remove("b", IPV6), SYS_ERR_ACL_NOT_FOUND);
    EXPECT_EQ(remove("b", IPV4), SYS_ERR_OK);
    EXPECT_EQ(remove("c", IPV4), SYS_ERR_OK);
    // The new "b" goes behind the names that remained, and has none of the ACEs of the removed
    // one.
    EXPECT_EQ(create("b", IPV4), SYS_ERR_OK);
    EXPECT_THAT(names(IPV4), ElementsAre("a", longest, "b"));
    EXPECT_THAT(sequences("b"), IsEmpty());
    EXPECT_THAT(names(MAC), IsEmpty());
}

TEST_F(UserAcl, BadNamesAndTypesAreRefused)
{
    const std::string tooLong(33, 'x');

    for (tov_cmd_t cmd : {TOV_ACL_ENTRY_REMOVE, TOV_ACL_ACE_ENTRY_CREATE, TOV_ACL_ACE_ENTRY_MODIFY,
                          TOV_ACL_ACE_ENTRY_DEL, TOV_ACL_ENTRY_TYPEBYNAME_GET, TOV_ACL_ACE_ENTRY_COUNT_GET,
                          TOV_ACL_ACE_ENTRY_BYIDX_GET, TOV_ACL_ISACLBIND_RET}) {
        for (auto [name, code] : {std::pair{tooLong, SYS_ERR_INPUT}, {"none", SYS_ERR_ACL_NOT_FOUND}}) {
            // Both sequence fields get a valid 1, since a delete or modify at sequence 0 is
            // refused with SYS_ERR_INPUT as well. That would hide the code expected for an unknown
            // name.
            tov_acl_ioctl_t argument = acl_argument(name, MAC, {.seq = 1});
            argument.seq = 1;
            EXPECT_EQ(command(cmd, argument), code) << cmd;
        }
    }
    EXPECT_EQ(create(tooLong, MAC), SYS_ERR_INPUT);

    // The types 0 and 4 lie just outside the three valid ones. No ACL "a" has been created in this
    // test, so SYS_ERR_INPUT also shows that the type is checked before the name is looked up.
    for (tov_cmd_t cmd : {TOV_ACL_ENTRY_CREATE, TOV_ACL_ENTRY_REMOVE, TOV_ACL_ENTRY_COUNTBYTYPE_GET,
                          TOV_ACL_ENTRY_NAMEBYIDX_GET, TOV_ACL_ACE_ENTRY_COUNT_GET, TOV_ACL_ACE_ENTRY_BYIDX_GET})
        for (u32 type : {0, 4})
            EXPECT_EQ(command(cmd, acl_argument("a", type)), SYS_ERR_INPUT) << cmd;
}

TEST_F(UserAcl, FullTablesRecoverAfterOneDelete)
{
    make_host_acl("full", MAC, 127);
    EXPECT_EQ(add("full", host_ace(MAC, 200)), SYS_ERR_ACL_ACES_FULL);
    EXPECT_EQ(del("full", 50), SYS_ERR_OK);
    EXPECT_EQ(add("full", host_ace(MAC, 200)), SYS_ERR_OK);

    // These 511 ACLs and "full" make 512. The types take turns, 1 giving IPV4, 2 IPV6 and 3 MAC,
    // so the limit that "more" then meets is one for all types together.
    for (u32 count = 1; count < 512; count++)
        ASSERT_EQ(create(std::to_string(count), MAC + count % 3), SYS_ERR_OK);
    EXPECT_EQ(create("more", MAC), SYS_ERR_ACL_TABLE_FULL);
    EXPECT_EQ(remove("full", MAC), SYS_ERR_OK);
    EXPECT_EQ(create("more", MAC), SYS_ERR_OK);
}

TEST_F(UserAcl, AcesStayInTheOrderOfTheirSequences)
{
    u8 host = 0;
    // Every call uses a new host, so no add is refused for having the content of an earlier ACE.
    // What is left to decide the result is the sequence.
    auto add_at = [&](u32 seq) { return add("a", host_ace(IPV4, ++host, PERMIT, seq)); };

    make_acl("a", IPV4, {});
    // Reading index 0 of an ACL without ACEs succeeds and hands back the ACE as it was passed in,
    // here with 77. The type MAC does not matter although the ACL is IPV4.
    EXPECT_EQ(ask(TOV_ACL_ACE_ENTRY_BYIDX_GET, acl_argument("a", MAC, {.seq = 77})).ace.seq, 77u);
    EXPECT_EQ(modify("a", host_ace(IPV4, 9, DENY, 1)), SYS_ERR_ACE_NOT_FOUND);
    // Sequence 0 asks for one to be chosen: 1 in an empty ACL, otherwise the highest plus 20. The
    // five adds thus land at 1, 21, 30, 10 and 50.
    for (u32 seq : {0, 0, 30, 10, 0})
        EXPECT_EQ(add_at(seq), SYS_ERR_OK);
    EXPECT_THAT(sequences("a"), ElementsAre(1, 10, 21, 30, 50));

    EXPECT_EQ(del("a", 1), SYS_ERR_OK);
    EXPECT_EQ(del("a", 21), SYS_ERR_OK);
    EXPECT_EQ(add_at(5), SYS_ERR_OK);
    // This is the highest sequence but 19, so the next chosen one would be 0x80000000, one past
    // the limit of 0x7FFFFFFF. The add with 0 therefore fails, and so does asking for 0x80000000
    // outright, with a different code.
    EXPECT_EQ(add_at(0x7FFFFFFF - 19), SYS_ERR_OK);
    EXPECT_EQ(add_at(0), SYS_ERR_ACL_MIB_INDEX);
    EXPECT_EQ(add_at(0x80000000), SYS_ERR_INPUT);
    // A taken sequence gives SYS_ERR_ACE_EXISTS even for new content; SYS_ERR_ENTRY_EXISTS is the
    // code for content that is already there.
    EXPECT_EQ(add_at(30), SYS_ERR_ACE_EXISTS);
    EXPECT_EQ(del("a", 21), SYS_ERR_ACE_NOT_FOUND);
    EXPECT_EQ(del("a", 0), SYS_ERR_INPUT);
    EXPECT_EQ(modify("a", host_ace(IPV4, 99, DENY, 21)), SYS_ERR_ACE_NOT_FOUND);
    EXPECT_EQ(modify("a", host_ace(IPV4, 99, DENY, 0)), SYS_ERR_INPUT);
    EXPECT_THAT(sequences("a"), ElementsAre(5, 10, 30, 50, 0x7FFFFFFF - 19));

    kel_acl_ace_t changed = host_ace(IPV4, 99, DENY, 30);
    EXPECT_EQ(modify("a", changed), SYS_ERR_OK);
    // The duplicate check covers the ACE being modified too, so writing the same content twice is
    // refused the second time.
    EXPECT_EQ(modify("a", changed), SYS_ERR_ENTRY_EXISTS);
    kel_acl_ace_t stored = ace_at("a", 2);
    EXPECT_EQ(std::memcmp(&stored, &changed, sizeof(stored)), 0);
    // The ACL has five ACEs, so index 5 is the first one past the end. Unlike index 0 of an empty
    // ACL, it is an error.
    EXPECT_EQ(command(TOV_ACL_ACE_ENTRY_BYIDX_GET, tov_acl_ioctl_t{.name = "a", .type = MAC, .index = 5}),
              SYS_ERR_ACE_NOT_FOUND);
}

TEST_F(UserAcl, AceIsADuplicateWhenItMatchesTheSameAndActsTheSame)
{
    constexpr sys_err_t SAME = SYS_ERR_ENTRY_EXISTS, OTHER = SYS_ERR_OK;
    // Indexed by the ACL type, which starts at 1, so the empty first element is only a filler. The
    // sequences stay 0, which lets the original and its changed copy both be added without a
    // clash.
    const kel_acl_ace_t first[] = {
        {},
        {.field =
             {.mac =
                  {.smacMask = {{0xFF, 0xF0}}, .vid = 5, .dot1pMask = 6, .smacCare = 1, .vidCare = 1, .dot1pCare = 1}}},
        {.field = {.ip = {.isIpv4 = 1, .dipMask = 0xFF000000, .l4Dport = 80, .dipCare = 1, .l4DportCare = 1}}},
        {.field = {.ip = {.sip6PrefixLen = 33, .sipCare = 1}}},
    };
    // Only bits that are compared make a difference. With dot1pMask 6, a dot1p of 1 is masked to 0
    // and equals the original, while 2 stays 2. A prefix of 33 bits takes in just the top bit of
    // octet 4, so 0x7F there is the same and 0x80 is not. A field whose care flag is 0 is ignored,
    // even a destination prefix length of 129.
    const struct {
        u32 type;
        void (*change)(kel_acl_ace_t &);
        sys_err_t result;
    } cases[] = {
        {MAC, [](auto &ace) { ace.action = DENY; }, OTHER},
        {MAC, [](auto &ace) { ace.field.mac.ethertype = 0x806; }, SAME},
        {MAC, [](auto &ace) { ace.field.mac.ethertypeCare = 1; }, OTHER},
        {MAC, [](auto &ace) { ace.field.mac.vid = 6; }, OTHER},
        {MAC, [](auto &ace) { ace.field.mac.dot1p = 1; }, SAME},
        {MAC, [](auto &ace) { ace.field.mac.dot1p = 2; }, OTHER},
        {MAC, [](auto &ace) { ace.field.mac.smac.octet[1] = 0x0F; }, SAME},
        {MAC, [](auto &ace) { ace.field.mac.smac.octet[1] = 0x10; }, OTHER},
        {MAC, [](auto &ace) { ace.field.mac.smacMask.octet[5] = 1; }, OTHER},
        {IPV4, [](auto &ace) { ace.field.ip.dip = 0x00FFFFFF; }, SAME},
        {IPV4, [](auto &ace) { ace.field.ip.dip = 0x01000000; }, OTHER},
        {IPV4, [](auto &ace) { ace.field.ip.l4Dport = 81; }, OTHER},
        {IPV4, [](auto &ace) { ace.field.ip.dip6PrefixLen = 999; }, SAME},
        {IPV4, [](auto &ace) { ace.field.ip.dip6PrefixLen = 129, ace.field.ip.isIpv4 = 0; }, SYS_ERR_INPUT},
        {IPV6, [](auto &ace) { ace.field.ip.sip6.octet[4] = 0x7F; }, SAME},
        {IPV6, [](auto &ace) { ace.field.ip.sip6.octet[4] = 0x80; }, OTHER},
        {IPV6, [](auto &ace) { ace.field.ip.sip6PrefixLen = 128; }, OTHER},
        {IPV6, [](auto &ace) { ace.field.ip.sip6PrefixLen = 129; }, SYS_ERR_INPUT},
        {IPV6, [](auto &ace) { ace.field.ip.sip6PrefixLen = 129, ace.field.ip.isIpv4 = 1; }, SYS_ERR_INPUT},
        {IPV6, [](auto &ace) { ace.field.ip.dip6PrefixLen = 129; }, SAME},
    };

    for (const auto &c : cases) {
        kel_acl_ace_t ace = first[c.type];

        make_acl("a", c.type, {ace});
        c.change(ace);
        EXPECT_EQ(add("a", ace), c.result) << "case " << &c - cases;
        EXPECT_EQ(sequences("a").size(), c.result == OTHER ? 2u : 1u);
        // The next case may use another type, and creating "a" again would then be a type
        // conflict.
        ASSERT_EQ(remove("a", c.type), SYS_ERR_OK);
    }
}

class UserAclRanges : public SwitchOn {
protected:
    // The upper bound is fixed, so the lower one and the direction tell ranges apart. Taking an
    // equal range again yields the same checker with one more reference.
    static u8 take(u16 lower, u32 direction = KEL_ACL_L4_DESTINATION)
    {
        return ask(TOV_ACL_L4PORT_RANGE_SET,
                   tov_acl_ioctl_t{.range = {.lower = lower, .upper = 9000, .direction = direction}})
            .rangeIdx;
    }

    // The checker that a new range would get.
    static u8 first_free()
    {
        u8 index = take(8999);
        // Gives the reference back, so that asking changes nothing. This relies on no test holding
        // a range that starts at 8999.
        ask(TOV_ACL_L4PORT_RANGE_DEL, tov_acl_ioctl_t{.rangeIdx = index});
        return index;
    }

    // The sequence is 1, so a modify addresses the first ACE of an ACL unless the caller sets
    // another.
    static kel_acl_ace_t ranged(u8 source, u8 destination)
    {
        return {1,
                DENY,
                {{.isIpv4 = 1,
                  .l4SportRangeIdx = source,
                  .l4DportRangeIdx = destination,
                  .l4SportRangeCare = 1,
                  .l4DportRangeCare = 1}}};
    }
};

RUN_ON(UserAclRanges, EACH_FAMILY);

TEST_P(UserAclRanges, ReadBackAndStayWithinTheCheckers)
{
    u8 checkers = sim_acl_is_bruna() ? 16 : 8;

    for (u32 direction : {KEL_ACL_L4_SOURCE, KEL_ACL_L4_DESTINATION, KEL_ACL_L4_EITHER}) {
        auto range = ask(TOV_ACL_L4PORT_RANGE_GET, tov_acl_ioctl_t{.rangeIdx = take(100, direction)}).range;
        EXPECT_THAT((std::array<u32, 3>{range.lower, range.upper, range.direction}), ElementsAre(100, 9000, direction));
    }

    make_acl("a", IPV4, {});
    EXPECT_EQ(command(TOV_ACL_L4PORT_RANGE_GET, tov_acl_ioctl_t{.rangeIdx = checkers}), SYS_ERR_INPUT);
    EXPECT_EQ(command(TOV_ACL_L4PORT_RANGE_DEL, tov_acl_ioctl_t{.rangeIdx = checkers}), SYS_ERR_INPUT);
    EXPECT_EQ(add("a", ranged(checkers, 0)), SYS_ERR_INPUT);
    // The last checker is accepted though no range was set in it: an ACE's index is only held
    // against the number of checkers.
    EXPECT_EQ(add("a", ranged(0, checkers - 1)), SYS_ERR_OK);
    EXPECT_EQ(modify("a", ranged(0, checkers)), SYS_ERR_INPUT);
}

TEST_P(UserAclRanges, RefusedModifyGivesBackTheCheckersOfTheNewContent)
{
    const u8 checkers = sim_acl_is_bruna() ? 16 : 8;
    const struct {
        const char *acl;
        u32 seq;
        // When false, the destination index is the number of checkers, one past the last valid,
        // and only the source range has been taken.
        bool destinationExists;
        sys_err_t result;
    } cases[] = {
        {"a", 2, true, SYS_ERR_ACE_NOT_FOUND},
        {"a", 1, false, SYS_ERR_INPUT},
        {"a", 0, true, SYS_ERR_INPUT},
        {"bound", 1, true, SYS_ERR_ACL_BOUND},
    };

    make_acl("a", IPV4, {host_ace(IPV4, 1, PERMIT, 1)});
    make_acl("bound", IPV4, {host_ace(IPV4, 2, PERMIT, 1)});
    ASSERT_EQ(bind_acl("bound", IPV4, ports({1})), SYS_ERR_OK);

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // Each round takes ranges of its own, and there are more rounds than checkers.
        for (u16 round = 0; round <= checkers; round++) {
            u8 source = take(100 + round);
            // At most 17 rounds run, so the lower bounds from 100 and those from 200 never meet. A
            // reference kept by each refused modify would use up the checkers before the last
            // round.
            kel_acl_ace_t ace = ranged(source, c.destinationExists ? take(200 + round) : checkers);

            ace.seq = c.seq;
            ASSERT_EQ(modify(c.acl, ace), c.result);
        }
        EXPECT_EQ(first_free(), 0);
    }
    EXPECT_THAT(sequences("a"), ElementsAre(1));
}

TEST_P(UserAclRanges, AceOwnsOneReferenceOfEach)
{
    // The source is taken in a statement of its own because the order in which arguments are
    // evaluated is unspecified, and the checks below count on which checkers are taken.
    auto two = [](u16 lower) {
        u8 source = take(lower);
        return ranged(source, take(lower + 1));
    };

    make_acl("a", IPV4, {two(10)});
    // The second two(10) adds a reference to checkers 0 and 1, and the refusal drops it again. The
    // ACE keeps its own, so the next free checker is 2.
    EXPECT_EQ(modify("a", two(10)), SYS_ERR_ENTRY_EXISTS);
    EXPECT_EQ(first_free(), 2);

    // The new content takes checkers 2 and 3, and the old content then releases 0 and 1, which
    // two(30) gets.
    EXPECT_EQ(modify("a", two(20)), SYS_ERR_OK);
    // Only the field is passed on, leaving the sequence 0, so the ACE is appended at 21 instead of
    // clashing with the one at 1.
    EXPECT_EQ(add("a", {.field = two(30).field}), SYS_ERR_OK);
    EXPECT_EQ(first_free(), 4) << "the first two were free again";

    // The ACE at sequence 1 holds checkers 2 and 3 since the modify, so 2 becomes the lowest free
    // one while the other ACE still has 0 and 1.
    EXPECT_EQ(del("a", 1), SYS_ERR_OK);
    EXPECT_EQ(first_free(), 2);
    EXPECT_EQ(remove("a", IPV4), SYS_ERR_OK);
    // Four new ranges getting 0 to 3 in turn shows that removing the ACL released the checkers of
    // the ACE still in it.
    for (u8 index = 0; index < 4; index++)
        EXPECT_EQ(take(40 + index), index);
}

} // namespace
