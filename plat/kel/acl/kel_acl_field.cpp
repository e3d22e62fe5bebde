// Turns a match record into the fields of an entry's chip rules, on any family.
#include <algorithm>

#include "os/console.h"
#include "plat/kel/acl/kel_acl_private.h"

namespace {

using match_t = kel_acl_entryField_t;

constexpr u32 FIELD_BYTES_MAX = 32;
constexpr u8 ALL_ONES = 0xFF;
constexpr u32 PRECEDENCE_SHIFT = 5;
constexpr u8 PRECEDENCE_MASK = 0xE0;
constexpr u32 VLAN_RANGES_IN_FIELD = 16;

// ---- What a field is given

struct value_t {
    u32 size;
    u8 data[FIELD_BYTES_MAX];
    u8 mask[FIELD_BYTES_MAX];

    template <typename T> sys_err_t masked(const T &newData, const T &newMask)
    {
        size = sizeof(T);
        memcpy(data, &newData, size);
        memcpy(mask, &newMask, size);
        return SYS_ERR_OK;
    }

    template <typename T> sys_err_t exact(T newData) { return masked(newData, T(~0u)); }
};

template <auto Data, auto Mask> sys_err_t masked(const match_t &match, value_t &value)
{
    return value.masked(match.*Data, match.*Mask);
}

template <auto Data> sys_err_t exact(const match_t &match, value_t &value)
{
    return value.exact(match.*Data);
}

sys_err_t flag(const match_t &, value_t &value)
{
    return value.exact<u8>(1);
}

sys_err_t source_port(const match_t &match, value_t &value)
{
    sys_physic_port_t phys{SYS_UNIT, sys_cpu_port_ret(SYS_UNIT)};

    if (!match.has(KEL_ACL_FIELD_CARE_CPU))
        SYS_ERR_CHK(sys_logic_to_physic_port(match.spn, &phys));
    return value.exact<u8>(phys.port);
}

// A packet has the one bit of its port set, so the rule asks for a zero at every port that must not match.
void _kel_acl_sourcePorts_fill(const sys_logic_portmask_t &lports, bool withCpu, value_t &value)
{
    sys_logic_portmask_t allLports = logic_ports();
    sys_physic_portmask_t wanted{}, all{};
    u32 cpuPort = sys_cpu_port_ret(SYS_UNIT);

    SYS_ERR_NORET(sys_logic_to_physic_portmask(&lports, &wanted));
    SYS_ERR_NORET(sys_logic_to_physic_portmask(&allLports, &all));
    sys_physic_portmask_t excluded = all - wanted;
    excluded.set(cpuPort, !withCpu);

    value.size = std::min(qon_acl_spmSize_ret(cpuPort), FIELD_BYTES_MAX);
    for (u32 port : excluded)
        if (port / 8 < value.size)
            value.mask[value.size - 1 - port / 8] |= 1 << port % 8;
}

sys_err_t source_ports(const match_t &match, value_t &value)
{
    _kel_acl_sourcePorts_fill(match.spm, match.has(KEL_ACL_FIELD_CARE_CPU), value);
    return SYS_ERR_OK;
}

sys_err_t frame_type(const match_t &match, value_t &value)
{
    switch (match.frameType) {
    case KEL_ACL_FRAME_ETHERNET:
        return value.exact<u8>(kel_chip_is_jut() ? QON_FRAME_JUT_ETHERNET : QON_FRAME_HOV_ETHERNET);
    case KEL_ACL_FRAME_SNAP:
        return value.exact<u8>(kel_chip_is_jut() ? QON_FRAME_JUT_SNAP : QON_FRAME_HOV_SNAP);
    case KEL_ACL_FRAME_LLC:
        return value.exact<u8>(QON_FRAME_LLC);
    default:
        ACL_ERROR("type invalid %d", match.frameType);
        return SYS_ERR_FAILED;
    }
}

sys_err_t dsap(const match_t &match, value_t &value)
{
    return value.exact<u8>(match.ethertype >> 8);
}

sys_err_t ssap(const match_t &match, value_t &value)
{
    return value.exact<u8>(match.ethertype);
}

// The entry matches when every checker that it names reports a hit.
template <typename Hits> sys_err_t port_ranges(const match_t &match, value_t &value)
{
    u32 checkers = kel_chip_is_jut() ? KEL_ACL_RANGE_CHECKS : KEL_ACL_L4PORT_RANGES;
    Hits hits = 0;

    if (match.has(KEL_ACL_FIELD_L4_SPORT_RANGE)) {
        SYS_PARAM_CHK(match.l4SportRangeIdx >= checkers, SYS_ERR_INPUT);
        hits |= 1 << match.l4SportRangeIdx;
    }
    if (match.has(KEL_ACL_FIELD_L4_DPORT_RANGE)) {
        SYS_PARAM_CHK(match.l4DportRangeIdx >= checkers, SYS_ERR_INPUT);
        hits |= 1 << match.l4DportRangeIdx;
    }
    return value.masked(hits, hits);
}

sys_err_t vlan_range(const match_t &match, value_t &value)
{
    SYS_PARAM_CHK(match.vlanRangeIdx >= 2 * VLAN_RANGES_IN_FIELD, SYS_ERR_INPUT);

    u16 hit = 1 << match.vlanRangeIdx % VLAN_RANGES_IN_FIELD;
    return value.masked(hit, hit);
}

sys_err_t precedence(const match_t &match, value_t &value)
{
    return value.masked<u8>(match.precedence << PRECEDENCE_SHIFT, PRECEDENCE_MASK);
}

sys_err_t frame_kind(const match_t &match, value_t &value)
{
    if (match.has(KEL_ACL_FIELD_L2))
        return value.exact<u8>(QON_FRAME_KIND_L2);
    if (match.has(KEL_ACL_FIELD_IP_PKT))
        return value.masked<u8>(QON_FRAME_KIND_IP_BIT, QON_FRAME_KIND_IP_BIT);
    return value.exact<u8>(match.has(KEL_ACL_FIELD_IPV4) ? QON_FRAME_KIND_IPV4 : QON_FRAME_KIND_IPV6);
}

// ---- Which of a field's forms applies

bool no_single_port(const match_t &match)
{
    return !match.has(KEL_ACL_FIELD_SPN);
}

bool is_ipv6(const match_t &match)
{
    return match.has(KEL_ACL_FIELD_IPV6);
}

bool by_sap(const match_t &match)
{
    return kel_chip_is_jut() && match.frameType == KEL_ACL_FRAME_LLC;
}

bool on_selko(const match_t &)
{
    return kel_chip_is_selko();
}

bool low_vlan_range(const match_t &match)
{
    return match.vlanRangeIdx < VLAN_RANGES_IN_FIELD;
}

bool priority_tagged(const match_t &match)
{
    return match.stagStatus == KEL_ACL_TAG_PRIORITY;
}

template <auto Condition> bool unless(const match_t &match)
{
    return !Condition(match);
}

// ---- The table

// Where a family has a field: in the rule whose template holds `tmplField`, or with none in the first rule.
struct place_t {
    u8 tmplField;
    u8 chipField;
};

constexpr place_t IGNORED = {QON_TMPL_INVALID, 0};

struct row_t {
    sys_bitset<KEL_ACL_FIELD_END> bits; // any of them selects the row
    sys_err_t (*fill)(const match_t &, value_t &);
    place_t hov;
    place_t jut;
    bool (*when)(const match_t &) = nullptr;

    place_t place() const { return kel_chip_is_jut() ? jut : hov; }

    bool selected(const match_t &match) const
    {
        return (bits & match.fieldMask).any() && place().tmplField != IGNORED.tmplField && (!when || when(match));
    }
};

template <typename... Fields> constexpr sys_bitset<KEL_ACL_FIELD_END> any_of(Fields... fields)
{
    return (sys_bitset<KEL_ACL_FIELD_END>::of(fields) | ...);
}

// A row for a field that all families have in the same place.
constexpr row_t same(kel_acl_field_t bit, decltype(row_t::fill) fill, place_t place,
                     decltype(row_t::when) when = nullptr)
{
    return {any_of(bit), fill, place, place, when};
}

constexpr auto PORT_RANGES = any_of(KEL_ACL_FIELD_L4_SPORT_RANGE, KEL_ACL_FIELD_L4_DPORT_RANGE);
constexpr auto FRAME_KINDS = any_of(KEL_ACL_FIELD_L2, KEL_ACL_FIELD_IP_PKT, KEL_ACL_FIELD_IPV4, KEL_ACL_FIELD_IPV6);

// clang-format off
constexpr row_t rows[] = {
    {any_of(KEL_ACL_FIELD_SPN), source_port, {QON_TMPL_NONE, QON_FIELD_HOV_SPN}, {QON_TMPL_PKT_INFO, QON_FIELD_JUT_SPN}},
    same(KEL_ACL_FIELD_SPM, source_ports, {QON_TMPL_SPM0, QON_FIELD_SPM}, no_single_port),
    same(KEL_ACL_FIELD_FRAME_TYPE, frame_type, {QON_TMPL_NONE, QON_FIELD_FRAME_TYPE}),
    {any_of(KEL_ACL_FIELD_DMAC_HIT), exact<&match_t::dmacHit>, IGNORED, {QON_TMPL_PKT_INFO, QON_FIELD_DMAC_HIT}},
    same(KEL_ACL_FIELD_DMAC, masked<&match_t::dmac, &match_t::dmacMask>, {QON_TMPL_DMAC0, QON_FIELD_DMAC}),
    same(KEL_ACL_FIELD_SMAC, masked<&match_t::smac, &match_t::smacMask>, {QON_TMPL_SMAC0, QON_FIELD_SMAC}),
    same(KEL_ACL_FIELD_DIP, masked<&match_t::dip6, &match_t::dip6Mask>, {QON_TMPL_DIP0, QON_FIELD_IP6_DIP}, is_ipv6),
    same(KEL_ACL_FIELD_DIP, masked<&match_t::dip, &match_t::dipMask>, {QON_TMPL_DIP0, QON_FIELD_IP4_DIP},
         unless<is_ipv6>),
    same(KEL_ACL_FIELD_SIP, masked<&match_t::sip6, &match_t::sip6Mask>, {QON_TMPL_SIP0, QON_FIELD_IP6_SIP}, is_ipv6),
    same(KEL_ACL_FIELD_SIP, masked<&match_t::sip, &match_t::sipMask>, {QON_TMPL_SIP0, QON_FIELD_IP4_SIP},
         unless<is_ipv6>),
    same(KEL_ACL_FIELD_VID, exact<&match_t::vid>, {QON_TMPL_OTAG, QON_FIELD_OTAG_VID}),
    same(KEL_ACL_FIELD_ETHERTYPE, exact<&match_t::ethertype>, {QON_TMPL_ETHERTYPE, QON_FIELD_ETHERTYPE}, unless<by_sap>),
    same(KEL_ACL_FIELD_ETHERTYPE, dsap, {QON_TMPL_DSAP_SSAP, QON_FIELD_DSAP}, by_sap),
    same(KEL_ACL_FIELD_ETHERTYPE, ssap, {QON_TMPL_DSAP_SSAP, QON_FIELD_SSAP}, by_sap),
    same(KEL_ACL_FIELD_L4_SPORT, exact<&match_t::l4Sport>, {QON_TMPL_L4_SPORT, QON_FIELD_L4_SPORT}),
    same(KEL_ACL_FIELD_L4_DPORT, exact<&match_t::l4Dport>, {QON_TMPL_L4_DPORT, QON_FIELD_L4_DPORT}),
    {PORT_RANGES, port_ranges<u8>, {QON_TMPL_SPM3, QON_FIELD_L4PORT_RANGE}, IGNORED, on_selko},
    {PORT_RANGES, port_ranges<u16>, {QON_TMPL_RANGE_CHECK, QON_FIELD_L4PORT_RANGE},
     {QON_TMPL_RANGE_CHECK, QON_FIELD_RANGE_CHECK}, unless<on_selko>},
    same(KEL_ACL_FIELD_IP_PROTO, exact<&match_t::ipProto>, {QON_TMPL_IP_TOS_PROTO, QON_FIELD_IP_PROTO}),
    same(KEL_ACL_FIELD_DSCP, exact<&match_t::dscp>, {QON_TMPL_IP_TOS_PROTO, QON_FIELD_IP_DSCP}),
    same(KEL_ACL_FIELD_PRECEDENCE, precedence, {QON_TMPL_IP_TOS_PROTO, QON_FIELD_IP_TOS}),
    {any_of(KEL_ACL_FIELD_TCP_FLAG), masked<&match_t::tcpFlag, &match_t::tcpFlagMask>,
     {QON_TMPL_ICMP_IGMP, QON_FIELD_TCP_FLAG}, {QON_TMPL_TCP_INFO, QON_FIELD_TCP_FLAG}},
    {any_of(KEL_ACL_FIELD_ICMP_TYPE), exact<&match_t::icmpType>,
     {QON_TMPL_ICMP_IGMP, QON_FIELD_ICMP_TYPE}, {QON_TMPL_L4_SPORT, QON_FIELD_ICMP_TYPE}},
    {any_of(KEL_ACL_FIELD_ICMP_CODE), exact<&match_t::icmpCode>,
     {QON_TMPL_ICMP_IGMP, QON_FIELD_ICMP_CODE}, {QON_TMPL_L4_SPORT, QON_FIELD_ICMP_CODE}},
    {any_of(KEL_ACL_FIELD_IGMP_TYPE), exact<&match_t::igmpType>,
     {QON_TMPL_ICMP_IGMP, QON_FIELD_IGMP_TYPE}, {QON_TMPL_L4_SPORT, QON_FIELD_IGMP_TYPE}},
    same(KEL_ACL_FIELD_8021P, masked<&match_t::dot1p, &match_t::dot1pMask>, {QON_TMPL_OTAG, QON_FIELD_OTAG_PRI}),
    same(KEL_ACL_FIELD_MGMT_VID, flag, {QON_TMPL_NONE, QON_FIELD_MGMT_VLAN}),
    {any_of(KEL_ACL_FIELD_SWITCH_MAC), flag,
     {QON_TMPL_NONE, QON_FIELD_HOV_SWITCH_MAC}, {QON_TMPL_NONE, QON_FIELD_JUT_SWITCH_MAC}},
    {any_of(KEL_ACL_FIELD_VLAN_RANGE), vlan_range, {QON_TMPL_VID_RANGE0, QON_FIELD_VID_RANGE0}, IGNORED, low_vlan_range},
    {any_of(KEL_ACL_FIELD_VLAN_RANGE), vlan_range, {QON_TMPL_VID_RANGE1, QON_FIELD_VID_RANGE1}, IGNORED,
     unless<low_vlan_range>},
    {FRAME_KINDS, frame_kind, {QON_TMPL_NONE, QON_FIELD_FRAME_KIND}, {QON_TMPL_NONE, QON_FIELD_FRAME_KIND}},
    same(KEL_ACL_FIELD_STAG_STATUS, flag, {QON_TMPL_NONE, QON_FIELD_OTAG_PRIORITY_ONLY}, priority_tagged),
    same(KEL_ACL_FIELD_STAG_STATUS, exact<&match_t::stagStatus>, {QON_TMPL_NONE, QON_FIELD_OTAG_EXIST},
         unless<priority_tagged>),
    {any_of(KEL_ACL_FIELD_STP_DROP), masked<&match_t::stpDrop, &match_t::stpDropMask>,
     IGNORED, {QON_TMPL_SLP, QON_FIELD_STP_DROP}},
    {any_of(KEL_ACL_FIELD_ATTACK_HIT), masked<&match_t::attackHit, &match_t::attackHitMask>,
     IGNORED, {QON_TMPL_PKT_INFO, QON_FIELD_ATTACK_HIT}},
    {any_of(KEL_ACL_FIELD_45), masked<&match_t::field45, &match_t::field45Mask>,
     IGNORED, {QON_TMPL_PKT_INFO, QON_FIELD_PKT_FLAG}},
    {any_of(KEL_ACL_FIELD_VLAN_GROUP), exact<&match_t::vlanGroup>, IGNORED, {QON_TMPL_VLAN_GMSK, QON_FIELD_VLAN_GROUP}},
};
// clang-format on

// An entry's `written.fields` has a bit for each row.
using rowset_t = decltype(kel_acl_entry_t::written.fields);
static_assert(std::size(rows) <= rowset_t::BITS);

constexpr u32 SPM_ROW = 1;
static_assert(rows[SPM_ROW].hov.chipField == QON_FIELD_SPM);

// ---- The writer

const qon_pie_template_t &_kel_acl_template_ret(u32 id)
{
    return id < ACL_TMPL_FIXED ? g_acl_templatePreDef[id].fields : g_acl_templateDef[id - ACL_TMPL_USER_FIRST].fields;
}

// Finds the first of an entry's chip entries whose template holds a field.
sys_err_t _kel_acl_field_chk(const kel_acl_protoInfo_t &info, u32 hwIdx, u32 tmplField, u32 *outIdx)
{
    const kel_acl_proto_t &proto = g_acl_db.proto[info.proto];

    *outIdx = hwIdx;
    if (tmplField == QON_TMPL_NONE)
        return SYS_ERR_OK;
    // The fixed templates of bruna hold whichever tag the start has selected for them.
    if (tmplField == QON_TMPL_OTAG && kel_chip_is_jut() && proto.tmplteId[0][0] < ACL_TMPL_FIXED)
        tmplField = QON_TMPL_VLAN;

    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        for (u32 selector = 0; selector < info.tmplteNum; selector++) {
            if (std::ranges::count(_kel_acl_template_ret(proto.tmplteId[groupBlk][selector]).field, tmplField)) {
                *outIdx = info.part(hwIdx, groupBlk, selector);
                return SYS_ERR_OK;
            }
        }
    }

    if (kel_chip_is_jut())
        ACL_ERROR("%s: template type %s isn't exist in template", proto.name, g_tmpl_fields_text[tmplField]);
    else
        ACL_ERROR("type:%d isn't exist in template", tmplField);
    return SYS_ERR_ACL_FIELD_NOT_IN_TEMPLATE;
}

void _kel_acl_field_trace(const kel_acl_protoInfo_t &info, const row_t &row, u32 hwIdx, const value_t &value)
{
    u32 tmplField = row.place().tmplField;

    if (!kel_chip_is_jut()) {
        ACL_TRACE("field type:%d", tmplField);
        ACL_TRACE("hw entry idx %d", hwIdx);
        return;
    }

    char data[2 * FIELD_BYTES_MAX + 1] = "", mask[sizeof(data)] = "";
    for (u32 byte = 0; byte < value.size; byte++) {
        os_snprintf(data + 2 * byte, sizeof(data) - 2 * byte, "%02x", value.data[byte]);
        os_snprintf(mask + 2 * byte, sizeof(mask) - 2 * byte, "%02x", value.mask[byte]);
    }
    if (tmplField != QON_TMPL_NONE)
        ACL_TRACE("%s: template field %s found in hwIdx %u", g_acl_db.proto[info.proto].name,
                  g_tmpl_fields_text[tmplField], hwIdx);
    ACL_TRACE(" field: %s %s/%s", g_entry_fields_text[row.bits.lowest()], data, mask);
}

sys_err_t _kel_acl_field_write(const kel_acl_protoInfo_t &info, const kel_acl_entry_t *entry, u32 row,
                               const value_t &value)
{
    place_t place = rows[row].place();
    u32 hwIdx;

    SYS_ERR_CHK(_kel_acl_field_chk(info, entry->hwIdx, place.tmplField, &hwIdx));
    _kel_acl_field_trace(info, rows[row], hwIdx, value);

    qon_err_t result = qon_acl_ruleEntryField_write(SYS_UNIT, info.phase, _kel_acl_rule_ret(hwIdx), place.chipField,
                                                    value.data, value.mask);
    if (row == SPM_ROW) {
        SYS_ERR_XLATE_CHK(result);
    } else if (result != QON_ERR_OK) {
        ACL_ERROR("err %u", result);
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

// Joins the entry's chip rules into one match and tells each which selector it uses.
sys_err_t _kel_acl_frame_write(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry)
{
    if (entry->written.frame)
        return SYS_ERR_OK;

    for (u32 groupBlk = 0; groupBlk < info.blkNum; groupBlk++) {
        qon_acl_operation_t join{.joinNextRule = info.tmplteNum > 1, .joinNextBlock = groupBlk + 1 < info.blkNum};

        for (u8 selector = 0; selector < info.tmplteNum; selector++) {
            u32 rule = _kel_acl_rule_ret(info.part(entry->hwIdx, groupBlk, selector));

            if (selector == 0 && join.joinNextRule)
                SYS_ERR_HDL(SYS_ERR_XLATE(qon_acl_ruleOperation_set(SYS_UNIT, info.phase, rule, &join)));
            SYS_ERR_HDL(SYS_ERR_XLATE(qon_acl_ruleEntryField_write(SYS_UNIT, info.phase, rule, QON_FIELD_TEMPLATE_IDX,
                                                                   &selector, &ALL_ONES)));
        }
    }
    entry->written.frame = true;
    return SYS_ERR_OK;
}

// The rows that a record selects, provided that the protocol can match them all.
sys_err_t _kel_acl_rows_select(const kel_acl_protoInfo_t &info, const match_t &match, rowset_t *selected)
{
    for (u32 row = 0; row < std::size(rows); row++) {
        value_t value{};
        u32 part;

        if (!rows[row].selected(match))
            continue;
        SYS_ERR_CHK(_kel_acl_field_chk(info, 0, rows[row].place().tmplField, &part));
        if (sys_err_t err = rows[row].fill(match, value))
            return err;
        selected->set(row);
    }
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_acl_entryField_set(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                  const kel_acl_entryField_t *fields)
{
    rowset_t selected{};

    if (kel_chip_is_jut())
        ACL_TRACE("%s: set entryIdx %u", g_acl_db.proto[info.proto].name, entry->hwIdx);
    else
        ACL_TRACE("idx:%d", entry->hwIdx);
    SYS_ERR_CHK(_kel_acl_rows_select(info, *fields, &selected));
    SYS_ERR_CHK(_kel_acl_frame_write(info, entry));

    // The old fields go first, as they may share their bits in the rule with new ones.
    for (u32 row : entry->written.fields - selected) {
        SYS_ERR_CHK(_kel_acl_field_write(info, entry, row, {}));
        entry->written.fields.reset(row);
    }
    for (u32 row : selected) {
        value_t value{};

        SYS_ERR_CHK(rows[row].fill(*fields, value));
        SYS_ERR_CHK(_kel_acl_field_write(info, entry, row, value));
        entry->written.fields.set(row);
    }
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_entrySpm_write(const kel_acl_protoInfo_t &info, kel_acl_entry_t *entry,
                                  const sys_logic_portmask_t &ports)
{
    value_t value{};

    _kel_acl_sourcePorts_fill(ports, false, value);
    SYS_ERR_CHK(_kel_acl_frame_write(info, entry));
    SYS_ERR_CHK(_kel_acl_field_write(info, entry, SPM_ROW, value));
    entry->written.fields.set(SPM_ROW);
    return SYS_ERR_OK;
}
