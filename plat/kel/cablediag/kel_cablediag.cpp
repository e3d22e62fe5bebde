#include "plat/kel/cablediag/kel_cablediag.h"

#include "plat/common/sys.h"
#include "plat/kel/port/kel_port.h"
#include "siblings/qon/diag.h"

namespace {

constexpr u32 RESULT_TRIES = 50;
constexpr u32 RESULT_RETRY_MS = 100;

// The chip port that the test runs on, and whether it is enabled.
sys_err_t _kel_cablediag_port_get(u32 lport, sys_physic_port_t *phys, bool *enabled)
{
    u32 media, enable = SYS_DISABLED;

    SYS_ERR_CHK(sys_logic_to_physic_port(lport, phys));
    SYS_ERR_CHK(kel_port_linkMedia_get(lport, &media));
    if (media != SYS_PORT_MEDIA_COPPER)
        return SYS_ERR_PORT_CABLE_TEST_FIBER;

    SYS_ERR_CHK(kel_port_enable_get(lport, &enable));
    *enabled = enable == SYS_ENABLED;
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_cablediag_copper_set(u32 lport)
{
    SYS_LPORT_CHK(lport);

    sys_physic_port_t phys;
    bool enabled = false;
    if (sys_err_t err = _kel_cablediag_port_get(lport, &phys, &enabled); err || !enabled)
        return err;

    auto chipPorts = sys_physic_portmask_t::of(phys.port);
    SYS_ERR_XLATE_CHK(qon_diag_kombEnable_set(phys.unit, &chipPorts));
    return SYS_ERR_OK;
}

sys_err_t kel_cablediag_copper_get(u32 lport, kel_cablediag_result_t *result)
{
    SYS_LPORT_CHK(lport);
    SYS_NULL_CHK(result);

    sys_physic_port_t phys;
    bool enabled = false;
    *result = {};
    if (sys_err_t err = _kel_cablediag_port_get(lport, &phys, &enabled); err || !enabled)
        return err;

    for (u32 tries = 0; tries < RESULT_TRIES; tries++) {
        sys_err_t err = SYS_ERR_XLATE(qon_diag_portKombResult_get(phys.unit, phys.port, result));
        if (err != SYS_ERR_PORT_KOMB_NOT_FINISHED)
            return err;
        osapi_time_mdelay(RESULT_RETRY_MS);
    }
    return SYS_ERR_PORT_KOMB_NOT_FINISHED;
}
