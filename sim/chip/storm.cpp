#include "sim/chip/storm.h"

constinit decltype(sim_storm_exceeded) sim_storm_exceeded;

qon_err_t qon_rate_portStormCtrlExceed_get(u32 unit, u32 port, u32 type, u32 *exceeded)
{
    return sim_storm_exceeded.get(unit, port, type, exceeded);
}

qon_err_t qon_rate_portStormCtrlExceed_reset(u32 unit, u32 port, u32 type)
{
    return sim_storm_exceeded.set(unit, port, type, false);
}

qon_err_t sim_storm_raise(u32 port, u32 type)
{
    return sim_storm_exceeded.set(0, port, type, true);
}
