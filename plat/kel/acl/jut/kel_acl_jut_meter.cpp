// bruna: the meters. An action's rate id is its meter's id.
#include "plat/common/sys_log.h"
#include "plat/kel/acl/jut/kel_acl_jut.h"

namespace {

const char *_kel_acl_jut_owner_ret(u32 proto)
{
    return proto == ACL_PROTO_NONE ? "none" : g_acl_db.proto[proto].name;
}

u32 _kel_acl_jut_meterPlace_ret(u32 meterIdx)
{
    return meterIdx % g_acl_db.meterBlkEntryMax;
}

sys_err_t _kel_acl_jut_meter_share(u32 proto, u32 meterIdx)
{
    SYS_PARAM_CHK(!_kel_acl_meter_exists(meterIdx), SYS_ERR_INPUT);

    u32 meterBlk = _kel_acl_meterBlk_ret(meterIdx);
    u32 owner = g_acl_db.meterBlk[meterBlk].proto;
    kel_acl_meterEntry_t &meter = _kel_acl_meter_ret(meterIdx);

    ACL_TRACE("meter null. mbIdx %u meIdx %u\n", meterBlk, _kel_acl_jut_meterPlace_ret(meterIdx));
    if (owner != proto) {
        ACL_ERROR("meter block %u assign to proto %s can not assign to different proto %s\n", meterBlk,
                  _kel_acl_jut_owner_ret(owner), g_acl_db.proto[proto].name);
        return SYS_ERR_FAILED;
    }
    SYS_PARAM_CHK(meter.usage == 0, SYS_ERR_ACL_RATE_ID);

    meter.usage++;
    return SYS_ERR_OK;
}

// The first unused meter in the meter blocks of an owner.
bool _kel_acl_jut_ownedMeter_find(u32 owner, u32 *meterIdx)
{
    for (u32 meterBlk = 0; meterBlk < g_acl_db.meterBlkMax; meterBlk++)
        if (g_acl_db.meterBlk[meterBlk].proto == owner && _kel_acl_meterFree_find(meterBlk, meterIdx))
            return true;
    return false;
}

sys_err_t _kel_acl_jut_freeMeter_get(u32 proto, u32 *meterIdx)
{
    const char *name = g_acl_db.proto[proto].name;

    if (_kel_acl_jut_ownedMeter_find(proto, meterIdx)) {
        ACL_TRACE("find free meter entry %u in exist meter block %u of proto %s",
                  _kel_acl_jut_meterPlace_ret(*meterIdx), _kel_acl_meterBlk_ret(*meterIdx), name);
    } else if (_kel_acl_jut_ownedMeter_find(ACL_PROTO_NONE, meterIdx)) {
        ACL_TRACE("find free meter entry %u in free meter block %u for proto %s",
                  _kel_acl_jut_meterPlace_ret(*meterIdx), _kel_acl_meterBlk_ret(*meterIdx), name);
    } else {
        ACL_ERROR("metre is full");
        SYS_LOG(SYS_LOG_ACLMGR_METER_FULL);
        return SYS_ERR_ACL_METER_FULL;
    }
    return SYS_ERR_OK;
}

} // namespace

sys_err_t _kel_acl_jut_meterBlkEntry_take(u32 proto, const qon_pie_meterEntry_t *settings,
                                          kel_acl_entryAction_t *action)
{
    u32 meterIdx;

    if (!settings)
        return _kel_acl_jut_meter_share(proto, action->meterIdx);

    ACL_TRACE("take meter take for acl proto %s. meter type %s, mode %s color_aware, %u lb0 %u-%u lb1 %u-%u",
              g_acl_db.proto[proto].name, _kel_acl_text_ret(g_meterType_text, settings->type),
              _kel_acl_text_ret(g_meterMode_text, settings->mode), settings->colorAware, settings->lb0Rate,
              settings->lb0Burst, settings->lb1Rate, settings->lb1Burst);
    if (sys_err_t err = _kel_acl_jut_freeMeter_get(proto, &meterIdx))
        return err;
    SYS_ERR_XLATE_CHK(qon_pie_meterEntry_set(SYS_UNIT, meterIdx, settings));

    kel_acl_meterBlk_t &meterBlk = g_acl_db.meterBlk[_kel_acl_meterBlk_ret(meterIdx)];
    meterBlk.proto = proto;
    meterBlk.usage++;
    _kel_acl_meter_ret(meterIdx) = {.settings = *settings, .usage = 1};
    action->rateIdx = action->meterIdx = meterIdx;
    return SYS_ERR_OK;
}

void _kel_acl_jut_meterBlkEntry_give(u32 proto, u32 meterIdx)
{
    u32 index = _kel_acl_meterBlk_ret(meterIdx);
    kel_acl_meterBlk_t &meterBlk = g_acl_db.meterBlk[index];
    kel_acl_meterEntry_t &meter = _kel_acl_meter_ret(meterIdx);

    ACL_TRACE("free meterId %u meter Block Idx %u meter Etnry Idx %u by acl proto %s", meterIdx, index,
              _kel_acl_jut_meterPlace_ret(meterIdx), g_acl_db.proto[proto].name);
    if (--meter.usage > 0)
        return;

    // No rule uses the meter any more, so it is free whether or not the chip clears it.
    meter.settings = {};
    sys_check_xlate(qon_pie_meterEntry_set(SYS_UNIT, meterIdx, &meter.settings));
    if (--meterBlk.usage == 0) {
        meterBlk.proto = ACL_PROTO_NONE;
        ACL_TRACE("meter block %u not allocate for any proto\n", index);
    }
}
