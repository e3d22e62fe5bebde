// Looks a frame up in the rules.
#include "sim/chip/acl.h"

namespace {

constexpr u16 ETHERTYPE_IPV4 = 0x0800;
constexpr u16 ETHERTYPE_ARP = 0x0806;
constexpr u16 ETHERTYPE_IPV6 = 0x86DD;
// The DSCP is the upper six bits of the TOS byte, so a TOS of 0xB8 gives DSCP 46.
constexpr u32 DSCP_SHIFT = 2;

// Both ends belong to the range, so lower 80 and upper 80 hit just 80. A range whose lower end is
// above its upper one hits nothing.
template <typename Range> bool within(const Range &range, u32 value)
{
    return range.lower <= value && value <= range.upper;
}

// Each half is left out only when the direction names the other port, so with QON_L4_EITHER one
// port inside the range is enough. For a range of 80 to 90, a frame from port 5000 to port 80 hits
// as destination or either, but not as source.
template <typename Range> bool ports_within(const Range &range, const sim_acl_frame_t &frame, u32 direction)
{
    return (direction != QON_L4_DESTINATION && within(range, frame.l4Sport)) ||
           (direction != QON_L4_SOURCE && within(range, frame.l4Dport));
}

bool generic_hit(const qon_pie_rangeCheck_t &range, const sim_acl_frame_t &frame)
{
    switch (range.type) {
    case QON_RANGE_INNER_VID:
    case QON_RANGE_OUTER_VID:
        // The frame carries a single VID, so the inner and the outer type test the same value.
        return within(range, frame.vid);
    case QON_RANGE_L4_SPORT:
        return ports_within(range, frame, QON_L4_SOURCE);
    case QON_RANGE_L4_DPORT:
        return ports_within(range, frame, QON_L4_DESTINATION);
    case QON_RANGE_L4_PORT:
        return ports_within(range, frame, QON_L4_EITHER);
    default:
        return within(range, frame.length);
    }
}

// Checker `index` becomes bit `index` of the key, so hits on checkers 0 and 3 give 0b1001. The
// bits are only ORed in, which needs a key whose range members start at zero. Both port loops
// write into portRanges from bit 0 on.
void ranges_check(const sim_acl_frame_t &frame, sim_acl_key_t &key)
{
    const sys_dev_info_t &chip = sim_board.device;

    for (u32 index = 0; index < chip.max_num_of_range_check_vid; index++)
        key.vidRanges[0] |= within(sim_acl.vidRange[index], frame.vid) << index;
    for (u32 index = 0; index < chip.max_num_of_range_check_l4Port; index++)
        key.portRanges |= ports_within(sim_acl.portRange[index], frame, sim_acl.portRange[index].direction) << index;
    for (u32 index = 0; index < chip.max_num_of_range_check; index++)
        key.portRanges |= generic_hit(sim_acl.range[index], frame) << index;
}

u8 frame_kind(const sim_acl_frame_t &frame)
{
    // In an LLC frame these two bytes are the DSAP and SSAP. Taking 0 instead keeps a pair such as
    // 0x08, 0x06 from passing as ARP.
    switch (frame.llc ? 0 : frame.ethertype) {
    case ETHERTYPE_ARP:
        return QON_FRAME_KIND_ARP;
    case ETHERTYPE_IPV4:
        return QON_FRAME_KIND_IPV4;
    case ETHERTYPE_IPV6:
        return QON_FRAME_KIND_IPV6;
    default:
        return QON_FRAME_KIND_L2;
    }
}

u8 frame_type(const sim_acl_frame_t &frame)
{
    if (frame.llc)
        return QON_FRAME_LLC;
    if (frame.snap)
        return sim_acl_is_bruna() ? QON_FRAME_JUT_SNAP : QON_FRAME_HOV_SNAP;
    return sim_acl_is_bruna() ? QON_FRAME_JUT_ETHERNET : QON_FRAME_HOV_ETHERNET;
}

sim_acl_key_t key_of(const sim_acl_frame_t &frame)
{
    // Members that are not named here, such as the port mask and the range hits, start at zero.
    // The two steps after this one rely on that.
    sim_acl_key_t key{
        .sip = frame.sip,
        .dip = frame.dip,
        .ethertype = frame.ethertype,
        .vid = frame.vid,
        .l4Sport = frame.l4Sport,
        .l4Dport = frame.l4Dport,
        .vlanGroup = frame.vlanGroup,
        .dmac = frame.dmac,
        .smac = frame.smac,
        .sip6 = frame.sip6,
        .dip6 = frame.dip6,
        .sourcePort = u8(frame.port),
        .frameKind = frame_kind(frame),
        .frameType = frame_type(frame),
        .tagged = frame.tagged,
        .priorityTagged = frame.priorityTagged,
        .priority = frame.priority,
        .dsap = u8(frame.ethertype >> 8),
        .ssap = u8(frame.ethertype),
        .tos = frame.tos,
        .dscp = u8(frame.tos >> DSCP_SHIFT),
        .ipProto = frame.ipProto,
        .tcpFlags = frame.tcpFlags,
        .icmpType = frame.icmpType,
        .icmpCode = frame.icmpCode,
        .igmpType = frame.igmpType,
        .mgmtVlan = frame.mgmtVlan,
        .switchMac = frame.dmac == sim_board.mac,
        .dmacHit = frame.dmacHit,
        .attackHit = frame.attackHit,
        .pktFlag = frame.pktFlag,
        .stpDrop = frame.stpDrop,
    };

    // The mask is stored with its last byte first: ports 0 to 7 are in the last of the used bytes.
    // With a mask of 4 bytes, port 10 sets bit 2 of byte 4 - 1 - 1 = 2. The port must have been
    // checked before, or the index would leave the array.
    key.sourcePorts[qon_acl_spmSize_ret(sim_board.device.cpuPort) - 1 - frame.port / 8] = 1 << frame.port % 8;
    ranges_check(frame, key);
    return key;
}

// The key comes by value because its selector is overwritten for each rule; the caller's key has
// to stay as it was for the next one.
bool fields_match(const sim_acl_rule_t &rule, sim_acl_key_t key)
{
    auto bytes = [](const sim_acl_key_t &of) { return reinterpret_cast<const u8 *>(&of); };

    // The frame is seen through each of the block's templates.
    key.selector = rule.data.selector;
    // A bit counts only where the mask has a one. Key 0x12 against data 0x10 differs by 0x02,
    // which a mask of 0xF0 hides, so the byte matches. An all-zero mask therefore matches every
    // frame.
    for (u32 at = 0; at < sizeof(key); at++)
        if ((bytes(key)[at] ^ bytes(rule.data)[at]) & bytes(rule.mask)[at])
            return false;
    return true;
}

// Whether a rule matches, and the rules that it is joined to.
bool rule_matches(u32 index, const sim_acl_key_t &key)
{
    const sim_acl_rule_t &rule = sim_acl.rule[index];

    // A reversed rule hits when its fields do not match, hence the comparison of the two flags. An
    // invalid rule does not hit even if it is reversed.
    if (!rule.valid || fields_match(rule, key) == bool(rule.operation.reverse))
        return false;
    // Tested only after the rule's own fields hit, so a misfit is not reported before a frame gets
    // this far.
    if (!sim_acl_rule_fits(index))
        sim_complain("ACL rule %u has fields that its template does not hold", index);
    // Every joined rule has to match as well, by its own valid and reverse flags, and its own
    // joins are followed in turn.
    return (!rule.operation.joinNextRule || rule_matches(index + 1, key)) &&
           (!rule.operation.joinNextBlock || rule_matches(index + QON_PIE_BLOCK_SIZE, key));
}

// Whether a rule only counts as a part of an earlier one.
bool rule_is_joined(u32 index)
{
    // Rules pair up as even and odd: 7 belongs to pair 6, and 6 to itself. The flags are read from
    // the even rule, and its joinNextBlock takes in both rules of the pair one block further on.
    u32 pair = index - index % 2;

    // The test of the index comes first, as in block 0 the subtraction would wrap around.
    return (index != pair && sim_acl.rule[pair].operation.joinNextRule) ||
           (index >= QON_PIE_BLOCK_SIZE && sim_acl.rule[pair - QON_PIE_BLOCK_SIZE].operation.joinNextBlock);
}

// The first match in ascending order wins. Without a match `index` is left alone, which
// sim_acl_lookup needs to keep the hit of an earlier block.
bool block_lookup(u32 block, const sim_acl_key_t &key, u32 *index)
{
    for (u32 at = block * QON_PIE_BLOCK_SIZE; at < (block + 1) * QON_PIE_BLOCK_SIZE; at++) {
        if (sim_acl.rule[at].valid && !rule_is_joined(at) && rule_matches(at, key)) {
            *index = at;
            return true;
        }
    }
    return false;
}

bool block_is_active(u32 block, u32 phase, u32 port)
{
    const sim_acl_block_t &state = sim_acl.block[block];

    // The block's own lookup flag counts on all families. On bruna the port must also have lookups
    // enabled for this phase; on the others the block must have power.
    return state.lookup && sim_acl_block_phase(block) == phase &&
           (sim_acl_is_bruna() ? sim_acl.portLookup[port][phase] : state.power);
}

// The lowest wins. All blocks of vardo and selko are equal in this, so there the first one does.
u32 block_rank(u32 block)
{
    // The group decides first and logicId only within a group, as qon_pie_blockGrouping_set keeps
    // logicId below the number of blocks.
    return sim_acl.block[block].group * SIM_ACL_BLOCKS + sim_acl.block[block].logicId;
}

void hit_count(sim_acl_rule_t &rule, u32 length)
{
    // Set ahead of the counter test, so on bruna a rule without a counter is marked as hit too.
    rule.hit = sim_acl_is_bruna();
    if (!rule.action.counter.enable)
        return;

    if (sim_acl_is_bruna()) {
        rule.counter[QON_ACL_COUNTER_BYTES] += length;
        rule.counter[QON_ACL_COUNTER_PACKETS]++;
    } else {
        // Here the action names a counter in a shared table, so rules with the same value add to
        // the same one, and only packets are counted.
        sim_acl.logCounter[rule.action.counter.value]++;
    }
}

} // namespace

// Finds the best match of one phase. When it returns false, *hit has not been written.
bool sim_acl_lookup(u32 phase, const sim_acl_frame_t *frame, sim_acl_hit_t *hit)
{
    // Must come before key_of and block_is_active, which both use the port as an index.
    if (sim_port_key::check(frame->port) != QON_ERR_OK)
        return false;

    os_spin_guard guard(sim_lock);
    sim_acl_key_t key = key_of(*frame);
    bool found = false;

    for (u32 block = 0; block < sim_acl_blocks(); block++) {
        // hit->index means nothing until something is found, so `found` is tested first. At equal
        // rank the earlier block stays.
        bool better = !found || block_rank(block) < block_rank(hit->index / QON_PIE_BLOCK_SIZE);
        if (better && block_is_active(block, phase, frame->port))
            found |= block_lookup(block, key, &hit->index);
    }

    // Only the winner is counted, not matches in blocks that lost or the rules joined to it.
    if (found) {
        hit_count(sim_acl.rule[hit->index], frame->length);
        hit->action = sim_acl.rule[hit->index].action;
    }
    return found;
}
