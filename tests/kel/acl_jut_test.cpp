// What only bruna's ACL engine does.
#include <functional>

#include "sim/chip/mcast_fwd.h"
#include "tests/support/acl.h"
#include "tests/support/log.h"
#include "tests/support/switch.h"

namespace {

using Action = kel_acl_entryAction_t;
using Fields = kel_acl_entryField_t;
using Step = qon_acl_step_t;

constexpr u32 SINGLE = KEL_ACL_PROTO_USER_IPV4;
constexpr u32 QUAD = KEL_ACL_PROTO_QOS_ADV;
constexpr u32 VLAN_PHASE = KEL_ACL_PROTO_VOICE_VLAN;
constexpr u32 QUAD_GROUP_ENTRIES = QON_PIE_BLOCK_SIZE / 2;
constexpr u32 METERS_IN_BLOCK = 32;
constexpr u32 SIP = 0x0A000000;

kel_acl_entryKey_t key(u32 number)
{
    return kel_acl_entryKey_t::of(number);
}

// Matches the source addresses from SIP to SIP + 0xFFFF, so the first entry hides all others.
Fields subnet()
{
    Fields fields{.sip = SIP, .sipMask = 0xFFFF0000};
    fields.select(KEL_ACL_FIELD_SIP);
    return fields;
}

sys_err_t add(u32 proto, u32 number, const Action &action = {}, const Fields &fields = subnet())
{
    kel_acl_entryKey_t name = key(number);
    return kel_acl_entry_add(proto, &name, &action, &fields, SYS_ENABLED);
}

sys_err_t del(u32 proto, u32 number)
{
    kel_acl_entryKey_t name = key(number);
    return kel_acl_entry_del(proto, &name);
}

sys_err_t set_action(u32 proto, u32 number, Action action)
{
    kel_acl_entryKey_t name = key(number);
    return kel_acl_entryAction_set(proto, &name, &action);
}

void add_all(u32 proto, u32 first, u32 count)
{
    for (u32 number = first; number < first + count; number++)
        ASSERT_EQ(add(proto, number), SYS_ERR_OK) << number;
}

std::vector<u32> numbers(u32 proto)
{
    std::vector<u32> found;
    for (const kel_acl_entry_t &entry : acl_entries(proto))
        found.push_back(entry.key.as<u32>());
    return found;
}

u32 block_of(u32 proto, u32 number)
{
    return acl_index(proto, key(number)) / QON_PIE_BLOCK_SIZE;
}

sim_acl_frame_t frame()
{
    return {.port = chip_port(3), .ethertype = 0x0800, .sip = SIP + 1};
}

Action limit(u32 rate, u16 rateIdx = KEL_ACL_RATE_NEW)
{
    return {.rateIdx = rateIdx,
            .meter = {.type = QON_METER_TYPE_DLB, .lb0Rate = rate},
            .actionMask = KEL_ACL_ACTION_RATE_LIMIT};
}

u16 meter_of(u32 proto, u32 number)
{
    return acl_rule(proto, key(number)).action.meter.value;
}

u32 meters_left(u32 proto)
{
    u32 count = 0;
    EXPECT_EQ(kel_acl_typeMeterAvailable_get(proto, &count), SYS_ERR_OK);
    return count;
}

// Member by member, as the record has padding.
auto members(const qon_acl_action_t &a)
{
    auto step = [](const Step &s) { return std::array<u32, 3>{s.enable, s.type, s.value}; };

    return std::tuple(
        step(a.forward), step(a.counter), step(a.mirror), step(a.innerVlan), step(a.outerVlan), step(a.priority),
        step(a.cpuPriority), step(a.remark), step(a.bruna.innerRemark), step(a.bruna.outerRemark),
        std::array{a.tag.enable, a.tag.inner, a.tag.outer},
        std::array{a.bypass.enable, a.bypass.rateControl, a.bypass.stp, a.bypass.ingressDrop, a.bypass.vlanFilter},
        std::array{a.meter.enable, a.bruna.meterYellow, a.bruna.meterRed});
}

class AclJut : public SwitchOn {
protected:
    void SetUp() override
    {
        kel_acl_cb_t byNumber{[](const kel_acl_entry_t *a, const kel_acl_entry_t *b) -> i32 {
            return a->key.as<u32>() < b->key.as<u32>();
        }};

        SwitchOn::SetUp();
        for (u32 proto : {SINGLE, QUAD, VLAN_PHASE})
            kel_acl_cb_register(proto, &byNumber);
    }
};

RUN_ON(AclJut, std::vector<Board>{{"X3A", SIM_BOARD_REFERENCE}, {"X3B"}});

TEST_P(AclJut, StartPreparesThePortsAndTheFixedTemplates)
{
    bool hasEgress = sim_board.chip.chipId == KEL_CHIP_ID_X3B;

    for (u32 phase : {QON_PHASE_JUT_VLAN, QON_PHASE_JUT_INGRESS, QON_PHASE_JUT_EGRESS}) {
        bool egress = phase == QON_PHASE_JUT_EGRESS;
        u32 outer = !egress || hasEgress;

        EXPECT_THAT(sim_acl.vlanSel[phase], testing::ElementsAre(outer, outer, outer, 0, outer)) << phase;
        for (u32 port = 0; port < SYS_MAX_CHIP_PORTS; port++)
            EXPECT_EQ(sim_acl.portLookup[port][phase], !egress && sim_board.frontPorts.test(port)) << port;
    }
    EXPECT_TRUE(sim_acl.meterExcludesIfg);
}

TEST_P(AclJut, BlocksAreLookedUpInTheOrderOfTheirClaimWhereverTheyLie)
{
    ASSERT_EQ(add(VLAN_PHASE, 1), SYS_ERR_OK);
    u32 low = block_of(VLAN_PHASE, 1);
    add_all(SINGLE, 1, QON_PIE_BLOCK_SIZE);
    u32 high = block_of(SINGLE, 1);
    ASSERT_LT(low, high);
    ASSERT_EQ(del(VLAN_PHASE, 1), SYS_ERR_OK);

    // The first block shifts as one run, after its last entry has crossed into the new one.
    u32 moves = calls("qon_acl_rule_move");
    ASSERT_EQ(add(SINGLE, 0), SYS_ERR_OK);
    EXPECT_EQ(calls("qon_acl_rule_move") - moves, 2u);
    EXPECT_EQ(acl_index(SINGLE, key(QON_PIE_BLOCK_SIZE)), low * QON_PIE_BLOCK_SIZE);
    EXPECT_EQ(acl_hit(frame()).value().key, key(0));

    const sim_acl_block_t &block = sim_acl.block[low];
    auto settings = [&] { return std::array{block.phase, block.group, block.logicId, block.templates[0]}; };
    EXPECT_THAT(settings(), testing::ElementsAre(QON_PHASE_JUT_INGRESS, 2, 1, 1));

    ASSERT_EQ(del(SINGLE, 0), SYS_ERR_OK);
    EXPECT_EQ(acl_index(SINGLE, key(QON_PIE_BLOCK_SIZE)), (high + 1) * QON_PIE_BLOCK_SIZE - 1);
    EXPECT_THAT(settings(), testing::ElementsAre(QON_PHASE_JUT_VLAN, 0, 0, 0));
    EXPECT_EQ(acl_usage().reserved[SINGLE], QON_PIE_BLOCK_SIZE);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, PairsOfBlocksStartAtEvenPlacesAndNoBlockMakesWayForThem)
{
    u32 room = 0;

    // Leaves one block free at the end, and another that is not next to it.
    ASSERT_EQ(add(VLAN_PHASE, 1), SYS_ERR_OK);
    ASSERT_EQ(kel_acl_typeAvailable_get(SINGLE, &room), SYS_ERR_OK);
    add_all(SINGLE, 0, room - QON_PIE_BLOCK_SIZE);
    ASSERT_EQ(del(VLAN_PHASE, 1), SYS_ERR_OK);

    system_ready();
    EXPECT_EQ(add(QUAD, 0), SYS_ERR_ACL_BLOCK_FULL);
    EXPECT_EQ(system_log("TCAM_FULL").size(), 1u);

    for (u32 count = 1; count <= QON_PIE_BLOCK_SIZE; count++)
        ASSERT_EQ(del(SINGLE, room - QON_PIE_BLOCK_SIZE - count), SYS_ERR_OK);
    ASSERT_EQ(add(QUAD, 0), SYS_ERR_OK);

    u32 base = block_of(QUAD, 0);
    EXPECT_EQ(base, sim_acl_blocks() - 2);
    EXPECT_THAT(sim_acl.block[base].templates, testing::ElementsAre(0, 3, 0));
    EXPECT_THAT(sim_acl.block[base + 1].templates, testing::ElementsAre(4, 0, 0));
    EXPECT_EQ(sim_acl.block[base + 1].logicId, 1u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, EveryChipFailureAtAGroupsBorderIsReportedAndKeepsTheOrder)
{
    add_all(QUAD, 1, QUAD_GROUP_ENTRIES);
    const std::vector<u32> before = numbers(QUAD);
    const u32 meters = meters_left(QUAD);

    for (const char *function :
         {"qon_pie_phase_set", "qon_acl_templateSelector_set", "qon_pie_blockGrouping_set", "qon_acl_rule_move",
          "qon_acl_rule_del", "qon_acl_ruleOperation_set", "qon_acl_ruleEntryField_write", "qon_pie_meterEntry_set",
          "qon_acl_ruleAction_set", "qon_acl_ruleValidate_set"}) {
        for (u32 call = 1;; call++) {
            SCOPED_TRACE(std::string(function) + " call " + std::to_string(call));
            u32 start = calls(function);
            auto struck = [&] { return calls(function) - start >= call; };

            fail(function, {.on_call = call, .code = QON_ERR_TIMEOUT});
            sys_err_t result = add(QUAD, 0, limit(100));
            ASSERT_EQ(result != SYS_ERR_OK, struck());
            if (result == SYS_ERR_OK) {
                result = del(QUAD, 0);
                // A meter that nothing uses does no harm when the chip fails to clear it.
                bool reported = struck() && std::string(function) != "qon_pie_meterEntry_set";
                ASSERT_EQ(result, reported ? SYS_ERR_TIMEOUT : SYS_ERR_OK);
            } else {
                ASSERT_EQ(numbers(QUAD), before);
                ASSERT_EQ(acl_usage().reserved[QUAD], 2 * QON_PIE_BLOCK_SIZE);
            }
            bool last = !struck();
            sim_faults_clear();
            ASSERT_TRUE(acl_chip_equals_shadow());
            ASSERT_FALSE(acl_lookup({.port = chip_port(3), .ethertype = 0x0800, .sip = ~SIP}));

            // Whatever hole is left, an entry of the lowest priority goes to the end, and a delete tidies up.
            ASSERT_EQ(add(QUAD, 1000), SYS_ERR_OK);
            ASSERT_TRUE(std::ranges::is_sorted(numbers(QUAD)));
            ASSERT_EQ(del(QUAD, 0), SYS_ERR_OK);
            ASSERT_EQ(del(QUAD, 1000), SYS_ERR_OK);
            ASSERT_EQ(numbers(QUAD), before);
            ASSERT_EQ(acl_usage().reserved[QUAD], 2 * QON_PIE_BLOCK_SIZE);
            ASSERT_EQ(meters_left(QUAD), meters);
            ASSERT_EQ(acl_hit(frame()).value().key, key(1));
            if (last)
                break;
        }
    }
}

TEST_P(AclJut, ClearGoesOnAfterAFailureAndReportsIt)
{
    kel_acl_entryKey_t name = key(1);

    EXPECT_EQ(kel_acl_entry_clr(QUAD, &name), SYS_ERR_ENTRY_NOT_FOUND);
    ASSERT_EQ(add(QUAD, 1), SYS_ERR_OK);
    u32 index = acl_index(QUAD, name);

    fail("qon_acl_rule_del", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(kel_acl_entry_clr(QUAD, &name), SYS_ERR_TIMEOUT);
    EXPECT_TRUE(sim_acl.rule[index].valid);
    EXPECT_FALSE(sim_acl.rule[index + QON_PIE_BLOCK_SIZE].valid);

    EXPECT_EQ(kel_acl_entry_clr(QUAD, &name), SYS_ERR_OK);
    EXPECT_FALSE(sim_acl.rule[index].valid);
    ASSERT_EQ(add(QUAD, 1), SYS_ERR_OK);
    EXPECT_EQ(acl_hit(frame()).value().key, name);
}

TEST_P(AclJut, FieldsThatOnlyBrunaHasOrWritesItsOwnWay)
{
    constexpr u32 MAC = KEL_ACL_PROTO_USER_MAC;
    constexpr u32 RSV = KEL_ACL_PROTO_RSV;
    constexpr u32 LAST = 0x7FFF7FFF;
    const sim_acl_frame_t any{.port = chip_port(3), .dmac = {2, 0, 0, 0, 0, 9}, .ethertype = 0x9999};
    using Change = std::function<void(sim_acl_frame_t &)>;
    const struct {
        u32 proto;
        kel_acl_field_t bit;
        Fields fields;
        Change match;
    } cases[] = {
        {VLAN_PHASE, KEL_ACL_FIELD_SPN, {.spn = 25}, [](auto &f) { f.port = chip_port(25); }},
        {VLAN_PHASE, KEL_ACL_FIELD_DMAC_HIT, {.dmacHit = 1}, [](auto &f) { f.dmacHit = 1; }},
        {VLAN_PHASE, KEL_ACL_FIELD_ATTACK_HIT, {.attackHit = 1, .attackHitMask = 1}, [](auto &f) { f.attackHit = 3; }},
        {VLAN_PHASE, KEL_ACL_FIELD_45, {.field45 = 2, .field45Mask = 2}, [](auto &f) { f.pktFlag = 3; }},
        {VLAN_PHASE, KEL_ACL_FIELD_VID, {.vid = 300}, [](auto &f) { f.vid = 300; }},
        {MAC, KEL_ACL_FIELD_VID, {.vid = 300}, [](auto &f) { f.vid = 300; }},
        {MAC, KEL_ACL_FIELD_FRAME_TYPE, {.frameType = KEL_ACL_FRAME_SNAP}, [](auto &f) { f.snap = 1; }},
        {MAC, KEL_ACL_FIELD_SWITCH_MAC, {}, [](auto &f) { f.dmac = sim_board.mac; }},
        {MAC,
         KEL_ACL_FIELD_ETHERTYPE,
         {.ethertype = 0x42E0, .frameType = KEL_ACL_FRAME_LLC},
         [](auto &f) { f.llc = 1, f.ethertype = 0x42E0; }},
        {RSV, KEL_ACL_FIELD_STP_DROP, {.stpDrop = 1, .stpDropMask = 1}, [](auto &f) { f.stpDrop = 1; }},
        {RSV, KEL_ACL_FIELD_VLAN_GROUP, {.vlanGroup = 0x104}, [](auto &f) { f.vlanGroup = 0x104; }},
    };

    for (auto [proto, bit, fields, match] : cases) {
        auto hits = [&](const sim_acl_frame_t &candidate) {
            std::optional<kel_acl_entry_t> hit = acl_hit(candidate, proto);
            return hit && hit->key == key(LAST);
        };
        sim_acl_frame_t matching = any;

        match(matching);
        // bruna has no VLAN range field, and ignores it.
        fields.select(bit, KEL_ACL_FIELD_VLAN_RANGE);
        ASSERT_EQ(add(proto, LAST, {}, fields), SYS_ERR_OK) << bit;
        EXPECT_TRUE(hits(matching)) << bit;
        EXPECT_FALSE(hits(any)) << bit;
        ASSERT_EQ(del(proto, LAST), SYS_ERR_OK);
    }
}

TEST_P(AclJut, SixteenRangeCheckersAndNoSourcePortWithoutPacketInfo)
{
    Fields fields{.l4SportRangeIdx = 3, .l4DportRangeIdx = 15};

    fields.select(KEL_ACL_FIELD_L4_SPORT_RANGE, KEL_ACL_FIELD_L4_DPORT_RANGE);
    ASSERT_EQ(add(SINGLE, 1, {}, fields), SYS_ERR_OK);
    EXPECT_EQ(acl_rule(SINGLE, key(1)).mask.portRanges, 0x8008);

    fields.l4DportRangeIdx = 16;
    EXPECT_EQ(add(SINGLE, 2, {}, fields), SYS_ERR_INPUT);
    fields = {};
    fields.select(KEL_ACL_FIELD_SPN);
    EXPECT_EQ(add(SINGLE, 2, {}, fields), SYS_ERR_ACL_FIELD_NOT_IN_TEMPLATE);
    EXPECT_EQ(numbers(SINGLE), std::vector{1u});
}

TEST_P(AclJut, ActionsOfEachPhase)
{
    constexpr u32 REMARKS = KEL_ACL_ACTION_DSCP_REMARK | KEL_ACL_ACTION_OUTER_REMARK | KEL_ACL_ACTION_INNER_REMARK;
    constexpr u32 BYPASSES =
        KEL_ACL_ACTION_BYPASS_STP | KEL_ACL_ACTION_SKIP_VLAN_FILTER | KEL_ACL_ACTION_BYPASS_IGR_DROP;
    const Step trap = Step::on(cpu_port(), QON_FORWARD_REDIRECT);
    const Step copy = Step::on(cpu_port(), QON_FORWARD_COPY);
    const struct {
        u32 proto;
        u32 flags;
        qon_acl_action_t chip;
        u32 routeType = 0;
    } cases[] = {
        {SINGLE, KEL_ACL_ACTION_PERMIT, {}},
        {SINGLE, KEL_ACL_ACTION_FORCE_PERMIT, {Step::on(0, QON_FORWARD_PERMIT)}},
        {SINGLE,
         KEL_ACL_ACTION_FORCE_PERMIT | KEL_ACL_ACTION_DROP | KEL_ACL_ACTION_TRAP,
         {Step::on(0, QON_FORWARD_DROP)}},
        {SINGLE, KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_COPY2CPU, {trap}},
        {SINGLE, KEL_ACL_ACTION_PORT_SHUTDOWN, {trap}},
        {SINGLE,
         KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_PRIORITY,
         {.forward = copy, .priority = Step::on(6), .cpuPriority = Step::on(6)}},
        {VLAN_PHASE, KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_PRIORITY, {.forward = copy, .priority = Step::on(6)}},
        {SINGLE, KEL_ACL_ACTION_REDIRECT | KEL_ACL_ACTION_COPY, {Step::on(chip_port(25), QON_FORWARD_REDIRECT)}},
        {SINGLE, KEL_ACL_ACTION_COPY, {Step::on(chip_port(25), QON_FORWARD_COPY)}},
        {SINGLE, KEL_ACL_ACTION_ROUTE, {}},
        {VLAN_PHASE, KEL_ACL_ACTION_ROUTE, {Step::on(77, QON_FORWARD_ROUTE)}},
        {VLAN_PHASE, KEL_ACL_ACTION_ROUTE, {Step::on(77, QON_FORWARD_ROUTE_DEFAULT)}, 1},
        {SINGLE,
         KEL_ACL_ACTION_MIRROR | KEL_ACL_ACTION_PRIORITY_CPU,
         {.mirror = Step::on(2), .cpuPriority = Step::on(6)}},
        {SINGLE, REMARKS, {.remark = Step::on(5, QON_REMARK_DSCP), .bruna = {Step::on(5), Step::on(5)}}},
        {SINGLE, KEL_ACL_ACTION_OUTER_REMARK, {.bruna = {.outerRemark = Step::on(5)}}},
        {VLAN_PHASE,
         KEL_ACL_ACTION_CVID | KEL_ACL_ACTION_SVID | KEL_ACL_ACTION_C_UNTAG | KEL_ACL_ACTION_STAG,
         {.innerVlan = Step::on(10), .outerVlan = Step::on(20), .tag = {1, QON_TAG_UNTAGGED, QON_TAG_TAGGED}}},
        {SINGLE, BYPASSES, {}},
        {VLAN_PHASE, BYPASSES, {.bypass = {.enable = 1, .stp = 1, .vlanFilter = 1}}},
        {SINGLE, KEL_ACL_ACTION_BYPASS_RATE, {.bypass = {.enable = 1, .rateControl = 1}}},
        {SINGLE, KEL_ACL_ACTION_RATE_LIMIT, {.meter = {1}, .bruna = {.meterYellow = 1, .meterRed = 1}}},
    };

    ASSERT_EQ(add(SINGLE, 1), SYS_ERR_OK);
    ASSERT_EQ(add(VLAN_PHASE, 1), SYS_ERR_OK);
    for (auto [proto, flags, chip, routeType] : cases) {
        Action action{.rateIdx = KEL_ACL_RATE_NEW,
                      .actionMask = flags,
                      .routeIdx = 77,
                      .routeType = routeType,
                      .cvid = 10,
                      .svid = 20,
                      .port = 25,
                      .mirrorIdx = 2,
                      .remark = 5,
                      .pri = 6};

        chip.counter.enable = 1;
        ASSERT_EQ(set_action(proto, 1, action), SYS_ERR_OK) << std::hex << flags;
        EXPECT_EQ(members(acl_lookup(frame(), proto).value().action), members(chip)) << std::hex << flags;
    }

    EXPECT_EQ(set_action(SINGLE, 1, {.actionMask = KEL_ACL_ACTION_COPY, .port = LOGIC_PORTS}), SYS_ERR_PORT_ID);
    EXPECT_EQ(set_action(SINGLE, 2, {}), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(add(KEL_ACL_PROTO_VOICE_REMARK, 1), SYS_ERR_ACL_PHASE);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, FloodReachesTheCpuOnlyTogetherWithACopy)
{
    auto flooded = [](u32 flags) {
        EXPECT_EQ(add(SINGLE, 1, {.actionMask = KEL_ACL_ACTION_FLOOD | flags}), SYS_ERR_OK);
        Step forward = acl_rule(SINGLE, key(1)).action.forward;
        EXPECT_EQ(forward.type, QON_FORWARD_FLOOD);
        return sim_mcast_fwd.ports[forward.value];
    };

    EXPECT_EQ(flooded(KEL_ACL_ACTION_TRAP), sim_board.frontPorts);
    EXPECT_EQ(flooded(KEL_ACL_ACTION_COPY2CPU), sim_board.frontPorts | sys_physic_portmask_t::of(cpu_port()));
}

TEST_P(AclJut, AMeterBlockServesOneProtocolUntilItsLastMeterIsGivenBack)
{
    const u32 all = meters_left(SINGLE);

    ASSERT_EQ(add(QUAD, 1, limit(100)), SYS_ERR_OK);
    u16 shared = meter_of(QUAD, 1);
    ASSERT_EQ(add(QUAD, 2, limit(0, shared)), SYS_ERR_OK);
    EXPECT_EQ(meter_of(QUAD, 2), shared);
    EXPECT_EQ(meters_left(QUAD), all - 1);
    EXPECT_EQ(meters_left(SINGLE), all - METERS_IN_BLOCK);

    EXPECT_EQ(add(SINGLE, 1, limit(0, shared)), SYS_ERR_FAILED);
    EXPECT_EQ(add(QUAD, 3, limit(0, shared + 1)), SYS_ERR_ACL_RATE_ID);
    EXPECT_EQ(add(QUAD, 3, limit(0, SIM_ACL_METERS)), SYS_ERR_INPUT);

    ASSERT_EQ(del(QUAD, 1), SYS_ERR_OK);
    EXPECT_EQ(sim_acl.meter[shared].lb0Rate, 100u);
    ASSERT_EQ(set_action(QUAD, 2, {}), SYS_ERR_OK);
    EXPECT_EQ(sim_acl.meter[shared].lb0Rate, 0u);
    EXPECT_EQ(meters_left(SINGLE), all);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, AFullMeterTableKeepsTheOldActionAndRecovers)
{
    const u32 all = meters_left(SINGLE);

    for (u32 number = 0; number < all; number++)
        ASSERT_EQ(add(SINGLE, number, limit(number + 1)), SYS_ERR_OK);

    system_ready();
    EXPECT_EQ(set_action(SINGLE, 7, limit(9999)), SYS_ERR_ACL_METER_FULL);
    EXPECT_EQ(system_log("METER_FULL").size(), 1u);
    EXPECT_EQ(sim_acl.meter[meter_of(SINGLE, 7)].lb0Rate, 8u);

    ASSERT_EQ(del(SINGLE, 0), SYS_ERR_OK);
    EXPECT_EQ(add(QUAD, 1, limit(1)), SYS_ERR_ACL_METER_FULL);
    for (u32 rate : {9998, 9999})
        ASSERT_EQ(add(SINGLE, 7, limit(rate)), SYS_ERR_OK);
    EXPECT_EQ(sim_acl.meter[meter_of(SINGLE, 7)].lb0Rate, 9999u);
    EXPECT_TRUE(acl_chip_equals_shadow());
}

TEST_P(AclJut, EveryEntryCountsItsHitsAndTakesItsCountAlong)
{
    kel_acl_entryKey_t name = key(5), unknown = key(6);
    u64 packets = 0;

    ASSERT_EQ(add(SINGLE, 5), SYS_ERR_OK);
    acl_rule(SINGLE, name).counter[QON_ACL_COUNTER_PACKETS] = 0xFFFFFFFF;
    acl_lookup(frame());
    ASSERT_EQ(add(SINGLE, 1), SYS_ERR_OK);
    EXPECT_EQ(kel_acl_entryCounter_get(SINGLE, &name, &packets), SYS_ERR_OK);
    EXPECT_EQ(packets, 0x100000000u);

    EXPECT_EQ(kel_acl_entryCounter_clr(SINGLE, &name), SYS_ERR_OK);
    EXPECT_EQ(kel_acl_entryCounter_get(SINGLE, &name, &packets), SYS_ERR_OK);
    EXPECT_EQ(packets, 0u);

    EXPECT_EQ(kel_acl_entryCounter_get(SINGLE, &unknown, &packets), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(kel_acl_entryCounter_clr(SINGLE, &unknown), SYS_ERR_OK);
    fail("qon_acl_statCnt_get", {.code = QON_ERR_PORT_ID});
    EXPECT_EQ(kel_acl_entryCounter_get(SINGLE, &name, &packets), SYS_ERR_PORT_ID);
}

} // namespace
