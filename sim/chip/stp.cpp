#include "sim/chip/stp.h"

constinit sim_stp_t sim_stp;

qon_err_t qon_stp_mstpState_set(u32 unit, u32 msti, u32 port, u32 state)
{
    return sim_stp.state.set(unit, msti, port, state);
}

qon_err_t qon_stp_mstpState_get(u32 unit, u32 msti, u32 port, u32 *state)
{
    return sim_stp.state.get(unit, msti, port, state);
}
