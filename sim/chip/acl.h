// The chip's packet inspection engine: blocks, templates, rules, meters, counters and range checkers.
#pragma once

#include <span>

#include "siblings/qon/acl.h"
#include "sim/sim_sdk.h"

inline constexpr u32 SIM_ACL_BLOCKS = 32;
inline constexpr u32 SIM_ACL_RULES = SIM_ACL_BLOCKS * QON_PIE_BLOCK_SIZE;
inline constexpr u32 SIM_ACL_FIXED_TEMPLATES = 5;
inline constexpr u32 SIM_ACL_TEMPLATES = 10;
inline constexpr u32 SIM_ACL_METERS = 512;
inline constexpr u32 SIM_ACL_COUNTERS = 2048;
inline constexpr u32 SIM_ACL_RANGES = 16;

// Every field that a rule can match: a rule's data, its mask, or what the chip finds in a frame.
struct sim_acl_key_t {
    sys_ipv4_t sip, dip;
    u16 ethertype, vid;
    u16 l4Sport, l4Dport;
    u16 vidRanges[2]; // a bit for each checker
    u16 portRanges;
    u16 vlanGroup;
    sys_mac_t dmac, smac;
    sys_ipv6_t sip6, dip6;
    u8 sourcePorts[9]; // qon_acl_spmSize_ret() bytes, the highest ports first
    u8 sourcePort;
    u8 selector;
    u8 frameKind, frameType;
    u8 tagged, priorityTagged, priority;
    u8 dsap, ssap;
    u8 tos, dscp, ipProto;
    u8 tcpFlags, icmpType, icmpCode, igmpType;
    u8 mgmtVlan, switchMac;
    u8 dmacHit, attackHit, pktFlag, stpDrop;
    u8 reserved;

    constexpr bool operator==(const sim_acl_key_t &) const = default;
};
static_assert(std::has_unique_object_representations_v<sim_acl_key_t>);

// All zeros when cleared.
struct sim_acl_rule_t {
    u32 valid;
    sim_acl_key_t data, mask;
    qon_acl_operation_t operation;
    qon_acl_action_t action;
    u32 hit;        // bruna
    u64 counter[2]; // bruna, by qon_acl_counter_t
};

struct sim_acl_block_t {
    u32 power, lookup;
    u32 templates[QON_ACL_SELECTORS];
    u32 chained[QON_BLOCK_GROUP_END]; // vardo and selko
    u32 phase, group, logicId;        // bruna
};

struct sim_acl_t {
    sim_acl_rule_t rule[SIM_ACL_RULES]; // by block and place in it, on every family
    sim_acl_block_t block[SIM_ACL_BLOCKS];
    qon_pie_template_t userTemplate[SIM_ACL_TEMPLATES - SIM_ACL_FIXED_TEMPLATES];
    u32 egressBlocks;                                    // selko: the last so many
    u32 fixedTag;                                        // selko: a qon_pie_vlanSel_t
    u32 vlanSel[QON_PHASE_END][SIM_ACL_FIXED_TEMPLATES]; // bruna
    u32 portLookup[SYS_MAX_CHIP_PORTS][QON_PHASE_END];   // bruna

    qon_pie_meterEntry_t meter[SIM_ACL_METERS];
    u32 meterMode[SIM_ACL_METERS]; // vardo: by meter; selko: by meter block
    qon_acl_meterBurst_t meterBurst[QON_METER_MODE_END];
    u32 meterExcludesIfg;
    u32 logCounter[SIM_ACL_COUNTERS];

    qon_acl_vidRange_t vidRange[SIM_ACL_RANGES];
    qon_acl_l4PortRange_t portRange[SIM_ACL_RANGES];
    qon_pie_rangeCheck_t range[SIM_ACL_RANGES];
};

extern sim_acl_t sim_acl;

// A frame as the chip's parser and its other tables describe it.
struct sim_acl_frame_t {
    u32 port; // the chip port on which it arrives
    u32 length = 64;
    sys_mac_t dmac, smac;
    u16 vid = 1; // of its tag, or the one that its port gives it
    u8 tagged, priorityTagged, priority;
    u8 snap, llc;
    u16 ethertype; // decides whether it is ARP, IPv4 or IPv6; for LLC it is DSAP and SSAP
    sys_ipv4_t sip, dip;
    sys_ipv6_t sip6, dip6;
    u8 tos, ipProto;
    u16 l4Sport, l4Dport;
    u8 tcpFlags, icmpType, icmpCode, igmpType;
    u8 mgmtVlan; // it is in the management VLAN
    u8 dmacHit, attackHit, pktFlag, stpDrop;
    u16 vlanGroup;
};

struct sim_acl_hit_t {
    u32 index; // as a received packet reports it: the block times 128 plus the place in the block
    qon_acl_action_t action;
};

// Looks a frame up in one phase and counts it on the first rule that it matches. False when it matches none.
extern "C" bool sim_acl_lookup(u32 phase, const sim_acl_frame_t *frame, sim_acl_hit_t *hit);

// ---- Between the sources of this table; sim_lock is held

inline bool sim_acl_is_bruna()
{
    return sim_board.family() == SIM_FAMILY_BRUNA;
}

inline u32 sim_acl_blocks()
{
    return sim_board.device.max_num_of_pie_block;
}

u32 sim_acl_block_phase(u32 block);
// The rule's place in sim_acl.rule.
qon_err_t sim_acl_rule_find(u32 phase, u32 rule, u32 *index);
qon_pie_template_t sim_acl_template(u32 id);

struct sim_acl_field_t {
    u32 type;
    u32 offset; // in sim_acl_key_t
    u32 size;
    u32 needs; // the field of the template that holds it; QON_TMPL_NONE for one that every rule has
};

// False for a field that the family does not have.
bool sim_acl_field_find(u32 type, sim_acl_field_t *field);
// Whether the template that the rule selects holds the field.
bool sim_acl_rule_holds(u32 index, const sim_acl_field_t &field);
// Whether it holds every field that the rule has a mask for.
bool sim_acl_rule_fits(u32 index);

// The end of a getter.
template <typename T> qon_err_t sim_acl_answer(T *out, const std::type_identity_t<T> &value)
{
    SIM_SDK_CHK(out == nullptr, QON_ERR_NULL_POINTER);
    *out = value;
    return QON_ERR_OK;
}
