#include "sim/chip/vlan.h"

constinit sim_vlan_t sim_vlan;
constinit sim_vlan_entry_t sim_vlan_table[SYS_VLAN_IDS]{};

namespace {

qon_err_t sim_vlan_check(u32 vid)
{
    SIM_SDK_CHK(vid >= SYS_VLAN_IDS, QON_ERR_VLAN_VID);
    return sim_vlan_table[vid].exists ? QON_ERR_OK : QON_ERR_VLAN_NOT_FOUND;
}

qon_err_t sim_vlan_field_set(u32 vid, u32 sim_vlan_entry_t::*field, u32 value, u32 max)
{
    SIM_SDK_TRY(sim_vlan_check(vid));
    SIM_SDK_CHK(value > max, QON_ERR_INPUT);

    sim_vlan_table[vid].*field = value;
    return QON_ERR_OK;
}

qon_err_t sim_vlan_field_get(u32 vid, u32 sim_vlan_entry_t::*field, u32 *value)
{
    SIM_SDK_TRY(sim_vlan_check(vid));
    SIM_SDK_CHK(value == nullptr, QON_ERR_NULL_POINTER);

    *value = sim_vlan_table[vid].*field;
    return QON_ERR_OK;
}

qon_err_t sim_vlan_groups_check()
{
    return sim_board.family() == SIM_FAMILY_BRUNA ? QON_ERR_OK : QON_ERR_CHIP_NOT_SUPPORTED;
}

qon_err_t sim_vlan_extraTpid_check(u32 tag, u32 index)
{
    return tag == QON_VLAN_TAG_EXTRA && index > 0 ? QON_ERR_INPUT : QON_ERR_OK;
}

} // namespace

bool sim_vlan_start()
{
    sim_vlan_table[KEL_VLAN_DEFAULT_VID].exists = true;
    sim_vlan.profile.fill({.saLearn = SYS_ENABLED});
    return true;
}

bool sim_vlan_entry_get(u32 vid, sim_vlan_entry_t *entry)
{
    os_spin_guard guard(sim_lock);

    *entry = vid < SYS_VLAN_IDS ? sim_vlan_table[vid] : sim_vlan_entry_t{};
    return entry->exists;
}

qon_err_t qon_vlan_create(u32 unit, u32 vid)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(vid >= SYS_VLAN_IDS, QON_ERR_VLAN_VID);
    SIM_SDK_CHK(sim_vlan_table[vid].exists, QON_ERR_VLAN_EXISTS);

    sim_vlan_table[vid].exists = true;
    return QON_ERR_OK;
}

qon_err_t qon_vlan_destroy(u32 unit, u32 vid)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_vlan_check(vid));

    sim_vlan_table[vid] = {};
    return QON_ERR_OK;
}

qon_err_t qon_vlan_port_set(u32 unit, u32 vid, const sys_physic_portmask_t *member, const sys_physic_portmask_t *untag)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_vlan_check(vid));
    SIM_SDK_CHK(member == nullptr || untag == nullptr, QON_ERR_NULL_POINTER);

    sys_physic_portmask_t unknown = (*member | *untag) - sim_board.frontPorts;
    unknown.reset(sim_board.device.cpuPort);
    SIM_SDK_CHK(unknown.any(), QON_ERR_INPUT);

    sim_vlan_table[vid].member = *member;
    sim_vlan_table[vid].untag = *untag;
    return QON_ERR_OK;
}

qon_err_t qon_vlan_port_get(u32 unit, u32 vid, sys_physic_portmask_t *member, sys_physic_portmask_t *untag)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_vlan_check(vid));
    SIM_SDK_CHK(member == nullptr || untag == nullptr, QON_ERR_NULL_POINTER);

    *member = sim_vlan_table[vid].member;
    *untag = sim_vlan_table[vid].untag;
    return QON_ERR_OK;
}

qon_err_t qon_vlan_stg_set(u32 unit, u32 vid, u32 msti)
{
    SIM_SDK_ENTER(unit);
    return sim_vlan_field_set(vid, &sim_vlan_entry_t::msti, msti, QON_VLAN_INSTANCES - 1);
}

qon_err_t qon_vlan_profileIdx_set(u32 unit, u32 vid, u32 index)
{
    SIM_SDK_ENTER(unit);
    return sim_vlan_field_set(vid, &sim_vlan_entry_t::profile, index, QON_VLAN_PROFILES - 1);
}

qon_err_t qon_vlan_profileIdx_get(u32 unit, u32 vid, u32 *index)
{
    SIM_SDK_ENTER(unit);
    return sim_vlan_field_get(vid, &sim_vlan_entry_t::profile, index);
}

qon_err_t qon_vlan_groupMask_set(u32 unit, u32 vid, u32 group)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_vlan_groups_check());
    return sim_vlan_field_set(vid, &sim_vlan_entry_t::group, group, QON_VLAN_GROUP_MAX);
}

qon_err_t qon_vlan_groupMask_get(u32 unit, u32 vid, u32 *group)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_vlan_groups_check());
    return sim_vlan_field_get(vid, &sim_vlan_entry_t::group, group);
}

qon_err_t qon_vlan_tpidEntry_set(u32 unit, u32 tag, u32 index, u32 tpid)
{
    SIM_SDK_TRY(sim_vlan_extraTpid_check(tag, index));
    return sim_vlan.tpid.set(unit, tag, index, tpid);
}

qon_err_t qon_vlan_tpidEntry_get(u32 unit, u32 tag, u32 index, u32 *tpid)
{
    SIM_SDK_TRY(sim_vlan_extraTpid_check(tag, index));
    return sim_vlan.tpid.get(unit, tag, index, tpid);
}

qon_err_t qon_vlan_profile_set(u32 unit, u32 index, const qon_vlan_profile_t *profile)
{
    return sim_vlan.profile.set(unit, index, profile);
}

qon_err_t qon_vlan_profile_get(u32 unit, u32 index, qon_vlan_profile_t *profile)
{
    return sim_vlan.profile.get(unit, index, profile);
}

qon_err_t qon_vlan_mcastLeakyEnable_set(u32 unit, u32 enable)
{
    return sim_vlan.mcastLeaky.set(unit, enable);
}

qon_err_t qon_vlan_portPvid_set(u32 unit, u32 port, u32 tag, u32 pvid)
{
    return sim_vlan.pvid.set(unit, port, tag, pvid);
}

qon_err_t qon_vlan_portPvid_get(u32 unit, u32 port, u32 tag, u32 *pvid)
{
    return sim_vlan.pvid.get(unit, port, tag, pvid);
}

qon_err_t qon_vlan_portPvidMode_set(u32 unit, u32 port, u32 tag, u32 mode)
{
    return sim_vlan.pvidMode.set(unit, port, tag, mode);
}

qon_err_t qon_vlan_portAcceptFrameType_set(u32 unit, u32 port, u32 tag, u32 type)
{
    return sim_vlan.acceptFrameType.set(unit, port, tag, type);
}

qon_err_t qon_vlan_portIgrFilter_set(u32 unit, u32 port, u32 enable)
{
    return sim_vlan.igrFilter.set(unit, port, enable);
}

qon_err_t qon_vlan_portEgrFilterEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_vlan.egrFilter.set(unit, port, enable);
}

qon_err_t qon_vlan_portFwdVlan_set(u32 unit, u32 port, u32 frames, u32 tag)
{
    return sim_vlan.fwdTag.set(unit, port, frames, tag);
}

qon_err_t qon_vlan_portIgrVlanTransparentEnable_set(u32 unit, u32 port, u32 tag, u32 enable)
{
    return sim_vlan.igrTransparent.set(unit, port, tag, enable);
}

qon_err_t qon_vlan_portEgrVlanTransparentEnable_set(u32 unit, u32 port, u32 tag, u32 enable)
{
    return sim_vlan.egrTransparent.set(unit, port, tag, enable);
}

qon_err_t qon_vlan_portEgrTagSts_set(u32 unit, u32 port, u32 tag, u32 status)
{
    return sim_vlan.egrTagSts.set(unit, port, tag, status);
}

qon_err_t qon_vlan_portIgrTpid_set(u32 unit, u32 port, u32 tag, u32 entryMask)
{
    return sim_vlan.igrTpidMask.set(unit, port, tag, entryMask);
}

qon_err_t qon_vlan_portEgrTpid_set(u32 unit, u32 port, u32 tag, u32 index)
{
    return sim_vlan.egrTpidIndex.set(unit, port, tag, index);
}

qon_err_t qon_vlan_portEgrTpid_get(u32 unit, u32 port, u32 tag, u32 *index)
{
    return sim_vlan.egrTpidIndex.get(unit, port, tag, index);
}
