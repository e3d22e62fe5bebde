// Objects made with their settings and deleted again: the chip is as it was before, so that the next object of the
// same number starts clean.
#include <functional>
#include <map>

#include <tov/mirror.h>
#include <tov/psecure.h>
#include <tov/rate.h>

#include "plat/kel/mcast/kel_mcast.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "siblings/qon/l2.h"
#include "sim/chip/mcast.h"
#include "sim/chip/qos.h"
#include "tests/support/l2.h"
#include "tests/support/qos_adv.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

// Shared by several kinds. The mirror session only names it as a source, while the VLAN and the
// rate limit kinds create and destroy it.
constexpr u32 VID = 10;

// Each byte is mixed in before the multiplication, so the order of the bytes counts; callers sort
// first where order must not matter. The raw memory is read, padding included.
u64 digest(const void *bytes, size_t size)
{
    u64 hash = 0xCBF29CE484222325;
    for (size_t at = 0; at < size; at++)
        hash = (hash ^ static_cast<const u8 *>(bytes)[at]) * 0x100000001B3;
    return hash;
}

// The rows in use, wherever they stand.
template <typename Row> std::string rows_digest(const sim_mcast_table<Row> &table)
{
    // One digest for each used row, sorted before they are hashed together: the same rows at other
    // positions give the same result, and so do two empty tables.
    std::vector<u64> rows;
    for (u32 position : table.used)
        rows.push_back(digest(&table.rows[position], sizeof(Row)));
    std::ranges::sort(rows);
    return std::to_string(digest(rows.data(), rows.size() * sizeof(u64)));
}

// How many more port ranges the ACL engine takes; it is left as it was.
size_t free_port_ranges()
{
    std::vector<u8> taken;
    // Only the upper end grows, giving 60000 to 60000, then 60000 to 60001 and so on, so no two
    // requests name the same range.
    tov_acl_ioctl_t range{.range = {.lower = 60000, .upper = 60000, .direction = KEL_ACL_L4_SOURCE}};

    // Takes ranges until the first refusal, whatever its reason; the driver returns the index of
    // each in the argument.
    for (; command(TOV_ACL_L4PORT_RANGE_SET, range) == SYS_ERR_OK; range.range.upper++)
        taken.push_back(range.rangeIdx);
    // Given back at once: ranges kept here would lower the count of the next call and look like a
    // leftover of the object.
    for (u8 index : taken)
        EXPECT_EQ(command(TOV_ACL_L4PORT_RANGE_DEL, tov_acl_ioctl_t{.rangeIdx = index}), SYS_ERR_OK);
    return taken.size();
}

// Each table of the chip by a digest of it, and each unicast address by its key.
std::map<std::string, std::string> chip_tables()
{
    std::map<std::string, std::string> tables;
    sim_table_digest_t table;

    // The index runs until the simulation has no further table. The names are the keys, so the
    // coarse digests of "acl" and "multicast" can be dropped below and replaced by finer ones.
    for (u32 index = 0; sim_table_digest_get(index, &table); index++)
        tables[table.name] = std::to_string(table.digest);

    // The engine moves entries and blocks about: rules and blocks count wherever they stand, a rule with the meter
    // that it runs. A checker, a meter or a counter that no rule names acts on nothing.
    tables.erase("acl");
    std::vector<u64> rules, blocks;
    for (const sim_acl_rule_t &rule : sim_acl.rule) {
        if (!rule.valid)
            continue;
        // The meter's contents are mixed into its rule, so a changed rate shows up as a changed
        // rule. Without a meter, the 0 leaves the rule's digest as it is.
        u64 meter = rule.action.meter.enable
                        ? digest(&sim_acl.meter[rule.action.meter.value], sizeof(qon_pie_meterEntry_t))
                        : 0;
        // Hashes the rule up to its hit field; that field and what follows it would differ with
        // traffic, not with configuration.
        rules.push_back(digest(&rule, offsetof(sim_acl_rule_t, hit)) ^ meter);
    }
    for (const sim_acl_block_t &block : sim_acl.block)
        blocks.push_back(digest(&block, sizeof(block)));
    std::ranges::sort(rules);
    std::ranges::sort(blocks);
    tables["acl rules"] = std::to_string(digest(rules.data(), rules.size() * sizeof(u64)));
    tables["acl blocks"] = std::to_string(digest(blocks.data(), blocks.size() * sizeof(u64)));
    tables["acl templates"] = std::to_string(digest(sim_acl.userTemplate, sizeof(sim_acl.userTemplate)));
    // Unlike rules and blocks, templates and checkers are hashed in place, so their position
    // counts. This comes before free_port_ranges(), which takes checkers and gives them back.
    tables["acl range checkers"] = std::to_string(digest(sim_acl.range, sizeof(sim_acl.range)));
    tables["acl free checkers"] =
        std::to_string(free_port_ranges()) + " of ports, " + std::to_string(acl_free_vlan_ranges()) + " of VLANs";

    tables.erase("multicast");
    tables["multicast l2"] = rows_digest(sim_mcast.l2);
    tables["multicast ipv4"] = rows_digest(sim_mcast.ipv4);
    tables["multicast ipv6"] = rows_digest(sim_mcast.ipv6);
    tables["multicast addresses"] = rows_digest(sim_mcast.addresses);
    // Each existing group has an entry of its own under its id, so a group left behind appears as
    // a new name, and one that comes back under another id as two changes.
    for (u32 id = 0; id < SIM_MCAST_GROUPS; id++)
        if (sim_mcast.groups[id].exists)
            tables["multicast group " + std::to_string(id)] =
                std::to_string(digest(&sim_mcast.groups[id], sizeof(sim_mcast_group_t)));
    // The length runs on from ipv4Mode over a second field of the same size and careBytes, so
    // these have to lie next to each other in sim_mcast.
    tables["multicast settings"] =
        std::to_string(digest(&sim_mcast.ipv4Mode, sizeof(sim_mcast.ipv4Mode) * 2 + sizeof(sim_mcast.careBytes)));

    chip_macs_put(tables);
    return tables;
}

// The names of the tables that differ.
std::vector<std::string> changed(const std::map<std::string, std::string> &before,
                                 const std::map<std::string, std::string> &after)
{
    // The first pass finds names that are new or have another digest, the second those that
    // vanished, so no name is listed twice. From {a:1, b:2} to {b:3, c:4} it gives b, c, a.
    std::vector<std::string> names;

    for (const auto &[name, digest] : after)
        if (!before.contains(name) || before.at(name) != digest)
            names.push_back(name);
    for (const auto &[name, digest] : before)
        if (!after.contains(name))
            names.push_back(name);
    return names;
}

tov_rate_ioctl_t vlan_limit(u32 enable, u32 lport)
{
    // An lport of ~0u stands for the VLAN as a whole: the second field becomes 0 and the port is
    // passed as 0. With port 3 they are 1 and 3.
    return {.vlan = {enable, lport != ~0u, VID, lport == ~0u ? 0 : lport, 1600, 0}};
}

tov_l2_ioctl_t address(u32 type)
{
    // The type is also the last octet of the MAC, so the static and the blacklisted entry are two
    // addresses. A delete must pass the same type as the add to name the same one.
    return {.entry = {.vid = 1, .mac = {{0x00, 0x11, 0x22, 0x33, 0x44, u8(type)}}, .lport = 2, .type = type}};
}

kel_ipMcast_entry_t ipv4_group()
{
    return {0, 0xEF010203, 0x0A000001, 1, ports({1, 2})};
}

kel_ip6Mcast_entry_t ipv6_group()
{
    kel_ip6Mcast_entry_t entry{0, 1, {0xFF, 0x3E}, {}, ports({1, 2})};
    entry.dip.octet[15] = 3;
    entry.sip.octet[15] = 1;
    return entry;
}

kel_l2Mcast_entry_t l2_group()
{
    return {{0x01, 0, 0x5E, 1, 2, 3}, {}, 0, 1, ports({1, 2})};
}

tov_psecure_ioctl_t secured()
{
    return {
        .entry = {
            .vid = 1, .mac = {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}}, .lport = 3, .type = KEL_L2_TYPE_SECURE_STATIC}};
}

// As a snooping module keeps them, with the chip's group that the add gives.
struct {
    kel_l2Mcast_entry_t l2;
    kel_ipMcast_entry_t ipv4;
    kel_ip6Mcast_entry_t ipv6;
} groups;

tov_mirror_ioctl_t session(u32 number)
{
    return {.session = number};
}

// make and remove each run twice on the same switch, so remove has to undo whatever make did, and
// make must not count on being the first.
struct Kind {
    const char *name;
    std::function<void()> make, remove;
    // When null, no table may differ after the object is removed.
    const char *keeps = nullptr; // a table that the object may leave changed
};

const Kind KINDS[] = {
    {"VLAN",
     [] {
         vlan_create({VID});
         vlan_join(3, SYS_VLAN_UNTAGGED, {VID});
         vlan_join(4, SYS_VLAN_TAGGED, {VID});
         vlan_pvid(3, VID);
     },
     [] {
         vlan_destroy(VID);
         // The PVID is a setting of the port, so it is put back separately; 1 is what it was
         // before make.
         vlan_pvid(3, 1);
     }},
    {"static trunk",
     [] {
         // The settings go to the trunk's own port, trunk(0), once the members are in, so the
         // driver has to carry them to ports 4 and 5.
         static_trunk(0, {4, 5});
         ask(TOV_RATE_STORMCONTROLENABLE_SET,
             tov_rate_ioctl_t{.storm = {trunk(0), KEL_RATE_STORM_BCAST, 0, SYS_ENABLED, 0}});
         ask(TOV_RATE_STORMCONTROLRATE_SET, tov_rate_ioctl_t{.storm = {trunk(0), KEL_RATE_STORM_BCAST, 0, 0, 3200}});
         ask(TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET, tov_rate_ioctl_t{.limit = {trunk(0), 0, SYS_ENABLED}});
         ask(TOV_RATE_IGRBANDWIDTHCTRLRATE_SET, tov_rate_ioctl_t{.limit = {trunk(0), 0, 3200}});
     },
     // Its members leave with the trunk's settings on, and get their own back.
     [] {
         ask(TOV_TRUNK_STATICGROUP_DEL, tov_trunk_ioctl_t{.group = {0}});
         // Switched off only after the group is deleted. Done earlier, the members would have left
         // a trunk without settings, and nothing would show that they get their own back.
         ask(TOV_RATE_STORMCONTROLENABLE_SET,
             tov_rate_ioctl_t{.storm = {trunk(0), KEL_RATE_STORM_BCAST, 0, SYS_DISABLED, 0}});
         ask(TOV_RATE_IGRBANDWIDTHCTRLENABLE_SET, tov_rate_ioctl_t{.limit = {trunk(0), 0, SYS_DISABLED}});
     }},
    {"LACP trunk",
     [] {
         lacp_trunk(1, {6, 7});
         lacp_join(1, 6);
         lacp_join(1, 7);
     },
     [] {
         // The group goes while ports 6 and 7 are still joined; they leave afterwards.
         ask(TOV_TRUNK_LACPGROUP_DEL, tov_trunk_ioctl_t{.group = {1}});
         lacp_leave(1, 6);
         lacp_leave(1, 7);
     }},
    {"local mirror session",
     [] {
         const kel_mirror_group_t group{.type = KEL_MIRROR_TYPE_LOCAL,
                                        .egrMode = 1,
                                        .dstLport = 7,
                                        .igrSrcPortmask = ports({1}),
                                        .egrSrcPortmask = ports({2})};
         ask(TOV_MIRROR_GROUP_SET, tov_mirror_ioctl_t{.session = 1, .group = group});
         // The source VLAN is set by a command of its own, but removal gives just the group
         // delete, which therefore has to clear this too.
         ask(TOV_MIRROR_SRCVLAN_SET, tov_mirror_ioctl_t{.session = 1, .vlan = {.vid = VID, .enable = SYS_ENABLED}});
     },
     [] { ask(TOV_MIRROR_GROUP_DEL, session(1)); }},
    {"RSPAN source session",
     [] {
         // VLAN 30 has to exist and be marked for RSPAN before the session uses it; remove goes
         // the other way round, session, mark and then VLAN.
         vlan_create({30});
         ask(TOV_VLAN_RSPANVLANMASK_SET, tov_vlan_ioctl_t{.vlans = vlans({30})});
         ask(TOV_MIRROR_GROUP_RSPANSOURCESESSION_SET,
             tov_mirror_ioctl_t{.session = 2, .rspanSrc = {1, ports({1}), ports({2}), 30, 5}});
     },
     [] {
         ask(TOV_MIRROR_GROUP_DEL, session(2));
         // The command sets the mask as a whole, so an empty list takes the mark off VLAN 30.
         ask(TOV_VLAN_RSPANVLANMASK_SET, tov_vlan_ioctl_t{.vlans = vlans({})});
         vlan_destroy(30);
     }},
    {"user ACLs, bound",
     [] {
         make_acl("mac", KEL_ACL_USR_MAC, {host_ace(KEL_ACL_USR_MAC, 1, KEL_ACL_USR_DENY)});
         make_acl("ipv4", KEL_ACL_USR_IPV4, {host_ace(KEL_ACL_USR_IPV4, 1, KEL_ACL_USR_SHUTDOWN)});
         make_acl("ipv6", KEL_ACL_USR_IPV6, {host_ace(KEL_ACL_USR_IPV6, 1)});
         EXPECT_EQ(bind_acl("mac", KEL_ACL_USR_MAC, ports({2, 3})), SYS_ERR_OK);
         EXPECT_EQ(bind_acl("ipv4", KEL_ACL_USR_IPV4, ports({2})), SYS_ERR_OK);
         EXPECT_EQ(bind_acl("ipv6", KEL_ACL_USR_IPV6, ports({3})), SYS_ERR_OK);
     },
     [] {
         // Unbinding goes by type and ports, without a name. Port 3 has no IPv4 ACL and port 2 no
         // IPv6 one, and asking for both ports must still succeed.
         for (u32 type : {KEL_ACL_USR_MAC, KEL_ACL_USR_IPV4, KEL_ACL_USR_IPV6})
             EXPECT_EQ(unbind_acl(type, ports({2, 3})), SYS_ERR_OK);
         ask(TOV_ACL_ENTRY_REMOVE, acl_argument("mac", KEL_ACL_USR_MAC));
         ask(TOV_ACL_ENTRY_REMOVE, acl_argument("ipv4", KEL_ACL_USR_IPV4));
         ask(TOV_ACL_ENTRY_REMOVE, acl_argument("ipv6", KEL_ACL_USR_IPV6));
     }},
    {"user ACL with a port range",
     [] {
         tov_acl_ioctl_t range{.range = {.lower = 100, .upper = 200, .direction = KEL_ACL_L4_DESTINATION}};
         // The driver chooses the index, so each make asks for a range again and puts what it gets
         // into the rule.
         u8 index = ask(TOV_ACL_L4PORT_RANGE_SET, range).rangeIdx;
         kel_acl_ace_t ace = host_ace(KEL_ACL_USR_IPV4, 1, KEL_ACL_USR_DENY);
         ace.field.ip.l4DportRangeIdx = index;
         ace.field.ip.l4DportRangeCare = 1;
         ace.field.ip.ipProto = 6;
         ace.field.ip.ipProtoCare = 1;
         make_acl("ranged", KEL_ACL_USR_IPV4, {ace});
         EXPECT_EQ(bind_acl("ranged", KEL_ACL_USR_IPV4, ports({2})), SYS_ERR_OK);
     },
     [] {
         // No command here deletes the range itself: it has to go with the ACL, which the range
         // table and the count of free checkers then show.
         EXPECT_EQ(unbind_acl(KEL_ACL_USR_IPV4, ports({2})), SYS_ERR_OK);
         ask(TOV_ACL_ENTRY_REMOVE, acl_argument("ranged", KEL_ACL_USR_IPV4));
     }},
    {"QoS policy, bound",
     [] {
         // Built from the bottom up: ACLs, shared policer, then the policy with its classes, then
         // the binding. One class has a meter to itself, the other runs the shared policer.
         make_acl("voice", KEL_ACL_USR_MAC, {host_ace(KEL_ACL_USR_MAC, 1)});
         make_acl("video", KEL_ACL_USR_IPV4, {host_ace(KEL_ACL_USR_IPV4, 2)});
         EXPECT_EQ(set_policer("shared", 3200), SYS_ERR_OK);
         make_policy("policy",
                     {{"single", {"voice"}, policed(5, 1600, 64)}, {"aggregate", {"video"}, aggregated(6, "shared")}});
         EXPECT_EQ(bind_policy("policy", ports({2, 3})), SYS_ERR_OK);
     },
     [] {
         // Taken down from the top, so that nothing is deleted while something still refers to it:
         // the classes name the ACLs and the policer, the policy names the classes.
         EXPECT_EQ(unbind_policy(ports({2, 3})), SYS_ERR_OK);
         ask(TOV_QOS_ADV_POLICY_DEL, adv_argument("policy"));
         ask(TOV_QOS_ADV_CLASS_DEL, adv_argument("single"));
         ask(TOV_QOS_ADV_CLASS_DEL, adv_argument("aggregate"));
         ask(TOV_QOS_ADV_AGGPOLICER_DEL, adv_argument("shared"));
         ask(TOV_ACL_ENTRY_REMOVE, acl_argument("voice", KEL_ACL_USR_MAC));
         ask(TOV_ACL_ENTRY_REMOVE, acl_argument("video", KEL_ACL_USR_IPV4));
     }},
    {"VLAN rate limits",
     [] {
         vlan_create({VID});
         // Two limits on the same VLAN, one for port 3 and one for the VLAN as a whole, each of
         // which must go by its own command before the VLAN does.
         ask(TOV_RATE_IGRVLANCTRL_SET, vlan_limit(SYS_ENABLED, 3));
         ask(TOV_RATE_IGRVLANCTRL_SET, vlan_limit(SYS_ENABLED, ~0u));
     },
     [] {
         ask(TOV_RATE_IGRVLANCTRL_SET, vlan_limit(SYS_DISABLED, 3));
         ask(TOV_RATE_IGRVLANCTRL_SET, vlan_limit(SYS_DISABLED, ~0u));
         vlan_destroy(VID);
     }},
    {"multicast groups",
     [] {
         // Filled anew on each make, so that the second run does not pass in the chip groups of
         // the first. The deletes need these same objects, not fresh copies.
         groups = {l2_group(), ipv4_group(), ipv6_group()};
         EXPECT_EQ(kel_l2McastEntry_add(&groups.l2), SYS_ERR_OK);
         EXPECT_EQ(kel_ipMcastEntry_add(&groups.ipv4), SYS_ERR_OK);
         EXPECT_EQ(kel_ipMcastEntryIncCPU_set(&groups.ipv4), SYS_ERR_OK);
         EXPECT_EQ(kel_ip6McastEntry_add(&groups.ipv6), SYS_ERR_OK);
     },
     [] {
         EXPECT_EQ(kel_l2McastEntry_del(&groups.l2), SYS_ERR_OK);
         EXPECT_EQ(kel_ipMcastEntry_del(&groups.ipv4), SYS_ERR_OK);
         EXPECT_EQ(kel_ip6McastEntry_del(&groups.ipv6), SYS_ERR_OK);
     }},
    {"voice VLAN entries",
     [] {
         kel_vlan_voice_entry_t entry = voice_entry(100);
         EXPECT_EQ(kel_vlan_voice_chip_cosAllEntry_set(&entry), SYS_ERR_OK);
         EXPECT_EQ(kel_vlan_voice_chip_cosSrcEntry_set(3, &entry), SYS_ERR_OK);
         EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(3, &entry), SYS_ERR_OK);
     },
     [] {
         // The two cos entries have deletes of their own below, which leaves this one for the
         // member entry of port 3.
         EXPECT_EQ(kel_vlan_voice_entry_del(3), SYS_ERR_OK);
         EXPECT_EQ(kel_vlan_voice_chip_cosSrcEntry_del(3), SYS_ERR_OK);
         EXPECT_EQ(kel_vlan_voice_chip_cosAllEntry_del(), SYS_ERR_OK);
     }},
    {"static and blacklisted addresses",
     [] {
         ask(TOV_L2_MAC_ADD, address(KEL_L2_TYPE_STATIC));
         ask(TOV_L2_MAC_ADD, address(KEL_L2_TYPE_BLACKLIST));
     },
     [] {
         ask(TOV_L2_MAC_DEL, address(KEL_L2_TYPE_STATIC));
         ask(TOV_L2_MAC_DEL, address(KEL_L2_TYPE_BLACKLIST));
     }},
    {"port security",
     [] {
         // Set up from the switch down to the address, and removed in the opposite order, so the
         // secured address goes while port security is still on.
         ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_ENABLED});
         tov_psecure_ioctl_t port{};
         port.port = {3, {SYS_ENABLED, KEL_PSECURE_MODE_CLASSIC, 4, KEL_PSECURE_ACTION_DISCARD, 5}};
         ask(TOV_PSECURE_PORT_SET, port);
         ask(TOV_PSECURE_MAC_ADD, secured());
     },
     [] {
         ask(TOV_PSECURE_MAC_DEL, secured());
         tov_psecure_ioctl_t port{};
         // The fields after the first stay zero, so disabling also takes back the mode, the limit
         // and the action.
         port.port = {3, {SYS_DISABLED}};
         ask(TOV_PSECURE_PORT_SET, port);
         ask(TOV_PSECURE_ENABLE_SET, tov_psecure_ioctl_t{.enable = SYS_DISABLED});
     },
     // The learning controls of a port that no module holds keep what was written last.
     "l2"},
};

class Leftover : public SwitchOn {
    // Bruna takes no queue weight of 0, which its reset here leaves, and the driver writes 1 in its place: a port
    // that leaves a trunk would otherwise differ from the start by that.
    void prepare() override
    {
        if (sim_board.family() == SIM_FAMILY_BRUNA)
            sim_qos.weights.fill(qon_qos_queue_weights_t{
                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
    }
};

RUN_ON(Leftover, EACH_FAMILY);

TEST_P(Leftover, DeletedObjectLeavesTheChipAsBeforeItWasMade)
{
    for (const Kind &kind : KINDS) {
        SCOPED_TRACE(kind.name);
        // Taken again for each kind, so something left by one kind is reported there and not once
        // more by those after it.
        auto before = chip_tables();
        // Counted separately, because chip_tables() sees a meter only through a rule that runs it;
        // one left allocated without a rule would go unnoticed.
        const size_t meters = acl_meters_used();
        const kel_acl_pieUsage_t usage = acl_usage();

        kind.make();
        auto made = chip_tables();
        // Without this, a make that never reached the chip would pass the comparison after
        // removal.
        EXPECT_THAT(changed(before, made), Not(testing::IsEmpty())) << "the object is in the chip";
        kind.remove();
        auto after = chip_tables();
        // Erased on both sides, since a name missing from just one would itself count as a change.
        // The map in made keeps the table, so it still counts when the object is made again.
        if (kind.keeps)
            before.erase(kind.keeps), after.erase(kind.keeps);
        EXPECT_THAT(changed(before, after), testing::IsEmpty());
        EXPECT_TRUE(acl_chip_equals_shadow());
        EXPECT_EQ(acl_meters_used(), meters);
        const kel_acl_pieUsage_t now = acl_usage();
        // Compares the whole structure, so any usage figure that moved fails the test.
        EXPECT_EQ(std::memcmp(&now, &usage, sizeof(usage)), 0);

        // Made again, it is what it was the first time.
        kind.make();
        // Finds leftovers that do not show in the tables by themselves but change what the next
        // object of the same number becomes.
        EXPECT_THAT(changed(made, chip_tables()), testing::IsEmpty()) << "made again";
        kind.remove();
    }
}

} // namespace
