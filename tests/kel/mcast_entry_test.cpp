// Group entries: a sibling module keeps them, and user space walks them.
#include <climits>

#include <tov/vlanmask.h>

#include "plat/kel/mcast/kel_ipmcast_private.h"
#include "sim/chip/mcast.h"
#include "tests/support/l2.h"
#include "tests/support/trunk.h"

namespace {

using Ports = std::initializer_list<u32>;

constexpr u32 VID = 10;

// The three kinds of entry: their operations, numbered samples, and the ports that the chip holds for one.
struct L2 {
    using Entry = kel_l2Mcast_entry_t;
    static constexpr auto add = kel_l2McastEntry_add, set = kel_l2McastEntry_set, del = kel_l2McastEntry_del,
                          get = kel_l2McastEntry_get, set_with_cpu = kel_l2McastEntryIncCPU_set;

    static Entry sample(u8 n, Ports members = {}) { return {{0x01, 0, 0x5E, 1, 2, n}, {}, 0, VID, ports(members)}; }
    static auto *row(const Entry &e) { return sim_mcast.l2.find({.vid = VID, .mac = e.mac}); }
};

struct Ipv4 {
    using Entry = kel_ipMcast_entry_t;
    static constexpr auto add = kel_ipMcastEntry_add, set = kel_ipMcastEntry_set, del = kel_ipMcastEntry_del,
                          get = kel_ipMcastEntry_get, set_with_cpu = kel_ipMcastEntryIncCPU_set;

    // Those with an odd number have a source.
    static Entry sample(u8 n, Ports members = {})
    {
        return {0, 0xEF010200u + n, n % 2 ? 0x0A000001u : 0, VID, ports(members)};
    }

    static auto *row(const Entry &e) { return sim_mcast.ipv4.find({.vid = VID, .dip = e.dip, .sip = e.sip}); }

    static qon_ipmc_addr_t *address(const Entry &e)
    {
        qon_ipmc_addr_t key{.flags = e.sip ? 0x8u : 0, .vid = VID};
        key.dip.ipv4 = e.dip;
        key.sip.ipv4 = e.sip ? e.sip : ~0u;
        return sim_mcast.addresses.find(key);
    }
};

struct Ipv6 {
    using Entry = kel_ip6Mcast_entry_t;
    static constexpr auto add = kel_ip6McastEntry_add, set = kel_ip6McastEntry_set, del = kel_ip6McastEntry_del,
                          get = kel_ip6McastEntry_get, set_with_cpu = kel_ip6McastEntryIncCPU_set;

    static Entry sample(u8 n, Ports members = {})
    {
        Entry entry{0, VID, {0xFF, 0x3E}, {}, ports(members)};
        entry.dip.octet[15] = n;
        entry.sip.octet[15] = n % 2;
        return entry;
    }

    static auto *row(const Entry &e) { return sim_mcast.ipv6.find({.vid = VID, .dip = e.dip, .sip = e.sip}); }

    static qon_ipmc_addr_t *address(const Entry &e)
    {
        bool any = e.sip == sys_ipv6_t{};
        qon_ipmc_addr_t key{.flags = any ? 0x4u : 0xCu, .sip = {e.sip}, .dip = {e.dip}, .vid = VID};
        if (any)
            memset(&key.sip, 0xFF, sizeof(key.sip));
        return sim_mcast.addresses.find(key);
    }
};

template <typename Kind> std::optional<sys_physic_portmask_t> held(const typename Kind::Entry &entry)
{
    if constexpr (requires { entry.groupId; })
        if (const qon_ipmc_addr_t *address = Kind::address(entry))
            return sim_mcast.groups[address->groupId].ports;
    if (auto *row = Kind::row(entry))
        return row->ports;
    return {};
}

sys_physic_portmask_t cpu_and(Ports members)
{
    return chip_ports(members) | sys_physic_portmask_t::of(cpu_port());
}

u32 mapped_count()
{
    return l2db().num.mcast;
}

u32 groups()
{
    return std::ranges::count(sim_mcast.groups, true, &sim_mcast_group_t::exists);
}

template <typename Entry> std::vector<Entry> walk(Entry tov_ipMcast_ioctl_t::*view, tov_cmd_t first, tov_cmd_t next)
{
    std::vector<Entry> entries;
    tov_ipMcast_ioctl_t argument{};

    (argument.*view).index = 5;
    for (argument = ask(first, argument); (argument.*view).index != -1 && entries.size() <= SIM_MCAST_ROWS;) {
        entries.push_back(argument.*view);
        argument = ask(next, argument);
    }
    EXPECT_EQ((argument.*view).vid, entries.empty() ? 0 : VID) << "the end of a walk leaves the entry alone";
    return entries;
}

auto walk_l2()
{
    return walk(&tov_ipMcast_ioctl_t::l2, TOV_IPMCAST_L2MCASTENTRY_GETFIRST, TOV_IPMCAST_L2MCASTENTRY_GETNEXT);
}

auto walk_ipv4()
{
    return walk(&tov_ipMcast_ioctl_t::ip, TOV_IPMCAST_IPMCASTENTRY_GETFIRST, TOV_IPMCAST_IPMCASTENTRY_GETNEXT);
}

class McastWalk : public SwitchOn {};

RUN_ON(McastWalk, EVERY_BOARD);

TEST_P(McastWalk, UserSpaceSeesWhatASiblingKeepsAndTheCountEndsAtZero)
{
    static_trunk(2, {4, 26});
    std::vector l2 = {L2::sample(0, {0}), L2::sample(1, {1, trunk(2)}), L2::sample(2, {27})};
    std::vector ip = {Ipv4::sample(0, {0}), Ipv4::sample(1, {1, trunk(2)}), Ipv4::sample(2, {27})};
    // An entry that names a trunk tells it, as it was given.
    const sys_logic_portmask_t members[] = {ports({0}), ports({1, trunk(2)}), ports({27})};
    auto ip6 = Ipv6::sample(0, {9});

    EXPECT_EQ(Ipv6::add(&ip6), SYS_ERR_OK);
    for (u32 i = 0; i < 3; i++) {
        EXPECT_EQ(L2::add(&l2[i]), SYS_ERR_OK);
        EXPECT_EQ(Ipv4::add(&ip[i]), SYS_ERR_OK);
        EXPECT_EQ(Ipv4::add(&ip[i]), sim_board.is_jut() ? SYS_ERR_OK : SYS_ERR_L2_EXISTS);
    }
    EXPECT_EQ(mapped_count(), 4u);

    auto seenL2 = walk_l2();
    auto seenIp = walk_ipv4();
    ASSERT_EQ(seenL2.size(), 3u);
    ASSERT_EQ(seenIp.size(), 3u);
    for (u32 i = 0; i < 3; i++) {
        EXPECT_EQ(std::tie(seenL2[i].mac, seenL2[i].vid, seenL2[i].portmask), std::tie(l2[i].mac, VID, members[i]));
        EXPECT_EQ(std::tie(seenIp[i].dip, seenIp[i].sip, seenIp[i].vid, seenIp[i].groupId, seenIp[i].portmask),
                  std::tie(ip[i].dip, ip[i].sip, VID, ip[i].groupId, members[i]));
        EXPECT_EQ(L2::del(&seenL2[i]), SYS_ERR_OK);
        EXPECT_EQ(Ipv4::del(&seenIp[i]), SYS_ERR_OK);
    }

    EXPECT_TRUE(walk_l2().empty());
    EXPECT_TRUE(walk_ipv4().empty());
    EXPECT_EQ(Ipv6::del(&ip6), SYS_ERR_OK);
    EXPECT_EQ(mapped_count(), 0u);
    EXPECT_EQ(groups(), 0u);
}

class McastEntry : public SwitchOn {
protected:
    template <typename Kind> static void expect_null_refused()
    {
        for (auto operation : {Kind::add, Kind::set, Kind::set_with_cpu, Kind::del, Kind::get})
            EXPECT_EQ(operation(nullptr), SYS_ERR_NULL_POINTER);
    }

    template <typename Kind> static void expect_row_life(u32 counted)
    {
        auto entry = Kind::sample(1, {1, 2}), query = Kind::sample(1, {7});

        EXPECT_EQ(Kind::set(&entry), SYS_ERR_L2_NOT_FOUND);
        EXPECT_EQ(Kind::add(&entry), SYS_ERR_OK);
        EXPECT_EQ(held<Kind>(entry), chip_ports({1, 2}));

        entry.portmask = ports({25});
        EXPECT_EQ(Kind::set_with_cpu(&entry), SYS_ERR_OK);
        EXPECT_EQ(held<Kind>(entry), cpu_and({25}));
        EXPECT_EQ(Kind::get(&query), SYS_ERR_OK);
        EXPECT_EQ(query.portmask, ports({25}));

        EXPECT_EQ(Kind::set(&entry), SYS_ERR_OK);
        EXPECT_EQ(held<Kind>(entry), chip_ports({25}));
        EXPECT_EQ(mapped_count(), counted);

        EXPECT_EQ(Kind::del(&entry), SYS_ERR_OK);
        EXPECT_EQ(Kind::get(&query), SYS_ERR_L2_NOT_FOUND);
        EXPECT_EQ(query.portmask, ports({}));
        EXPECT_EQ(mapped_count(), 0u);
    }

    // The chip keeps 16 bits of a VLAN id, so such a record would reach the entry of its low bits.
    template <typename Kind> static void expect_wide_vid_refused()
    {
        auto kept = Kind::sample(1, {1});
        ASSERT_EQ(Kind::add(&kept), SYS_ERR_OK);
        const u32 counted = mapped_count();

        for (u32 vid : {SYS_VLAN_IDS, VID + 0x10000})
            for (auto operation : {Kind::add, Kind::set, Kind::set_with_cpu, Kind::del, Kind::get}) {
                auto wide = Kind::sample(1, {2});
                wide.vid = vid;
                if constexpr (requires { wide.groupId; })
                    wide.groupId = kept.groupId;

                EXPECT_EQ(operation(&wide), SYS_ERR_INPUT) << vid;
                EXPECT_EQ(wide.portmask, ports({2}));
                EXPECT_EQ(held<Kind>(kept), chip_ports({1}));
                EXPECT_EQ(mapped_count(), counted);
            }
        EXPECT_EQ(Kind::del(&kept), SYS_ERR_OK);
    }
};

RUN_ON(McastEntry, EACH_FAMILY);

TEST_P(McastEntry, RowsOfTheL2TableFromAddToDelete)
{
    expect_row_life<L2>(0);
    if (!sim_board.is_jut()) {
        expect_row_life<Ipv4>(1);
        expect_row_life<Ipv6>(1);
    }
}

TEST_P(McastEntry, NullIsRefused)
{
    expect_null_refused<L2>();
    expect_null_refused<Ipv4>();
    expect_null_refused<Ipv6>();
    for (sys_err_t result : {kel_l2McastEntry_getFirst(nullptr), kel_l2McastEntry_getNext(nullptr),
                             kel_ipMcastEntry_getFirst(nullptr), kel_ipMcastEntry_getNext(nullptr)})
        EXPECT_EQ(result, SYS_ERR_NULL_POINTER);
}

TEST_P(McastEntry, VlanIdBeyondTwelveBitsIsRefusedBeforeTheChip)
{
    expect_wide_vid_refused<L2>();
    expect_wide_vid_refused<Ipv4>();
    expect_wide_vid_refused<Ipv6>();
}

TEST_P(McastEntry, FailedWalkIsNoEntry)
{
    for (auto [code, result] : {std::pair{QON_ERR_TIMEOUT, SYS_ERR_TIMEOUT}, {QON_ERR_PORT_ID, SYS_ERR_PORT_ID}}) {
        auto l2 = L2::sample(1, {3});
        auto ip = Ipv4::sample(1, {3});
        for (auto walk :
             {"qon_l2_nextValidMcastAddr_get", "qon_l2_nextValidIpMcastAddr_get", "qon_ipmc_nextValidAddr_get"})
            fail(walk, {.code = code});

        EXPECT_EQ(kel_l2McastEntry_getNext(&l2), result);
        EXPECT_EQ(kel_ipMcastEntry_getFirst(&ip), result);
        EXPECT_EQ(l2.portmask & ip.portmask, ports({3}));
    }

    tov_ipMcast_ioctl_t far{.ip = {.index = INT_MAX}};
    EXPECT_EQ(ask(TOV_IPMCAST_IPMCASTENTRY_GETNEXT, far).ip.index, -1);
}

TEST_P(McastEntry, FullTableAndMissingEntryChangeNothing)
{
    auto entry = Ipv4::sample(0, {1});

    for (u32 i = 0; i <= SIM_MCAST_ROWS; i++) {
        entry.dip++;
        entry.groupId = 0;
        ASSERT_EQ(Ipv4::add(&entry), i < SIM_MCAST_ROWS ? SYS_ERR_OK : SYS_ERR_L2_FULL);
    }
    EXPECT_EQ(entry.groupId, 0u);
    EXPECT_EQ(Ipv4::del(&entry), sim_board.is_jut() ? SYS_ERR_ENTRY_NOT_FOUND : SYS_ERR_L2_NOT_FOUND);

    EXPECT_EQ(mapped_count(), SIM_MCAST_ROWS);
    EXPECT_EQ(walk_ipv4().size(), SIM_MCAST_ROWS);
    EXPECT_EQ(groups(), sim_board.is_jut() ? SIM_MCAST_ROWS : 0);
}

// An entry holds the members of the trunk that it names, and a port that it names by itself while the port is in no
// trunk; one that named the port before it joined leaves it out too. What the chip refuses at a change is written at
// the next change of any trunk; an entry for the CPU keeps it there, and one that has been deleted is not written
// again.
template <typename Kind> void expect_entries_follow_trunks(const char *rewrite)
{
    auto trunked = Kind::sample(1, {trunk(0)}), own = Kind::sample(2, {3}), gone = Kind::sample(3, {3, trunk(0)});
    const struct {
        const char *step;
        void (*change)();
        u32 refused; // rewrites that the chip refuses
        std::optional<sys_physic_portmask_t> trunkedHeld, ownHeld;
    } steps[] = {
        {"the trunk gets a member", [] { static_trunk(0, {1}); }, 0, chip_ports({1}), cpu_and({3})},
        {"the port joins, refused",
         [] {
             static_trunk(0, {1, 3});
         },
         2, chip_ports({1}), cpu_and({3})},
        {"another trunk changes", [] { static_trunk(1, {5}); }, 0, chip_ports({1, 3}), cpu_and({})},
        {"the port leaves", [] { static_trunk(0, {1}); }, 0, chip_ports({1}), cpu_and({3})},
        {"the trunk goes", [] { EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_DEL, 0, {}), SYS_ERR_OK); }, 0,
         chip_ports({}), cpu_and({3})},
    };

    EXPECT_EQ(Kind::add(&trunked), SYS_ERR_OK);
    EXPECT_EQ(Kind::add(&own), SYS_ERR_OK);
    EXPECT_EQ(Kind::set_with_cpu(&own), SYS_ERR_OK);
    EXPECT_EQ(Kind::add(&gone), SYS_ERR_OK);
    auto deleted = gone;
    EXPECT_EQ(Kind::del(&deleted), SYS_ERR_OK);
    for (const auto &[step, change, refused, trunkedHeld, ownHeld] : steps) {
        SCOPED_TRACE(step);
        if (refused)
            fail(rewrite, {.code = QON_ERR_TIMEOUT, .times = refused});
        change();
        EXPECT_EQ(held<Kind>(trunked), trunkedHeld);
        EXPECT_EQ(held<Kind>(own), ownHeld);
        EXPECT_EQ(held<Kind>(gone), std::nullopt);
    }
    EXPECT_EQ(Kind::del(&trunked), SYS_ERR_OK);
    EXPECT_EQ(Kind::del(&own), SYS_ERR_OK);
}

TEST_P(McastEntry, L2EntriesFollowTrunksAlsoPastARefusedWrite)
{
    expect_entries_follow_trunks<L2>("qon_l2_mcastAddr_set");
}

// On bruna an IP entry's ports are those of its group.
TEST_P(McastEntry, IpEntriesFollowTrunksAlsoPastARefusedWrite)
{
    {
        SCOPED_TRACE("IPv4");
        expect_entries_follow_trunks<Ipv4>(sim_board.is_jut() ? "qon_mcast_egrIf_add" : "qon_l2_ipMcastAddr_set");
    }
    EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_DEL, 1, {}), SYS_ERR_OK);
    SCOPED_TRACE("IPv6");
    expect_entries_follow_trunks<Ipv6>(sim_board.is_jut() ? "qon_mcast_egrIf_add" : "qon_l2_ip6McastAddr_set");
}

// The trunk requests succeed while the chip refuses an entry: the walk that finds the entries naming a joining port
// by itself is made again at the next change of any trunk while the port is a member, and a delete asked again after a
// refused rewrite gives a leaver back.
template <typename Kind> void expect_refusals_at_a_trunk_change_made_later(const char *walk, const char *rewrite)
{
    auto own = Kind::sample(2, {3, 4});
    const auto remove = [] { EXPECT_EQ(trunk_command(TOV_TRUNK_STATICGROUP_DEL, 0, {}), SYS_ERR_OK); };
    const struct {
        const char *step;
        void (*change)();
        const char *refused;
        sys_physic_portmask_t ownHeld;
    } steps[] = {
        {"the port joins, the walk refused",
         [] {
             static_trunk(0, {1, 3});
         },
         walk, chip_ports({3, 4})},
        {"another trunk changes", [] { static_trunk(1, {5}); }, nullptr, chip_ports({4})},
        {"the trunk goes, the rewrite refused", remove, rewrite, chip_ports({4})},
        {"the delete asked again", remove, nullptr, chip_ports({3, 4})},
        {"the port joins again", [] { static_trunk(0, {3}); }, nullptr, chip_ports({4})},
    };

    EXPECT_EQ(Kind::add(&own), SYS_ERR_OK);
    for (const auto &[step, change, refused, ownHeld] : steps) {
        SCOPED_TRACE(step);
        const u32 before = refused ? calls(refused) : 0;
        if (refused)
            fail(refused, {.code = QON_ERR_TIMEOUT});
        change();
        if (refused) {
            EXPECT_GT(calls(refused), before) << "the refusal was met";
        }
        EXPECT_EQ(held<Kind>(own), ownHeld);
    }
    static_trunk(0, {});
    static_trunk(1, {});
    EXPECT_EQ(held<Kind>(own), chip_ports({3, 4}));
    EXPECT_EQ(Kind::del(&own), SYS_ERR_OK);
}

// On bruna the walk reads each address's group.
TEST_P(McastEntry, EntriesRefusedAtATrunkChangeAreWrittenLater)
{
    const bool jut = sim_board.is_jut();
    {
        SCOPED_TRACE("L2");
        expect_refusals_at_a_trunk_change_made_later<L2>("qon_l2_nextValidMcastAddr_get", "qon_l2_mcastAddr_set");
    }
    {
        SCOPED_TRACE("IPv4");
        expect_refusals_at_a_trunk_change_made_later<Ipv4>(jut ? "qon_mcast_egrIf_get"
                                                               : "qon_l2_nextValidIpMcastAddr_get",
                                                           jut ? "qon_mcast_egrIf_add" : "qon_l2_ipMcastAddr_set");
    }
    SCOPED_TRACE("IPv6");
    expect_refusals_at_a_trunk_change_made_later<Ipv6>(jut ? "qon_mcast_egrIf_get" : "qon_l2_nextValidIp6McastAddr_get",
                                                       jut ? "qon_mcast_egrIf_add" : "qon_l2_ip6McastAddr_set");
}

// A caller that reads an entry, adds a port and gives it back, as the snooping module does, keeps its trunk, and a
// member named by itself waits as before.
TEST_P(McastEntry, EntryReadBackAndGivenAgainKeepsItsTrunks)
{
    static_trunk(0, {1, 2});
    static_trunk(1, {6, 7});
    auto entry = L2::sample(1, {trunk(0), 7});
    EXPECT_EQ(L2::add(&entry), SYS_ERR_OK);

    auto read = L2::sample(1);
    EXPECT_EQ(L2::get(&read), SYS_ERR_OK);
    EXPECT_EQ(read.portmask, ports({trunk(0), 7}));
    read.portmask.set(5);
    EXPECT_EQ(L2::set(&read), SYS_ERR_OK);
    EXPECT_EQ(held<L2>(entry), chip_ports({1, 2, 5}));

    static_trunk(1, {6});
    EXPECT_EQ(held<L2>(entry), chip_ports({1, 2, 5, 7}));
}

template <typename Kind> class McastGroup : public Switch {
protected:
    Board board() const override { return {"X3B"}; }
};

using IpKinds = testing::Types<Ipv4, Ipv6>;
TYPED_TEST_SUITE(McastGroup, IpKinds);

TYPED_TEST(McastGroup, PortsAndCountFollowEveryOperation)
{
    using Kind = TypeParam;
    struct {
        decltype(Kind::add) operation;
        sys_logic_portmask_t members;
        std::optional<sys_physic_portmask_t> held;
    } steps[] = {
        {Kind::set, ports({1, 2}), chip_ports({1, 2})}, {Kind::set_with_cpu, ports({25}), cpu_and({1, 2, 25})},
        {Kind::add, ports({3}), chip_ports({3})},       {Kind::set, ports({95}), cpu_and({})},
        {Kind::set, ports({4}), chip_ports({4})},       {Kind::add, ports({}), {}},
    };
    auto gone = Kind::sample(0, {1}), entry = Kind::sample(1), bystander = Kind::sample(2, {1});

    // Leaves a lower id free, which an entry that is made again must not take.
    EXPECT_EQ(Kind::add(&gone), SYS_ERR_OK);
    EXPECT_EQ(Kind::add(&bystander), SYS_ERR_OK);
    for (auto &step : steps) {
        SCOPED_TRACE(&step - steps);
        entry.portmask = step.members;
        EXPECT_EQ(step.operation(&entry), SYS_ERR_OK);
        if (&step == steps) {
            EXPECT_EQ(Kind::del(&gone), SYS_ERR_OK);
        }

        EXPECT_EQ(entry.groupId, step.held ? 3u : KEL_MCAST_GROUP_NONE) << "a group that is gone leaves no id";
        EXPECT_EQ(held<Kind>(entry), step.held);
        EXPECT_EQ(mapped_count(), 1u + step.held.has_value());
        EXPECT_EQ(groups(), mapped_count());
    }
    EXPECT_EQ(held<Kind>(bystander), chip_ports({1}));
}

TYPED_TEST(McastGroup, RecordOfAnEntryThatIsGoneReachesNoOtherGroup)
{
    using Kind = TypeParam;
    using End = sys_err_t (*)(typename Kind::Entry *);
    const std::pair<const char *, End> ends[] = {
        {"delete", Kind::del},
        {"add without ports",
         [](typename Kind::Entry *entry) {
             entry->portmask = ports({});
             return Kind::add(entry);
         }},
    };

    for (auto [way, end] : ends) {
        SCOPED_TRACE(way);
        auto gone = Kind::sample(1, {1}), other = Kind::sample(2, {2, 3});
        ASSERT_EQ(Kind::add(&gone), SYS_ERR_OK);
        const u32 freed = gone.groupId;
        EXPECT_EQ(end(&gone), SYS_ERR_OK);

        // The chip hands the freed group to the next entry; the old record is used again as a new entry.
        ASSERT_EQ(Kind::add(&other), SYS_ERR_OK);
        EXPECT_EQ(other.groupId, freed);
        gone.portmask = ports({5});
        EXPECT_EQ(Kind::add(&gone), SYS_ERR_OK);
        EXPECT_EQ(held<Kind>(other), chip_ports({2, 3}));
        EXPECT_EQ(held<Kind>(gone), chip_ports({5}));
        EXPECT_EQ(mapped_count(), 2u);
        EXPECT_EQ(groups(), 2u);

        EXPECT_EQ(Kind::del(&gone), SYS_ERR_OK);
        EXPECT_EQ(Kind::del(&other), SYS_ERR_OK);
    }
}

TYPED_TEST(McastGroup, RecordWithoutTheAddressOwnIdChangesNothing)
{
    using Kind = TypeParam;
    auto entry = Kind::sample(1, {1}), other = Kind::sample(2, {2, 3});
    ASSERT_EQ(Kind::add(&entry), SYS_ERR_OK);
    ASSERT_EQ(Kind::add(&other), SYS_ERR_OK);
    const struct {
        const char *way;
        decltype(Kind::del) operation;
        sys_logic_portmask_t members;
        u32 groupId;
    } cases[] = {
        {"delete", Kind::del, ports({1}), KEL_MCAST_GROUP_NONE},
        {"delete", Kind::del, ports({1}), other.groupId},
        {"add without ports", Kind::add, ports({}), other.groupId},
        {"set without ports", Kind::set, ports({}), other.groupId},
        {"add", Kind::add, ports({5}), other.groupId},
        {"set", Kind::set, ports({5}), other.groupId},
        {"set with the CPU", Kind::set_with_cpu, ports({5}), other.groupId},
    };

    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.way << " with id " << c.groupId);
        auto stale = entry;
        stale.groupId = c.groupId;
        stale.portmask = c.members;

        EXPECT_EQ(c.operation(&stale), SYS_ERR_INPUT);
        EXPECT_EQ(stale.groupId, c.groupId);
        EXPECT_EQ(held<Kind>(entry), chip_ports({1}));
        EXPECT_EQ(held<Kind>(other), chip_ports({2, 3}));
        EXPECT_EQ(mapped_count(), 2u);
        EXPECT_EQ(groups(), 2u);
    }
    // Nor does one of an address that the chip does not hold, also naming a trunk, whose entry follows its members; a
    // CPU added by a record with no group says so too, where an add or a set would make the entry.
    static_trunk(0, {6, 7});
    for (auto operation : {Kind::add, Kind::set, Kind::set_with_cpu}) {
        for (const sys_logic_portmask_t &named : {ports({5}), ports({trunk(0)})}) {
            for (u32 groupId : {other.groupId, KEL_MCAST_GROUP_NONE}) {
                if (operation != Kind::set_with_cpu && groupId == KEL_MCAST_GROUP_NONE)
                    continue;
                SCOPED_TRACE(testing::Message() << "group " << groupId << ", trunk " << named.test(trunk(0)));
                auto absent = Kind::sample(3);
                absent.portmask = named;
                absent.groupId = groupId;

                EXPECT_EQ(operation(&absent), SYS_ERR_ENTRY_NOT_FOUND);
                EXPECT_EQ(held<Kind>(other), chip_ports({2, 3}));
                EXPECT_EQ(mapped_count(), 2u);
            }
        }
    }

    EXPECT_EQ(Kind::del(&entry), SYS_ERR_OK);
    EXPECT_EQ(Kind::del(&other), SYS_ERR_OK);
    EXPECT_EQ(mapped_count(), 0u);
    EXPECT_EQ(groups(), 0u);
}

TYPED_TEST(McastGroup, OnlyIpv4MarksAnEntryWithoutPorts)
{
    using Kind = TypeParam;
    auto entry = Kind::sample(0);

    for (u32 portless : {u32(std::is_same_v<Kind, Ipv4>), 0u}) {
        ASSERT_EQ(Kind::add(&entry), SYS_ERR_OK);
        const qon_ipmc_addr_t &a = *Kind::address(entry);
        EXPECT_THAT((std::array{a.portless, a.portless2, a.portless3}), testing::Each(portless));
        EXPECT_EQ(a.mtu, 1500u);
        entry.portmask = ports({1});
    }
}

TYPED_TEST(McastGroup, ClearSparesTheOtherIpVersion)
{
    constexpr bool ipv4 = std::is_same_v<TypeParam, Ipv4>;
    auto entry4 = Ipv4::sample(0, {1});
    auto entry6 = Ipv6::sample(0, {1});
    Ipv4::add(&entry4);
    Ipv6::add(&entry6);

    EXPECT_EQ(ipv4 ? kel_ipmcast_jut_ipmcastEntry_clear() : kel_ipmcast_jut_ipv6mcastEntry_clear(), SYS_ERR_OK);
    EXPECT_EQ(held<Ipv4>(entry4).has_value(), !ipv4);
    EXPECT_EQ(held<Ipv6>(entry6).has_value(), ipv4);
}

TYPED_TEST(McastGroup, NoFailureLosesAGroupOrFalsifiesTheCount)
{
    using Kind = TypeParam;
    struct {
        bool exists;
        decltype(Kind::add) operation;
        sys_logic_portmask_t members;
    } cases[] = {
        {false, Kind::add, ports({2})}, {true, Kind::add, ports({2})}, {true, Kind::set, {}}, {true, Kind::del, {}}};

    for (auto &c : cases) {
        for (auto call :
             {"qon_mcast_group_create", "qon_mcast_group_destroy", "qon_mcast_egrIf_add", "qon_mcast_egrIf_del",
              "qon_ipmc_addr_add", "qon_ipmc_addr_del", "qon_ipmc_nextValidAddr_get"}) {
            SCOPED_TRACE(testing::Message() << "case " << &c - cases << ", " << call);
            auto entry = Kind::sample(1, {1});
            if (c.exists)
                Kind::add(&entry);

            const u32 before = calls(call);
            entry.portmask = c.members;
            fail(call, {.code = QON_ERR_TIMEOUT});
            sys_err_t result = c.operation(&entry);
            sim_faults_clear();

            const bool exists = held<Kind>(entry).has_value();
            EXPECT_EQ(result, calls(call) > before ? SYS_ERR_TIMEOUT : SYS_ERR_OK);
            EXPECT_EQ(mapped_count(), exists);
            EXPECT_EQ(groups(), exists);
            EXPECT_TRUE(result == SYS_ERR_OK || exists == (entry.groupId != 0));
            ASSERT_EQ(Kind::del(&entry), exists ? SYS_ERR_OK : SYS_ERR_ENTRY_NOT_FOUND);
        }
    }
}

TYPED_TEST(McastGroup, GetGoesByTheIdAndFailsWithoutTouchingThePorts)
{
    using Kind = TypeParam;
    auto entry = Kind::sample(1, {1, 26}), query = Kind::sample(2, {7});
    Kind::add(&entry);
    query.groupId = entry.groupId;

    for (u32 allocation : {1, 2}) {
        fail("osapi_malloc_track", {.on_call = allocation});
        EXPECT_EQ(Kind::get(&query), SYS_ERR_NULL_POINTER);
    }
    for (auto call : {"qon_switch_deviceInfo_get", "qon_mcast_egrIf_get"}) {
        fail(call, {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(Kind::get(&query), SYS_ERR_FAILED);
    }
    sim_mcast.groups[entry.groupId].hasEgress = false;
    EXPECT_EQ(Kind::get(&query), SYS_ERR_FAILED);
    EXPECT_EQ(query.portmask, ports({7}));

    sim_mcast.groups[entry.groupId].hasEgress = true;
    EXPECT_EQ(Kind::get(&query), SYS_ERR_OK);
    EXPECT_EQ(query.portmask, ports({1, 26}));
}

// The CPU variant adds ports to the group and takes none out, so it does not make the group what a trunk change that
// the chip refused should have made it: that is still made at the next change of any trunk.
TYPED_TEST(McastGroup, CpuAddedAfterARefusedTrunkChangeLeavesItToBeMade)
{
    using Kind = TypeParam;
    for (auto [refused, times] : {std::pair{"qon_mcast_egrIf_get", SIM_FOREVER}, {"qon_mcast_egrIf_del", 1u}}) {
        SCOPED_TRACE(refused);
        auto own = Kind::sample(2, {3, 4}), withCpu = own;
        ASSERT_EQ(Kind::add(&own), SYS_ERR_OK);
        withCpu.groupId = own.groupId;
        withCpu.portmask = ports({});

        fail(refused, {.code = QON_ERR_TIMEOUT, .times = times});
        static_trunk(0, {1, 3});
        sim_faults_clear();
        ASSERT_EQ(held<Kind>(own), chip_ports({3, 4})) << "the trunk change refused";
        EXPECT_EQ(Kind::set_with_cpu(&withCpu), SYS_ERR_OK);
        static_trunk(1, {5});
        EXPECT_EQ(held<Kind>(own), cpu_and({4})) << "another trunk changes";

        static_trunk(0, {});
        static_trunk(1, {});
        EXPECT_EQ(held<Kind>(own), cpu_and({3, 4}));
        EXPECT_EQ(Kind::del(&own), SYS_ERR_OK);
    }
}

// The CPU variant keeps the ports that the group has, also those that an entry that names a trunk had before: where
// the chip does not tell them, the same request asked again does, and they stay through the trunk's changes.
TYPED_TEST(McastGroup, CpuAddedToATrunkKeepsThePortsThatTheGroupHad)
{
    using Kind = TypeParam;
    static_trunk(0, {1, 2});
    auto entry = Kind::sample(2, {5});
    ASSERT_EQ(Kind::add(&entry), SYS_ERR_OK);
    auto withCpu = entry;
    withCpu.portmask = ports({trunk(0)});

    const u32 before = calls("qon_mcast_egrIf_get");
    fail("qon_mcast_egrIf_get", {.code = QON_ERR_TIMEOUT});
    if (Kind::set_with_cpu(&withCpu) != SYS_ERR_OK) {
        EXPECT_EQ(Kind::set_with_cpu(&withCpu), SYS_ERR_OK) << "asked again";
    }
    EXPECT_GT(calls("qon_mcast_egrIf_get"), before) << "the refusal was met";
    static_trunk(0, {1, 2, 3});
    EXPECT_EQ(held<Kind>(entry), cpu_and({1, 2, 3, 5}));
    auto read = entry;
    EXPECT_EQ(Kind::get(&read), SYS_ERR_OK);
    EXPECT_EQ(read.portmask, ports({trunk(0), 5}));
}

} // namespace
