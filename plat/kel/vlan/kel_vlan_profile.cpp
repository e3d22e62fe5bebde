// What a VLAN refers to in the chip besides its ports: its profile, its group and its spanning-tree instance.
#include "plat/kel/sys/kel_chip.h"
#include "plat/kel/vlan/kel_vlan_private.h"

// Written under g_vlan_lock; the transmit path reads it without.
u32 kel_vlan_stgTbl[SYS_VLAN_IDS];

// Does not check that the VLAN exists; kel_vlan_rspanVlanmask_set tests operExist before it calls
// this.
sys_err_t kel_vlan_vidRefProfileIdx_set(u32 vid, u32 index)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_PARAM_CHK(index >= QON_VLAN_PROFILES, SYS_ERR_INPUT);

    SYS_ERR_XLATE_CHK(qon_vlan_profileIdx_set(SYS_UNIT, vid, index));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_profile_set(u32 index, const qon_vlan_profile_t *profile)
{
    SYS_NULL_CHK(profile);
    SYS_PARAM_CHK(index >= QON_VLAN_PROFILES, SYS_ERR_INPUT);

    SYS_ERR_XLATE_CHK(qon_vlan_profile_set(SYS_UNIT, index, profile));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_profile_get(u32 index, qon_vlan_profile_t *profile)
{
    SYS_NULL_CHK(profile);
    SYS_PARAM_CHK(index >= QON_VLAN_PROFILES, SYS_ERR_INPUT);

    SYS_ERR_XLATE_CHK(qon_vlan_profile_get(SYS_UNIT, index, profile));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_group_set(u32 vid, u32 group)
{
    SYS_PARAM_CHK(!kel_chip_is_jut(), SYS_ERR_CHIP_NOT_SUPPORTED);
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_PARAM_CHK(u8(group) > QON_VLAN_GROUP_MAX, SYS_ERR_INPUT);

    SYS_ERR_XLATE_CHK(qon_vlan_groupMask_set(SYS_UNIT, vid, u8(group)));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_group_get(u32 vid, u8 *group)
{
    SYS_PARAM_CHK(!kel_chip_is_jut(), SYS_ERR_CHIP_NOT_SUPPORTED);
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_NULL_CHK(group);

    // The mask is read into a local, so the caller's group is written only after the chip call has
    // succeeded.
    u32 mask = 0;
    SYS_ERR_XLATE_CHK(qon_vlan_groupMask_get(SYS_UNIT, vid, &mask));
    *group = u8(mask);
    return SYS_ERR_OK;
}

// Puts every VID in instance 0 in the table only; the chip is not written.
sys_err_t kel_vlan_stg_init()
{
    memset(kel_vlan_stgTbl, 0, sizeof(kel_vlan_stgTbl));
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_stg_set(u32 vid, u32 msti)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    SYS_PARAM_CHK(msti >= QON_VLAN_INSTANCES, SYS_ERR_INPUT);
    SYS_LOCK(g_vlan_lock);

    // A VLAN that is not in operExist gets only its table entry: setting instance 3 for an absent
    // VID 10 skips the chip call, and kel_vlan_stg_get then returns 3. For an existing VLAN the
    // chip comes first, so that a refusal leaves the table at the old instance.
    if (kel_vlan_db.operExist.test(vid))
        SYS_ERR_XLATE_CHK(qon_vlan_stg_set(SYS_UNIT, vid, msti));
    sys_write_once(kel_vlan_stgTbl[vid], msti);
    return SYS_ERR_OK;
}

sys_err_t kel_vlan_stg_get(u32 vid, u32 *msti)
{
    KEL_VLAN_VID_OR_NONE_CHK(vid);
    // Takes no lock, as the entry is read in one access that pairs with the sys_write_once in
    // kel_vlan_stg_set. A null msti is refused inside _kel_vlan_read.
    return _kel_vlan_read(msti, kel_vlan_stgTbl[vid]);
}
