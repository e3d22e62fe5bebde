// Blocks and templates, and which fields a rule can therefore hold.
#include <bit>

#include "sim/chip/acl.h"

namespace {

// clang-format off
constexpr qon_pie_template_t vardo_templates[SIM_ACL_FIXED_TEMPLATES] = {
    {{QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_OTAG, QON_TMPL_SMAC0, QON_TMPL_SMAC1, QON_TMPL_SMAC2,
      QON_TMPL_DMAC0, QON_TMPL_DMAC1, QON_TMPL_DMAC2, QON_TMPL_ETHERTYPE, QON_TMPL_VID_RANGE0, QON_TMPL_VID_RANGE1}},
    {{QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_DIP0, QON_TMPL_DIP1,
      QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_SPORT, QON_TMPL_L4_DPORT, QON_TMPL_ICMP_IGMP, QON_TMPL_RANGE_CHECK}},
    {},
    {{QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_SIP2, QON_TMPL_SIP3, QON_TMPL_SIP4, QON_TMPL_SIP5, QON_TMPL_SIP6,
      QON_TMPL_SIP7, QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_SPORT, QON_TMPL_L4_DPORT, QON_TMPL_ICMP_IGMP}},
    {{QON_TMPL_DIP0, QON_TMPL_DIP1, QON_TMPL_DIP2, QON_TMPL_DIP3, QON_TMPL_DIP4, QON_TMPL_DIP5, QON_TMPL_DIP6,
      QON_TMPL_DIP7, QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_RANGE_CHECK}},
};

// The place in the list is the template's id. Unlike vardo, the first template has the inner tag,
// and none has QON_TMPL_RANGE_CHECK; field_of looks for the port range hits in QON_TMPL_SPM3
// instead.
constexpr qon_pie_template_t selko_templates[SIM_ACL_FIXED_TEMPLATES] = {
    {{QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_ITAG, QON_TMPL_SMAC0, QON_TMPL_SMAC1, QON_TMPL_SMAC2,
      QON_TMPL_DMAC0, QON_TMPL_DMAC1, QON_TMPL_DMAC2, QON_TMPL_ETHERTYPE, QON_TMPL_SPM2, QON_TMPL_SPM3,
      QON_TMPL_VID_RANGE0, QON_TMPL_VID_RANGE1}},
    {{QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_DIP0, QON_TMPL_DIP1,
      QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_SPORT, QON_TMPL_L4_DPORT, QON_TMPL_ICMP_IGMP, QON_TMPL_SPM2, QON_TMPL_SPM3}},
    {},
    {{QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_SIP2, QON_TMPL_SIP3, QON_TMPL_SIP4, QON_TMPL_SIP5, QON_TMPL_SIP6,
      QON_TMPL_SIP7, QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_SPORT, QON_TMPL_L4_DPORT, QON_TMPL_ICMP_IGMP}},
    {{QON_TMPL_DIP0, QON_TMPL_DIP1, QON_TMPL_DIP2, QON_TMPL_DIP3, QON_TMPL_DIP4, QON_TMPL_DIP5, QON_TMPL_DIP6,
      QON_TMPL_DIP7, QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_SPM2, QON_TMPL_SPM3}},
};

// No template here has QON_TMPL_PKT_INFO, QON_TMPL_SLP or QON_TMPL_VLAN_GMSK, so rules on fields
// that need one of them want a user template. QON_TMPL_OTAG is missing too; outer_tag_field covers
// that case.
constexpr qon_pie_template_t bruna_templates[SIM_ACL_FIXED_TEMPLATES] = {
    {{QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_VLAN, QON_TMPL_SMAC0, QON_TMPL_SMAC1, QON_TMPL_SMAC2,
      QON_TMPL_DMAC0, QON_TMPL_DMAC1, QON_TMPL_DMAC2, QON_TMPL_ETHERTYPE, QON_TMPL_DSAP_SSAP,
      QON_TMPL_SPM2, QON_TMPL_SPM3}},
    {{QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_DIP0, QON_TMPL_DIP1,
      QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_SPORT, QON_TMPL_L4_DPORT, QON_TMPL_TCP_INFO, QON_TMPL_RANGE_CHECK,
      QON_TMPL_SPM2, QON_TMPL_SPM3}},
    {},
    {{QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_SIP2, QON_TMPL_SIP3, QON_TMPL_SIP4, QON_TMPL_SIP5, QON_TMPL_SIP6,
      QON_TMPL_SIP7, QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_SPORT, QON_TMPL_L4_DPORT, QON_TMPL_TCP_INFO}},
    {{QON_TMPL_DIP0, QON_TMPL_DIP1, QON_TMPL_DIP2, QON_TMPL_DIP3, QON_TMPL_DIP4, QON_TMPL_DIP5, QON_TMPL_DIP6,
      QON_TMPL_DIP7, QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_RANGE_CHECK, QON_TMPL_SPM2, QON_TMPL_SPM3}},
};

// Marks a field that a rule can hold whatever its template is; sim_acl_rule_holds then does not
// search the template.
constexpr u32 ALWAYS = QON_TMPL_NONE;
// Marks a field that the family does not have. No user template can contain this value, as
// qon_pie_template_set refuses it.
constexpr u32 ABSENT = QON_TMPL_INVALID;

// Offset and size count bytes within sim_acl_key_t. As a rule's data and mask are laid out like
// the frame's key, one row serves for all three.
struct field_row_t {
    qon_acl_field_t type;
    u32 offset, size;
    u32 hov, bruna; // the field of the template that it needs
};

// Gives two initialisers, the offset and the size. The operand of sizeof is not evaluated, so no
// key is built, and an array element such as vidRanges[0] works as well as a plain member.
#define KEY(member) offsetof(sim_acl_key_t, member), sizeof(sim_acl_key_t{}.member)

// One member can appear under two names, one per family: sourcePort is QON_FIELD_HOV_SPN or
// QON_FIELD_JUT_SPN, each absent on the other side. Where a member spans several fields of a
// template, the row names only the first, so QON_TMPL_DMAC0 stands for the whole address. A new
// key member needs a row here, or sim_acl_rule_fits will not look at it.
constexpr field_row_t fields[] = {
    {QON_FIELD_TEMPLATE_IDX,       KEY(selector),       ALWAYS,                ALWAYS},
    {QON_FIELD_FRAME_KIND,         KEY(frameKind),      ALWAYS,                ALWAYS},
    {QON_FIELD_HOV_SPN,            KEY(sourcePort),     ALWAYS,                ABSENT},
    {QON_FIELD_JUT_SPN,            KEY(sourcePort),     ABSENT,                QON_TMPL_PKT_INFO},
    {QON_FIELD_SPM,                KEY(sourcePorts),    QON_TMPL_SPM0,         QON_TMPL_SPM0},
    {QON_FIELD_DMAC,               KEY(dmac),           QON_TMPL_DMAC0,        QON_TMPL_DMAC0},
    {QON_FIELD_SMAC,               KEY(smac),           QON_TMPL_SMAC0,        QON_TMPL_SMAC0},
    {QON_FIELD_OTAG_EXIST,         KEY(tagged),         ALWAYS,                ALWAYS},
    {QON_FIELD_OTAG_PRIORITY_ONLY, KEY(priorityTagged), ALWAYS,                ALWAYS},
    {QON_FIELD_FRAME_TYPE,         KEY(frameType),      ALWAYS,                ALWAYS},
    {QON_FIELD_ETHERTYPE,          KEY(ethertype),      QON_TMPL_ETHERTYPE,    QON_TMPL_ETHERTYPE},
    {QON_FIELD_OTAG_PRI,           KEY(priority),       QON_TMPL_OTAG,         QON_TMPL_OTAG},
    {QON_FIELD_OTAG_VID,           KEY(vid),            QON_TMPL_OTAG,         QON_TMPL_OTAG},
    {QON_FIELD_MGMT_VLAN,          KEY(mgmtVlan),       ALWAYS,                ALWAYS},
    {QON_FIELD_HOV_SWITCH_MAC,     KEY(switchMac),      ALWAYS,                ABSENT},
    {QON_FIELD_JUT_SWITCH_MAC,     KEY(switchMac),      ABSENT,                ALWAYS},
    {QON_FIELD_DSAP,               KEY(dsap),           ABSENT,                QON_TMPL_DSAP_SSAP},
    {QON_FIELD_SSAP,               KEY(ssap),           ABSENT,                QON_TMPL_DSAP_SSAP},
    {QON_FIELD_IP4_SIP,            KEY(sip),            QON_TMPL_SIP0,         QON_TMPL_SIP0},
    {QON_FIELD_IP4_DIP,            KEY(dip),            QON_TMPL_DIP0,         QON_TMPL_DIP0},
    {QON_FIELD_IP6_SIP,            KEY(sip6),           QON_TMPL_SIP0,         QON_TMPL_SIP0},
    {QON_FIELD_IP6_DIP,            KEY(dip6),           QON_TMPL_DIP0,         QON_TMPL_DIP0},
    {QON_FIELD_IP_TOS,             KEY(tos),            QON_TMPL_IP_TOS_PROTO, QON_TMPL_IP_TOS_PROTO},
    {QON_FIELD_IP_DSCP,            KEY(dscp),           QON_TMPL_IP_TOS_PROTO, QON_TMPL_IP_TOS_PROTO},
    {QON_FIELD_IP_PROTO,           KEY(ipProto),        QON_TMPL_IP_TOS_PROTO, QON_TMPL_IP_TOS_PROTO},
    {QON_FIELD_L4_SPORT,           KEY(l4Sport),        QON_TMPL_L4_SPORT,     QON_TMPL_L4_SPORT},
    {QON_FIELD_L4_DPORT,           KEY(l4Dport),        QON_TMPL_L4_DPORT,     QON_TMPL_L4_DPORT},
    {QON_FIELD_IGMP_TYPE,          KEY(igmpType),       QON_TMPL_ICMP_IGMP,    QON_TMPL_L4_SPORT},
    {QON_FIELD_TCP_FLAG,           KEY(tcpFlags),       QON_TMPL_ICMP_IGMP,    QON_TMPL_TCP_INFO},
    {QON_FIELD_ICMP_CODE,          KEY(icmpCode),       QON_TMPL_ICMP_IGMP,    QON_TMPL_L4_SPORT},
    {QON_FIELD_ICMP_TYPE,          KEY(icmpType),       QON_TMPL_ICMP_IGMP,    QON_TMPL_L4_SPORT},
    {QON_FIELD_VID_RANGE0,         KEY(vidRanges[0]),   QON_TMPL_VID_RANGE0,   ABSENT},
    {QON_FIELD_VID_RANGE1,         KEY(vidRanges[1]),   QON_TMPL_VID_RANGE1,   ABSENT},
    {QON_FIELD_RANGE_CHECK,        KEY(portRanges),     ABSENT,                QON_TMPL_RANGE_CHECK},
    {QON_FIELD_L4PORT_RANGE,       KEY(portRanges),     QON_TMPL_RANGE_CHECK,  ABSENT},
    {QON_FIELD_DMAC_HIT,           KEY(dmacHit),        ABSENT,                QON_TMPL_PKT_INFO},
    {QON_FIELD_ATTACK_HIT,         KEY(attackHit),      ABSENT,                QON_TMPL_PKT_INFO},
    {QON_FIELD_PKT_FLAG,           KEY(pktFlag),        ABSENT,                QON_TMPL_PKT_INFO},
    {QON_FIELD_STP_DROP,           KEY(stpDrop),        ABSENT,                QON_TMPL_SLP},
    {QON_FIELD_VLAN_GROUP,         KEY(vlanGroup),      ABSENT,                QON_TMPL_VLAN_GMSK},
};
// clang-format on

bool is_selko()
{
    return sim_board.family() == SIM_FAMILY_SELKO;
}

// Turns a row into what holds on the current chip, which the constant table cannot know. On selko
// the port range hits shrink to the low byte of portRanges, which is at the offset itself on a
// little-endian host and one byte later on a big-endian one.
sim_acl_field_t field_of(const field_row_t &row)
{
    sim_acl_field_t field{row.type, row.offset, row.size, sim_acl_is_bruna() ? row.bruna : row.hov};

    // The mask is only as long as the chip's ports need. key_of places its bits by the same size,
    // so the two have to agree.
    if (row.type == QON_FIELD_SPM)
        field.size = qon_acl_spmSize_ret(sim_board.device.cpuPort);
    // selko has the eight hits in the spare byte of its port mask.
    if (row.type == QON_FIELD_L4PORT_RANGE && is_selko())
        field = {row.type, row.offset + (std::endian::native == std::endian::big), 1, QON_TMPL_SPM3};
    return field;
}

// The field of a fixed template that has been told to hold the outer tag.
u32 outer_tag_field(u32 id, u32 block)
{
    // A user template has to list the outer tag itself; the settings below apply to fixed
    // templates only.
    if (id >= SIM_ACL_FIXED_TEMPLATES)
        return QON_TMPL_OTAG;
    // One setting serves all fixed templates of selko. With it on outer, a rule on the outer VID
    // looks for QON_TMPL_ITAG, which template 0 lists, and so fits there.
    if (is_selko() && sim_acl.fixedTag == QON_PIE_VLAN_OUTER)
        return QON_TMPL_ITAG;
    // On bruna the choice is made for each phase and template, so the same template can hold the
    // outer tag in one phase and not in another.
    if (sim_acl_is_bruna() && sim_acl.vlanSel[sim_acl_block_phase(block)][id] == QON_PIE_VLAN_OUTER)
        return QON_TMPL_VLAN;
    // On vardo this finds the outer tag that template 0 lists. On the other two no fixed template
    // lists it, so the rule does not fit.
    return QON_TMPL_OTAG;
}

// `supported` is tested first, so a call for the wrong family is answered as such whatever the
// block is.
qon_err_t block_check(u32 block, bool supported = true)
{
    SIM_SDK_CHK(!supported, QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(block >= sim_acl_blocks(), QON_ERR_INPUT);
    return QON_ERR_OK;
}

qon_err_t bruna_phase_check(u32 phase)
{
    // Only this chip has the egress phase; on the others ingress is the last one allowed.
    u32 last = sim_board.chip.chipId == KEL_CHIP_ID_X3B ? QON_PHASE_JUT_EGRESS : QON_PHASE_JUT_INGRESS;

    SIM_SDK_CHK(!sim_acl_is_bruna(), QON_ERR_CHIP_NOT_SUPPORTED);
    // The phase is used as an index into vlanSel and portLookup, so callers must run this check
    // before they touch either.
    SIM_SDK_CHK(phase < QON_PHASE_JUT_VLAN || phase > last, QON_ERR_INPUT);
    return QON_ERR_OK;
}

qon_err_t chain_check(u32 block, u32 type)
{
    SIM_SDK_TRY(block_check(block, !sim_acl_is_bruna()));
    // The comparison refuses QON_BLOCK_GROUP_NEXT on selko and everything else on vardo, so each
    // family has its own types. The limit also keeps `type` inside `chained` and the shift below
    // small.
    SIM_SDK_CHK(type >= QON_BLOCK_GROUP_END || (type == QON_BLOCK_GROUP_NEXT) == is_selko(), QON_ERR_INPUT);
    // A group has to start at a multiple of its size. Type 2 means steps of 4, so block 8 is
    // accepted and block 6 is not; type 0 allows every block.
    SIM_SDK_CHK(block % (1u << type) != 0, QON_ERR_INPUT);
    return QON_ERR_OK;
}

// Stores 0 or 1 and leaves the place alone for other values. The caller forms the reference, so it
// must have checked its indexes before the call.
qon_err_t flag_set(u32 &place, u32 value)
{
    SIM_SDK_CHK(value > 1, QON_ERR_INPUT);
    place = value;
    return QON_ERR_OK;
}

} // namespace

u32 sim_acl_block_phase(u32 block)
{
    if (sim_acl_is_bruna())
        return sim_acl.block[block].phase;
    // The egress blocks are the last ones. With 12 blocks of which 3 are egress, 0 to 8 are
    // ingress and 9 to 11 egress. qon_acl_partition_set keeps the count within the number of
    // blocks, so the subtraction does not wrap.
    return block < sim_acl_blocks() - sim_acl.egressBlocks ? QON_PHASE_HOV_INGRESS : QON_PHASE_HOV_EGRESS;
}

// Ids below SIM_ACL_FIXED_TEMPLATES come from the family's constants, and the first id after them
// is userTemplate[0]. The id is not checked here; the setters and getters do that.
qon_pie_template_t sim_acl_template(u32 id)
{
    if (id >= SIM_ACL_FIXED_TEMPLATES)
        return sim_acl.userTemplate[id - SIM_ACL_FIXED_TEMPLATES];
    return (sim_acl_is_bruna() ? bruna_templates : is_selko() ? selko_templates : vardo_templates)[id];
}

// False has two causes. For an unknown type *field is not written; for a type that this family
// lacks it is filled in, with `needs` set to ABSENT.
bool sim_acl_field_find(u32 type, sim_acl_field_t *field)
{
    const field_row_t *row = std::ranges::find(fields, type, &field_row_t::type);

    if (row == std::end(fields))
        return false;
    *field = field_of(*row);
    return field->needs != ABSENT;
}

// Goes from the rule to its block, and by the rule's selector to one of the block's templates. The
// answer can therefore change without a change to the rule, when the block gets other templates or
// a user template is rewritten.
bool sim_acl_rule_holds(u32 index, const sim_acl_field_t &field)
{
    u32 block = index / QON_PIE_BLOCK_SIZE;
    u32 id = sim_acl.block[block].templates[sim_acl.rule[index].data.selector];
    // The table knows only the outer tag as such; a fixed template may hold it under another name,
    // depending on settings.
    u32 needs = field.needs == QON_TMPL_OTAG ? outer_tag_field(id, block) : field.needs;

    return needs == ALWAYS || std::ranges::count(sim_acl_template(id).field, needs);
}

// A field counts as used when its mask has a non-zero byte. The data is not looked at, since
// without a mask it has no effect on a match.
bool sim_acl_rule_fits(u32 index)
{
    const u8 *mask = reinterpret_cast<const u8 *>(&sim_acl.rule[index].mask);

    return std::ranges::all_of(fields, [&](const field_row_t &row) {
        sim_acl_field_t field = field_of(row);
        bool used = std::any_of(mask + field.offset, mask + field.offset + field.size, [](u8 byte) { return byte; });

        // Absent rows are passed over because their bytes can be in use under the family's other
        // name, as with portRanges.
        return field.needs == ABSENT || !used || sim_acl_rule_holds(index, field);
    });
}

qon_err_t qon_pie_template_set(u32 unit, u32 id, const qon_pie_template_t *fields)
{
    SIM_SDK_ENTER(unit);
    // Fixed templates cannot be replaced; only the ids after them have a place in userTemplate.
    SIM_SDK_CHK(id < SIM_ACL_FIXED_TEMPLATES || id >= SIM_ACL_TEMPLATES, QON_ERR_INPUT);
    SIM_SDK_CHK(fields == nullptr, QON_ERR_NULL_POINTER);
    // Looking at the largest entry checks all of them at once. It reads through the pointer, so
    // the null test has to come first.
    SIM_SDK_CHK(std::ranges::max(fields->field) >= QON_TMPL_INVALID, QON_ERR_INPUT);

    sim_acl.userTemplate[id - SIM_ACL_FIXED_TEMPLATES] = *fields;
    return QON_ERR_OK;
}

qon_err_t qon_pie_template_get(u32 unit, u32 id, qon_pie_template_t *fields)
{
    SIM_SDK_ENTER(unit);
    // Unlike the setter, this takes fixed ids too and gives the current family's version of them.
    SIM_SDK_CHK(id >= SIM_ACL_TEMPLATES, QON_ERR_INPUT);
    return sim_acl_answer(fields, sim_acl_template(id));
}

qon_err_t qon_acl_templateSelector_set(u32 unit, u32 block, u32 template0, u32 template1, u32 template2)
{
    u32 templates[] = {template0, template1, template2};

    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(block_check(block));
    // All three are checked, even if the chip has fewer selectors and the copy below leaves the
    // last one out.
    SIM_SDK_CHK(std::ranges::max(templates) >= SIM_ACL_TEMPLATES, QON_ERR_INPUT);

    std::copy_n(templates, sim_board.device.max_num_of_pie_block_templateSelector, sim_acl.block[block].templates);
    return QON_ERR_OK;
}

qon_err_t qon_acl_templateSelector_get(u32 unit, u32 block, u32 templates[QON_ACL_SELECTORS])
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(block_check(block));
    SIM_SDK_CHK(templates == nullptr, QON_ERR_NULL_POINTER);

    // Copies the whole stored array, so the caller needs room for QON_ACL_SELECTORS entries. The
    // parameter is a plain pointer, and its length cannot be checked.
    std::ranges::copy(sim_acl.block[block].templates, templates);
    return QON_ERR_OK;
}

qon_err_t qon_pie_blockLookupEnable_set(u32 unit, u32 block, u32 enable)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(block_check(block));
    // With this off, block_is_active turns the block down on every family, whatever its power or
    // the port's setting.
    return flag_set(sim_acl.block[block].lookup, enable);
}

qon_err_t qon_acl_blockPwrEnable_set(u32 unit, u32 block, u32 enable)
{
    SIM_SDK_ENTER(unit);
    // Refused on bruna, where the lookup does not ask for power.
    SIM_SDK_TRY(block_check(block, !sim_acl_is_bruna()));
    return flag_set(sim_acl.block[block].power, enable);
}

qon_err_t qon_acl_blockGroupEnable_set(u32 unit, u32 block, u32 type, u32 enable)
{
    SIM_SDK_ENTER(unit);
    // Has to come before chained[type] is formed, since it is what limits both indexes.
    SIM_SDK_TRY(chain_check(block, type));
    return flag_set(sim_acl.block[block].chained[type], enable);
}

qon_err_t qon_acl_blockGroupEnable_get(u32 unit, u32 block, u32 type, u32 *enable)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(chain_check(block, type));
    return sim_acl_answer(enable, sim_acl.block[block].chained[type]);
}

qon_err_t qon_acl_partition_set(u32 unit, u32 firstEgress)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(!is_selko(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(firstEgress > sim_acl_blocks(), QON_ERR_INPUT);

    // Kept as a number of egress blocks, not as the border itself, so that zero means none. With
    // 12 blocks, firstEgress 9 stores 3, 12 stores 0, and 0 makes every block egress.
    sim_acl.egressBlocks = sim_acl_blocks() - firstEgress;
    return QON_ERR_OK;
}

qon_err_t qon_acl_templateFieldIntentVlanTag_set(u32 unit, u32 select)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(!is_selko(), QON_ERR_CHIP_NOT_SUPPORTED);
    // Read by outer_tag_field, so a change affects whether existing rules fit their fixed
    // templates.
    return flag_set(sim_acl.fixedTag, select);
}

qon_err_t qon_pie_phase_set(u32 unit, u32 block, u32 phase)
{
    SIM_SDK_ENTER(unit);
    // Also tests the family, so on other chips the call ends as not supported before the block is
    // looked at.
    SIM_SDK_TRY(bruna_phase_check(phase));
    SIM_SDK_TRY(block_check(block));

    sim_acl.block[block].phase = phase;
    return QON_ERR_OK;
}

qon_err_t qon_pie_phase_get(u32 unit, u32 block, u32 *phase)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(block_check(block, sim_acl_is_bruna()));
    return sim_acl_answer(phase, sim_acl.block[block].phase);
}

qon_err_t qon_pie_blockGrouping_set(u32 unit, u32 block, u32 group, u32 logicId)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(block_check(block, sim_acl_is_bruna()));
    // Both values are checked before either is stored, so a refused call keeps the old order. Two
    // blocks may get the same pair; then the one with the lower number wins the lookup.
    SIM_SDK_CHK(group >= sim_acl_blocks() || logicId >= sim_acl_blocks(), QON_ERR_INPUT);

    sim_acl.block[block].group = group;
    sim_acl.block[block].logicId = logicId;
    return QON_ERR_OK;
}

qon_err_t qon_pie_blockGrouping_get(u32 unit, u32 block, u32 *group, u32 *logicId)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(block_check(block, sim_acl_is_bruna()));
    // The group is handed out first, so it may already be written when the answer for logicId
    // fails.
    SIM_SDK_TRY(sim_acl_answer(group, sim_acl.block[block].group));
    return sim_acl_answer(logicId, sim_acl.block[block].logicId);
}

qon_err_t qon_pie_templateVlanSel_set(u32 unit, u32 phase, u32 id, u32 select)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(bruna_phase_check(phase));
    // Only fixed templates have this choice, as a user template names the tag that it wants.
    SIM_SDK_CHK(id >= SIM_ACL_FIXED_TEMPLATES, QON_ERR_INPUT);
    return flag_set(sim_acl.vlanSel[phase][id], select);
}

qon_err_t qon_pie_templateVlanSel_get(u32 unit, u32 phase, u32 id, u32 *select)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(bruna_phase_check(phase));
    SIM_SDK_CHK(id >= SIM_ACL_FIXED_TEMPLATES, QON_ERR_INPUT);
    return sim_acl_answer(select, sim_acl.vlanSel[phase][id]);
}

qon_err_t qon_acl_portPhaseLookupEnable_set(u32 unit, u32 port, u32 phase, u32 enable)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(bruna_phase_check(phase));
    SIM_SDK_TRY(sim_port_key::check(port));
    // Works for a port and phase as a whole: when off, no block of that phase is looked up for
    // frames from the port.
    return flag_set(sim_acl.portLookup[port][phase], enable);
}

qon_err_t qon_acl_portPhaseLookupEnable_get(u32 unit, u32 port, u32 phase, u32 *enable)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(bruna_phase_check(phase));
    SIM_SDK_TRY(sim_port_key::check(port));
    return sim_acl_answer(enable, sim_acl.portLookup[port][phase]);
}
