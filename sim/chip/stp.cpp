#include "sim/chip/stp.h"

constinit sim_stp_t sim_stp;

namespace {

qon_err_t instance_set(sim_caller caller, u32 msti, bool exists)
{
    SIM_SDK_ENTER(caller);
    SIM_SDK_TRY(sim_stp_t::msti_key::check(msti));
    SIM_SDK_CHK(sim_stp.instances.test(msti) == exists, exists ? QON_ERR_ENTRY_EXISTS : QON_ERR_ENTRY_NOT_FOUND);

    sim_stp.instances.set(msti, exists);
    return QON_ERR_OK;
}

} // namespace

qon_err_t qon_stp_mstpInstance_create(u32 unit, u32 msti)
{
    return instance_set(unit, msti, true);
}

qon_err_t qon_stp_mstpInstance_destroy(u32 unit, u32 msti)
{
    return instance_set(unit, msti, false);
}

qon_err_t qon_stp_isMstpInstanceExist_get(u32 unit, u32 msti, u32 *exist)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_stp_t::msti_key::check(msti));
    SIM_SDK_CHK(exist == nullptr, QON_ERR_NULL_POINTER);

    *exist = sim_stp.instances.test(msti);
    return QON_ERR_OK;
}

qon_err_t qon_stp_mstpState_set(u32 unit, u32 msti, u32 port, u32 state)
{
    return sim_stp.state.set(unit, msti, port, state);
}

qon_err_t qon_stp_mstpState_get(u32 unit, u32 msti, u32 port, u32 *state)
{
    return sim_stp.state.get(unit, msti, port, state);
}
