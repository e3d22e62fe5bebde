// Chip SDK: ACL rules, their actions and their counters.
//
// A rule is named by its phase and its index. On vardo and selko the index counts from the phase's first
// block; on bruna it counts from the chip's first block and carries QON_ACL_RULE_PHYSICAL.
#pragma once

#include "siblings/qon/pie.h"

inline constexpr u32 QON_ACL_RULE_PHYSICAL = 1u << 31;
inline constexpr u32 QON_ACL_SELECTORS = 3;

// A field is one byte wide unless noted. Numbers are in the machine's order.
enum qon_acl_field_t : u32 {
    QON_FIELD_TEMPLATE_IDX = 0, // which of its block's selectors the rule uses
    QON_FIELD_FRAME_KIND = 2,   // qon_acl_frameKind_t
    QON_FIELD_HOV_SPN = 5,
    QON_FIELD_JUT_SPN = 8,
    QON_FIELD_SPM = 17, // qon_acl_spmSize_ret() bytes, the highest ports first
    QON_FIELD_DMAC = 18,
    QON_FIELD_SMAC = 19,
    QON_FIELD_OTAG_EXIST = 23,
    QON_FIELD_OTAG_PRIORITY_ONLY = 25,
    QON_FIELD_FRAME_TYPE = 26,
    QON_FIELD_ETHERTYPE = 28, // u16
    QON_FIELD_OTAG_PRI = 31,
    QON_FIELD_OTAG_VID = 33, // u16
    QON_FIELD_MGMT_VLAN = 37,
    QON_FIELD_HOV_SWITCH_MAC = 49,
    QON_FIELD_JUT_SWITCH_MAC = 50,
    QON_FIELD_DSAP = 60,
    QON_FIELD_SSAP = 61,
    QON_FIELD_IP4_SIP = 64, // u32
    QON_FIELD_IP4_DIP = 65, // u32
    QON_FIELD_IP6_SIP = 66,
    QON_FIELD_IP6_DIP = 67,
    QON_FIELD_IP_TOS = 68,
    QON_FIELD_IP_DSCP = 69,
    QON_FIELD_IP_PROTO = 70,
    QON_FIELD_L4_SPORT = 74, // u16
    QON_FIELD_L4_DPORT = 75, // u16
    QON_FIELD_IGMP_TYPE = 86,
    QON_FIELD_TCP_FLAG = 90,
    QON_FIELD_ICMP_CODE = 92,
    QON_FIELD_ICMP_TYPE = 93,
    QON_FIELD_VID_RANGE0 = 106,   // u16: the hits of VLAN range checkers 0 to 15
    QON_FIELD_VID_RANGE1 = 107,   // u16: those of 16 to 31
    QON_FIELD_RANGE_CHECK = 109,  // u16
    QON_FIELD_L4PORT_RANGE = 110, // u16 on vardo
    QON_FIELD_DMAC_HIT = 169,
    QON_FIELD_ATTACK_HIT = 173,
    QON_FIELD_PKT_FLAG = 182,
    QON_FIELD_STP_DROP = 194,
    QON_FIELD_VLAN_GROUP = 199, // u16
};

constexpr u32 qon_acl_spmSize_ret(u32 cpuPort)
{
    return (cpuPort % 256 + 9) / 8;
}

enum qon_acl_frameKind_t : u8 {
    QON_FRAME_KIND_ARP,
    QON_FRAME_KIND_L2,
    QON_FRAME_KIND_IPV4,
    QON_FRAME_KIND_IPV6,
    QON_FRAME_KIND_IP_BIT = 2, // what the two IP kinds have in common
};

enum qon_acl_frameType_t : u8 {
    QON_FRAME_HOV_ETHERNET = 0,
    QON_FRAME_HOV_SNAP = 1,
    QON_FRAME_JUT_ETHERNET = 1,
    QON_FRAME_LLC = 2,
    QON_FRAME_JUT_SNAP = 3,
};

// A rule that is joined to others hits only when they all match.
struct qon_acl_operation_t {
    u32 reverse;
    u32 joinNextRule;
    u32 joinNextBlock;
};

struct qon_acl_move_t {
    u32 length;
    u32 from;
    u32 to;
};

struct qon_acl_clear_t {
    u32 first;
    u32 last;
};

enum qon_acl_forward_t : u8 {
    QON_FORWARD_PERMIT = 0,
    QON_FORWARD_DROP = 1,
    QON_FORWARD_COPY = 2,
    QON_FORWARD_REDIRECT = 4,
    QON_FORWARD_FLOOD = 5, // to the ports of a multicast forwarding index
    QON_FORWARD_ROUTE = 6,
    QON_FORWARD_ROUTE_DEFAULT = 7,
};

enum qon_acl_remark_t : u8 {
    QON_REMARK_INNER_PRI,
    QON_REMARK_OUTER_PRI,
    QON_REMARK_DSCP,
};

enum qon_acl_tagStatus_t : u8 {
    QON_TAG_KEEP,
    QON_TAG_UNTAGGED,
    QON_TAG_TAGGED,
};

// One part of an action. `type` is 0 where no enumeration is named.
struct qon_acl_step_t {
    u8 enable;
    u8 type;
    u32 value;

    static constexpr qon_acl_step_t on(u32 value, u8 type = 0) { return {1, type, value}; }
    constexpr bool operator==(const qon_acl_step_t &) const = default;
};

struct qon_acl_action_t {
    qon_acl_step_t forward; // qon_acl_forward_t, and the port or index
    qon_acl_step_t counter; // hov: the log counter; bruna: the rule's own
    qon_acl_step_t mirror;
    qon_acl_step_t meter;
    qon_acl_step_t innerVlan;
    qon_acl_step_t outerVlan;
    qon_acl_step_t priority;
    qon_acl_step_t cpuPriority;
    qon_acl_step_t remark; // qon_acl_remark_t; on bruna DSCP only
    struct {
        u8 enable, inner, outer; // qon_acl_tagStatus_t
    } tag;
    struct {
        u8 enable, rateControl, stp, ingressDrop, vlanFilter;
    } bypass; // selko and bruna
    struct {
        u8 force, skipStp, skipVlanFilter; // qualify `forward`
    } vardo;
    struct {
        qon_acl_step_t innerRemark, outerRemark;
        u32 forwardUnit;
        u8 meterYellow, meterRed; // the colours that the meter acts on
    } bruna;
};

// How many blocks selko chains. vardo chains a block to the next one.
enum qon_acl_blockGroup_t : u32 {
    QON_BLOCK_GROUP_NEXT,
    QON_BLOCK_GROUP_2,
    QON_BLOCK_GROUP_4,
    QON_BLOCK_GROUP_8,
    QON_BLOCK_GROUP_END,
};

enum qon_acl_counter_t : u32 {
    QON_ACL_COUNTER_BYTES,
    QON_ACL_COUNTER_PACKETS,
};

struct qon_acl_meterBurst_t {
    u32 slb_lb0bs, slb_lb1bs;
    u32 dlb_lb0bs, dlb_lb1bs;
    u32 srtcm_cbs, srtcm_ebs;
    u32 trtcm_cbs, trtcm_pbs;
};

struct qon_acl_vidRange_t {
    u32 lower;
    u32 upper;
    u32 type;
    u32 reserved;

    constexpr bool operator==(const qon_acl_vidRange_t &) const = default;
};

enum qon_acl_l4Direction_t : u32 {
    QON_L4_SOURCE,
    QON_L4_DESTINATION,
    QON_L4_EITHER, // and any larger value
};

struct qon_acl_l4PortRange_t {
    u32 upper;
    u32 lower;
    u32 reserved;
    u32 direction;

    constexpr bool operator==(const qon_acl_l4PortRange_t &) const = default;
};

extern "C" {
qon_err_t qon_acl_templateSelector_set(u32 unit, u32 block, u32 template0, u32 template1, u32 template2);
qon_err_t qon_acl_templateSelector_get(u32 unit, u32 block, u32 templates[QON_ACL_SELECTORS]);

// The rule's template must hold the field.
qon_err_t qon_acl_ruleEntryField_write(u32 unit, u32 phase, u32 rule, u32 field, const u8 *data, const u8 *mask);
qon_err_t qon_acl_ruleEntryField_read(u32 unit, u32 phase, u32 rule, u32 field, u8 *data, u8 *mask);
qon_err_t qon_acl_ruleOperation_set(u32 unit, u32 phase, u32 rule, const qon_acl_operation_t *operation);
qon_err_t qon_acl_ruleOperation_get(u32 unit, u32 phase, u32 rule, qon_acl_operation_t *operation);
qon_err_t qon_acl_ruleAction_set(u32 unit, u32 phase, u32 rule, const qon_acl_action_t *action);
qon_err_t qon_acl_ruleAction_get(u32 unit, u32 phase, u32 rule, qon_acl_action_t *action);
qon_err_t qon_acl_ruleValidate_set(u32 unit, u32 phase, u32 rule, u32 valid);
qon_err_t qon_acl_ruleValidate_get(u32 unit, u32 phase, u32 rule, u32 *valid);
// The runs may overlap. The rules that are left behind are cleared.
qon_err_t qon_acl_rule_move(u32 unit, u32 phase, const qon_acl_move_t *move);
qon_err_t qon_acl_rule_del(u32 unit, u32 phase, const qon_acl_clear_t *range);
// A rule's image is its data followed by its mask.
qon_err_t qon_acl_ruleEntrySize_get(u32 unit, u32 phase, u32 *size);
qon_err_t qon_acl_ruleEntry_read(u32 unit, u32 phase, u32 rule, u8 *image);

// vardo and selko.
qon_err_t qon_acl_blockPwrEnable_set(u32 unit, u32 block, u32 enable);
qon_err_t qon_acl_blockGroupEnable_set(u32 unit, u32 block, u32 type, u32 enable);
qon_err_t qon_acl_blockGroupEnable_get(u32 unit, u32 block, u32 type, u32 *enable);
// The index is a meter on vardo and a meter block on selko.
qon_err_t qon_acl_meterMode_set(u32 unit, u32 index, u32 mode);
qon_err_t qon_acl_meterBurstSize_set(u32 unit, u32 mode, const qon_acl_meterBurst_t *burst);
qon_err_t qon_acl_meterBurstSize_get(u32 unit, u32 mode, qon_acl_meterBurst_t *burst);
qon_err_t qon_acl_statPktCnt_get(u32 unit, u32 counter, u32 *packets);
qon_err_t qon_acl_statPktCnt_clear(u32 unit, u32 counter);
qon_err_t qon_acl_rangeCheckVid_set(u32 unit, u32 index, const qon_acl_vidRange_t *range);
qon_err_t qon_acl_rangeCheckVid_get(u32 unit, u32 index, qon_acl_vidRange_t *range);
qon_err_t qon_acl_rangeCheckL4Port_set(u32 unit, u32 index, const qon_acl_l4PortRange_t *range);
qon_err_t qon_acl_rangeCheckL4Port_get(u32 unit, u32 index, qon_acl_l4PortRange_t *range);

// selko only. The blocks from `firstEgress` on form the egress phase.
qon_err_t qon_acl_partition_set(u32 unit, u32 firstEgress);
// selko only. Which tag the VLAN field of the fixed templates holds: a qon_pie_vlanSel_t.
qon_err_t qon_acl_templateFieldIntentVlanTag_set(u32 unit, u32 select);

// bruna only.
qon_err_t qon_acl_portPhaseLookupEnable_set(u32 unit, u32 port, u32 phase, u32 enable);
qon_err_t qon_acl_portPhaseLookupEnable_get(u32 unit, u32 port, u32 phase, u32 *enable);
qon_err_t qon_acl_ruleHitIndication_get(u32 unit, u32 phase, u32 rule, u32 reset, u32 *hit);
qon_err_t qon_acl_statCnt_get(u32 unit, u32 phase, u32 rule, u32 type, u64 *count);
qon_err_t qon_acl_statCnt_clear(u32 unit, u32 phase, u32 rule, u32 type);
}
