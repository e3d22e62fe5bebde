// Installs the reserved system rules, and switches and changes them.
#include <algorithm>

#include "os/console.h"
#include "plat/common/sys.h"
#include "plat/common/sys_endian.h"
#include "plat/common/sys_log.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv_private.h"
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/sys/kel_sys.h"

// At the start the default rules are copied into a table, completed with the switch's MAC
// addresses and chip-specific changes, and added to the ACL engine under KEL_ACL_PROTO_RSV. A
// rule's type serves as the key of its engine entry, which is how the callbacks and the later
// changes find the rule again. The conditions table translates a rule's key into the engine's
// match fields, both at the start and on an update. Each rule has an action for its enabled state
// and one for its disabled state, and the setters write the one in force to the engine. They
// refuse to work until g_rsvReady has been published.
#define RSV_TRACE(...) SYS_DBG(SYS_COMP_ACL, SYS_DBG_INFO, __VA_ARGS__)

namespace {

constexpr u32 SMAC_FLAGS = KEL_ACL_RSV_SMAC_SYSTEM | KEL_ACL_RSV_SMAC_PORT;

constinit sys_mutex acl_rsv_sem{SYS_COMP_ACL, "acl_rsv_sem", "ACL Lock Error", "ACL unLock Error"};
// Once the rules are ready only `enable` and the actions change, under acl_rsv_sem.
kel_acl_rsv_rule_t g_rsvACLTable[g_rsvACLTableSize];
// Written with sys_publish and read with sys_read_published, because the setters test it before
// they take acl_rsv_sem.
bool g_rsvReady;

// Null for a number that is no type.
kel_acl_rsv_rule_t *_kel_acl_rsv_rule_find(u32 type)
{
    kel_acl_rsv_rule_t *rule = std::ranges::find(g_rsvACLTable, type, &kel_acl_rsv_rule_t::type);

    return rule == std::end(g_rsvACLTable) ? nullptr : rule;
}

// ---- From a key to match fields

using rsv_key_t = kel_acl_rsv_key_t;
using fields_t = kel_acl_entryField_t;

// The members to copy are template arguments, so each use becomes an ordinary function that fits
// condition_t::fill. take<&rsv_key_t::vid, &fields_t::vid> is a function that copies vid.
template <auto From, auto To> void take(const rsv_key_t &key, fields_t &fields)
{
    fields.*To = key.*From;
}

// Giving four members instead of two selects this form, which copies a value and its mask
// together.
template <auto From, auto FromMask, auto To, auto ToMask> void take(const rsv_key_t &key, fields_t &fields)
{
    fields.*To = key.*From;
    fields.*ToMask = key.*FromMask;
}

// For one-bit fields whose mask the key does not carry: the mask is always 1, so the bit is
// compared both when it is 0 and when it is 1.
template <auto From, auto To, auto ToMask> void take_bit(const rsv_key_t &key, fields_t &fields)
{
    fields.*To = key.*From;
    fields.*ToMask = 1;
}

sys_ipv6_t _kel_acl_rsv_ipv6_ret(be32 firstBits)
{
    // A key holds only 32 bits of address for either family. They become the first four octets and
    // the other twelve stay zero. For a mask this means that only the first 32 bits of the
    // packet's address are compared.
    sys_ipv6_t address{};

    std::ranges::copy(firstBits.octet, address.octet);
    return address;
}

void take_dip(const rsv_key_t &key, fields_t &fields)
{
    // Selects the family as well as the address, so a destination without KEL_ACL_RSV_IPV6 limits
    // the rule to IPv4 even if the key has no IPv4 flag.
    if (key.has(KEL_ACL_RSV_IPV6)) {
        fields.select(KEL_ACL_FIELD_IPV6);
        fields.dip6 = _kel_acl_rsv_ipv6_ret(key.ip);
        fields.dip6Mask = _kel_acl_rsv_ipv6_ret(key.ipMask);
    } else {
        fields.select(KEL_ACL_FIELD_IPV4);
        fields.dip = key.ip;
        fields.dipMask = key.ipMask;
    }
}

// One row of the translation from key flags to an engine field. A flag may have several rows, as
// KEL_ACL_RSV_IP_PROTO does, and then selects several fields.
struct condition_t {
    u32 flags; // any of them
    kel_acl_field_t field;
    // Null for a field that only needs to be selected and takes no value from the key.
    void (*fill)(const rsv_key_t &, fields_t &) = nullptr;
    // A flag that suppresses the row. An IPv6 key that also has the IPv4 flag does not select the
    // IPv6 field through its own row.
    u32 unless = 0;
};

// clang-format off
constexpr condition_t conditions[] = {
    {KEL_ACL_RSV_CARE_CPU,   KEL_ACL_FIELD_CARE_CPU},
    {KEL_ACL_RSV_DMAC,       KEL_ACL_FIELD_DMAC,
                             take<&rsv_key_t::dmac, &rsv_key_t::dmacMask, &fields_t::dmac, &fields_t::dmacMask>},
    {KEL_ACL_RSV_DMAC_HIT,   KEL_ACL_FIELD_DMAC_HIT, take<&rsv_key_t::dmacHit, &fields_t::dmacHit>},
    {KEL_ACL_RSV_MGMT_VID,   KEL_ACL_FIELD_MGMT_VID},
    {KEL_ACL_RSV_SWITCH_MAC, KEL_ACL_FIELD_SWITCH_MAC},
    {SMAC_FLAGS,             KEL_ACL_FIELD_SMAC,
                             take<&rsv_key_t::mac, &rsv_key_t::macMask, &fields_t::smac, &fields_t::smacMask>},
    {KEL_ACL_RSV_IPV4,       KEL_ACL_FIELD_IPV4},
    {KEL_ACL_RSV_IPV6,       KEL_ACL_FIELD_IPV6, nullptr, KEL_ACL_RSV_IPV4},
    {KEL_ACL_RSV_ETHERTYPE,  KEL_ACL_FIELD_ETHERTYPE, take<&rsv_key_t::etherType, &fields_t::ethertype>},
    {KEL_ACL_RSV_DIP,        KEL_ACL_FIELD_DIP, take_dip},
    {KEL_ACL_RSV_IP_PROTO,   KEL_ACL_FIELD_IP_PKT},
    {KEL_ACL_RSV_IP_PROTO,   KEL_ACL_FIELD_IP_PROTO, take<&rsv_key_t::ipProto, &fields_t::ipProto>},
    {KEL_ACL_RSV_L4_DPORT,   KEL_ACL_FIELD_L4_DPORT, take<&rsv_key_t::l4DstPort, &fields_t::l4Dport>},
    {KEL_ACL_RSV_VID,        KEL_ACL_FIELD_VID, take<&rsv_key_t::vid, &fields_t::vid>},
    {KEL_ACL_RSV_VLAN_RANGE, KEL_ACL_FIELD_VLAN_RANGE, take<&rsv_key_t::vlanRangeIdx, &fields_t::vlanRangeIdx>},
    {KEL_ACL_RSV_TCP_FLAGS,  KEL_ACL_FIELD_TCP_FLAG,
                             take<&rsv_key_t::tcpFlags, &rsv_key_t::tcpFlagsMask,
                                  &fields_t::tcpFlag, &fields_t::tcpFlagMask>},
    {KEL_ACL_RSV_ICMP_TYPE,  KEL_ACL_FIELD_ICMP_TYPE, take<&rsv_key_t::icmpType, &fields_t::icmpType>},
    {KEL_ACL_RSV_STP_DROP,   KEL_ACL_FIELD_STP_DROP,
                             take<&rsv_key_t::stpDrop, &rsv_key_t::stpDropMask,
                                  &fields_t::stpDrop, &fields_t::stpDropMask>},
    {KEL_ACL_RSV_VLAN_GROUP, KEL_ACL_FIELD_VLAN_GROUP, take<&rsv_key_t::vlanGroup, &fields_t::vlanGroup>},
    {KEL_ACL_RSV_ATTACK_HIT, KEL_ACL_FIELD_ATTACK_HIT,
                             take_bit<&rsv_key_t::attackHit, &fields_t::attackHit, &fields_t::attackHitMask>},
    {KEL_ACL_RSV_FIELD_45,   KEL_ACL_FIELD_45,
                             take_bit<&rsv_key_t::field45, &fields_t::field45, &fields_t::field45Mask>},
};
// clang-format on

// Adds the key's conditions to those that `fields` has, and sets its ports.
void _kel_acl_rsv_rule2Entry(const rsv_key_t &key, fields_t &fields)
{
    // The ports are set on each call, with the front ports as the default. When a second key is
    // laid over a first, its ports therefore replace the earlier ones, even if it names none.
    fields.select(KEL_ACL_FIELD_SPM);
    fields.spm = key.has(KEL_ACL_RSV_PORTMASK) ? key.portmask : front_ports();

    for (const condition_t &condition : conditions) {
        // Rows that do not apply leave their fields alone, which is what lets two keys be combined
        // in the same fields.
        if (!key.has(condition.flags) || key.has(condition.unless))
            continue;
        fields.select(condition.field);
        if (condition.fill)
            condition.fill(key, fields);
    }
}

// ---- The engine's callbacks

i32 _kel_acl_rsv_entry_dump(const kel_acl_entry_t *entry)
{
    SYS_NULL_CHK(entry);

    // An entry whose key is no known type prints nothing and still counts as success.
    if (const kel_acl_rsv_rule_t *rule = _kel_acl_rsv_rule_find(entry->key.as<u32>()))
        RSV_TRACE("hw-idx %u rsvType %u(%s) status %u counter-idx %u", entry->hwIdx, rule->type, rule->name,
                  entry->status, entry->action.logIdx);
    return SYS_ERR_OK;
}

i32 _kel_acl_rsv_entry2Str_get(const kel_acl_entry_t *entry, char *buf, u32 size)
{
    SYS_NULL_CHK(entry);
    SYS_NULL_CHK(buf);

    const kel_acl_rsv_rule_t *rule = _kel_acl_rsv_rule_find(entry->key.as<u32>());
    // Here an unknown type is an error, and buf is not written.
    if (!rule)
        return SYS_ERR_FAILED;

    os_snprintf(buf, size, "%s", rule->name);
    return SYS_ERR_OK;
}

constexpr kel_acl_cb_t callbacks = {.info_dump = _kel_acl_rsv_entry_dump, .entry2str = _kel_acl_rsv_entry2Str_get};

// ---- The start

// bruna has an action of its own for the priority towards the CPU.
void _kel_acl_rsv_jutAction_fix(u32 &actionMask)
{
    // Exchanges one action bit for the other and keeps the rest. A mask without the priority bit
    // stays as it is.
    if (kel_chip_is_jut() && (actionMask & KEL_ACL_ACTION_PRIORITY))
        actionMask = (actionMask & ~KEL_ACL_ACTION_PRIORITY) | KEL_ACL_ACTION_PRIORITY_CPU;
}

// On bruna a rule would also send on the frames of ports that spanning tree blocks.
void _kel_acl_rsv_jutKey_fix(kel_acl_rsv_rule_t &rule)
{
    constexpr u32 SENDS_ON = KEL_ACL_ACTION_TRAP | KEL_ACL_ACTION_COPY2CPU | KEL_ACL_ACTION_FLOOD |
                             KEL_ACL_ACTION_REDIRECT | KEL_ACL_ACTION_ROUTE;

    // Only the enabled state's action is looked at, but the condition goes into the key, which
    // both states share. A rule that bypasses spanning tree on purpose is left alone.
    if (kel_chip_is_jut() && rule.actionOn.has(SENDS_ON) && !rule.actionOn.has(KEL_ACL_ACTION_BYPASS_STP)) {
        rule.key.flags |= KEL_ACL_RSV_STP_DROP;
        // With the mask at 1, the value 0 makes the rule fit only frames that are not marked as
        // dropped by spanning tree.
        rule.key.stpDrop = 0;
        rule.key.stpDropMask = 1;
    }
}

sys_err_t _kel_acl_rsv_rule_install(kel_acl_rsv_rule_t &rule, const sys_mac_t &systemMac, const sys_mac_t &portMac)
{
    RSV_TRACE("Init Reserve ACL Type:%d", rule.type);

    // These steps change the rule in the table, not a copy, so a later key update starts from the
    // corrected key. They must come before the key is translated below.
    _kel_acl_rsv_jutKey_fix(rule);
    _kel_acl_rsv_jutAction_fix(rule.actionOn.actionMask);
    _kel_acl_rsv_jutAction_fix(rule.actionOff.actionMask);
    // The defaults can only say whose address is meant, since the address itself is read from the
    // switch at the start. If both flags are set the port's address wins. The mask of all ones
    // compares the whole address.
    if (rule.key.has(SMAC_FLAGS)) {
        rule.key.mac = rule.key.has(KEL_ACL_RSV_SMAC_PORT) ? portMac : systemMac;
        std::ranges::fill(rule.key.macMask.octet, 0xFF);
    }

    const kel_acl_entryKey_t entry = kel_acl_rsv_entryKey_ret(rule.type);
    fields_t fields{};

    _kel_acl_rsv_rule2Entry(rule.key, fields);
    // The last argument says whether the entry starts enabled. A disabled rule still needs a live
    // entry if it has an action for that state; with an empty one the entry is added but stays
    // off.
    return kel_acl_entry_add(KEL_ACL_PROTO_RSV, &entry, &rule.action(), &fields,
                             rule.enable || rule.actionOff.actionMask);
}

void _kel_acl_rsv_release()
{
    sys_publish(g_rsvReady, false);
}

// ---- Changes, under acl_rsv_sem

// The engine writes its own notes into the action that it is given, so it gets a copy: in the table they would
// make an empty action look like one that does something.
sys_err_t _kel_acl_rsv_action_write(const kel_acl_rsv_rule_t &rule)
{
    const kel_acl_entryKey_t entry = kel_acl_rsv_entryKey_ret(rule.type);
    kel_acl_entryAction_t action = rule.action();

    // The action is written before the entry is enabled, so an entry that was off does not come on
    // with its former action.
    SYS_ERR_CHK(kel_acl_entryAction_set(KEL_ACL_PROTO_RSV, &entry, &action));
    // Asks the table's action and not the local copy, whose mask the engine may have changed by
    // now.
    SYS_ERR_CHK(kel_acl_entryEnable_set(KEL_ACL_PROTO_RSV, &entry, rule.action().actionMask != 0));
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_rsv_action_update(kel_acl_rsv_rule_t &rule, bool state, const kel_acl_entryAction_t &action)
{
    (state ? rule.actionOn : rule.actionOff) = action;
    // An action for the state that is not in force is only stored. It reaches the engine when
    // kel_acl_rsv_ruleEnable_set switches to that state.
    return rule.enable == state ? _kel_acl_rsv_action_write(rule) : SYS_ERR_OK;
}

sys_err_t _kel_acl_rsv_key_update(const kel_acl_rsv_rule_t &rule, const rsv_key_t &key)
{
    const kel_acl_entryKey_t entry = kel_acl_rsv_entryKey_ret(rule.type);
    fields_t fields{};

    // The table's key goes first and the new one on top of it. The new key is not stored, so
    // updates do not add up: if the rule matches an ethertype, an update with a VID gives both,
    // and a later one with a destination port gives the ethertype and the port without the VID.
    _kel_acl_rsv_rule2Entry(rule.key, fields);
    _kel_acl_rsv_rule2Entry(key, fields);
    SYS_ERR_CHK(kel_acl_entryInfo_set(KEL_ACL_PROTO_RSV, &entry, &fields));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_acl_rsv_init()
{
    sys_mac_t systemMac, portMac;

    // Must come first, since the callbacks and the installation below both work on this table.
    std::ranges::copy(g_rsvACLDefaults, g_rsvACLTable);
    SYS_ERR_CHK(acl_rsv_sem.create());
    SYS_ERR_CHK(kel_acl_cb_register(KEL_ACL_PROTO_RSV, &callbacks));
    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &systemMac));
    // The address of port 0 stands for the port address in the rules that ask for one.
    SYS_ERR_CHK(kel_sys_portMacAddr_get(0, &portMac));

    for (kel_acl_rsv_rule_t &rule : g_rsvACLTable)
        SYS_ERR_CHK(_kel_acl_rsv_rule_install(rule, systemMac, portMac));

    // Comes last, so that the setters never see a table that is still being filled. If an earlier
    // step fails, the flag is not set and they keep refusing.
    sys_publish(g_rsvReady, true);
    sys_at_release<_kel_acl_rsv_release>();
    return SYS_ERR_OK;
}

sys_err_t kel_acl_rsv_ruleEnable_set(u32 type, u32 enable)
{
    RSV_TRACE("Reserve ACL Type:%d Enable:%d", type, enable);
    if (!sys_read_published(g_rsvReady))
        return SYS_ERR_FAILED;

    // Can run before the lock is taken, because a rule's type does not change once the rules are
    // ready.
    kel_acl_rsv_rule_t *rule = _kel_acl_rsv_rule_find(type);
    SYS_PARAM_CHK(rule == nullptr, SYS_ERR_OUT_OF_RANGE);

    SYS_LOCK(acl_rsv_sem);
    // Any value other than SYS_ENABLED disables the rule. The new state has to be stored first,
    // because the action chosen below depends on it.
    rule->enable = enable == SYS_ENABLED;
    if (rule->enable)
        SYS_LOG(SYS_LOG_ACLMGR_RSV_ENABLE, type, rule->actionOn.actionMask);
    else
        SYS_LOG(SYS_LOG_ACLMGR_RSV_DISABLE, type, rule->actionOff.actionMask);

    // Disabling a rule does not always switch its entry off. If the disabled state has an action
    // of its own, that is written and the entry stays enabled; only an empty action leads to the
    // disabling below.
    if (rule->action().actionMask)
        return _kel_acl_rsv_action_write(*rule);

    // The entry keeps its last action.
    const kel_acl_entryKey_t entry = kel_acl_rsv_entryKey_ret(type);
    SYS_ERR_CHK(kel_acl_entryEnable_set(KEL_ACL_PROTO_RSV, &entry, SYS_DISABLED));
    return SYS_ERR_OK;
}

// A null key or action leaves that part of the rule as it is. The actions are kept in the table,
// while the key goes only to the engine.
sys_err_t kel_acl_rsv_rule_update(u32 type, const kel_acl_rsv_key_t *key, const kel_acl_entryAction_t *actionOn,
                                  const kel_acl_entryAction_t *actionOff)
{
    RSV_TRACE("Reserve ACL Type:%d", type);
    if (!sys_read_published(g_rsvReady))
        return SYS_ERR_FAILED;

    kel_acl_rsv_rule_t *rule = _kel_acl_rsv_rule_find(type);
    SYS_PARAM_CHK(rule == nullptr, SYS_ERR_OUT_OF_RANGE);
    // bruna would ignore the condition and match every VLAN.
    SYS_PARAM_CHK(key && key->has(KEL_ACL_RSV_VLAN_RANGE) && kel_chip_is_jut(), SYS_ERR_CHIP_NOT_SUPPORTED);

    SYS_LOCK(acl_rsv_sem);
    if (actionOn)
        SYS_ERR_HDL(_kel_acl_rsv_action_update(*rule, true, *actionOn));
    if (actionOff)
        SYS_ERR_HDL(_kel_acl_rsv_action_update(*rule, false, *actionOff));
    if (key)
        SYS_ERR_HDL(_kel_acl_rsv_key_update(*rule, *key));

    SYS_LOG(SYS_LOG_ACLMGR_RSV_RULE_UPDATE, type);
    return SYS_ERR_OK;
}
