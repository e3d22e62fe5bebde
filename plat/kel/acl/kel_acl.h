// The ACL engine. It shares the chip's packet inspection engine among the ACL protocols, keeps each
// protocol's entries in its order of priority, and holds a shadow of what the chip has.
//
// An entry is named by its protocol and a key of the protocol's choosing. Every function may sleep,
// except kel_acl_entryAction_byIdx_get. Before the engine has started they give SYS_ERR_FAILED.
#pragma once

#include <cstring>
#include <type_traits>

#include <tov/acl_usage.h>
#include <tov/error.h>
#include <tov/portmask.h>

#include "siblings/qon/acl.h"

struct seq_file;

// Two keys are equal when all their bytes are.
struct kel_acl_entryKey_t {
    u32 words[5];

    // A key that starts with a protocol's own record or number, the rest zero.
    template <typename T> static kel_acl_entryKey_t of(const T &value)
    {
        static_assert(sizeof(T) <= sizeof(words) && std::has_unique_object_representations_v<T>);
        kel_acl_entryKey_t key{};
        memcpy(key.words, &value, sizeof(T));
        return key;
    }

    template <typename T> T as() const
    {
        static_assert(sizeof(T) <= sizeof(words));
        T value;
        memcpy(&value, words, sizeof(T));
        return value;
    }

    constexpr bool operator==(const kel_acl_entryKey_t &) const = default;
};

// The bits of kel_acl_entryField_t::fieldMask. A family ignores those that it cannot match.
enum kel_acl_field_t : u32 {
    KEL_ACL_FIELD_SPN,
    KEL_ACL_FIELD_DPN,
    KEL_ACL_FIELD_SPM, // ignored together with KEL_ACL_FIELD_SPN
    KEL_ACL_FIELD_DPM,
    KEL_ACL_FIELD_CARE_CPU, // the source port is the CPU, or the source ports include it
    KEL_ACL_FIELD_FRAME_TYPE,
    KEL_ACL_FIELD_DMAC,
    KEL_ACL_FIELD_DMAC_HIT,
    KEL_ACL_FIELD_SMAC,
    KEL_ACL_FIELD_DIP,
    KEL_ACL_FIELD_SIP,
    KEL_ACL_FIELD_VID,
    KEL_ACL_FIELD_FVID,
    KEL_ACL_FIELD_ETHERTYPE,
    KEL_ACL_FIELD_L4_SPORT,
    KEL_ACL_FIELD_L4_DPORT,
    KEL_ACL_FIELD_L4_SPORT_RANGE,
    KEL_ACL_FIELD_L4_DPORT_RANGE,
    KEL_ACL_FIELD_IP_PROTO,
    KEL_ACL_FIELD_DSCP,
    KEL_ACL_FIELD_PRECEDENCE,
    KEL_ACL_FIELD_TOS,
    KEL_ACL_FIELD_TCP_FLAG,
    KEL_ACL_FIELD_ICMP_TYPE,
    KEL_ACL_FIELD_ICMP_CODE,
    KEL_ACL_FIELD_IGMP_TYPE,
    KEL_ACL_FIELD_8021P,
    KEL_ACL_FIELD_MGMT_VID,
    KEL_ACL_FIELD_SWITCH_MAC,
    KEL_ACL_FIELD_VLAN_RANGE, // vardo and selko only
    KEL_ACL_FIELD_VLAN_GROUP,
    KEL_ACL_FIELD_L2,
    KEL_ACL_FIELD_IPV4,
    KEL_ACL_FIELD_IPV6, // also makes the two address fields use their IPv6 members
    KEL_ACL_FIELD_IP_PKT,
    KEL_ACL_FIELD_CTAG_STATUS,
    KEL_ACL_FIELD_STAG_STATUS,
    KEL_ACL_FIELD_PHASE,
    KEL_ACL_FIELD_DPRI,
    KEL_ACL_FIELD_FRAG,
    KEL_ACL_FIELD_IP6_FRAG,
    KEL_ACL_FIELD_IP6_ROUTING,
    KEL_ACL_FIELD_IP6_TRAFFIC_CLASS,
    KEL_ACL_FIELD_STP_DROP,
    KEL_ACL_FIELD_ATTACK_HIT,
    KEL_ACL_FIELD_45,
    KEL_ACL_FIELD_END,
};

enum kel_acl_frameType_t : u8 {
    KEL_ACL_FRAME_ETHERNET = 1,
    KEL_ACL_FRAME_SNAP = 2,
    KEL_ACL_FRAME_LLC = 5, // on bruna `ethertype` then holds DSAP in its high byte and SSAP in its low one
};

enum kel_acl_tagStatus_t : u8 {
    KEL_ACL_TAG_UNTAGGED,
    KEL_ACL_TAG_TAGGED,
    KEL_ACL_TAG_PRIORITY,
};

// What an entry matches.
struct kel_acl_entryField_t {
    sys_bitset<KEL_ACL_FIELD_END> fieldMask;
    u32 spn;
    sys_logic_portmask_t spm;
    sys_mac_t dmac, smac;
    sys_mac_t dmacMask, smacMask;
    sys_ipv6_t sip6, dip6;
    sys_ipv6_t sip6Mask, dip6Mask;
    sys_ipv4_t sip, dip;
    sys_ipv4_t sipMask, dipMask;
    u32 vlanRangeIdx;
    u16 vid;
    u16 ethertype;
    u16 l4Sport, l4Dport;
    u8 frameType;
    u8 l4SportRangeIdx, l4DportRangeIdx;
    u8 ipProto;
    u8 dscp;
    u8 precedence;
    u8 tcpFlag, tcpFlagMask;
    u8 icmpType, icmpCode, igmpType;
    u8 dot1p, dot1pMask;
    u8 stagStatus;
    u8 stpDrop, stpDropMask;
    u8 dmacHit;
    u8 attackHit, attackHitMask;
    u8 field45, field45Mask;
    u16 vlanGroup;

    // Selects fields: `fields.select(KEL_ACL_FIELD_DMAC, KEL_ACL_FIELD_VID)`.
    template <typename... Fields> constexpr void select(Fields... fields) { (fieldMask.set(fields), ...); }
    constexpr bool has(kel_acl_field_t field) const { return fieldMask.test(field); }
};

// The flags of kel_acl_entryAction_t::actionMask, with the members that they use.
enum kel_acl_action_t : u32 {
    KEL_ACL_ACTION_PERMIT = 1u << 0,
    KEL_ACL_ACTION_DROP = 1u << 1,
    KEL_ACL_ACTION_TRAP = 1u << 2,
    KEL_ACL_ACTION_COPY2CPU = 1u << 3,
    KEL_ACL_ACTION_COPY = 1u << 4, // port
    KEL_ACL_ACTION_FLOOD = 1u << 5,
    KEL_ACL_ACTION_REDIRECT = 1u << 6,      // port
    KEL_ACL_ACTION_ROUTE = 1u << 7,         // routeIdx, routeType
    KEL_ACL_ACTION_MIRROR = 1u << 8,        // mirrorIdx
    KEL_ACL_ACTION_RATE_LIMIT = 1u << 9,    // rateIdx, and rate or meter
    KEL_ACL_ACTION_DSCP_REMARK = 1u << 10,  // remark
    KEL_ACL_ACTION_OUTER_REMARK = 1u << 11, // remark
    KEL_ACL_ACTION_INNER_REMARK = 1u << 12, // remark
    KEL_ACL_ACTION_PRIORITY = 1u << 13,     // pri
    KEL_ACL_ACTION_PRIORITY_CPU = 1u << 14, // pri
    KEL_ACL_ACTION_CVID = 1u << 15,         // cvid
    KEL_ACL_ACTION_SVID = 1u << 16,         // svid
    KEL_ACL_ACTION_CTAG = 1u << 17,
    KEL_ACL_ACTION_C_UNTAG = 1u << 18,
    KEL_ACL_ACTION_STAG = 1u << 19,
    KEL_ACL_ACTION_S_UNTAG = 1u << 20,
    KEL_ACL_ACTION_PORT_SHUTDOWN = 1u << 21, // a trap that the receive path can tell from others
    KEL_ACL_ACTION_SKIP_VLAN_FILTER = 1u << 22,
    KEL_ACL_ACTION_BYPASS_STP = 1u << 23,
    KEL_ACL_ACTION_BYPASS_RATE = 1u << 24,
    KEL_ACL_ACTION_BYPASS_IGR_DROP = 1u << 25,
    KEL_ACL_ACTION_LOG_COUNTER = 1u << 26,
    KEL_ACL_ACTION_FORCE_PERMIT = 1u << 27,
};

// A rate id that asks for a meter of the entry's own.
inline constexpr u16 KEL_ACL_RATE_NEW = 0xFFFF;

// What a matching packet undergoes.
struct kel_acl_entryAction_t {
    u16 meterIdx; // assigned by the engine
    // KEL_ACL_RATE_NEW, or the id found in the stored action of an entry whose meter is to be shared.
    // An id is good for as long as some entry holds it.
    u16 rateIdx;
    u16 rate;                   // vardo and selko, in units of 16 kbps
    qon_pie_meterEntry_t meter; // bruna
    u32 actionMask;
    u32 logIdx; // assigned by the engine
    u32 routeIdx;
    u32 routeType;
    u32 cvid;
    u32 svid;
    u32 port; // a chip port on vardo and selko, a logical port on bruna
    u8 mirrorIdx;
    u8 remark;
    u8 pri;

    // Whether any of the flags is set.
    constexpr bool has(u32 actions) const { return actionMask & actions; }
};
static_assert(sizeof(kel_acl_entryAction_t) == 80 && offsetof(kel_acl_entryAction_t, actionMask) == 48);

// The shadow of one entry.
struct kel_acl_entry_t {
    u32 hwIdx;
    u32 status; // the enable value last written
    u32 valid;
    u32 logTaken;
    u32 proto;
    kel_acl_entryKey_t key;
    kel_acl_entryAction_t action;
    // The engine's note of what the entry's chip rules hold, so that a rewrite leaves nothing stale.
    struct {
        bool frame;
        sys_bitset<64> fields;
    } written;
};

// From `entry2str`: leaves the entry out of the block view.
inline constexpr sys_err_t KEL_ACL_ENTRY_HIDDEN = 651;

// Each may be null. They run under the engine's mutex and must not call the engine.
struct kel_acl_cb_t {
    // Above 0 places the new entry before the stored one. Without it entries take the first free slot.
    i32 (*prio_cmp)(const kel_acl_entry_t *newEntry, const kel_acl_entry_t *stored);
    i32 (*info_dump)(const kel_acl_entry_t *entry);
    i32 (*entry2str)(const kel_acl_entry_t *entry, char *buf, u32 size);
};

// A `prio_cmp` for keys that start with a 16-bit index: the lower index goes first.
i32 kel_acl_entryPrio_cmp(const kel_acl_entry_t *newEntry, const kel_acl_entry_t *stored);

inline constexpr u32 KEL_ACL_VLAN_RANGES = 16;  // vardo and selko
inline constexpr u32 KEL_ACL_L4PORT_RANGES = 8; // vardo and selko
inline constexpr u32 KEL_ACL_RANGE_CHECKS = 16; // bruna

using kel_acl_vlanRange_t = qon_acl_vidRange_t;
using kel_acl_hovL4Range_t = qon_acl_l4PortRange_t;
using kel_acl_rangeChk_t = qon_pie_rangeCheck_t;

sys_err_t kel_acl_init();

extern "C" {
sys_err_t kel_acl_cb_register(u32 proto, const kel_acl_cb_t *cb);

// Rewrites the entry in place when the key exists. A failed add leaves nothing behind.
sys_err_t kel_acl_entry_add(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryAction_t *action,
                            const kel_acl_entryField_t *fields, u32 enable);
// An unknown key is no error.
sys_err_t kel_acl_entry_del(u32 proto, const kel_acl_entryKey_t *key);
sys_err_t kel_acl_entrySpm_set(u32 proto, const kel_acl_entryKey_t *key, const sys_logic_portmask_t *ports);
// The old action's meter is given back. For a reserved rule on vardo and selko, `action` gets the entry's
// log counter, with its flag, and the id of a new meter.
sys_err_t kel_acl_entryAction_set(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action);
sys_err_t kel_acl_entryCounter_get(u32 proto, const kel_acl_entryKey_t *key, u64 *packets);
sys_err_t kel_acl_entryCounter_clr(u32 proto, const kel_acl_entryKey_t *key);

// Any context. `aclIdx` is a received packet's hit index.
sys_err_t kel_acl_entryAction_byIdx_get(u32 aclIdx, kel_acl_entryAction_t *action);
// How many more entries the protocol can add.
sys_err_t kel_acl_typeAvailable_get(u32 proto, u32 *count);
}

sys_err_t kel_acl_entry_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entry_t *entry);
// Wipes the entry on the chip. It keeps its key, its slot and what it holds.
sys_err_t kel_acl_entry_clr(u32 proto, const kel_acl_entryKey_t *key);
// Fields that are no longer selected stop matching.
sys_err_t kel_acl_entryInfo_set(u32 proto, const kel_acl_entryKey_t *key, const kel_acl_entryField_t *fields);
sys_err_t kel_acl_entryEnable_set(u32 proto, const kel_acl_entryKey_t *key, u32 enable);
sys_err_t kel_acl_entryAction_get(u32 proto, const kel_acl_entryKey_t *key, kel_acl_entryAction_t *action);

sys_err_t kel_acl_typeMeterAvailable_get(u32 proto, u32 *count);
// The ports that KEL_ACL_ACTION_FLOOD reaches.
sys_err_t kel_acl_floodPortMask_set(sys_logic_portmask_t portmask);
sys_err_t kel_acl_pieUsage_get(kel_acl_pieUsage_t *usage);

// Range checkers. Equal ranges share one, so each add needs its delete.
sys_err_t kel_acl_hov_vlanRange_add(const kel_acl_vlanRange_t *range, u32 *index);
sys_err_t kel_acl_hov_vlanRange_del(u32 index);
sys_err_t kel_acl_hov_l4portRange_add(const kel_acl_hovL4Range_t *range, u32 *index);
sys_err_t kel_acl_hov_l4portRange_get(u32 index, kel_acl_hovL4Range_t *range);
sys_err_t kel_acl_hov_l4portRange_del(u32 index);
sys_err_t kel_acl_jut_entryRange_add(const kel_acl_rangeChk_t *range, u32 *index);
sys_err_t kel_acl_jut_entryRange_get(u32 index, kel_acl_rangeChk_t *range);
sys_err_t kel_acl_jut_entryRange_del(u32 index);

// For debugging on vardo and selko: writes the whole database to the debug cache. `summary` gets the
// ingress entries as its total and each protocol's reserved entries.
sys_err_t kel_acl_info_dump(kel_acl_pieUsage_t *summary);

int kel_acl_tmpl_proc_dump(seq_file *file);
int kel_acl_entry_proc_dump(seq_file *file);
int kel_acl_block_proc_dump(seq_file *file);
int kel_acl_range_proc_dump(seq_file *file);
int kel_acl_meter_proc_dump(seq_file *file);
int kel_acl_proto_proc_dump(seq_file *file);
