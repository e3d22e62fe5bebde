/*
 * Stores and returns the settings for learning, moves, aging and flooding, which live in one
 * sim_l2 shared with the code that learns addresses. Calls check what is particular to them and
 * leave the rest to the setting itself. Those that take a record go through port_value_set and
 * port_value_get, which accept only the kind that names a port. sim_l2_start gives the flood masks
 * their first value and so has to run before they are used.
 */
#include "sim/chip/l2.h"

constinit sim_l2_t sim_l2;

namespace {

using port_setting = sim_setting<u32, sim_port_key>;

// For the calls that take a kind and a record, of which the driver needs only the kind that names a port.
qon_err_t port_value_set(port_setting &setting, sim_caller caller, bool namesPort, const qon_l2_value_t *record)
{
    SIM_SDK_CHK(record == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(!namesPort, QON_ERR_CHIP_NOT_SUPPORTED);
    return setting.set(caller, record->ofPort.port, record->ofPort.value);
}

// The record goes both ways: its port is read as the key and its value is filled in.
qon_err_t port_value_get(port_setting &setting, sim_caller caller, bool namesPort, qon_l2_value_t *record)
{
    SIM_SDK_CHK(record == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(!namesPort, QON_ERR_CHIP_NOT_SUPPORTED);
    return setting.get(caller, record->ofPort.port, &record->ofPort.value);
}

sys_physic_portmask_t all_ports()
{
    return sim_board.frontPorts | sys_physic_portmask_t::of(sim_board.device.cpuPort);
}

} // namespace

bool sim_l2_start()
{
    // The board's ports are not known at compile time, so the masks cannot be part of the constant
    // initialisation of sim_l2.
    sim_l2.missFlood.fill(all_ports());
    return true;
}

qon_err_t qon_l2_agingTime_set(u32 unit, u32 type, u32 seconds)
{
    SIM_SDK_CHK(type != QON_L2_AGING_NORMAL, QON_ERR_INPUT);
    return sim_l2.agingTime.set(unit, seconds);
}

qon_err_t qon_l2_agingTime_get(u32 unit, u32 type, u32 *seconds)
{
    SIM_SDK_CHK(type != QON_L2_AGING_NORMAL, QON_ERR_INPUT);
    return sim_l2.agingTime.get(unit, seconds);
}

qon_err_t qon_l2_flushLinkDownPortAddrEnable_set(u32 unit, u32 enable)
{
    return sim_l2.linkDownFlush.set(unit, enable);
}

qon_err_t qon_l2_limitLearningNum_set(u32 unit, u32 scope, const qon_l2_value_t *limit)
{
    // The largest limit is the table's size, 2048 * 8 = 16384, apart from QON_L2_NO_LIMIT. A null
    // record passes here and is refused by port_value_set.
    SIM_SDK_CHK(limit && limit->ofPort.value > SIM_L2_ENTRIES && limit->ofPort.value != QON_L2_NO_LIMIT,
                QON_ERR_OUT_OF_RANGE);
    return port_value_set(sim_l2.limit, unit, scope == QON_L2_SCOPE_PORT, limit);
}

qon_err_t qon_l2_limitLearningNum_get(u32 unit, u32 scope, qon_l2_value_t *limit)
{
    return port_value_get(sim_l2.limit, unit, scope == QON_L2_SCOPE_PORT, limit);
}

qon_err_t qon_l2_limitLearningAction_set(u32 unit, u32 scope, const qon_l2_value_t *action)
{
    return port_value_set(sim_l2.exceedAction, unit, scope == QON_L2_SCOPE_PORT, action);
}

qon_err_t qon_l2_limitLearningAction_get(u32 unit, u32 scope, qon_l2_value_t *action)
{
    return port_value_get(sim_l2.exceedAction, unit, scope == QON_L2_SCOPE_PORT, action);
}

qon_err_t qon_l2_portMoveAction_set(u32 unit, u32 type, const qon_l2_value_t *action)
{
    // On jut static addresses share one action, held in ofSystem with no port. On another chip
    // this kind falls through to port_value_set and is refused there as unsupported; a null record
    // is refused there too.
    if (action && type == QON_L2_MOVE_JUT_STATIC && sim_board.is_jut())
        return sim_l2.jutStaticMoveAction.set(unit, action->ofSystem);
    return port_value_set(sim_l2.moveAction, unit, type == QON_L2_MOVE_DYNAMIC, action);
}

qon_err_t qon_l2_portMoveAction_get(u32 unit, u32 type, qon_l2_value_t *action)
{
    if (action && type == QON_L2_MOVE_JUT_STATIC && sim_board.is_jut())
        return sim_l2.jutStaticMoveAction.get(unit, &action->ofSystem);
    return port_value_get(sim_l2.moveAction, unit, type == QON_L2_MOVE_DYNAMIC, action);
}

qon_err_t qon_l2_staticPortMoveAction_set(u32 unit, u32 port, u32 action)
{
    // Jut has the single action of qon_l2_portMoveAction_set instead of one for each port.
    SIM_SDK_CHK(sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_l2.hovStaticMoveAction.set(unit, port, action);
}

qon_err_t qon_l2_staticPortMoveAction_get(u32 unit, u32 port, u32 *action)
{
    SIM_SDK_CHK(sim_board.is_jut(), QON_ERR_CHIP_NOT_SUPPORTED);
    return sim_l2.hovStaticMoveAction.get(unit, port, action);
}

qon_err_t qon_l2_portLookupMissAction_set(u32 unit, u32 port, u32 type, u32 action)
{
    return sim_l2.missAction.set(unit, port, type, action);
}

qon_err_t qon_l2_portLookupMissAction_get(u32 unit, u32 port, u32 type, u32 *action)
{
    return sim_l2.missAction.get(unit, port, type, action);
}

qon_err_t qon_l2_lookupMissFloodPortMask_set(u32 unit, u32 type, const sys_physic_portmask_t *ports)
{
    // A port left over after taking away the board's own is not one to flood to, so the whole mask
    // is refused. A null mask is left for the setting to judge.
    SIM_SDK_CHK(ports && (*ports - all_ports()).any(), QON_ERR_INPUT);
    return sim_l2.missFlood.set(unit, type, ports);
}

qon_err_t qon_l2_lookupMissFloodPortMask_get(u32 unit, u32 type, sys_physic_portmask_t *ports)
{
    return sim_l2.missFlood.get(unit, type, ports);
}
