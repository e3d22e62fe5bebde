/*
 * Keeps a table of eight L3 interfaces that are created, looked up by id or VLAN, and destroyed. A
 * row's id is its position plus 1, and 0 marks it free, so the same search finds both an interface
 * and a free row.
 */
#include "sim/chip/l3.h"

#include <iterator>

#include <tov/vlanmask.h>

#include "sim/sim_sdk.h"

qon_l3_intf_t sim_l3_intfs[8];

namespace {

qon_l3_intf_t *find(u32 qon_l3_intf_t::*key, u32 value)
{
    qon_l3_intf_t *row = std::ranges::find(sim_l3_intfs, value, key);
    return row == std::end(sim_l3_intfs) ? nullptr : row;
}

} // namespace

qon_err_t qon_l3_intf_create(u32 unit, qon_l3_intf_t *intf)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(sim_board.family() != SIM_FAMILY_BRUNA, QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(intf == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(!sys_vlan_is_valid(intf->vid), QON_ERR_VLAN_VID);
    SIM_SDK_CHK(intf->mac.is_zero() || intf->mac.is_multicast(), QON_ERR_MAC);
    SIM_SDK_CHK(find(&qon_l3_intf_t::vid, intf->vid), QON_ERR_ENTRY_EXISTS);

    qon_l3_intf_t *row = find(&qon_l3_intf_t::id, 0);
    SIM_SDK_CHK(row == nullptr, QON_ERR_OUT_OF_RANGE);
    // The first row gets id 1. The id is written to the caller's record first, so that the copy in
    // the table has it too.
    intf->id = u32(row - sim_l3_intfs) + 1;
    *row = *intf;
    return QON_ERR_OK;
}

qon_err_t qon_l3_intf_get(u32 unit, u32 key, qon_l3_intf_t *intf)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(intf == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(key != QON_L3_INTF_KEY_ID && key != QON_L3_INTF_KEY_VID, QON_ERR_INPUT);

    auto field = key == QON_L3_INTF_KEY_ID ? &qon_l3_intf_t::id : &qon_l3_intf_t::vid;
    const qon_l3_intf_t *row = find(field, intf->*field);
    // Asking for id 0 or VLAN 0 would match a free row, hence the second test.
    SIM_SDK_CHK(row == nullptr || row->id == 0, QON_ERR_ENTRY_NOT_FOUND);
    *intf = *row;
    return QON_ERR_OK;
}

qon_err_t qon_l3_intf_destroy(u32 unit, u32 id)
{
    SIM_SDK_ENTER(unit);

    qon_l3_intf_t *row = find(&qon_l3_intf_t::id, id);
    SIM_SDK_CHK(row == nullptr || id == 0, QON_ERR_ENTRY_NOT_FOUND);
    *row = {};
    return QON_ERR_OK;
}
