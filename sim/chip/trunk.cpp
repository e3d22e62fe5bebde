#include "sim/chip/trunk.h"

constinit sim_trunk_t sim_trunk;

qon_err_t qon_trunk_port_set(u32 unit, u32 trunk, const sys_physic_portmask_t *members)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_trunk_key::check(trunk));
    SIM_SDK_CHK(members == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK((*members - sim_board.frontPorts).any(), QON_ERR_TRUNK_PORTS);
    SIM_SDK_CHK(members->count() > SIM_TRUNK_MAX_MEMBERS, QON_ERR_TRUNK_OVER_8);
    for (u32 other = 0; other < sim_trunk_key::SIZE; other++)
        SIM_SDK_CHK(other != trunk && (sim_trunk.members.at(other) & *members).any(), QON_ERR_TRUNK_PORT_IN_OTHER);

    sim_trunk.members.at(trunk) = *members;
    return QON_ERR_OK;
}

qon_err_t qon_trunk_port_get(u32 unit, u32 trunk, sys_physic_portmask_t *members)
{
    return sim_trunk.members.get(unit, trunk, members);
}

qon_err_t qon_trunk_distributionAlgorithmBind_set(u32 unit, u32 trunk, u32 index)
{
    SIM_SDK_CHK(sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_TRY(sim_trunk_algorithm_key::check(index));
    return sim_trunk.hovBinding.set(unit, trunk, index);
}

qon_err_t qon_trunk_distributionAlgorithmParam_set(u32 unit, u32 index, u32 key)
{
    SIM_SDK_CHK(sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_trunk.hovKey.set(unit, index, key);
}

qon_err_t qon_trunk_distributionAlgorithmParam_get(u32 unit, u32 index, u32 *key)
{
    SIM_SDK_CHK(sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_trunk.hovKey.get(unit, index, key);
}

qon_err_t qon_trunk_distributionAlgorithmTypeBind_set(u32 unit, u32 trunk, u32 bindType, u32 index)
{
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_TRY(sim_trunk_algorithm_key::check(index));
    return sim_trunk.jutBinding.set(unit, trunk, bindType, index);
}

qon_err_t qon_trunk_distributionAlgorithmTypeBind_get(u32 unit, u32 trunk, u32 bindType, u32 *index)
{
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_trunk.jutBinding.get(unit, trunk, bindType, index);
}

qon_err_t qon_trunk_distributionAlgorithmTypeParam_set(u32 unit, u32 keyType, u32 index, u32 key)
{
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(keyType == QON_TRUNK_KEY_TYPE_L2 && key > QON_TRUNK_JUT_KEY_L2_ALL, QON_ERR_INPUT);
    return sim_trunk.jutKey.set(unit, keyType, index, key);
}

qon_err_t qon_trunk_distributionAlgorithmTypeParam_get(u32 unit, u32 keyType, u32 index, u32 *key)
{
    SIM_SDK_CHK(!sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_trunk.jutKey.get(unit, keyType, index, key);
}
