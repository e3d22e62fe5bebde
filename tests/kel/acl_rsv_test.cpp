/*
 * Checks the switch's reserved ACL rules on a simulated chip: which rule a frame hits and what
 * then becomes of the frame. A table pairs each rule except the VLAN mirrors with a frame that
 * hits it, the changes that make it miss, and the outcome with the rule on and off. One test walks
 * that table with the other listed rules taken out; others judge frames by the whole table, where
 * the install order decides. The rules keep separate on and off actions, so the tests switch,
 * update and then read the chip back. The last suite arms a failure before the rules are
 * installed.
 */
#include "plat/kel/mcast/kel_mcast.h"
#include "tests/support/log.h"
#include "tests/support/packet.h"
#include "tests/support/reserved.h"

namespace {

using enum Fate;
using testing::ElementsAre;
using testing::EndsWith;

constexpr u8 TCP = 6, UDP = 17, ICMPV6 = 58;
// NO_ACTION is passed by address and replaces a stored action with an empty one. That differs from
// a null pointer, which leaves the stored action as it was.
constexpr kel_acl_entryAction_t NO_ACTION{}, DROPPING{.actionMask = KEL_ACL_ACTION_DROP},
    FLOODING{.actionMask = KEL_ACL_ACTION_FLOOD};

bool bruna()
{
    return sim_board.family() == SIM_FAMILY_BRUNA;
}

// A frame from a host on port 3, in the management VLAN.
sim_acl_frame_t l2(sys_mac_t dmac, u16 ethertype = 0x9000, sys_mac_t smac = host_mac(1))
{
    // Fields not named here are zero, so the VLAN ID, the lookup hit, the attack flag and the
    // blocked-port flag start cleared, and a change can set them later.
    return {.port = chip_port(3), .dmac = dmac, .smac = smac, .ethertype = ethertype, .mgmtVlan = 1};
}

sim_acl_frame_t bridge_group(u8 last, u16 ethertype = 0x9000)
{
    return l2({0x01, 0x80, 0xC2, 0, 0, last}, ethertype);
}

// `detail` is the destination port, the ICMP type and the TCP flags alike.
sim_acl_frame_t carrying(sim_acl_frame_t frame, u8 protocol, u16 detail = 0)
{
    frame.ipProto = protocol;
    frame.l4Dport = detail;
    // Only the low byte reaches the ICMP type and the TCP flags: port 443 is 0x1BB and leaves 0xBB
    // in both.
    frame.icmpType = frame.tcpFlags = u8(detail);
    return frame;
}

sim_acl_frame_t to_switch(u8 protocol, u16 detail)
{
    return carrying(l2(sim_board.mac, 0x0800), protocol, detail);
}

sim_acl_frame_t ipv4_group(sys_ipv4_t ip, u8 protocol, u16 detail = 0)
{
    sim_acl_frame_t frame = l2({0x01, 0x00, 0x5E, u8(ip >> 16 & 0x7F), u8(ip >> 8), u8(ip)}, 0x0800);

    frame.dip = ip;
    return carrying(frame, protocol, detail);
}

sim_acl_frame_t ipv6_group(u32 low, u8 protocol, u16 detail = 0, sys_mac_t smac = host_mac(1))
{
    sim_acl_frame_t frame = l2({0x33, 0x33, u8(low >> 24), u8(low >> 16), u8(low >> 8), u8(low)}, 0x86DD, smac);

    frame.dip6 = {0xFF, 0x02};
    // The MAC already carries `low` in network byte order, so its last four octets become the end
    // of the address: 0x00010002 gives 33:33:00:01:00:02 and ff02::1:2, and the two cannot
    // disagree.
    std::copy_n(frame.dmac.octet + 2, 4, frame.dip6.octet + 12);
    return carrying(frame, protocol, detail);
}

// One change to a frame for each thing that a rule can look at.
constexpr struct {
    // The order of this table is also the order in which `missedAfter` must list its letters,
    // because the result is compared as a plain string. A new change therefore needs its letter at
    // the matching place in every rule that it affects.
    char letter;
    void (*apply)(sim_acl_frame_t &);
} CHANGES[] = {
    {'D', [](auto &frame) { frame.dmac.octet[1] ^= 1; }},
    {'d', [](auto &frame) { frame.dmac.octet[5] ^= 0x40; }},
    {'s', [](auto &frame) { frame.smac.octet[5] ^= 0x40; }},
    {'v', [](auto &frame) { frame.mgmtVlan = 0; }},
    {'e', [](auto &frame) { frame.ethertype = 0x1234; }},
    {'I', [](auto &frame) { frame.dip ^= 1u << 29, frame.dip6.octet[1] ^= 0x10; }},
    {'i', [](auto &frame) { frame.dip ^= 1u << 8, frame.dip6.octet[1] ^= 0x01; }},
    {'p', [](auto &frame) { frame.ipProto ^= 0x80; }},
    {'t', [](auto &frame) { frame.l4Dport ^= 2, frame.icmpType ^= 2, frame.tcpFlags ^= 2; }},
    {'c', [](auto &frame) { frame.port = cpu_port(); }},
    {'a', [](auto &frame) { frame.attackHit = 1; }},
    {'b', [](auto &frame) { frame.stpDrop = 1; }},
    {'h', [](auto &frame) { frame.dmacHit = 1; }},
};

struct Rule {
    kel_acl_rsv_type_t type;
    // Says whether the start leaves the rule on. It decides which of `on` and `off` the chip must
    // show before any test has switched the rule.
    bool atStart;
    sim_acl_frame_t frame;
    std::string missedAfter; // the letters of the changes after which it no longer matches
    Fate on;
    // The expected queue priority with the rule on; 0 means that the action sets none.
    u32 priority = 0;
    // With DROP the entry goes on matching after the rule is switched off and discards the frame.
    // With OFF the rule no longer takes part in the lookup.
    Fate off = OFF;
};

// Built anew on each call, since several frames carry the MAC of the board under test. A caller
// may change its copy.
std::vector<Rule> rules()
{
    const sys_mac_t own = sim_board.mac;
    const sim_acl_frame_t broadcast = l2(BROADCAST_MAC, 0x0800);

    // A letter that is absent is a statement too. ICMP has no 't', so it matches all the types
    // tried and not just the echo request in its frame. IGMP has neither 'd' nor 'i', so the group
    // does not matter as long as it is multicast. The two unknown-group drops have 'h', because a
    // frame whose destination the switch has learned must not hit them.
    return {
        {ACL_RSV_ARP_MYMAC_DROP, true, l2(BROADCAST_MAC, 0x0806, own), "Ddsvec", DROP},
        {ACL_RSV_ARP_MYMAC, true, l2(own, 0x0806), "Ddvecb", COPY, 1},
        {ACL_RSV_ARP_BCAST, true, l2(BROADCAST_MAC, 0x0806), "Ddvecb", COPY, 1},
        {ACL_RSV_ARP_DAI, false, l2(host_mac(2), 0x0806), "ecb", TRAP, 1},
        {ACL_RSV_BPDU, false, bridge_group(0x00), "Ddc", TRAP, 7},
        {ACL_RSV_BONJOUR, true, ipv4_group(0xE00000FB, UDP, 5353), "Ddveptcb", COPY_AND_FLOOD, 3},
        {ACL_RSV_BONJOUR_IPV6, true, ipv6_group(0xFB, UDP, 5353), "Ddveptcb", COPY_AND_FLOOD, 3},
        {ACL_RSV_DHCP_SERVER_BCAST, true, carrying(broadcast, UDP, 68), "Ddveptcb", COPY, 2},
        {ACL_RSV_DHCP_CLIENT_SNOOPING, false, carrying(broadcast, UDP, 67), "eptcb", TRAP, 2},
        {ACL_RSV_DHCP_SERVER_SNOOPING, false, carrying(broadcast, UDP, 68), "eptcb", TRAP, 2},
        {ACL_RSV_EAPOL, false, bridge_group(0x03, 0x888E), "ec", TRAP, 0, DROP},
        {ACL_RSV_DOS_TCP_SYN, false, to_switch(TCP, 0x12), "Ddeptc", DROP},
        {ACL_RSV_GVRP, false, bridge_group(0x21), "Ddcb", TRAP, 6},
        {ACL_RSV_HTTP, true, to_switch(TCP, 80), "Ddveptcb", TRAP, 3, DROP},
        {ACL_RSV_HTTPS, true, to_switch(TCP, 443), "Ddveptcb", TRAP, 3, DROP},
        {ACL_RSV_ICMP, true, to_switch(1, 8), "Ddvepcab", TRAP, 4, DROP},
        {ACL_RSV_IGMP, false, ipv4_group(0xEE7F0102, 2), "DeIpcb", TRAP, 5},
        {ACL_RSV_IGMP_FLOOD, false, ipv4_group(0xEE7F0102, 2), "DeIpcb", FLOOD},
        {ACL_RSV_IGMP_MOSPF_04, false, ipv4_group(0xE0000004, 2), "DdeIicb", COPY_AND_FLOOD, 5},
        {ACL_RSV_IGMP_MOSPF_05, false, ipv4_group(0xE0000005, 89), "DdeIicb", COPY_AND_FLOOD, 5},
        {ACL_RSV_IGMP_MOSPF_06, false, ipv4_group(0xE0000006, 89), "DdeIicb", COPY_AND_FLOOD, 5},
        {ACL_RSV_IGMP_PIMV2_13, false, ipv4_group(0xE000000D, 103), "DdeIicb", COPY_AND_FLOOD, 5},
        {ACL_RSV_IGMP_ALL_IP_224, true, ipv4_group(0xE00000FF, UDP), "DeIicb", FLOOD},
        {ACL_RSV_UNKNOWN_IPV4_DROP, false, ipv4_group(0xEE7F0102, UDP), "Dch", DROP},
        {ACL_RSV_LACP, false, bridge_group(0x02), "Ddc", TRAP, 7},
        {ACL_RSV_LLDP, false, bridge_group(0x0E), "Ddcb", TRAP, 6},
        {ACL_RSV_MYMAC, true, l2(own), "Ddvcab", TRAP, 3, DROP},
        {ACL_RSV_MLD_FLOOD_DHCPV6, true, ipv6_group(0x00010002, UDP), "DdeIipb", FLOOD},
        {ACL_RSV_UNKNOWN_IPV6_DROP, false, ipv6_group(0xFF000001, UDP), "Dech", DROP},
        {ACL_RSV_MLD_143, false, ipv6_group(0x16, ICMPV6, 143), "Deptcb", TRAP, 5},
        {ACL_RSV_MLD_130, false, ipv6_group(0x01, ICMPV6, 130), "Deptcb", TRAP, 5},
        {ACL_RSV_MLD_131, false, ipv6_group(0xFF000001, ICMPV6, 131), "Deptcb", TRAP, 5},
        {ACL_RSV_MLD_132, false, ipv6_group(0x02, ICMPV6, 132), "Deptcb", TRAP, 5},
        {ACL_RSV_MLD_DVMRP_04, false, ipv6_group(0x04, 2), "DdeIipcb", COPY_AND_FLOOD, 5},
        {ACL_RSV_MLD_MOSPF_05, false, ipv6_group(0x05, 89), "DdeIipcb", COPY_AND_FLOOD, 5},
        {ACL_RSV_MLD_MOSPF_06, false, ipv6_group(0x06, 89), "DdeIipcb", COPY_AND_FLOOD, 5},
        {ACL_RSV_MLD_PIMV2_13, false, ipv6_group(0x0D, 103), "DdeIipcb", COPY_AND_FLOOD, 5},
        {ACL_RSV_FF0X_FLOOD, true, ipv6_group(0x01, UDP), "eIcb", FLOOD},
        {ACL_RSV_NBS_MYMAC_CPU_PERMIT, true, ipv6_group(0xFF000001, ICMPV6, 135, own), "Dsvepb", FLOOD},
        {ACL_RSV_NBS_MYMAC_DROP, true, ipv6_group(0xFF000001, ICMPV6, 135, own), "Dsvepc", DROP},
        {ACL_RSV_NBS, true, ipv6_group(0xFF000001, ICMPV6, 135), "Dvepcb", COPY_AND_FLOOD, 4, DROP},
        {ACL_RSV_RMA_IPV6_16, true, ipv6_group(0x16, ICMPV6, 143), "Ddcb", FLOOD},
        {ACL_RSV_SNMP, true, to_switch(UDP, 161), "Ddveptcb", TRAP, 3, DROP},
        {ACL_RSV_SSH, true, to_switch(TCP, 22), "Ddveptcb", TRAP, 3, DROP},
        {ACL_RSV_TELNET, true, to_switch(TCP, 23), "Ddveptcb", TRAP, 3, DROP},
        {ACL_RSV_TFTP, true, to_switch(UDP, 69), "Ddveptcb", TRAP, 3, DROP},
        {ACL_RSV_ZERF, false, l2(BROADCAST_MAC, 0x8899, own), "Ddsec", TRAP, 7},
        {ACL_RSV_CDP, false, l2({0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCC}, 0x2000), "Ddec", TRAP, 6},
    };
}

// Each rule before the more general ones that would hide it; the VLAN mirrors last.
std::vector<u32> installed_order()
{
    // Both ends of a run belong to it. The runs cover the types 0 to 51 once each; the single ones
    // are moved out of numeric order, such as 39 before 38, and 26, 37 and 28 after 45.
    constexpr std::pair<u32, u32> runs[] = {{0, 25},  {27, 27}, {29, 36}, {39, 39}, {38, 38}, {40, 41},
                                            {42, 45}, {26, 26}, {37, 37}, {28, 28}, {46, 51}};
    std::vector<u32> types;

    for (auto [first, last] : runs)
        for (u32 type = first; type <= last; type++)
            types.push_back(type);
    return types;
}

void switch_rule(u32 type, u32 enable)
{
    EXPECT_EQ(kel_acl_rsv_ruleEnable_set(type, enable), SYS_ERR_OK) << "type " << type;
}

// Acts on the entry itself, below the on and off actions. Switching the rule off would not be
// enough to take it out of the lookup, as a rule such as HTTP then stays in place and drops.
void disable_entry(u32 type)
{
    const kel_acl_entryKey_t key = kel_acl_rsv_entryKey_ret(type);
    EXPECT_EQ(kel_acl_entryEnable_set(KEL_ACL_PROTO_RSV, &key, SYS_DISABLED), SYS_ERR_OK);
}

void give_ports(u32 type, std::initializer_list<u32> lports)
{
    // The flag names the part of the key to change. The null actions leave both stored actions
    // alone.
    const kel_acl_rsv_key_t key{.flags = KEL_ACL_RSV_PORTMASK, .portmask = ports(lports)};
    EXPECT_EQ(kel_acl_rsv_rule_update(type, &key, nullptr, nullptr), SYS_ERR_OK);
}

// bruna looks up no frame from the CPU; the others know nothing of attacks, blocked ports and lookup hits.
bool means_nothing(char letter)
{
    // The letters named here are removed from the expected and the found string alike, so one
    // table serves the three families.
    return bruna() ? letter == 'c' : letter == 'a' || letter == 'b' || letter == 'h';
}

std::string changes_that_miss(const Rule &rule)
{
    std::string letters;

    for (const auto &[letter, apply] : CHANGES) {
        sim_acl_frame_t frame = rule.frame;
        apply(frame);
        // A miss means that the frame no longer hits this rule, whether it then hits another one
        // or none.
        if (reserved_hit(frame) != rule.type && !means_nothing(letter))
            letters += letter;
    }
    return letters;
}

// A suite of its own because the table is checked on every board, whereas the behaviour tests
// further down run once per family.
class ReservedTable : public SwitchOn {};

RUN_ON(ReservedTable, EVERY_BOARD);

TEST_P(ReservedTable, StartInstallsEveryRuleInOrderAndInItsState)
{
    std::vector<u32> types;
    const std::string chipRules = proc("acl_entry");

    for (const kel_acl_entry_t &entry : acl_entries(KEL_ACL_PROTO_RSV)) {
        u32 index = acl_index(KEL_ACL_PROTO_RSV, entry.key);
        // The view gives the place inside the block and, in brackets, the index across blocks. The
        // line breaks at both ends stop a longer line from counting. An enabled entry must be
        // found exactly once and a disabled one not at all, since the count is compared with a
        // truth value.
        std::string listed =
            "\nIdx:" + std::to_string(index % QON_PIE_BLOCK_SIZE) + " (" + std::to_string(index) + ")\n";

        types.push_back(entry.key.as<u32>());
        // The view lists the rules that the chip looks up.
        EXPECT_EQ(occurrences(chipRules, listed), entry.status == SYS_ENABLED) << "type " << types.back();
    }
    EXPECT_EQ(types, installed_order());
    for (const Rule &rule : rules())
        EXPECT_EQ(reserved_rule(rule.type), rule.atStart ? rule.on : rule.off) << "type " << rule.type;
    // The mirrors are not in the table, having neither a VLAN nor an action of their own until
    // someone updates them.
    for (u32 type = ACL_RSV_VLAN_MIR1; type <= ACL_RSV_VLAN_MIR4; type++)
        EXPECT_EQ(reserved_rule(type), OFF);

    EXPECT_TRUE(acl_chip_equals_shadow());
    EXPECT_THAT(proc("acl_block"), HasSubstr("ACL_RSV_NBS_MYMAC_CPU_PERMIT"));

    // The views name a rule by its type, not by the place it was installed at.
    const std::string blocks = proc("acl_block");
    kel_acl_pieUsage_t usage;
    // The result is dropped on purpose: what was logged up to here is not part of the dump
    // examined below.
    debug_log();
    ASSERT_EQ(kel_acl_info_dump(&usage), SYS_ERR_OK);
    const std::string dump = debug_log();
    for (auto [type, name] : {std::pair{ACL_RSV_MYMAC, "ACL_RSV_MYMAC"},
                              {ACL_RSV_UNKNOWN_IPV6_DROP, "ACL_RSV_UNKNOWN_IPV6_DROP"},
                              {ACL_RSV_FF0X_FLOOD, "ACL_RSV_FF0X_FLOOD"},
                              {ACL_RSV_VLAN_MIR4, "ACL_RSV_VLAN_MIR4"}}) {
        const kel_acl_entryKey_t key = kel_acl_rsv_entryKey_ret(type);
        const std::string number = std::to_string(type);
        kel_acl_entry_t entry;

        ASSERT_EQ(kel_acl_entry_get(KEL_ACL_PROTO_RSV, &key, &entry), SYS_ERR_OK);
        // The key column shows the key's first 16 bits: the type on a little-endian machine, 0 on the target.
        EXPECT_THAT(blocks,
                    testing::ContainsRegex("key " + std::to_string(key.as<u16>()) + " sts [01][^\n]* " + name + "\n"));
        EXPECT_THAT(dump, HasSubstr("hw-idx " + std::to_string(entry.hwIdx) + " rsvType " + number + "(" + name + ")"));
    }
}

TEST_P(ReservedTable, EachRuleMatchesItsFramesOnlyAndHasAnActionForEachState)
{
    // These two rules match by port and catch nothing until ports are given. Port 3 is where the
    // test frames come from, and it is also why 'c', the move to the CPU port, makes them miss.
    give_ports(ACL_RSV_EAPOL, {3});
    give_ports(ACL_RSV_DOS_TCP_SYN, {3});
    // Taking out the listed rules lets each one be tried alone. Otherwise IGMP and IGMP_FLOOD,
    // which share a frame, or NBS and the rules it overlaps, would hide one another.
    for (const Rule &rule : rules())
        disable_entry(rule.type);

    for (Rule &rule : rules()) {
        SCOPED_TRACE(testing::Message() << "type " << rule.type);
        std::erase_if(rule.missedAfter, means_nothing);

        switch_rule(rule.type, SYS_ENABLED);
        EXPECT_EQ(fate_of(rule.frame), rule.on);
        EXPECT_EQ(changes_that_miss(rule), rule.missedAfter);

        // Bruna carries the priority in a field for the CPU queue, the other families in the
        // general one, which must stay unused on bruna.
        const qon_acl_action_t action = reserved_action(rule.type);
        EXPECT_EQ((bruna() ? action.cpuPriority : action.priority).value, rule.priority);
        EXPECT_EQ(action.priority.enable, !bruna() && rule.priority != 0);

        switch_rule(rule.type, SYS_DISABLED);
        EXPECT_EQ(fate_of(rule.frame), rule.off);
        // Needed although the rule has just been switched off. NBS, for one, then drops, and it
        // also matches the ICMPv6 frame of RMA_IPV6_16, the next rule in the table.
        disable_entry(rule.type);
    }
}

class Reserved : public SwitchOn {};

RUN_ON(Reserved, EACH_FAMILY);

TEST_P(Reserved, SwitchingKeepsTheSlotAndIsLogged)
{
    const sim_acl_frame_t http = to_switch(TCP, 80);
    // Taken before anything is switched. A rule that was deleted and installed again could land
    // elsewhere and lose its place before the more general ones.
    const u32 slot = acl_lookup(http).value().index;

    system_ready();
    switch_rule(ACL_RSV_HTTP, SYS_DISABLED);
    EXPECT_EQ(fate_of(http), DROP);
    EXPECT_EQ(acl_lookup(http).value().index, slot);

    switch_rule(ACL_RSV_BPDU, SYS_ENABLED);
    // A value that is neither constant is accepted and switches the rule off, as the third log
    // line confirms.
    switch_rule(ACL_RSV_BPDU, 2);
    EXPECT_EQ(reserved_rule(ACL_RSV_BPDU), OFF);
    // BPDU has no action for its off state, so the entry is merely disabled and the redirect from
    // its on state stays behind in the chip.
    EXPECT_EQ(reserved_action(ACL_RSV_BPDU).forward.type, QON_FORWARD_REDIRECT);

    EXPECT_THAT(system_log("Reserve ACL"),
                ElementsAre(EndsWith("type 13 disabled, action is 0x2"),
                            EndsWith(bruna() ? "type 4 enabled, action is 0x2804004" : "action is 0x2802004"),
                            EndsWith("type 4 disabled, action is 0x0")));
    EXPECT_TRUE(acl_chip_equals_shadow());
}

// Frames judged by the whole table, as the start installs it and as the features switch it.
TEST_P(Reserved, SpecificRulesStandBeforeTheGeneralOnesThatWouldHideThem)
{
    const sys_mac_t own = sim_board.mac;
    // To the solicited-node group of the switch's address, ff02::1:ffaa:0.
    sim_acl_frame_t solicitation =
        ipv6_group(0xFF000000 | own.octet[3] << 16 | own.octet[4] << 8 | own.octet[5], ICMPV6, 135);
    // Together with the 0xFF in `low` this turns ff02:: into the solicited-node prefix
    // ff02::1:ff00:0/104, followed by the last three octets of the switch's MAC.
    solicitation.dip6.octet[11] = 1;
    sim_acl_frame_t unknownGroup = ipv6_group(0x1234, UDP);
    // With ff02 the flood rule for ff00::/12, on since the start, would take this frame first. At
    // ff15 nothing matches it until the drop of unknown groups is switched on, which looks at the
    // MAC and not at the IPv6 address.
    unknownGroup.dip6.octet[1] = 0x15; // outside ff00::/12

    struct Frame {
        const char *name;
        sim_acl_frame_t frame;
    };
    const Frame frames[] = {
        {"solicitation for the switch", solicitation},
        {"MLDv2 report", ipv6_group(0x16, ICMPV6, 143)},
        {"unknown group", unknownGroup},
        {"SSH to the switch", to_switch(TCP, 22)},
    };
    struct Fated {
        // Empty when no reserved rule may match.
        std::optional<u32> rule;
        Fate fate;
        // Left at 0, the priority is not compared.
        u32 priority = 0;
    };
    const struct {
        const char *name;
        void (*apply)();
        // Same order as `frames`. The steps build on one another: what one switches stays so for
        // the next, so they cannot be reordered or run singly.
        Fated fates[std::size(frames)];
    } steps[] = {
        {"at start",
         [] {},
         {{ACL_RSV_NBS, COPY_AND_FLOOD, 4}, {ACL_RSV_NBS, COPY_AND_FLOOD, 4}, {{}, OFF}, {ACL_RSV_SSH, TRAP, 3}}},
        {"MLD snooping with the unknown groups dropped",
         [] {
             // This brings the rule for MLDv2 reports into play. It stands before NBS, which
             // matches ICMPv6 of other types too and took the report at the start.
             EXPECT_EQ(kel_mld_enable_set(SYS_ENABLED), SYS_ERR_OK);
             switch_rule(ACL_RSV_UNKNOWN_IPV6_DROP, SYS_ENABLED);
         },
         {{ACL_RSV_NBS, COPY_AND_FLOOD, 4},
          {ACL_RSV_MLD_143, TRAP, 5},
          {ACL_RSV_UNKNOWN_IPV6_DROP, DROP},
          {ACL_RSV_SSH, TRAP, 3}}},
        {"SSH switched off",
         [] { switch_rule(ACL_RSV_SSH, SYS_DISABLED); },
         {{ACL_RSV_NBS, COPY_AND_FLOOD, 4},
          {ACL_RSV_MLD_143, TRAP, 5},
          {ACL_RSV_UNKNOWN_IPV6_DROP, DROP},
          {ACL_RSV_SSH, DROP}}},
    };

    for (const auto &step : steps) {
        step.apply();
        for (u32 at = 0; at < std::size(frames); at++) {
            SCOPED_TRACE(testing::Message() << step.name << ": " << frames[at].name);
            const Fated &expected = step.fates[at];
            std::optional<sim_acl_hit_t> hit = acl_lookup(frames[at].frame);

            EXPECT_EQ(reserved_hit(frames[at].frame), expected.rule);
            EXPECT_EQ(fate_of(frames[at].frame), expected.fate);
            if (hit && expected.priority) {
                EXPECT_EQ((bruna() ? hit->action.cpuPriority : hit->action.priority).value, expected.priority);
            }
        }
    }

    // A solicitation with the switch's own address as source is one of its own that came back on a front port, or
    // one that the switch sends; the chip looks up frames from the CPU on vardo and selko only.
    sim_acl_frame_t looped = solicitation, sent = solicitation;
    looped.smac = sent.smac = own;
    sent.port = cpu_port();
    // The permit rule does not look at the port and would match this frame as well, so the drop
    // has to be looked up first. In the reverse order a looped solicitation would be flooded
    // again.
    EXPECT_EQ(reserved_hit(looped), ACL_RSV_NBS_MYMAC_DROP);
    EXPECT_EQ(fate_of(looped), DROP);
    if (!bruna()) {
        EXPECT_EQ(reserved_hit(sent), ACL_RSV_NBS_MYMAC_CPU_PERMIT);
        EXPECT_EQ(fate_of(sent), FLOOD);
    }
    EXPECT_TRUE(acl_chip_equals_shadow());
}

// Frames that a host must take, so the flood of ff00::/12 may not see them before the rule for the switch's own MAC.
TEST_P(Reserved, FrameToTheSwitchWithAMulticastIpv6DestinationIsTheSwitchs)
{
    // To ff0s::<low>.
    const auto to_group = [](u8 scope, u32 low, u8 protocol, u16 detail) {
        sim_acl_frame_t frame = carrying(l2(sim_board.mac, 0x86DD), protocol, detail);

        frame.dip6 = {0xFF, scope};
        // Writes `low` with the highest byte first: 0x10003 becomes 00 01 00 03, the end of
        // ff05::1:3.
        for (u32 at = 0; at < 4; at++)
            frame.dip6.octet[12 + at] = u8(low >> (24 - 8 * at));
        return frame;
    };
    const struct {
        const char *name;
        sim_acl_frame_t frame;
    } frames[] = {
        {"echo request to ff02::1", to_group(0x02, 0x1, ICMPV6, 128)},
        {"DHCPv6 to ff05::1:3", to_group(0x05, 0x1'0003, UDP, 547)},
        {"NTP to ff0e::101", to_group(0x0E, 0x101, UDP, 123)},
    };
    const struct {
        u32 enable;
        Fate fate;
    } states[] = {{SYS_ENABLED, TRAP}, {SYS_DISABLED, DROP}, {SYS_ENABLED, TRAP}};

    for (auto [enable, fate] : states) {
        switch_rule(ACL_RSV_MYMAC, enable);
        for (const auto &[name, frame] : frames) {
            SCOPED_TRACE(testing::Message() << name << ", switched " << (enable == SYS_ENABLED ? "on" : "off"));

            EXPECT_EQ(reserved_hit(frame), ACL_RSV_MYMAC);
            EXPECT_EQ(fate_of(frame), fate);
        }
    }
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(Reserved, UpdateWritesOnlyTheActionOfThePresentState)
{
    // The rule is off, so the new on action is stored and the chip shows no change until the rule
    // is switched on. The off action given below waits in the same way.
    EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_GVRP, nullptr, &FLOODING, nullptr), SYS_ERR_OK);
    EXPECT_EQ(reserved_rule(ACL_RSV_GVRP), OFF);
    switch_rule(ACL_RSV_GVRP, SYS_ENABLED);
    EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_GVRP, nullptr, nullptr, &DROPPING), SYS_ERR_OK);
    EXPECT_EQ(reserved_rule(ACL_RSV_GVRP), FLOOD);
    switch_rule(ACL_RSV_GVRP, SYS_DISABLED);
    EXPECT_EQ(reserved_rule(ACL_RSV_GVRP), DROP);

    // An empty action stays empty, although the engine has added its counter to it.
    EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_GVRP, nullptr, nullptr, &NO_ACTION), SYS_ERR_OK);
    EXPECT_EQ(reserved_rule(ACL_RSV_GVRP), OFF);
    // Once through both states proves that the empty action was stored and is not filled with the
    // counter the next time it is written.
    switch_rule(ACL_RSV_GVRP, SYS_ENABLED);
    switch_rule(ACL_RSV_GVRP, SYS_DISABLED);
    EXPECT_EQ(reserved_rule(ACL_RSV_GVRP), OFF);
}

TEST_P(Reserved, RuleWithGivenPortsFollowsThemAndKeepsItsOtherConditions)
{
    const sim_acl_frame_t eapol = bridge_group(0x03, 0x888E);

    EXPECT_EQ(fate_of(eapol), OFF);
    give_ports(ACL_RSV_EAPOL, {3, 27});
    EXPECT_EQ(fate_of(eapol), DROP);
    // A frame from the same port with another ethertype passes by, so giving the ports has not
    // wiped the rule's ethertype condition.
    EXPECT_EQ(fate_of(l2(host_mac(2))), OFF);
    // The new mask replaces the old one: 3 is out as soon as just 27 is named.
    give_ports(ACL_RSV_EAPOL, {27});
    EXPECT_EQ(fate_of(eapol), OFF);
}

TEST_P(Reserved, MirrorRuleMatchesItsLatestVlansOnly)
{
    const kel_acl_entryAction_t mirror{.actionMask = KEL_ACL_ACTION_MIRROR, .mirrorIdx = 1};
    const auto mirrored = [] {
        std::vector<u16> vids;
        // Tries the VLANs 0 to 39, which takes in 10 and both ranges used below, and collects
        // those that hit the rule.
        for (sim_acl_frame_t frame = l2(host_mac(2)); frame.vid < 40; frame.vid++)
            if (reserved_hit(frame) == ACL_RSV_VLAN_MIR2)
                vids.push_back(frame.vid);
        return vids;
    };

    kel_acl_rsv_key_t key{.flags = KEL_ACL_RSV_VID, .vid = 10};
    EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_VLAN_MIR2, &key, &mirror, nullptr), SYS_ERR_OK);
    switch_rule(ACL_RSV_VLAN_MIR2, SYS_ENABLED);
    EXPECT_THAT(mirrored(), ElementsAre(10));
    EXPECT_EQ(reserved_action(ACL_RSV_VLAN_MIR2).mirror, qon_acl_step_t::on(1));

    key = {.flags = KEL_ACL_RSV_VLAN_RANGE};
    if (bruna()) {
        // The refusal covers the whole call. VLAN 10 still matches, and the drop that came along
        // is not taken over, as the fate at the end of the test shows.
        EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_VLAN_MIR2, &key, &DROPPING, nullptr), SYS_ERR_CHIP_NOT_SUPPORTED);
        EXPECT_THAT(mirrored(), ElementsAre(10));
    } else {
        // Both adds write their index into the same key, so the key ends up naming the second
        // range, 20 to 22. The first one is there to show that the index is heeded, and VLAN 10
        // must be gone as well.
        for (const kel_acl_vlanRange_t range : {kel_acl_vlanRange_t{30, 35}, {20, 22}})
            ASSERT_EQ(kel_acl_hov_vlanRange_add(&range, &key.vlanRangeIdx), SYS_ERR_OK);
        EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_VLAN_MIR2, &key, nullptr, nullptr), SYS_ERR_OK);
        EXPECT_THAT(mirrored(), ElementsAre(20, 21, 22));
    }
    EXPECT_EQ(reserved_rule(ACL_RSV_VLAN_MIR2), PASS);
}

TEST_P(Reserved, FailuresArePassedOnAndTheWishIsKept)
{
    // 52 is one past the last type, 51.
    EXPECT_EQ(kel_acl_rsv_ruleEnable_set(52, SYS_ENABLED), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(kel_acl_rsv_rule_update(52, nullptr, nullptr, nullptr), SYS_ERR_OUT_OF_RANGE);

    fail("qon_acl_ruleAction_set", {.code = QON_ERR_TIMEOUT, .times = 2});
    EXPECT_EQ(kel_acl_rsv_ruleEnable_set(ACL_RSV_LACP, SYS_ENABLED), SYS_ERR_TIMEOUT);
    // An update writes to the chip just for the present state. That it also runs into the timeout
    // shows that the failed enable was remembered.
    EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_LACP, nullptr, &FLOODING, nullptr), SYS_ERR_TIMEOUT);
    EXPECT_EQ(reserved_rule(ACL_RSV_LACP), OFF);

    // With the failures used up, one more switch brings the chip in line, and with the flood from
    // the update that failed.
    switch_rule(ACL_RSV_LACP, SYS_ENABLED);
    EXPECT_EQ(reserved_rule(ACL_RSV_LACP), FLOOD);
}

class ReservedStart : public Switch {
protected:
    // Stops after power on, without loading, so that a failure can be set up before the rules go
    // in.
    void SetUp() override { power_on(); }
};

TEST_F(ReservedStart, RulesThatAreNotAllInstalledCannotBeChanged)
{
    // The failure strikes partway through the installation. After that even a rule from the front
    // of the order, such as BPDU, refuses both calls.
    fail("qon_acl_ruleAction_set", {.on_call = 30});
    load();

    EXPECT_EQ(kel_acl_rsv_ruleEnable_set(ACL_RSV_BPDU, SYS_ENABLED), SYS_ERR_FAILED);
    EXPECT_EQ(kel_acl_rsv_rule_update(ACL_RSV_BPDU, nullptr, nullptr, &DROPPING), SYS_ERR_FAILED);
}

} // namespace
