// Chip SDK: the packet inspection engine's blocks, templates, meters and range checkers.
#pragma once

#include "siblings/qon/error.h"

inline constexpr u32 QON_PIE_BLOCK_SIZE = 128;
inline constexpr u32 QON_PIE_TEMPLATE_FIELDS = 16;

enum qon_pie_phase_t : u32 {
    QON_PHASE_DISABLE,
    QON_PHASE_JUT_VLAN,
    QON_PHASE_JUT_INGRESS,
    QON_PHASE_JUT_EGRESS,
    QON_PHASE_HOV_INGRESS,
    QON_PHASE_HOV_EGRESS,
    QON_PHASE_END,
};

enum qon_pie_templateField_t : u32 {
#define QON_PIE_FIELD(name, text) name,
#include "siblings/qon/pie_field.def"
    QON_TMPL_END,
};

struct qon_pie_template_t {
    u32 field[QON_PIE_TEMPLATE_FIELDS];
};

enum qon_pie_vlanSel_t : u32 {
    QON_PIE_VLAN_INNER,
    QON_PIE_VLAN_OUTER,
};

enum qon_pie_meterType_t : u32 {
    QON_METER_TYPE_INVALID,
    QON_METER_TYPE_SLB,
    QON_METER_TYPE_DLB,
    QON_METER_TYPE_SRTCM,
    QON_METER_TYPE_TRTCM,
    QON_METER_TYPE_END,
};

enum qon_pie_meterMode_t : u32 {
    QON_METER_MODE_BYTE,
    QON_METER_MODE_PACKET,
    QON_METER_MODE_END,
};

// Rates are in units of 16 kbps. All zeros is a cleared meter.
struct qon_pie_meterEntry_t {
    u32 type;
    u8 colorAware;
    u32 lb0Rate;
    u32 lb1Rate;
    u32 lb0Burst; // bruna only, as are the next two
    u32 lb1Burst;
    u32 mode;
    u32 slbEnable; // vardo's single bucket, in place of all the above
    u32 slbRate;
    u32 slbThreshold;
};
static_assert(sizeof(qon_pie_meterEntry_t) == 40);

enum qon_pie_rangeType_t : u32 {
    QON_RANGE_INNER_VID,
    QON_RANGE_OUTER_VID,
    QON_RANGE_L4_SPORT,
    QON_RANGE_L4_DPORT,
    QON_RANGE_L4_PORT,
    QON_RANGE_PKT_LENGTH,
    QON_RANGE_L3_LENGTH,
    QON_RANGE_END,
};

struct qon_pie_rangeCheck_t {
    u32 type;
    u32 upper;
    u32 lower;

    constexpr bool operator==(const qon_pie_rangeCheck_t &) const = default;
};

extern "C" {
qon_err_t qon_pie_blockLookupEnable_set(u32 unit, u32 block, u32 enable);

// The fixed templates can only be read.
qon_err_t qon_pie_template_set(u32 unit, u32 id, const qon_pie_template_t *fields);
qon_err_t qon_pie_template_get(u32 unit, u32 id, qon_pie_template_t *fields);

qon_err_t qon_pie_meterIncludeIfg_set(u32 unit, u32 enable);
qon_err_t qon_pie_meterIncludeIfg_get(u32 unit, u32 *enable);
qon_err_t qon_pie_meterEntry_set(u32 unit, u32 meter, const qon_pie_meterEntry_t *entry);
qon_err_t qon_pie_meterEntry_get(u32 unit, u32 meter, qon_pie_meterEntry_t *entry);

// bruna only. The blocks of a phase are looked up in the order of their group and then their logic id.
qon_err_t qon_pie_phase_set(u32 unit, u32 block, u32 phase);
qon_err_t qon_pie_phase_get(u32 unit, u32 block, u32 *phase);
qon_err_t qon_pie_blockGrouping_set(u32 unit, u32 block, u32 group, u32 logicId);
qon_err_t qon_pie_blockGrouping_get(u32 unit, u32 block, u32 *group, u32 *logicId);
qon_err_t qon_pie_templateVlanSel_set(u32 unit, u32 phase, u32 id, u32 select);
qon_err_t qon_pie_templateVlanSel_get(u32 unit, u32 phase, u32 id, u32 *select);
qon_err_t qon_pie_rangeCheck_set(u32 unit, u32 index, const qon_pie_rangeCheck_t *range);
qon_err_t qon_pie_rangeCheck_get(u32 unit, u32 index, qon_pie_rangeCheck_t *range);
}
