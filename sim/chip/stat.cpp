#include "sim/chip/stat.h"

#include "sim/sim_sdk.h"

namespace {

constinit sim_setting<u64, sim_port_key, sim_index_key<QON_STAT_PORT_TYPE_END>> portCounts;
constinit sim_setting<u64, sim_index_key<QON_STAT_GLOBAL_TYPE_END>> globalCounts;

bool has_32_bits(u32 type)
{
    switch (type) {
    case QON_STAT_IN_UCAST:
    case QON_STAT_IN_MCAST:
    case QON_STAT_IN_BCAST:
    case QON_STAT_OUT_UCAST:
    case QON_STAT_OUT_MCAST:
    case QON_STAT_OUT_BCAST:
        return !sim_board.is_jut();
    default:
        return false;
    }
}

} // namespace

qon_err_t qon_stat_port_get(u32 unit, u32 port, u32 type, u64 *value)
{
    SIM_SDK_TRY(portCounts.get(unit, port, type, value));
    if (has_32_bits(type))
        *value = u32(*value);
    return QON_ERR_OK;
}

qon_err_t qon_stat_port_reset(u32 unit, u32 port)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_port_key::check(port));

    for (u32 type = 0; type < QON_STAT_PORT_TYPE_END; type++)
        portCounts.at(port, type) = 0;
    return QON_ERR_OK;
}

qon_err_t qon_stat_global_get(u32 unit, u32 type, u64 *value)
{
    return globalCounts.get(unit, type, value);
}

qon_err_t sim_stat_port_set(u32 port, u32 type, const u64 *count)
{
    return portCounts.set(0, port, type, *count);
}

qon_err_t sim_stat_global_set(u32 type, const u64 *count)
{
    return globalCounts.set(0, type, *count);
}
