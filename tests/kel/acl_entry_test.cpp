// What an entry matches and holds, the range checkers and the views, on every family.
#include "sim/chip/mcast_fwd.h"
#include "tests/kel/acl_fixture.h"

namespace {

// Hides that bruna takes port ranges through other calls than the other families, so that the
// cases can be written once.
class AclEntry : public EmptyAcl {
protected:
    // The key of the entry that add() makes for number 1, for calls that want the key itself.
    static constexpr kel_acl_entryKey_t ONE = {{1}};

    static sys_err_t port_range_add(u32 lower, u32 upper, u32 direction, u32 *index)
    {
        kel_acl_hovL4Range_t hov{.upper = upper, .lower = lower, .direction = direction};
        // The direction is added to the source port's range type, so the range types must follow
        // the order of the directions: destination, which is 1, gives the type after it.
        kel_acl_rangeChk_t jut{QON_RANGE_L4_SPORT + direction, upper, lower};

        return bruna() ? kel_acl_jut_entryRange_add(&jut, index) : kel_acl_hov_l4portRange_add(&hov, index);
    }

    static sys_err_t port_range_del(u32 index)
    {
        return bruna() ? kel_acl_jut_entryRange_del(index) : kel_acl_hov_l4portRange_del(index);
    }

    // How many range checkers there are, and so also the first index that is out of range.
    static u32 port_ranges() { return bruna() ? KEL_ACL_RANGE_CHECKS : KEL_ACL_L4PORT_RANGES; }

    // A value in match counts only once its field's bit is set. Cases can thus carry a value and
    // select it later.
    static kel_acl_entryField_t selecting(std::initializer_list<kel_acl_field_t> bits, kel_acl_entryField_t match = {})
    {
        for (kel_acl_field_t bit : bits)
            match.select(bit);
        return match;
    }

    // Finds the ports an entry covers by looking up a bare frame from each front port and from the
    // CPU port.
    static sys_physic_portmask_t matching_ports()
    {
        sys_physic_portmask_t found{};

        for (u32 port : sim_board.frontPorts | sys_physic_portmask_t::of(cpu_port()))
            found.set(port, acl_lookup({.port = port}).has_value());
        return found;
    }

    static u64 packets(u32 proto)
    {
        // Starts at a value no case expects, so a call that reports success without writing the
        // count is noticed.
        u64 count = ~0ull;

        EXPECT_EQ(kel_acl_entryCounter_get(proto, &ONE, &count), SYS_ERR_OK);
        return count;
    }
};

RUN_ON(AclEntry, EACH_ACL_CHIP);

// The cases rewrite one entry, so a field that lingers from an earlier one shows too.
TEST_P(AclEntry, EachFieldTellsFramesApart)
{
    constexpr sys_mac_t OUI = {{0xFF, 0xFF, 0xFF}};
    constexpr u16 ARP = 0x0806, IP4 = 0x0800, IP6 = 0x86DD;
    // Each miss is a near hit. VID 44 and L4 port 443 % 256 share the low byte of the wanted
    // value, so a field cut to 8 bits would match them. Others hold the right value in the
    // neighbouring field, such as source for destination.
    struct {
        kel_acl_entryField_t match;
        // Masked cases show which bits count. Priority 5 & 6 is 4 and hits, 6 & 6 is 6 and misses.
        // TCP flags 0x0A & 0x12 is 2 and hits, 0x12 misses. DSCP is the upper six bits of the TOS
        // byte, so a TOS of 46 means DSCP 11. Precedence is its upper three bits, and 0xBF gives
        // 5.
        sim_acl_frame_t hit, miss;
    } cases[] = {
        {selecting({KEL_ACL_FIELD_DMAC}, {.dmac = {{1, 2, 3}}, .dmacMask = OUI}),
         {.dmac = {{1, 2, 3, 4}}},
         {.smac = {{1, 2, 3}}}},
        {selecting({KEL_ACL_FIELD_SMAC}, {.smac = {{2, 2, 3}}, .smacMask = OUI}),
         {.smac = {{2, 2, 3, 4}}},
         {.dmac = {{2, 2, 3}}}},
        {selecting({KEL_ACL_FIELD_SIP}, {.sip = 0x0A010000, .sipMask = 0xFFFF0000}),
         {.sip = 0x0A010203},
         {.dip = 0x0A010203}},
        {selecting({KEL_ACL_FIELD_DIP}, {.dip = 0x0A010000, .dipMask = 0xFFFF0000}),
         {.dip = 0x0A010203},
         {.dip = 0x0A020203}},
        {selecting({KEL_ACL_FIELD_IPV6, KEL_ACL_FIELD_DIP}, {.dip6 = {{0xFF, 2}}, .dip6Mask = {{0xFF, 0xFF}}}),
         {.ethertype = IP6, .dip6 = {{0xFF, 2, 9}}},
         {.ethertype = IP6, .sip6 = {{0xFF, 2}}}},
        {selecting({KEL_ACL_FIELD_IPV6, KEL_ACL_FIELD_SIP}, {.sip6 = {{0xFE, 0x80}}, .sip6Mask = {{0xFF, 0xC0}}}),
         {.ethertype = IP6, .sip6 = {{0xFE, 0x81}}},
         {.ethertype = IP4, .sip6 = {{0xFE, 0x81}}}},
        {selecting({KEL_ACL_FIELD_VID}, {.vid = 300}), {.vid = 300}, {.vid = 44}},
        {selecting({KEL_ACL_FIELD_8021P}, {.dot1p = 4, .dot1pMask = 6}), {.priority = 5}, {.priority = 6}},
        {selecting({KEL_ACL_FIELD_ETHERTYPE}, {.ethertype = ARP}), {.ethertype = ARP}, {.ethertype = IP4}},
        {selecting({KEL_ACL_FIELD_FRAME_TYPE}, {.frameType = KEL_ACL_FRAME_ETHERNET}), {}, {.snap = 1}},
        {selecting({KEL_ACL_FIELD_FRAME_TYPE}, {.frameType = KEL_ACL_FRAME_SNAP}), {.snap = 1}, {.llc = 1}},
        {selecting({KEL_ACL_FIELD_FRAME_TYPE, KEL_ACL_FIELD_ETHERTYPE},
                   {.ethertype = 0x4243, .frameType = KEL_ACL_FRAME_LLC}),
         {.llc = 1, .ethertype = 0x4243},
         {.llc = 1, .ethertype = 0x4342}},
        {selecting({KEL_ACL_FIELD_L4_SPORT}, {.l4Sport = 1024}), {.l4Sport = 1024}, {.l4Dport = 1024}},
        {selecting({KEL_ACL_FIELD_L4_DPORT}, {.l4Dport = 443}), {.l4Dport = 443}, {.l4Dport = 443 % 256}},
        {selecting({KEL_ACL_FIELD_IP_PROTO}, {.ipProto = 17}), {.ipProto = 17}, {.ipProto = 6}},
        {selecting({KEL_ACL_FIELD_DSCP}, {.dscp = 46}), {.tos = 46 << 2 | 1}, {.tos = 46}},
        {selecting({KEL_ACL_FIELD_PRECEDENCE}, {.precedence = 5}), {.tos = 0xBF}, {.tos = 5}},
        {selecting({KEL_ACL_FIELD_TCP_FLAG}, {.tcpFlag = 2, .tcpFlagMask = 0x12}),
         {.tcpFlags = 0x0A},
         {.tcpFlags = 0x12}},
        {selecting({KEL_ACL_FIELD_ICMP_TYPE, KEL_ACL_FIELD_ICMP_CODE}, {.icmpType = 3, .icmpCode = 1}),
         {.icmpType = 3, .icmpCode = 1},
         {.icmpType = 1, .icmpCode = 3}},
        {selecting({KEL_ACL_FIELD_IGMP_TYPE}, {.igmpType = 0x16}), {.igmpType = 0x16}, {.igmpType = 0x17}},
        {selecting({KEL_ACL_FIELD_MGMT_VID}), {.mgmtVlan = 1}, {}},
        {selecting({KEL_ACL_FIELD_SWITCH_MAC}), {.dmac = sim_board.mac}, {}},
        {selecting({KEL_ACL_FIELD_L2, KEL_ACL_FIELD_IPV4}), {.ethertype = 0x88CC}, {.ethertype = IP4}},
        {selecting({KEL_ACL_FIELD_IP_PKT, KEL_ACL_FIELD_IPV4}), {.ethertype = IP6}, {.ethertype = ARP}},
        {selecting({KEL_ACL_FIELD_IPV4}), {.ethertype = IP4}, {.ethertype = IP6}},
        {selecting({KEL_ACL_FIELD_STAG_STATUS}, {.stagStatus = KEL_ACL_TAG_PRIORITY}),
         {.priorityTagged = 1},
         {.tagged = 1}},
        {selecting({KEL_ACL_FIELD_STAG_STATUS}, {.stagStatus = KEL_ACL_TAG_UNTAGGED}), {}, {.tagged = 1}},
    };

    for (u32 row = 0; auto &[match, hit, miss] : cases) {
        // Both frames come from the same port, so the port can't be what tells them apart.
        hit.port = miss.port = chip_port(0);
        ASSERT_EQ(add(QOS, 1, match, {}), SYS_ERR_OK) << "case " << row;
        EXPECT_TRUE(acl_lookup(hit)) << "case " << row;
        EXPECT_FALSE(acl_lookup(miss)) << "case " << row;
        row++;
    }
    // Still the usage of a single entry, since each add with the same key replaced the one before.
    EXPECT_EQ(acl_usage().used[QOS], 4u);
}

TEST_P(AclEntry, SourcePorts)
{
    sys_logic_portmask_t others = ports({2, 27}), none{};
    // bruna does not look up what the CPU sends.
    sys_physic_portmask_t cpu = bruna() ? sys_physic_portmask_t{} : sys_physic_portmask_t::of(cpu_port());
    // Both a single port and a port mask are filled in, but for now only the mask is selected.
    kel_acl_entryField_t match = selecting({KEL_ACL_FIELD_SPM}, {.spn = 9, .spm = ports({0, 25})});

    ASSERT_EQ(add(RSV, 1, match, {}), SYS_ERR_OK);
    EXPECT_EQ(matching_ports(), chip_ports({0, 25}));

    // CARE_CPU brings in the CPU port beside those of the mask.
    match.select(KEL_ACL_FIELD_CARE_CPU);
    EXPECT_EQ(kel_acl_entryInfo_set(RSV, &ONE, &match), SYS_ERR_OK);
    EXPECT_EQ(matching_ports(), chip_ports({0, 25}) | cpu);

    EXPECT_EQ(kel_acl_entrySpm_set(RSV, &ONE, &others), SYS_ERR_OK);
    // Setting the mask alone replaces the ports and drops the CPU port as well.
    EXPECT_EQ(matching_ports(), chip_ports({2, 27}));
    EXPECT_EQ(kel_acl_entrySpm_set(RSV, &ONE, &none), SYS_ERR_OK);
    // An empty mask matches no port, rather than any port.
    EXPECT_EQ(matching_ports(), chip_ports({}));

    // Now SPM, SPN and CARE_CPU are all selected. The CPU port alone is expected, and neither port
    // 9 nor the mask.
    match.select(KEL_ACL_FIELD_SPN);
    EXPECT_EQ(kel_acl_entryInfo_set(RSV, &ONE, &match), SYS_ERR_OK);
    EXPECT_EQ(matching_ports(), cpu);

    match.fieldMask.reset(KEL_ACL_FIELD_CARE_CPU);
    EXPECT_EQ(kel_acl_entryInfo_set(RSV, &ONE, &match), SYS_ERR_OK);
    // Without CARE_CPU the single port counts and the mask, though still selected, does not.
    EXPECT_EQ(matching_ports(), chip_ports({9}));
}

TEST_P(AclEntry, RefusedFieldsChangeNothing)
{
    // In turn: a field that the IPV4 templates lack, the first range index past the end, one far
    // past it, and an unknown frame type.
    struct {
        kel_acl_entryField_t match;
        sys_err_t result;
    } cases[] = {
        {selecting({KEL_ACL_FIELD_DMAC}), SYS_ERR_ACL_FIELD_NOT_IN_TEMPLATE},
        {selecting({KEL_ACL_FIELD_L4_SPORT_RANGE}, {.l4SportRangeIdx = u8(port_ranges())}), SYS_ERR_INPUT},
        {selecting({KEL_ACL_FIELD_L4_DPORT_RANGE}, {.l4DportRangeIdx = 200}), SYS_ERR_INPUT},
        {selecting({KEL_ACL_FIELD_FRAME_TYPE}, {.frameType = 3}), SYS_ERR_FAILED},
    };

    fill(IPV4, 3, 1);
    for (auto &[match, result] : cases) {
        // Entry 0 is new and asks for a meter, so a refusal must leave neither a rule nor a meter
        // behind. The next call tries the same fields on an entry that exists.
        EXPECT_EQ(add(IPV4, 0, match, metered()), result);
        EXPECT_EQ(kel_acl_entryInfo_set(IPV4, &ONE, &match), result);
    }
    EXPECT_TRUE(matches(IPV4, 1));
    EXPECT_FALSE(acl_lookup(frame(IPV4, 0)));
    // Compares the driver's own copy with the chip, which shows changes made to just one of them.
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclEntry, BadArguments)
{
    constexpr u32 NO_PROTO = KEL_ACL_PROTO_END;
    kel_acl_entryField_t match{};
    kel_acl_entryAction_t action{};
    sys_logic_portmask_t mask{};
    kel_acl_cb_t callbacks{};
    u64 count;

    EXPECT_EQ(add(NO_PROTO, 1), SYS_ERR_INPUT);
    EXPECT_EQ(kel_acl_cb_register(NO_PROTO, &callbacks), SYS_ERR_INPUT);
    EXPECT_EQ(kel_acl_entry_add(MAC, &ONE, &action, nullptr, SYS_ENABLED), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(kel_acl_entry_del(MAC, nullptr), SYS_ERR_NULL_POINTER);
    // The total is the first index past the last rule.
    EXPECT_EQ(kel_acl_entryAction_byIdx_get(acl_usage().total, &action), SYS_ERR_INPUT);

    // These arguments are valid, but no entry was ever added, so the answer is that none was found
    // and not an input error.
    for (sys_err_t result : {kel_acl_entrySpm_set(MAC, &ONE, &mask), kel_acl_entryInfo_set(MAC, &ONE, &match),
                             kel_acl_entryEnable_set(MAC, &ONE, SYS_ENABLED),
                             kel_acl_entryAction_set(MAC, &ONE, &action), kel_acl_entryAction_get(MAC, &ONE, &action),
                             kel_acl_entryCounter_get(MAC, &ONE, &count), kel_acl_entryAction_byIdx_get(0, &action)})
        EXPECT_EQ(result, SYS_ERR_ENTRY_NOT_FOUND);
}

TEST_P(AclEntry, DisabledOrClearedEntryKeepsItsSlotAndComesBack)
{
    kel_acl_entryField_t match = fields(QOS, 1);

    ASSERT_EQ(add(QOS, 1, match, {}, SYS_DISABLED), SYS_ERR_OK);
    EXPECT_FALSE(matches(QOS, 1));
    EXPECT_EQ(kel_acl_entryEnable_set(QOS, &ONE, SYS_ENABLED), SYS_ERR_OK);
    EXPECT_TRUE(matches(QOS, 1));
    // 2 is neither of the two defined states and is expected to act as disabled.
    EXPECT_EQ(kel_acl_entryEnable_set(QOS, &ONE, 2), SYS_ERR_OK);
    EXPECT_FALSE(matches(QOS, 1));

    EXPECT_EQ(add(QOS, 1), SYS_ERR_OK);
    // Clearing stops the match but, unlike deleting, keeps the entry: its stored action can still
    // be read.
    EXPECT_EQ(kel_acl_entry_clr(QOS, &ONE), SYS_ERR_OK);
    EXPECT_FALSE(acl_lookup(frame(QOS, 1)));
    EXPECT_EQ(stored_action(QOS, 1).cvid, 1u);

    // Adding under the same key brings the cleared entry back to work.
    EXPECT_EQ(add(QOS, 1), SYS_ERR_OK);
    EXPECT_TRUE(matches(QOS, 1));
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclEntry, CounterFollowsItsEntryAndStartsAtZero)
{
    kel_acl_entryAction_t counted{.actionMask = KEL_ACL_ACTION_LOG_COUNTER};

    ASSERT_EQ(add(MAC, 1, counted), SYS_ERR_OK);
    acl_lookup(frame(MAC, 1));
    // A second entry arrives between the hits, so the count must stay with entry 1 even if its
    // rule is moved.
    ASSERT_EQ(add(MAC, 0, counted), SYS_ERR_OK);
    // The caller's counter index is made up. The entry must go on using its own counter and keep
    // the first hit.
    counted.logIdx = 9999;
    ASSERT_EQ(kel_acl_entryAction_set(MAC, &ONE, &counted), SYS_ERR_OK);
    acl_lookup(frame(MAC, 1));
    acl_lookup(frame(MAC, 0));
    // One hit before the changes and one after. The frame for entry 0 counts there and not here.
    EXPECT_EQ(packets(MAC), 2u);

    EXPECT_EQ(kel_acl_entryCounter_clr(MAC, &ONE), SYS_ERR_OK);
    EXPECT_EQ(packets(MAC), 0u);

    // Leaves a hit on the counter before it is freed, so that an entry which gets the same counter
    // next would show it if it weren't cleared.
    acl_lookup(frame(MAC, 1));
    ASSERT_EQ(del(MAC, 1), SYS_ERR_OK);
    ASSERT_EQ(add(IPV4, 1, counted), SYS_ERR_OK);
    EXPECT_EQ(packets(IPV4), 0u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclEntry, ChangingARateHoldsOneMeter)
{
    for (u16 rate = 1; rate <= 1000; rate++) {
        kel_acl_entryAction_t action = metered(rate);
        // Odd rates go through a full add over the same key, even ones through a change of the
        // action, so that both ways must give the old meter back.
        ASSERT_EQ(rate % 2 ? add(RATE, 1, action) : kel_acl_entryAction_set(RATE, &ONE, &action), SYS_ERR_OK);
    }
    EXPECT_EQ(acl_meters_used(), 1u);

    // The chip now refuses the rule's action. The new rate of 7 must be undone, leaving 1000 in
    // the stored action and in the chip's meter.
    fail("qon_acl_ruleAction_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(add(RATE, 1, metered(7)), SYS_ERR_TIMEOUT);
    EXPECT_EQ(stored_action(RATE, 1).rate, 1000);
    EXPECT_TRUE(acl_chip_equals_shadow());

    const qon_pie_meterEntry_t &meter = sim_acl.meter[acl_rule(RATE, ONE).action.meter.value];
    // The families keep the rate in different fields of the meter entry.
    EXPECT_EQ(vardo() ? meter.slbRate : meter.lb1Rate, 1000u);
}

TEST_P(AclEntry, SharedMeterLastsUntilItsLastUserIsGone)
{
    ASSERT_EQ(add(QOS, 1, metered()), SYS_ERR_OK);
    // A rate index taken from entry 1 makes entry 2 use the same meter instead of a new one.
    ASSERT_EQ(add(QOS, 2, metered(0, stored_action(QOS, 1).rateIdx)), SYS_ERR_OK);
    EXPECT_EQ(acl_rule(QOS, key(2)).action.meter, acl_rule(QOS, ONE).action.meter);
    // An index that names no meter is refused.
    EXPECT_EQ(add(QOS, 3, metered(0, 0xFFFE)), SYS_ERR_INPUT);

    // The entry that created the meter goes first. Entry 2 still uses it, so it may be freed only
    // with the second delete.
    ASSERT_EQ(del(QOS, 1), SYS_ERR_OK);
    EXPECT_EQ(acl_meters_used(), 1u);
    ASSERT_EQ(del(QOS, 2), SYS_ERR_OK);
    EXPECT_EQ(acl_meters_used(), 0u);
}

TEST_P(AclEntry, FullMeterTableIsLoggedAndRecoversAfterOneDelete)
{
    u32 meters = available(RATE, kel_acl_typeMeterAvailable_get);

    EXPECT_EQ(meters, sim_board.device.max_num_of_metering);
    // These entries ask for equal rates but name no meter to share, so each takes one of its own.
    for (u32 number = 0; number < meters; number++)
        ASSERT_EQ(add(RATE, number, metered()), SYS_ERR_OK);
    // Using the last meter is not yet an error, so nothing is logged until a request fails.
    EXPECT_THAT(system_log("ASIC resource"), testing::IsEmpty());

    EXPECT_EQ(add(RATE, meters, metered()), SYS_ERR_ACL_METER_FULL);
    // Entry 5 already has a meter, but a new rate needs the new meter before the old one is given
    // up, so a full table refuses this too.
    EXPECT_EQ(add(RATE, 5, metered(200)), SYS_ERR_ACL_METER_FULL);
    // One message for each of the two refusals.
    EXPECT_EQ(system_log("ASIC resource meter table full").size(), 2u);
    EXPECT_TRUE(acl_chip_equals_shadow());

    ASSERT_EQ(del(RATE, meters - 1), SYS_ERR_OK);
    EXPECT_EQ(add(RATE, meters, metered()), SYS_ERR_OK);
}

TEST_P(AclEntry, FloodReachesTheFloodPorts)
{
    sys_physic_portmask_t cpu = sys_physic_portmask_t::of(cpu_port());
    // A flood action points to a multicast entry, so the ports are read from there through the
    // rule's forward value.
    auto flooded = [](u32 number) { return sim_mcast_fwd.ports[acl_rule(MAC, key(number)).action.forward.value]; };

    ASSERT_EQ(add(MAC, 1, {.actionMask = KEL_ACL_ACTION_FLOOD}), SYS_ERR_OK);
    ASSERT_EQ(add(MAC, 2, {.actionMask = KEL_ACL_ACTION_FLOOD | KEL_ACL_ACTION_COPY2CPU}), SYS_ERR_OK);
    EXPECT_EQ(flooded(1), sim_board.frontPorts);
    // Copying to the CPU puts its port among the flood ports, so the two entries can't use the
    // same multicast entry.
    EXPECT_EQ(flooded(2), sim_board.frontPorts | cpu);

    EXPECT_EQ(kel_acl_floodPortMask_set(ports({4, 26})), SYS_ERR_OK);
    ASSERT_EQ(add(MAC, 3, {.actionMask = KEL_ACL_ACTION_FLOOD}), SYS_ERR_OK);
    EXPECT_EQ(flooded(3), chip_ports({4, 26}));
    // Entry 2 was made before the mask changed and must follow it, keeping its CPU port.
    EXPECT_EQ(flooded(2), chip_ports({4, 26}) | cpu);
}

TEST_P(AclEntry, PortRangesMatchTogether)
{
    u32 source, destination;

    ASSERT_EQ(port_range_add(1000, 2000, QON_L4_SOURCE, &source), SYS_ERR_OK);
    ASSERT_EQ(port_range_add(20, 23, QON_L4_DESTINATION, &destination), SYS_ERR_OK);
    ASSERT_EQ(add(IPV6, 1,
                  selecting({KEL_ACL_FIELD_L4_SPORT_RANGE, KEL_ACL_FIELD_L4_DPORT_RANGE},
                            {.l4SportRangeIdx = u8(source), .l4DportRangeIdx = u8(destination)}),
                  {}),
              SYS_ERR_OK);

    // 2000 and 20 are the upper end of one range and the lower end of the other, so both ends
    // belong to a range.
    EXPECT_TRUE(acl_lookup({.port = chip_port(0), .l4Sport = 2000, .l4Dport = 20}));
    EXPECT_FALSE(acl_lookup({.port = chip_port(0), .l4Sport = 2001, .l4Dport = 20}));
    // The source port fits and the destination is one too low: both ranges must match for the
    // entry to hit.
    EXPECT_FALSE(acl_lookup({.port = chip_port(0), .l4Sport = 1000, .l4Dport = 19}));
    EXPECT_THAT(proc("acl_range"), HasSubstr(bruna() ? "Lower: 20 Upper: 23\n" : " direction:1\n lower:20 upper:23\n"));
}

TEST_P(AclEntry, RangeCheckersAreSharedAndRunOut)
{
    u32 index;

    // The first add fails at the chip. It must not keep its checker, as the loop below expects to
    // start at index 0 and to get all of them.
    fail(bruna() ? "qon_pie_rangeCheck_set" : "qon_acl_rangeCheckL4Port_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(port_range_add(1, 2, QON_L4_SOURCE, &index), SYS_ERR_TIMEOUT);
    for (u32 row = 0; row < port_ranges(); row++) {
        // A different lower bound each time keeps the ranges from being shared, so each takes a
        // checker.
        ASSERT_EQ(port_range_add(row, 100, QON_L4_EITHER, &index), SYS_ERR_OK);
        EXPECT_EQ(index, row);
    }

    // The same range as in row 3 gets that index again and counts a second user, even with the
    // table full.
    EXPECT_EQ(port_range_add(3, 100, QON_L4_EITHER, &index), SYS_ERR_OK);
    EXPECT_EQ(index, 3u);
    // Takes away one of the two users, so checker 3 stays in use and the next range finds no room.
    EXPECT_EQ(port_range_del(3), SYS_ERR_OK);
    EXPECT_EQ(port_range_add(50, 60, QON_L4_EITHER, &index),
              bruna() ? SYS_ERR_ACL_VLAN_RANGE_FULL : SYS_ERR_ACL_PORT_RANGE_FULL);
    EXPECT_EQ(system_log(bruna() ? "range check entry full" : "L4 port range table full").size(), 1u);

    // The last user goes and frees the checker. Deleting it once more is accepted and changes
    // nothing, while an index past the end is refused.
    EXPECT_EQ(port_range_del(3), SYS_ERR_OK);
    EXPECT_EQ(port_range_del(3), SYS_ERR_OK);
    EXPECT_EQ(port_range_del(port_ranges()), SYS_ERR_INPUT);
    EXPECT_EQ(port_range_add(50, 60, QON_L4_EITHER, &index), SYS_ERR_OK);
    // The new range gets the one checker that was freed.
    EXPECT_EQ(index, 3u);
}

TEST_P(AclEntry, ViewsShowProtocolsTemplatesAndRules)
{
    ASSERT_EQ(add(RSV, 1), SYS_ERR_OK);
    ASSERT_EQ(add(RSV, 2, fields(RSV, 2), {}, SYS_DISABLED), SYS_ERR_OK);

    std::string protos = proc("acl_proto");
    // vardo has one protocol fewer than the other families.
    EXPECT_EQ(occurrences(protos, "\nProtocol: "), vardo() ? 10u : 11u);
    EXPECT_THAT(protos, HasSubstr(" priority:    14\n aggregate:   Double\n blkNum:      1\n tmplteNum:   2\n"
                                  " entryNum:    2\n blkEntryMax: 64\n template 0-0: 0\n template 0-1: 5\n"));
    EXPECT_THAT(protos, HasSubstr(" template 0-0: 0\n template 0-1: 3\n template 1-0: 4\n template 1-1: 0\n"));

    std::string templates = proc("acl_template");
    EXPECT_THAT(templates, HasSubstr("\nBlock 0:\n\tTemplate idx 0: 0\n\tTemplate idx 1: 5\n"));
    EXPECT_THAT(templates, HasSubstr("\nTemplate 5 field info:\n\tfield 0: dip0\n\tfield 1: dip1\n"));

    std::string rules = proc("acl_entry");
    // Two entries give two listings, so the disabled one is shown as well.
    EXPECT_EQ(occurrences(rules, "\nIdx:"), 2u);
    EXPECT_THAT(rules, HasSubstr("\nIdx:1 (1)\n 0|00:00\n"));
    EXPECT_THAT(rules, HasSubstr("\nblk 1 type:NOT USE\n"));
}

// The bytes between an action's fields, which a caller leaves as its copies had them, are nothing that the chip
// holds: two starts that give a rule the same action leave the chip's digest alike.
TEST_P(AclEntry, ActionDigestIsItsFields)
{
    ASSERT_EQ(add(MAC, 1, {.actionMask = KEL_ACL_ACTION_TRAP}), SYS_ERR_OK);
    const u32 index = acl_index(MAC, ONE), phase = bruna() ? QON_PHASE_JUT_INGRESS : QON_PHASE_HOV_INGRESS;
    // bruna needs a flag to say that the number is the rule's place in the chip.
    const u32 rule = bruna() ? index | QON_ACL_RULE_PHYSICAL : index;
    auto digest_after = [&](u8 between) -> u64 {
        qon_acl_action_t action = sim_acl.rule[index].action;
        // The gap runs from the byte after type, which is one byte long, up to value. With type at
        // 0 and value at 4 it would be bytes 1 to 3.
        constexpr size_t PADDING = offsetof(qon_acl_step_t, type) + 1, VALUE = offsetof(qon_acl_step_t, value);
        for (qon_acl_step_t *step : {&action.forward, &action.priority, &action.cpuPriority})
            std::memset(reinterpret_cast<u8 *>(step) + PADDING, between, VALUE - PADDING);
        // Written straight to the chip's interface, as going through the driver could rebuild the
        // action and lose the bytes set here.
        EXPECT_EQ(qon_acl_ruleAction_set(0, phase, rule, &action), QON_ERR_OK);

        sim_table_digest_t table;
        for (u32 at = 0; sim_table_digest_get(at, &table); at++)
            if (std::string(table.name) == "acl")
                return table.digest;
        return 0;
    };

    EXPECT_EQ(digest_after(0x00), digest_after(0xA5));
    // The rewritten rule must still work, not just have the same digest.
    EXPECT_TRUE(acl_lookup(frame(MAC, 1)));
}

// Powers the switch on without loading the driver, so that a test can arrange a failure for the
// load itself.
class AclStart : public Switch {
protected:
    void SetUp() override { power_on(); }
};

TEST_F(AclStart, EngineThatDidNotStartRefusesEverything)
{
    kel_acl_entryKey_t key{};
    kel_acl_entryAction_t action{};
    kel_acl_entryField_t match{};
    kel_acl_pieUsage_t usage;
    kel_acl_vlanRange_t range{};
    u32 count;

    // Failing on the third call stops the start halfway, after two calls have already succeeded.
    fail("qon_acl_blockPwrEnable_set", {.on_call = 3});
    load();

    // The arguments are valid, so the refusal comes from the engine's state and not from a check
    // of the input.
    for (sys_err_t result :
         {kel_acl_entry_add(0, &key, &action, &match, SYS_ENABLED), kel_acl_entry_del(0, &key),
          kel_acl_entryAction_byIdx_get(0, &action), kel_acl_typeAvailable_get(0, &count), kel_acl_pieUsage_get(&usage),
          kel_acl_floodPortMask_set({}), kel_acl_hov_vlanRange_add(&range, &count), kel_acl_info_dump(&usage)})
        EXPECT_EQ(result, SYS_ERR_FAILED);
    // The views must give nothing, rather than show tables that were never set up.
    for (const char *view : {"acl_proto", "acl_block", "acl_entry", "acl_meter", "acl_range", "acl_template"})
        EXPECT_EQ(proc(view), "");
}

} // namespace
