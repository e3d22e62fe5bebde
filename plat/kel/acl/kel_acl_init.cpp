// The ACL database, its protocols and templates, and the start of the engine.
#include <algorithm>

#include "os/console.h"
#include "plat/common/sys_features.h"
#include "plat/kel/acl/kel_acl_private.h"
#include "plat/kel/acl/rsvd/kel_acl_rsv.h"

const kel_acl_mapper_t *g_acl_mapper;
kel_acl_db_t g_acl_db;
constinit sys_mutex g_acl_sem{SYS_COMP_ACL, "g_acl_sem", "ACL Lock Error", "ACL unLock Error"};
constinit sys_spinlock g_acl_shadow_lock{"g_acl_shadow_lock"};
u32 g_acl_init;

u32 KEL_ACL_PHASE_VNGRESS = QON_PHASE_END;
u32 KEL_ACL_PHASE_INGRESS = QON_PHASE_END;
u32 KEL_ACL_PHASE_EGRESS = QON_PHASE_END;

kel_acl_template_t g_acl_templatePreDef[ACL_TMPL_FIXED];
kel_acl_template_t g_acl_templateDef[ACL_TMPL_USER_ROWS];

namespace {

constexpr u32 TEMPLATE_FIELDS_SHOWN = 12;
constexpr u32 VARDO_METERS = 64;

struct protocol_t {
    kel_acl_protoId_t id;
    const char *name;
    const u32 *phase;
    u32 priority;
    kel_acl_aggregate_t aggregate;
    u32 tmplteId[ACL_GROUP_BLKS][QON_ACL_SELECTORS];
    bool (*onlyOn)() = nullptr;
    bool defaultCallbacks = false;
};

constexpr const u32 *VNGRESS = &KEL_ACL_PHASE_VNGRESS;
constexpr const u32 *INGRESS = &KEL_ACL_PHASE_INGRESS;
constexpr const u32 *EGRESS = &KEL_ACL_PHASE_EGRESS;

// clang-format off
constexpr protocol_t protocols[] = {
    {KEL_ACL_PROTO_RSV, "System Reserve", INGRESS, 14, ACL_AGGREGATE_DOUBLE, {{ACL_TMPL_MAC, ACL_TMPL_RSV}}},
    {KEL_ACL_PROTO_USER_MAC, "User Mac", INGRESS, 0, ACL_AGGREGATE_NONE, {{ACL_TMPL_MAC}}},
    {KEL_ACL_PROTO_USER_IPV4, "User IPv4", INGRESS, 2, ACL_AGGREGATE_NONE, {{ACL_TMPL_IPV4}}},
    {KEL_ACL_PROTO_USER_IPV6, "User IPv6", INGRESS, 1, ACL_AGGREGATE_DOUBLE, {{ACL_TMPL_IPV6_SRC, ACL_TMPL_IPV6_DST}}},
    {KEL_ACL_PROTO_QOS_ADV, "QoS Adv", INGRESS, 0, ACL_AGGREGATE_QUADRUPLE,
     {{ACL_TMPL_MAC, ACL_TMPL_IPV6_SRC}, {ACL_TMPL_IPV6_DST, ACL_TMPL_MAC}}},
    {KEL_ACL_PROTO_VOICE_VLAN, "Voice VLAN", VNGRESS, 7, ACL_AGGREGATE_NONE, {{ACL_TMPL_SOURCE}}, nullptr, true},
    {KEL_ACL_PROTO_VOICE_REMARK, "Voice VLAN Remark", EGRESS, 7, ACL_AGGREGATE_NONE, {{ACL_TMPL_SOURCE}},
     kel_chip_is_selko, true},
    {KEL_ACL_PROTO_IPSG, "IPSG", INGRESS, 11, ACL_AGGREGATE_NONE, {{ACL_TMPL_SOURCE}}},
    {KEL_ACL_PROTO_AUTH, "AUTH", VNGRESS, 12, ACL_AGGREGATE_NONE, {{ACL_TMPL_SOURCE}}, nullptr, true},
    {KEL_ACL_PROTO_RATE_VLAN, "RATE VLAN", VNGRESS, 3, ACL_AGGREGATE_NONE, {{ACL_TMPL_MAC}}, kel_chip_is_hov},
    {KEL_ACL_PROTO_RATE_VLAN, "RATE VLAN", VNGRESS, 3, ACL_AGGREGATE_NONE, {{ACL_TMPL_SOURCE}}, kel_chip_is_jut},
    {KEL_ACL_PROTO_L2RMA, "L2RMA", INGRESS, 5, ACL_AGGREGATE_NONE, {{ACL_TMPL_MAC}}},
    {KEL_ACL_PROTO_IGMP, "IGMP", INGRESS, 15, ACL_AGGREGATE_NONE, {{ACL_TMPL_GROUP}}, kel_chip_is_jut, true},
};

constexpr kel_acl_template_t hov_templates[] = {
    {ACL_TMPL_RSV, {{QON_TMPL_DIP0, QON_TMPL_DIP1, QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_DPORT,
                     QON_TMPL_NONE, QON_TMPL_ICMP_IGMP, QON_TMPL_NONE, QON_TMPL_DIP7,
                     QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_SPM2, QON_TMPL_SPM3}}},
    {ACL_TMPL_SOURCE, {{QON_TMPL_SMAC0, QON_TMPL_SMAC1, QON_TMPL_SMAC2, QON_TMPL_OTAG,
                        QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_DPORT,
                        QON_TMPL_SPM0, QON_TMPL_SPM1, QON_TMPL_SPM2, QON_TMPL_SPM3}}},
};

constexpr kel_acl_template_t jut_templates[] = {
    {ACL_TMPL_RSV, {{QON_TMPL_DIP0, QON_TMPL_DIP1, QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_DPORT,
                     QON_TMPL_L4_SPORT, QON_TMPL_TCP_INFO, QON_TMPL_VLAN_GMSK, QON_TMPL_DIP7,
                     QON_TMPL_PKT_INFO, QON_TMPL_SLP, QON_TMPL_SPM0, QON_TMPL_SPM1,
                     QON_TMPL_SPM2, QON_TMPL_SPM3}}},
    {ACL_TMPL_SOURCE, {{QON_TMPL_SMAC0, QON_TMPL_SMAC1, QON_TMPL_SMAC2, QON_TMPL_OTAG,
                        QON_TMPL_SIP0, QON_TMPL_SIP1, QON_TMPL_IP_TOS_PROTO, QON_TMPL_L4_DPORT,
                        QON_TMPL_PKT_INFO, QON_TMPL_NONE, QON_TMPL_SPM0, QON_TMPL_SPM1,
                        QON_TMPL_SPM2, QON_TMPL_SPM3}}},
    {ACL_TMPL_GROUP, {{QON_TMPL_DMAC0, QON_TMPL_DMAC1, QON_TMPL_DMAC2, QON_TMPL_OTAG,
                       QON_TMPL_NONE, QON_TMPL_NONE, QON_TMPL_VLAN_GMSK, QON_TMPL_NONE,
                       QON_TMPL_DIP0, QON_TMPL_DIP1}}},
};
// clang-format on

// The default callbacks, for protocols whose keys start with a 16-bit index.

i32 _kel_acl_entryInfo_dump(const kel_acl_entry_t *entry)
{
    SYS_NULL_CHK(entry);
    ACL_TRACE("  idx: %d", entry->key.as<u16>());
    return SYS_ERR_OK;
}

i32 _kel_acl_entry2Str_get(const kel_acl_entry_t *entry, char *buf, u32 size)
{
    SYS_NULL_CHK(entry);
    SYS_NULL_CHK(buf);
    os_snprintf(buf, size, "Key %u, protocol not implement", entry->key.as<u16>());
    return SYS_ERR_OK;
}

constexpr kel_acl_cb_t default_callbacks = {kel_acl_entryPrio_cmp, _kel_acl_entryInfo_dump, _kel_acl_entry2Str_get};

sys_err_t _kel_acl_family_select()
{
    if (kel_chip_is_hov()) {
        g_acl_mapper = &_acl_hov_mapper;
        KEL_ACL_PHASE_VNGRESS = KEL_ACL_PHASE_INGRESS = QON_PHASE_HOV_INGRESS;
        KEL_ACL_PHASE_EGRESS = kel_chip_is_selko() ? QON_PHASE_HOV_EGRESS : QON_PHASE_END;
    } else if (kel_chip_is_jut()) {
        g_acl_mapper = &_acl_jut_mapper;
        KEL_ACL_PHASE_VNGRESS = QON_PHASE_JUT_VLAN;
        KEL_ACL_PHASE_INGRESS = QON_PHASE_JUT_INGRESS;
        KEL_ACL_PHASE_EGRESS = kel_chipId_ret() == KEL_CHIP_ID_X3B ? QON_PHASE_JUT_EGRESS : QON_PHASE_END;
    } else {
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

void _kel_acl_templates_init()
{
    using rows_t = std::span<const kel_acl_template_t>;

    ACL_TRACE("Init Template Field");
    std::ranges::fill(g_acl_templatePreDef, kel_acl_template_t{});
    std::ranges::fill(g_acl_templateDef, kel_acl_template_t{ACL_TMPL_NONE});
    std::ranges::copy(kel_chip_is_jut() ? rows_t(jut_templates) : rows_t(hov_templates), g_acl_templateDef);

    if (kel_chip_is_selko() || kel_chipId_ret() == KEL_CHIP_ID_X3B)
        return;

    // The other models have no more than 32 ports.
    for (kel_acl_template_t &row : g_acl_templateDef)
        for (u32 &field : row.fields.field)
            if (field == QON_TMPL_SPM2 || field == QON_TMPL_SPM3)
                field = QON_TMPL_NONE;
}

sys_err_t _kel_acl_protocols_init()
{
    ACL_TRACE("Init Protocol Field");
    for (const protocol_t &row : protocols) {
        if (row.onlyOn && !row.onlyOn())
            continue;

        kel_acl_proto_t &proto = g_acl_db.proto[row.id];
        proto.phase = *row.phase;
        proto.priority = row.priority;
        proto.aggregate = row.aggregate;
        memcpy(proto.tmplteId, row.tmplteId, sizeof(proto.tmplteId));
        os_snprintf(proto.name, sizeof(proto.name), "%s", row.name);
        if (row.defaultCallbacks)
            SYS_ERR_CHK(kel_acl_cb_register(row.id, &default_callbacks));
    }
    return SYS_ERR_OK;
}

// Whether the database has room for the chip's tables.
bool _kel_acl_capacity_fits()
{
    const kel_acl_db_t &db = g_acl_db;

    return db.maxBlock >= 1 && db.maxBlock <= ACL_BLKS && db.blkSize == ACL_BLK_SIZE &&
           db.tmplteSelMax <= QON_ACL_SELECTORS && db.meterBlkMax <= ACL_METER_BLKS && db.meterBlkEntryMax >= 1 &&
           db.meterBlkEntryMax <= ACL_METER_BLK_SIZE;
}

void _kel_acl_release()
{
    sys_publish(g_acl_init, 0);
}

} // namespace

i32 kel_acl_entryPrio_cmp(const kel_acl_entry_t *newEntry, const kel_acl_entry_t *stored)
{
    SYS_NULL_CHK(newEntry);
    SYS_NULL_CHK(stored);
    return newEntry->key.as<u16>() < stored->key.as<u16>();
}

sys_err_t _kel_acl_capacity_init()
{
    kel_acl_db_t &db = g_acl_db;
    sys_buffer<sys_dev_info_t> chip(SYS_COMP_ACL);

    if (!chip)
        return SYS_ERR_NO_MEMORY;
    SYS_ERR_HDL(kel_sys_devInfo_get(SYS_UNIT, chip.get()));

    db.maxBlock = chip->max_num_of_pie_block;
    db.blkSize = chip->max_num_of_pie_blockSize;
    db.totalEntry = db.maxBlock * db.blkSize;
    db.tmplteMax = chip->max_num_of_pie_template;
    db.usrTmplteIdMin = chip->pie_user_template_id_min;
    db.tmplteFieldNum = TEMPLATE_FIELDS_SHOWN;
    db.tmplteSelMax = chip->max_num_of_pie_block_templateSelector;
    if (kel_chip_is_vardo()) {
        db.meterBlkMax = 1;
        db.meterBlkEntryMax = VARDO_METERS;
    } else {
        db.meterBlkMax = chip->max_num_of_meter_block;
        db.meterBlkEntryMax = db.meterBlkMax ? chip->max_num_of_metering / db.meterBlkMax : 0;
    }
    SYS_PARAM_CHK(!_kel_acl_capacity_fits(), SYS_ERR_OUT_OF_RANGE);

    for (kel_acl_blk_t &blk : db.blk) {
        blk.proto = ACL_PROTO_NONE;
        std::ranges::fill(blk.meterBlk, ACL_METER_BLK_NONE);
    }
    for (kel_acl_meterBlk_t &meterBlk : db.meterBlk) {
        meterBlk.mode = QON_METER_MODE_END;
        meterBlk.aclBlk = ACL_METER_BLK_UNBOUND;
        meterBlk.proto = ACL_PROTO_NONE;
    }
    std::ranges::fill(db.mcastFwdIdx, ACL_FLOOD_IDX_NONE);
    std::ranges::fill(db.mcastFwdHeld, ACL_FLOOD_IDX_NONE);
    return SYS_ERR_OK;
}

sys_err_t _kel_acl_templatePreDef_read(u32 id)
{
    g_acl_templatePreDef[id].id = id;
    SYS_ERR_XLATE_CHK(qon_pie_template_get(SYS_UNIT, id, &g_acl_templatePreDef[id].fields));
    return SYS_ERR_OK;
}

sys_err_t kel_acl_init()
{
    sys_dbg_component_start(SYS_COMP_ACL);
    memset(&g_acl_db, 0, sizeof(g_acl_db));

    SYS_ERR_CHK(_kel_acl_family_select());
    _kel_acl_templates_init();
    SYS_ERR_CHK(_kel_acl_protocols_init());

    SYS_ERR_CHK(g_acl_sem.create());
    SYS_ERR_CHK(g_acl_shadow_lock.create());
    sys_at_release<_kel_acl_release>();

    SYS_ERR_CHK(g_acl_mapper->init());
    SYS_ERR_CHK(kel_acl_rsv_init());
    return SYS_ERR_OK;
}
