/*
 * Keeps two on/off flags per front port, the port's own and its link partner's, and reports EEE as
 * active only while both are set.
 */
#include "sim/chip/eee.h"

constinit sim_eee_t sim_eee;

qon_err_t qon_eee_portEnable_set(u32 unit, u32 port, u32 enable)
{
    return sim_eee.enable.set(unit, port, enable);
}

qon_err_t qon_eee_portEnable_get(u32 unit, u32 port, u32 *enable)
{
    return sim_eee.enable.get(unit, port, enable);
}

qon_err_t qon_eee_portState_get(u32 unit, u32 port, u32 *state)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(sim_front_port_key::check(port));
    SIM_SDK_CHK(state == nullptr, QON_ERR_NULL_POINTER);

    *state = sim_eee.enable.at(port) && sim_eee.partnerEnable.at(port);
    return QON_ERR_OK;
}

qon_err_t sim_eee_partner_set(u32 port, u32 enable)
{
    // The partner's side takes no unit, so unit 0 is passed.
    return sim_eee.partnerEnable.set(0, port, enable);
}
