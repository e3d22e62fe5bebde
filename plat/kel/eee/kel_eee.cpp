/*
 * Turns logical ports into the chip's unit and port and passes EEE settings and state between the
 * caller and the chip, which is asked afresh on each call; the mask functions do this for one
 * front port after another.
 */
#include "plat/kel/eee/kel_eee.h"

#include "plat/common/sys.h"
#include "siblings/qon/eee.h"

namespace {

// Both getters come through here and differ only in the chip function that they pass as `read`.
sys_err_t _kel_eee_port_read(u32 lport, u32 *value, qon_err_t (*read)(u32 unit, u32 port, u32 *value))
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(value);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(read(phys.unit, phys.port, value));
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_eee_portEnable_set(u32 lport, u32 enable)
{
    SYS_LPORT_CHK(lport);
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    sys_physic_port_t phys;
    SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
    SYS_ERR_XLATE_CHK(qon_eee_portEnable_set(phys.unit, phys.port, enable));
    return SYS_ERR_OK;
}

sys_err_t kel_eee_portEnable_get(u32 lport, u32 *enable)
{
    return _kel_eee_port_read(lport, enable, qon_eee_portEnable_get);
}

sys_err_t kel_eee_portState_get(u32 lport, u32 *state)
{
    return _kel_eee_port_read(lport, state, qon_eee_portState_get);
}

sys_err_t kel_eee_enablePortmask_set(u32 enable, const sys_logic_portmask_t *ports)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_NULL_CHK(ports);

    for (u32 lport : front_ports(*ports))
        if (sys_err_t err = kel_eee_portEnable_set(lport, enable))
            return err;
    return SYS_ERR_OK;
}

sys_err_t kel_eee_enablePortmask_get(u32 enable, sys_logic_portmask_t *ports)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);
    SYS_NULL_CHK(ports);

    *ports = {};
    for (u32 lport : front_ports()) {
        sys_physic_port_t phys;
        u32 value;

        SYS_ERR_CHK(sys_logic_to_physic_port(lport, &phys));
        // Translated without returning, so that a port that the chip cannot serve is passed over
        // and stays out of the mask. Any other error ends the walk, with the mask filled only up
        // to that port.
        sys_err_t err = SYS_ERR_XLATE(qon_eee_portEnable_get(phys.unit, phys.port, &value));
        if (err == SYS_ERR_OK)
            ports->set(lport, value == enable);
        else if (err != SYS_ERR_CHIP_NOT_SUPPORTED && err != SYS_ERR_PORT_ID)
            return err;
    }
    return SYS_ERR_OK;
}
